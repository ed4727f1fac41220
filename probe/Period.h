// One period of the logger as it reaches its outputs: a row per address
// read, and the sinks that take them. The CSV rows are the session's
// record; every other output (the summary, the chart, and any further one)
// is a PeriodSink and sees the rows that made it into the record.
#pragma once

#include <iosfwd>
#include <vector>

#include "probe/Bus.h"
#include "probe/files/UtcTime.h"

namespace Probe {

struct Row {
    UtcTime time;   // when the address was read
    Result result;
};

class PeriodSink {
public:
    virtual ~PeriodSink() = default;

    // The rows of one period that were written, in address order; at least
    // one.
    virtual void Take(const std::vector<Row>& rows) = 0;

    // The session is over. False when what the sink writes could not be
    // written, which it has said on err.
    virtual bool Finish(std::ostream& err) = 0;
};

}  // namespace Probe

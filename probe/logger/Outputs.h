// What a session writes besides the summary: the rows (the standard output
// or --output), the chart, the Prometheus textfile and MQTT. Every output is
// opened before anything goes on the bus, so that none fails after the
// session began; and until the session starts, what they made is theirs to
// take back: outputs whose session never started leave nothing behind
// (a new --output is removed, the chart's temporary too).
#pragma once

#include <iosfwd>
#include <memory>
#include <vector>

#include "probe/Period.h"
#include "probe/cli/Options.h"
#include "probe/files/Rows.h"
#include "probe/logger/ChartOutput.h"
#include "probe/logger/Clock.h"
#include "probe/publish/PrometheusOutput.h"

namespace Probe {

class Outputs {
public:
    Outputs(std::ostream& out, std::ostream& err) : err_(err), standardOutput_(out), file_(&err) {}
    ~Outputs();
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;

    // All of them, or false (said on err) with none.
    bool Open(const Options& options, WatchClock& clock);

    // The session is under way: what was made stays. False (said) when the
    // standard output did not take the header.
    bool Start();

    RowSink& Rows() { return *rows_; }
    std::vector<PeriodSink*> Sinks() const;  // besides the summary

private:
    std::ostream& err_;
    StreamRows standardOutput_;
    AppendedRows file_;
    RowSink* rows_ = &standardOutput_;
    std::unique_ptr<ChartOutput> chart_;
    std::unique_ptr<PrometheusOutput> prometheus_;
    std::unique_ptr<PeriodSink> mqtt_;
    bool started_ = false;
};

}  // namespace Probe

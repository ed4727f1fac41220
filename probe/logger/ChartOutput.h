// --svg: the session's chart, written at the end through a whole-file
// writer (files/AtomicFile), so that the file is the last chart whole or
// what it was before.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "probe/Period.h"
#include "probe/files/AtomicFile.h"
#include "probe/files/SvgChart.h"

namespace Probe {

class ChartOutput : public PeriodSink {
public:
    ChartOutput(std::string port, const std::vector<std::uint8_t>& addresses, std::string path);

    // Before the bus: false, said on err, when the file cannot be written.
    bool Open(std::ostream& err);

    void Take(const std::vector<Row>& rows) override;
    bool Finish(std::ostream& err) override;

private:
    std::string port_;
    std::string path_;
    std::vector<std::uint8_t> addresses_;
    std::vector<ChartLine> lines_;  // one per address, in address order
    std::unique_ptr<AtomicFile> file_;
};

}  // namespace Probe

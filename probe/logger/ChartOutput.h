// --svg: the session's chart, written whole every minute and at the end
// through a whole-file writer (files/AtomicFile), so that the file on disk
// is never more than a minute behind and always a whole chart. Its lines
// keep bounded memory (files/ChartSeries), however long the session. A
// rewrite that fails is said (files/RewriteNotice) and the session goes on;
// the exit status is the last rewrite's.
#pragma once

#include <chrono>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "probe/Period.h"
#include "probe/files/AtomicFile.h"
#include "probe/files/RewriteNotice.h"
#include "probe/files/SvgChart.h"
#include "probe/logger/Clock.h"

namespace Probe {

class ChartOutput : public PeriodSink {
public:
    ChartOutput(std::string port, const std::vector<std::uint8_t>& addresses, std::string path, WatchClock& clock,
                std::ostream& err);

    static constexpr std::chrono::seconds kRewrite{60};

    // Before the bus: false, said on err, when the file cannot be written.
    bool Open();

    void Take(const std::vector<Row>& rows) override;
    bool Finish(std::ostream& err) override;

private:
    bool Write(std::string& why);

    std::string port_;
    std::string path_;
    std::vector<std::uint8_t> addresses_;
    WatchClock& clock_;
    std::ostream& err_;
    std::vector<ChartSeries> series_;  // one per address, in address order
    std::unique_ptr<AtomicFile> file_;  // opened, not written yet
    std::chrono::milliseconds written_{};
    RewriteNotice notice_;
};

}  // namespace Probe

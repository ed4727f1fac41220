#include "probe/logger/Watch.h"

#include <ostream>

#include "probe/logger/Outputs.h"
#include "probe/logger/Port.h"
#include "probe/logger/Session.h"
#include "probe/logger/Summary.h"
#include "probe/system/Signals.h"

namespace Probe {

int RunWatch(const Options& options, WatchClock& clock, std::ostream& out, std::ostream& err)
{
    Outputs outputs(out, err);
    if (!outputs.Open(options, clock))
        return kUsageOrPortError;
    LoggerPort port(options.port, err);
    if (!port.Open())
        return kUsageOrPortError;

    clock.Start();
    Summary summary(options.port, SelectedAddresses(options));
    std::vector<PeriodSink*> sinks = outputs.Sinks();
    sinks.push_back(&summary);
    Session session(options, clock, port, outputs.Rows(), sinks, err);
    // From here to the end a signal ends the session, not the program: the
    // current row is finished, and the summary and the chart still come.
    const Signals::GracefulStop graceful;
    bool ok = outputs.Start() && session.Run();
    port.Close();
    summary.Print(err, session.Counts());
    for (PeriodSink* sink : sinks)
        ok = sink->Finish(err) && ok;
    if (!ok)
        return kUsageOrPortError;
    return summary.AnyReading() ? kChipAnswered : kNoChipAnswered;
}

}  // namespace Probe

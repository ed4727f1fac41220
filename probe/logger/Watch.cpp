#include "probe/logger/Watch.h"

#include <memory>
#include <ostream>

#include "bus/I2C.h"
#include "probe/files/Csv.h"
#include "probe/files/Rows.h"
#include "probe/logger/ChartOutput.h"
#include "probe/logger/Session.h"
#include "probe/logger/Summary.h"
#include "probe/system/Signals.h"

namespace Probe {
namespace {

// What a session writes besides the summary: the rows (the standard output
// or --output) and the chart. Every output is opened before anything goes on
// the bus, so that none fails after the session began.
struct Outputs {
    explicit Outputs(std::ostream& out) : standardOutput(out) {}

    StreamRows standardOutput;
    AppendedRows file;
    RowSink* rows = &standardOutput;
    std::unique_ptr<ChartOutput> chart;

    // The sinks besides the summary.
    std::vector<PeriodSink*> Sinks() const
    {
        std::vector<PeriodSink*> sinks;
        if (chart)
            sinks.push_back(chart.get());
        return sinks;
    }
};

bool OpenOutputs(const Options& options, Outputs& outputs, std::ostream& err)
{
    const WatchOptions& w = options.watch;
    std::string why;
    if (!w.outputPath.empty()) {
        if (!outputs.file.Open(w.outputPath, why)) {
            err << "ds162x-probe: cannot write " << w.outputPath << ": " << why << "\n";
            return false;
        }
        outputs.rows = &outputs.file;
    }
    if (!w.svgPath.empty()) {
        outputs.chart = std::make_unique<ChartOutput>(options.port, SelectedAddresses(options), w.svgPath);
        if (!outputs.chart->Open(err)) {
            outputs.file.Discard();
            return false;
        }
    }
    return true;
}

bool WriteHeader(RowSink& rows, std::ostream& err)
{
    if (!rows.NeedsHeader() || (rows.Write(kCsvHeader) && rows.EndPeriod()))
        return true;
    err << "ds162x-probe: cannot write " << rows.Failure() << "\n";
    return false;
}

}  // namespace

int RunWatch(const Options& options, WatchClock& clock, std::ostream& out, std::ostream& err)
{
    Outputs outputs(out);
    if (!OpenOutputs(options, outputs, err))
        return kUsageOrPortError;
    if (!OpenPort(options.port, err)) {
        outputs.file.Discard();
        return kUsageOrPortError;
    }

    clock.Start();
    Summary summary(options.port, SelectedAddresses(options));
    std::vector<PeriodSink*> sinks = outputs.Sinks();
    sinks.push_back(&summary);
    Session session(options, clock, *outputs.rows, sinks, err);
    // From here to the end a signal ends the session, not the program: the
    // current row is finished, and the summary and the chart still come.
    const Signals::GracefulStop graceful;
    bool ok = WriteHeader(*outputs.rows, err) && session.Run();
    I2C::ClosePort();
    summary.Print(err, session.Skipped());
    for (PeriodSink* sink : sinks)
        ok = sink->Finish(err) && ok;
    if (!ok)
        return kUsageOrPortError;
    return summary.AnyReading() ? kChipAnswered : kNoChipAnswered;
}

}  // namespace Probe

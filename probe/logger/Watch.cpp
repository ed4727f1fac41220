#include "probe/logger/Watch.h"

#include <filesystem>
#include <memory>
#include <utility>
#include <ostream>

#include "probe/files/Csv.h"
#include "probe/files/Rows.h"
#include "probe/logger/ChartOutput.h"
#include "probe/logger/Port.h"
#include "probe/logger/Session.h"
#include "probe/logger/Summary.h"
#include "probe/publish/MqttOutput.h"
#include "probe/publish/PrometheusOutput.h"
#include "probe/system/Signals.h"

namespace Probe {
namespace {

// What a session writes besides the summary: the rows (the standard output
// or --output), the chart, the Prometheus textfile and MQTT. Every output is
// opened before anything goes on the bus, so that none fails after the
// session began.
struct Outputs {
    explicit Outputs(std::ostream& out) : standardOutput(out) {}

    StreamRows standardOutput;
    AppendedRows file;
    RowSink* rows = &standardOutput;
    std::unique_ptr<ChartOutput> chart;
    std::unique_ptr<PrometheusOutput> prometheus;
    std::unique_ptr<PeriodSink> mqtt;

    // The sinks besides the summary.
    std::vector<PeriodSink*> Sinks() const
    {
        std::vector<PeriodSink*> sinks;
        for (PeriodSink* sink : {static_cast<PeriodSink*>(chart.get()), static_cast<PeriodSink*>(prometheus.get()),
                                 mqtt.get()})
            if (sink)
                sinks.push_back(sink);
        return sinks;
    }
};

// Whether two names lead to one file: the same file (a link to the other
// included), or the same place for one not made yet.
bool SameFile(const std::string& a, const std::string& b)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec))
        return fs::equivalent(a, b, ec);
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec) && !ec;
}

// The files that a session writes, with the options that name them: no two
// may be one file, which the later one would overwrite.
bool DistinctFiles(const Options& options, std::ostream& err)
{
    const std::vector<std::pair<const char*, std::string>> files = {
        {"--output", options.watch.outputPath}, {"--svg", options.watch.svgPath}, {"--vcd", options.vcdPath},
        {"--prometheus", options.watch.prometheusPath}};
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t j = i + 1; j < files.size(); ++j)
            if (!files[i].second.empty() && !files[j].second.empty() && SameFile(files[i].second, files[j].second)) {
                err << "ds162x-probe: " << files[i].first << " and " << files[j].first << " name the same file ("
                    << files[j].second << ")\n";
                return false;
            }
    return true;
}

bool OpenOutputs(const Options& options, WatchClock& clock, Outputs& outputs, std::ostream& err)
{
    const WatchOptions& w = options.watch;
    if (!DistinctFiles(options, err))
        return false;
    // First, so that a file it cannot read is refused before any is made.
    if (!OpenMqttOutput(options, err, outputs.mqtt))
        return false;
    std::string why;
    if (!w.outputPath.empty()) {
        if (!outputs.file.Open(w.outputPath, why)) {
            err << "ds162x-probe: cannot write " << w.outputPath << ": " << why << "\n";
            return false;
        }
        outputs.rows = &outputs.file;
        // Once more with the rows' file there, so that another spelling of
        // its name (case, on a file system that ignores it) finds it.
        if (!DistinctFiles(options, err)) {
            outputs.file.Discard();
            return false;
        }
    }
    if (!w.svgPath.empty()) {
        outputs.chart = std::make_unique<ChartOutput>(options.port, SelectedAddresses(options), w.svgPath, clock, err);
        if (!outputs.chart->Open()) {
            outputs.file.Discard();
            return false;
        }
    }
    if (!w.prometheusPath.empty()) {
        outputs.prometheus = std::make_unique<PrometheusOutput>(options.port, w.prometheusPath, err);
        if (!outputs.prometheus->Open()) {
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
    if (!OpenOutputs(options, clock, outputs, err))
        return kUsageOrPortError;
    LoggerPort port(options.port, err);
    if (!port.Open()) {
        outputs.file.Discard();
        return kUsageOrPortError;
    }

    clock.Start();
    Summary summary(options.port, SelectedAddresses(options));
    std::vector<PeriodSink*> sinks = outputs.Sinks();
    sinks.push_back(&summary);
    Session session(options, clock, port, *outputs.rows, sinks, err);
    // From here to the end a signal ends the session, not the program: the
    // current row is finished, and the summary and the chart still come.
    const Signals::GracefulStop graceful;
    bool ok = WriteHeader(*outputs.rows, err) && session.Run();
    port.Close();
    summary.Print(err, session.Counts());
    for (PeriodSink* sink : sinks)
        ok = sink->Finish(err) && ok;
    if (!ok)
        return kUsageOrPortError;
    return summary.AnyReading() ? kChipAnswered : kNoChipAnswered;
}

}  // namespace Probe

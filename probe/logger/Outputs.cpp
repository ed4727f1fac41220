#include "probe/logger/Outputs.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>

#include "probe/Messages.h"
#include "probe/files/Csv.h"
#include "probe/publish/MqttOutput.h"

namespace Probe {
namespace {

// Whether two names lead to one file: the same file (a link to the other
// included, a hard one too), or the same place for one not made yet.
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
                    << Shown(files[j].second) << ")\n";
                return false;
            }
    return true;
}

}  // namespace

Outputs::~Outputs()
{
    if (!started_)
        file_.Discard();
}

bool Outputs::Open(const Options& options, WatchClock& clock)
{
    const WatchOptions& w = options.watch;
    if (!DistinctFiles(options, err_))
        return false;
    // First, so that a file it cannot read is refused before any is made.
    if (!OpenMqttOutput(options, err_, mqtt_))
        return false;
    if (!w.outputPath.empty()) {
        std::string why;
        if (!file_.Open(w.outputPath, why)) {
            err_ << CannotWrite(w.outputPath, why);
            return false;
        }
        rows_ = &file_;
        // Once more with the rows' file there, so that another spelling of
        // its name (case, on a file system that ignores it) finds it.
        if (!DistinctFiles(options, err_))
            return false;
    }
    if (!w.svgPath.empty()) {
        chart_ = std::make_unique<ChartOutput>(options.port, SelectedAddresses(options), w.svgPath, clock, err_);
        if (!chart_->Open())
            return false;
    }
    if (!w.prometheusPath.empty()) {
        prometheus_ = std::make_unique<PrometheusOutput>(options.port, w.prometheusPath, err_);
        if (!prometheus_->Open())
            return false;
    }
    return true;
}

bool Outputs::Start()
{
    started_ = true;
    if (!rows_->NeedsHeader() || (rows_->Write(kCsvHeader) && rows_->EndPeriod()))
        return true;
    err_ << rows_->Failure();
    return false;
}

std::vector<PeriodSink*> Outputs::Sinks() const
{
    std::vector<PeriodSink*> sinks;
    for (PeriodSink* sink :
         {static_cast<PeriodSink*>(chart_.get()), static_cast<PeriodSink*>(prometheus_.get()), mqtt_.get()})
        if (sink)
            sinks.push_back(sink);
    return sinks;
}

}  // namespace Probe

#include "probe/publish/PrometheusOutput.h"

#include <ostream>

#include "probe/files/AtomicFile.h"

namespace Probe {

PrometheusOutput::PrometheusOutput(const std::string& port, std::string path, std::ostream& err)
    : metrics_(port), path_(std::move(path)), err_(err)
{
}

bool PrometheusOutput::Open()
{
    const std::string why = CannotRewrite(path_);
    if (why.empty())
        return true;
    err_ << "ds162x-probe: cannot write " << path_ << ": " << why << "\n";
    return false;
}

void PrometheusOutput::Take(const std::vector<Row>& rows)
{
    for (const Row& row : rows)
        metrics_.Take(row.time, row.result);
    std::string why;
    const bool ok = RewriteWhole(path_, metrics_.Text(), why);
    if (!ok && !failing_)
        err_ << "ds162x-probe: cannot write " << path_ << ": " << why << "; trying again every period\n";
    if (ok && failing_)
        err_ << "ds162x-probe: " << path_ << " is written again\n";
    failing_ = !ok;
    everFailed_ = everFailed_ || !ok;
}

bool PrometheusOutput::Finish(std::ostream&) { return !everFailed_; }

}  // namespace Probe

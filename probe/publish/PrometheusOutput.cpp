#include "probe/publish/PrometheusOutput.h"

#include <ostream>

#include "probe/files/AtomicFile.h"
#include "probe/Messages.h"

namespace Probe {

PrometheusOutput::PrometheusOutput(const std::string& port, std::string path, std::ostream& err)
    : metrics_(port), path_(std::move(path)), err_(err), notice_(path_, "trying again every period")
{
}

bool PrometheusOutput::Open()
{
    const std::string why = CannotRewrite(path_);
    if (why.empty())
        return true;
    err_ << CannotWrite(path_, why);
    return false;
}

void PrometheusOutput::Take(const std::vector<Row>& rows)
{
    for (const Row& row : rows)
        metrics_.Take(row.time, row.result);
    std::string why;
    const bool ok = RewriteWhole(path_, metrics_.Text(), why);
    notice_.Rewritten(ok, why, err_);
}

bool PrometheusOutput::Finish(std::ostream&) { return !notice_.EverFailed(); }

}  // namespace Probe

#include "probe/files/RewriteNotice.h"

#include <ostream>

#include "probe/Messages.h"

namespace Probe {

void RewriteNotice::Rewritten(bool ok, const std::string& why, std::ostream& err)
{
    if (!ok && !failing_)
        err << CannotWrite(path_, why, "; " + retry_);
    if (ok && failing_)
        err << "ds162x-probe: " << Shown(path_) << " is written again\n";
    failing_ = !ok;
    everFailed_ = everFailed_ || !ok;
}

void RewriteNotice::Last(bool ok, const std::string& why, std::ostream& err)
{
    if (!ok)
        err << CannotWrite(path_, why);
    else if (failing_)
        err << "ds162x-probe: " << Shown(path_) << " is written again\n";
    failing_ = !ok;
    everFailed_ = everFailed_ || !ok;
}

}  // namespace Probe

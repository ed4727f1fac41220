#include "probe/files/RewriteNotice.h"

#include <ostream>

namespace Probe {

void RewriteNotice::Rewritten(bool ok, const std::string& why, std::ostream& err)
{
    if (!ok && !failing_)
        err << "ds162x-probe: cannot write " << path_ << ": " << why << "; " << retry_ << "\n";
    if (ok && failing_)
        err << "ds162x-probe: " << path_ << " is written again\n";
    failing_ = !ok;
    everFailed_ = everFailed_ || !ok;
}

void RewriteNotice::Last(bool ok, const std::string& why, std::ostream& err)
{
    if (!ok)
        err << "ds162x-probe: cannot write " << path_ << ": " << why << "\n";
    else if (failing_)
        err << "ds162x-probe: " << path_ << " is written again\n";
    failing_ = !ok;
    everFailed_ = everFailed_ || !ok;
}

}  // namespace Probe

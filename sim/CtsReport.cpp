#include "sim/CtsReport.h"

namespace Sim {

void CtsReport::SetLag(Clock::Duration lag, bool sda)
{
    lag_ = lag;
    levels_.assign(1, {Clock::NowMicroseconds(), sda});
}

void CtsReport::See(bool sda)
{
    if (lag_ > Clock::Duration::zero())
        levels_.push_back({Clock::NowMicroseconds(), sda});
}

bool CtsReport::Reported(bool sda)
{
    if (alwaysOn_)
        return true;
    if (lag_ <= Clock::Duration::zero() || levels_.empty())
        return sda;
    // The last level taken no later than lag ago; the ones before it are
    // of no more use.
    const Clock::Duration then = Clock::NowMicroseconds() - lag_;
    while (levels_.size() > 1 && levels_[1].first <= then)
        levels_.pop_front();
    return levels_.front().second;
}

}  // namespace Sim

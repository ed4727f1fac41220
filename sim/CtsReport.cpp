#include "sim/CtsReport.h"

namespace Sim {

void CtsReport::SetLag(Clock::Duration lag, bool sda)
{
    lag_ = lag;
    period_ = Clock::Duration::zero();
    levels_.assign(1, {Clock::NowMicroseconds(), sda});
}

void CtsReport::SetCached(Clock::Duration period, Clock::Duration late, bool sda)
{
    SetLag(late, sda);
    period_ = period;
    origin_ = Clock::NowMicroseconds();
}

void CtsReport::SameKindAs(const CtsReport& other, bool sda)
{
    if (other.Cached())
        SetCached(other.period_, other.lag_, sda);
    else
        SetLag(other.lag_, sda);
    alwaysOn_ = other.alwaysOn_;
}

void CtsReport::See(bool sda)
{
    if (lag_ > Clock::Duration::zero() || Cached())
        levels_.push_back({Clock::NowMicroseconds(), sda});
}

Clock::Duration CtsReport::Shown(Clock::Duration now) const
{
    const Clock::Duration sent = now - lag_;  // the latest report the driver can have
    if (!Cached())
        return sent;
    if (sent < origin_)
        return origin_;  // the first report: the level when the copy was set up
    return origin_ + (sent - origin_) / period_ * period_;
}

bool CtsReport::Reported(bool sda)
{
    if (alwaysOn_)
        return true;
    if ((lag_ <= Clock::Duration::zero() && !Cached()) || levels_.empty())
        return sda;
    // The last level taken no later than the time shown; the ones before it
    // are of no more use.
    const Clock::Duration then = Shown(Clock::NowMicroseconds());
    while (levels_.size() > 1 && levels_[1].first <= then)
        levels_.pop_front();
    return levels_.front().second;
}

}  // namespace Sim

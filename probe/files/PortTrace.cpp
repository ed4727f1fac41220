#include "probe/files/PortTrace.h"

#include <algorithm>
#include <chrono>

namespace Probe {
namespace {

enum Signal : std::size_t { kScl, kSda, kDtr, kCts };

}  // namespace

std::uint64_t PortTrace::SteadyNanoseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

PortTrace::PortTrace(std::ostream& out, Clock clock)
    : writer_(out, "1ns", {"scl", "sda", "dtr", "cts"}), clock_(clock), start_(clock())
{
    I2C::SetLineRecorder(this);
}

PortTrace::~PortTrace() { I2C::SetLineRecorder(nullptr); }

void PortTrace::Finish()
{
    if (!settled_)
        Settle(true);
    writer_.Finish(Stamp());
}

std::uint64_t PortTrace::Stamp()
{
    const std::uint64_t now = clock_();
    last_ = std::max(now > start_ ? now - start_ : 0, last_ + 1);
    return last_;
}

void PortTrace::AfterDriverCall(const I2C::LineSample& s)
{
    if (s.call == I2C::DriverCall::Open || s.call == I2C::DriverCall::Close)
        return;  // no line changes
    const Change change{Stamp(), s.rts, s.dtr, s.cts};
    const bool clockFell = rts_ && !s.rts;
    rts_ = s.rts;

    if (clockFell) {
        // The clock that ends here read nothing while released: its level
        // was high. The next clock begins a nanosecond later, after SCL fell,
        // with the level it will read, the way a slave changes SDA.
        if (!settled_)
            Settle(true);
        Write(change);
        settled_ = false;
        pending_.push_back({++last_, s.rts, s.dtr, -1});  // no clock read: Stamp() goes on past it
        return;
    }
    if (settled_) {
        Write(change);
        return;
    }
    pending_.push_back(change);
    if (s.cts >= 0 && s.dtr)
        Settle(s.cts != 0);
}

void PortTrace::Settle(bool releasedLevel)
{
    released_ = releasedLevel;
    settled_ = true;
    for (const Change& c : pending_)
        Write(c);
    pending_.clear();
}

void PortTrace::Write(const Change& c)
{
    if (c.cts >= 0 && c.dtr)
        released_ = c.cts != 0;  // a later read in the same clock
    writer_.Set(c.time, kScl, c.rts);
    writer_.Set(c.time, kSda, c.dtr && released_);
    writer_.Set(c.time, kDtr, c.dtr);
    if (c.cts >= 0)
        writer_.Set(c.time, kCts, c.cts != 0);
}

}  // namespace Probe

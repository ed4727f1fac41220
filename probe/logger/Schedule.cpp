#include "probe/logger/Schedule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "probe/files/UtcTime.h"

namespace Probe {

Schedule::Schedule(ms start, ms interval, std::size_t addresses)
    : start_(start), interval_(interval), addresses_(addresses)
{
}

void Schedule::Done(ms end, std::uint64_t calls, bool full)
{
    lastFull_ = full;
    lastWork_ = end - Begin();
    lastEnd_ = end;
    lastCalls_ = calls;
    if (calls > 0) {
        const double perCall = static_cast<double>(lastWork_.count()) / static_cast<double>(calls);
        if (fastestCall_ == 0 || perCall < fastestCall_)
            fastestCall_ = perCall;
    }
    ++slot_;
}

std::string Schedule::Skip(ms now)
{
    const ms begin = Begin();
    // The first slot no more than kLateness before now; at least the next
    // one, so that the session can never stand on one slot.
    const std::uint64_t next = std::max(
        slot_ + 1, static_cast<std::uint64_t>((now - kLateness - start_ + interval_ - ms(1)) / interval_));
    skipped_ += next - slot_;
    slot_ = next;
    // Late because the period before ran into this one, at the pace its
    // driver calls went; or because the logger did not run for a while.
    const ms expected = AtFastestPace(lastCalls_);
    const bool overran = lastEnd_ > begin + kLateness && lastWork_ <= MostBusWork(lastCalls_);
    std::string said;
    if (overran && lastFull_ && !overrunSaid_) {
        overrunSaid_ = true;
        said = Overrun(lastWork_, lastCalls_);
    } else if (!overran && !heldUpSaid_) {
        heldUpSaid_ = true;
        const ms away = now - std::max(begin, lastEnd_ - lastWork_ + expected);
        said = "ds162x-probe: the logger was held up for " + SecondsText(away) +
               " (stopped, or the system slept); the conversions it had started are too old to log, and the "
               "slots it missed are skipped. Said once; the summary counts them.\n";
    }
    return said;
}

Schedule::ms Schedule::AtFastestPace(std::uint64_t calls) const
{
    return ms{static_cast<ms::rep>(std::llround(fastestCall_ * static_cast<double>(calls)))};
}

std::string Schedule::Overrun(ms work, std::uint64_t calls) const
{
    const double perCall = calls ? static_cast<double>(work.count()) / static_cast<double>(calls) : 0;
    const double perAddress = static_cast<double>(work.count()) / static_cast<double>(addresses_ ? addresses_ : 1);
    const auto fit = static_cast<std::size_t>(static_cast<double>(interval_.count()) / perAddress);
    char text[400];
    std::snprintf(text, sizeof text,
                  "ds162x-probe: a period's bus work takes %s (%llu driver calls at %.3f ms each), more than the "
                  "interval of %s; the smallest --interval that fits is %.1f, or %zu of the %zu addresses fit "
                  "this one. Going on at the next free period's time; said once, the summary counts the slots "
                  "skipped.\n",
                  SecondsText(work).c_str(), static_cast<unsigned long long>(calls), perCall,
                  SecondsText(interval_).c_str(), static_cast<double>((work.count() + 99) / 100) / 10.0, fit,
                  addresses_);
    return text;
}

}  // namespace Probe

#include "sensor/AdapterCheck.h"

#include <algorithm>
#include <cstdio>

#include "bus/I2C.h"
#include "sensor/Diagnosis.h"

namespace AdapterCheck {
namespace {

// How often CTS is sampled while it has not yet shown a change.
constexpr Microseconds kPoll{100};

// What CTS did after one change of SDA: showed it in the first sample,
// showed it after lag, or not at all within kPatience.
struct Follow {
    bool followed = false;
    bool atOnce = false;
    Microseconds lag{0};
    bool sawHigh = false;  // any sample read 1
    bool sawLow = false;   // any sample read 0
};

// Samples CTS until it reads level or patience runs out.
Follow Watch(const Timebase& time, int level, Microseconds patience)
{
    Follow f;
    const Microseconds changed = time.now();
    for (bool first = true;; first = false) {
        const int bit = I2C::SdaRead();
        (bit ? f.sawHigh : f.sawLow) = true;
        const Microseconds lag = time.now() - changed;
        if (bit == level) {
            f = {true, first, lag, f.sawHigh, f.sawLow};
            return f;
        }
        if (lag >= patience || I2C::DriverFaultSeen())
            return f;
        time.wait(kPoll);
    }
}

Microseconds Median(std::vector<Microseconds> lags)
{
    if (lags.empty())
        return Microseconds{0};
    std::sort(lags.begin(), lags.end());
    return lags[lags.size() / 2];
}

// The settle wait that covers the lags seen with room to spare: half as
// long again as the longest, in whole milliseconds.
int SettleFor(Microseconds maxLag)
{
    const long long us = maxLag.count() * 3 / 2;
    return static_cast<int>(std::max<long long>(1, (us + 999) / 1000));
}

}  // namespace

Result Run(const Timebase& time, const Plan& plan)
{
    I2C::ClearDriverFault();
    I2C::SclHigh();     // the clock stays high throughout
    I2C::SdaRelease();  // and the bus starts idle
    Result r;
    std::vector<Microseconds> lags;
    bool sawHigh = false, sawLow = false, allAtOnce = true;
    // Low, then released, plan.cycles times; until a driver call fails: the
    // lines have nothing more to tell then.
    for (int change = 0; change < 2 * plan.cycles && !I2C::DriverFaultSeen(); ++change) {
        const int level = change % 2;
        if (level)
            I2C::SdaHigh();  // released: high through the pull-up
        else
            I2C::SdaLow();
        const Follow f = Watch(time, level, plan.patience);
        ++r.changes;
        sawHigh = sawHigh || f.sawHigh;
        sawLow = sawLow || f.sawLow;
        allAtOnce = allAtOnce && f.atOnce;
        if (f.followed) {
            ++r.followed;
            lags.push_back(f.lag);
        } else if (plan.endAtMiss) {
            break;
        }
    }
    if (r.changes % 2 == 1 && !I2C::DriverFaultSeen())
        I2C::SdaHigh();  // ended with SDA low: the bus goes back to idle
    r.medianLag = Median(lags);
    r.maxLag = lags.empty() ? Microseconds{0} : *std::max_element(lags.begin(), lags.end());
    if (I2C::DriverFaultSeen())
        r.verdict = Verdict::NoAnswer;
    else if (!sawLow)
        r.verdict = Verdict::StaysOn;
    else if (!sawHigh)
        r.verdict = Verdict::StaysOff;
    else if (r.followed < r.changes)
        r.verdict = Verdict::Erratic;
    else
        r.verdict = allAtOnce ? Verdict::AtOnce : Verdict::Late;
    if (r.verdict == Verdict::Late)
        r.settleMs = SettleFor(r.maxLag);
    return r;
}

namespace {

std::string Ms(Microseconds t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(t.count()) / 1000.0);
    return text;
}

std::string VerdictLine(const Result& r)
{
    switch (r.verdict) {
    case Verdict::AtOnce:
        return "CTS follows DTR at once (the driver reads it on request)";
    case Verdict::Late:
        return "CTS follows DTR only after " + Ms(r.medianLag) + " (median), " + Ms(r.maxLag) +
               " at most (a cached status): use --settle " + std::to_string(r.settleMs);
    case Verdict::StaysOn:
        return "CTS stays on whatever DTR does (the driver does not report CTS, or SDA is not "
               "wired to CTS)";
    case Verdict::StaysOff:
        return "CTS stays off (SDA held low: a short, no pull-up, or an inverted input)";
    case Verdict::Erratic:
        return "CTS follows DTR only now and then (" + std::to_string(r.followed) + " of " +
               std::to_string(r.changes) + " changes): check the wiring and the supply";
    default:
        return Diagnosis::ReadingFailed();
    }
}

}  // namespace

std::vector<std::string> Lines(const std::string& port, const Result& r)
{
    const std::string label = Diagnosis::PortLabel(port) + ": ";
    std::vector<std::string> lines;
    // After a failed line change it was not done as planned: only the
    // failure is said.
    if (r.verdict != Verdict::NoAnswer)
        lines.push_back(label + "SDA (DTR) driven low and released " + std::to_string(r.changes / 2) +
                        " times with SCL (RTS) high, CTS read after each change");
    lines.push_back(label + VerdictLine(r));
    lines.push_back(label + "RTS (SCL) cannot be checked so: nothing reads it back (a chip that "
                            "answers below shows it works)");
    return lines;
}

}  // namespace AdapterCheck

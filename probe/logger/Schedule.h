// When the logger's periods begin. Period k begins at start + k x interval,
// whatever the earlier periods took, so the schedule does not drift. A
// period that cannot begin in time (more than a quarter second late) gives
// up its slot, and the first slot that can still begin in time is taken.
// Why it was late is said once for each cause, in numbers:
// - the bus work of a period does not fit the interval (a slow adapter, many
//   chips): the time per driver call, the smallest interval that fits and
//   how many addresses fit the one given;
// - the logger was held up (stopped with SIGSTOP, the system asleep): for
//   how long.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace Probe {

class Schedule {
public:
    using ms = std::chrono::milliseconds;

    Schedule(ms start, ms interval, std::size_t addresses);

    ms Begin() const { return start_ + interval_ * slot_; }
    // Whether the period may begin at now, or is too late for its slot.
    bool InTime(ms now) const { return now - Begin() <= kLateness; }

    // The period at Begin() is over: it ended at end, after bus work of
    // `calls` driver calls since it began; full when it read every address
    // (the first period only starts, and costs less).
    void Done(ms end, std::uint64_t calls, bool full);

    // The period at Begin() is too late at now: goes on to the first slot
    // that can still begin in time. Returns what to say of it, or "" when
    // that has been said.
    std::string Skip(ms now);

    std::uint64_t Skipped() const { return skipped_; }

    // The most that bus work of `calls` driver calls takes when the logger
    // is not held up: twice what they take at the fastest period's pace,
    // and a second more (a slow call, a busy machine).
    ms MostBusWork(std::uint64_t calls) const { return 2 * AtFastestPace(calls) + ms(1000); }

    // How late a period may begin and still keep its slot.
    static constexpr ms kLateness{250};

private:
    ms AtFastestPace(std::uint64_t calls) const;
    std::string Overrun(ms work, std::uint64_t calls) const;

    ms start_, interval_;
    std::size_t addresses_;
    std::uint64_t slot_ = 0, skipped_ = 0;
    ms lastEnd_{}, lastWork_{};
    std::uint64_t lastCalls_ = 0;
    bool lastFull_ = false;
    double fastestCall_ = 0;  // ms per driver call, the fastest period's
    bool overrunSaid_ = false, heldUpSaid_ = false;
};

}  // namespace Probe

// The window's timer on the real clock, watched from the bus: a DS1624 that
// needs its whole second to convert, on COM1 at ADDR0 with the simulated time
// following the real one, notes on the steady clock when each tick's first
// transaction reaches it. A tick reads the conversion the tick before
// started, so a tick that came before its period was over would read it
// unfinished (and the window would show the placeholder).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "sim/Simulation.h"
#include "tests/MainWindow.h"

class TickWatch : public Sim::DS1624 {
public:
    using Clock = std::chrono::steady_clock;

    explicit TickWatch(std::uint8_t pins) : DS1624(pins) {}

    // The first addressing of each burst of transactions: one per tick.
    // Read once the window is gone; meanwhile only how many there are.
    const std::vector<Clock::time_point>& Ticks() const { return ticks_; }
    std::size_t Seen() const { return seen_; }

    // Plugs one into a fresh COM1, the clock following real time.
    static TickWatch& OnCom1()
    {
        Sim::Reset();
        auto chip = std::make_unique<TickWatch>(0);
        TickWatch& watch = *chip;
        Sim::Attach("COM1").Add(std::move(chip));
        watch.SetConversionTime(std::chrono::milliseconds(1000));
        Sim::Clock::FollowRealTime(true);
        return watch;
    }

protected:
    void Addressed(bool read) override
    {
        const Clock::time_point now = Clock::now();
        if (ticks_.empty() || now - last_ > std::chrono::milliseconds(200)) {
            ticks_.push_back(now);
            ++seen_;
        }
        last_ = now;
        DS1624::Addressed(read);
    }

private:
    std::vector<Clock::time_point> ticks_;
    Clock::time_point last_{};
    std::atomic<std::size_t> seen_{0};
};

// Tick k (from 1) came no earlier than k periods of 1000 ms after started, a
// moment before the timer was started: never early, whatever the ticks'
// spacing otherwise.
inline void ExpectTicksNeverEarly(const std::vector<TickWatch::Clock::time_point>& ticks,
                                  TickWatch::Clock::time_point started, std::size_t expected)
{
    using std::chrono::duration;
    EXPECT_EQ(ticks.size(), expected);
    for (std::size_t k = 1; k <= ticks.size(); ++k) {
        const double ms = duration<double, std::milli>(ticks[k - 1] - started).count();
        EXPECT_GE(ms, 1000.0 * static_cast<double>(k)) << "tick " << k << " came early";
    }
}

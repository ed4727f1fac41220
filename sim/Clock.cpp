#include "sim/Clock.h"

#include <mutex>

namespace Sim {
namespace {

using Duration = Clock::Duration;
using Steady = std::chrono::steady_clock;

// Function-local, so that code running before main (a demo's setup in a
// static initialiser) finds the clock constructed.
struct State {
    std::mutex lock;
    Duration base{0};     // simulated time when real time was last picked up
    bool followReal = false;
    Steady::time_point anchor{};  // real time at that moment
};

State& S()
{
    static State state;
    return state;
}

// With the lock held.
Duration NowOf(const State& s)
{
    if (!s.followReal)
        return s.base;
    return s.base + std::chrono::duration_cast<Duration>(Steady::now() - s.anchor);
}

}  // namespace

std::chrono::milliseconds Clock::Now()
{
    return std::chrono::floor<std::chrono::milliseconds>(NowMicroseconds());
}

Duration Clock::NowMicroseconds()
{
    State& s = S();
    const std::lock_guard<std::mutex> hold(s.lock);
    return NowOf(s);
}

void Clock::Advance(Duration step)
{
    State& s = S();
    const std::lock_guard<std::mutex> hold(s.lock);
    if (step > Duration::zero())
        s.base += step;
}

void Clock::FollowRealTime(bool follow)
{
    State& s = S();
    const std::lock_guard<std::mutex> hold(s.lock);
    if (follow == s.followReal)
        return;
    s.base = NowOf(s);  // keep the time where it is, and go on from there
    s.anchor = Steady::now();
    s.followReal = follow;
}

bool Clock::FollowsRealTime()
{
    State& s = S();
    const std::lock_guard<std::mutex> hold(s.lock);
    return s.followReal;
}

void Clock::Reset()
{
    State& s = S();
    const std::lock_guard<std::mutex> hold(s.lock);
    s.base = Duration{0};
    s.followReal = false;
    s.anchor = {};
}

}  // namespace Sim

#include "sim/Clock.h"

namespace Sim {
namespace {

using std::chrono::milliseconds;
using Steady = std::chrono::steady_clock;

// Function-local, so that code running before main (a demo's setup in a
// static initialiser) finds the clock constructed.
struct State {
    milliseconds base{0};    // simulated time when real time was last picked up
    bool followReal = false;
    Steady::time_point anchor{};  // real time at that moment
};

State& S()
{
    static State state;
    return state;
}

milliseconds RealElapsed(const State& s)
{
    return std::chrono::duration_cast<milliseconds>(Steady::now() - s.anchor);
}

}  // namespace

milliseconds Clock::Now()
{
    const State& s = S();
    return s.followReal ? s.base + RealElapsed(s) : s.base;
}

void Clock::Advance(milliseconds step)
{
    if (step > milliseconds::zero())
        S().base += step;
}

void Clock::FollowRealTime(bool follow)
{
    State& s = S();
    if (follow == s.followReal)
        return;
    s.base = Now();  // keep the time where it is, and go on from there
    s.anchor = Steady::now();
    s.followReal = follow;
}

bool Clock::FollowsRealTime() { return S().followReal; }

void Clock::Reset() { S() = State{}; }

}  // namespace Sim

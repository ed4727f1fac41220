// The bus's time on the simulated adapter: the simulation's clock.
#include <thread>

#include "bus/BusTime.h"
#include "sim/Clock.h"

namespace BusTime {

std::chrono::microseconds Now() { return Sim::Clock::NowMicroseconds(); }

void Wait(std::chrono::microseconds time)
{
    if (!Sim::Clock::FollowsRealTime()) {
        Sim::Clock::Advance(time);
        return;
    }
    const std::chrono::microseconds until = Now() + time;
    while (Now() < until)
        std::this_thread::sleep_for(until - Now());
}

}  // namespace BusTime

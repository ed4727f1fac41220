#include <thread>

#include "bus/BusTime.h"

namespace BusTime {

std::chrono::microseconds Now()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

void Wait(std::chrono::microseconds time)
{
    // Some systems' sleeps end a little early: the wait is at least as long
    // as asked.
    const auto until = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_until(until);
}

}  // namespace BusTime

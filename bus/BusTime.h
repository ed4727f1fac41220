// The time the bus runs on: the system's steady clock and sleep with a real
// driver, the simulation's clock with the simulated adapter (moved on by a
// wait while it stands still, really waited while it follows real time).
// What measures an adapter and what waits for its CTS both use it, so that
// a simulated adapter's lag is seen on the clock it runs on.
#pragma once

#include <chrono>

namespace BusTime {

std::chrono::microseconds Now();
void Wait(std::chrono::microseconds time);

}  // namespace BusTime

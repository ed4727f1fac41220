// The simulated serial driver: adapters plugged into port names, with chips
// on their buses, in place of the system's serial ports. A build that links
// thermo_sim gets SerialLines on these adapters: Open("COM1") reaches the
// adapter attached as "COM1"; a name with no adapter fails to open.
//
//   Sim::Reset();
//   Sim::Adapter& com1 = Sim::Attach("COM1");
//   com1.Add<Sim::DS1621>(0).SetTemperature(21.5);
//   ... Sensor::StartConversion(0); Sim::Clock::Advance(750ms); ...
//
// Nothing here is locked but the clock: the adapters are used by one thread
// at a time (the one that owns the port), and a test hands them over to
// another only through something that orders the two (a join, a mutex).
#pragma once

#include <cstddef>
#include <string>

#include "sim/Adapter.h"
#include "sim/BusMonitor.h"
#include "sim/Chip.h"
#include "sim/Clock.h"
#include "sim/DS162x.h"

namespace Sim {

// Plugs a new adapter, with no chips, into the port (replacing one there:
// handles of the old one stop working).
Adapter& Attach(const std::string& portName);
void Detach(const std::string& portName);

// The adapter on the port pulled out and plugged back, as a USB device that
// re-enumerates: a new adapter (a new handle, nothing open) under the same
// name takes over the old one's chips and call latency; the old one is
// unplugged (Adapter::Unplug) and its handles stay dead. Pointers to it stay
// valid until the next Reset.
Adapter& Replug(const std::string& portName);
Adapter* Find(const std::string& portName);

// No adapters anywhere, the clock back to 0, real time off.
void Reset();

// Driver calls made on any handle, also those that reached no adapter
// (after a failed open), since the last Reset.
std::size_t TotalDriverCalls();

}  // namespace Sim

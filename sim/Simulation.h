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
// Everything runs on the caller's thread; nothing here is locked.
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
Adapter* Find(const std::string& portName);

// No adapters anywhere, the clock back to 0, real time off.
void Reset();

// Driver calls made on any handle, also those that reached no adapter
// (after a failed open), since the last Reset.
std::size_t TotalDriverCalls();

}  // namespace Sim

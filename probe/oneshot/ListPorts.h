// --list: the serial ports, as the thermometer lists them.
#pragma once

#include <iosfwd>

namespace Probe {

// One port a line: the name, the device it opens, the driver and how the
// port is driven (what the driver does with CTS, or the FTDI chip that the
// bit-bang back end drives), and what the system says is behind it.
void ListPorts(std::ostream& out);

}  // namespace Probe

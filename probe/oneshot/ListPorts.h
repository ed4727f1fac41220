// --list: the serial ports, as the thermometer lists them.
#pragma once

#include <iosfwd>

namespace Probe {

// One port a line: the name, the device it opens, the driver and what it
// does with CTS, and what the system says is behind it.
void ListPorts(std::ostream& out);

}  // namespace Probe

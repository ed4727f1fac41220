// Which back end a port opens on: the bit-bang one where the port list says
// an FTDI chip with synchronous bit-bang is behind it, unless the user keeps
// the port on the serial lines; the serial lines for every other port.
#pragma once

#include <optional>
#include <string>

#include "bus/FtdiBitBang.h"

namespace FtdiBitBang {

// The ports kept on the serial lines: "" none, "1" every one, or names
// separated by commas ("ttyUSB0,/dev/ttyUSB2"). Set by --serial-lines;
// while it is not (nullopt), the environment's DS162X_SERIAL_LINES says.
void KeepOnSerialLines(std::optional<std::string> which);
bool KeptOnSerialLines(const std::string& portName);

using Finder = std::optional<PortList::FtdiChip> (*)(const std::string& portName);

// The choice for a port about to open, with find telling the chip behind
// it and calls reaching the chip.
I2C::Chosen Choose(const std::string& portName, Finder find, const Calls& calls);

// The choice for the system's ports: through libftdi1 and the port list on
// Linux where libftdi1 was there at the build, nowhere else; the simulated
// FT232Rs (sim/FT232R.h) in the simulation.
I2C::Chosen ChooseSystemPort(const std::string& portName);

}  // namespace FtdiBitBang

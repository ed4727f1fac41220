// Why there is no reading, in one plain line: the one explanation that the
// thermometer's hint and the adapter probe both give. It reads what the
// serial driver said of the last open and what the I2C module summed up of
// the last reading (I2C::BusAnswers, I2C::DriverFaultSeen), so it costs the
// bus nothing.
#pragma once

#include <cstdint>
#include <string>

#include "bus/PortList.h"

namespace Diagnosis {

// The port as a user knows it: the name, and the device behind it where that
// says more: "COM1 (/dev/ttyS0)", "ttyUSB0", "COM10".
std::string PortLabel(const std::string& name);

// "ADDR3 (0x4B)": the list item and the chip's 7-bit bus address.
std::string AddressLabel(std::uint8_t index);

// After an open of name that failed: "COM3: in use by another program",
// "ttyUSB0: no such device (unplugged?)", "COM1 (/dev/ttyS0): permission
// denied — add your user to the dialout group", or the system's words.
std::string OpenFailed(const std::string& name);

// After a Sensor::ReadTemperature that returned false, or a reading that
// CtsLearning::Vet refused: why, in a few words ("no chip answers",
// "conversion not finished in time (configuration 0x0B)", "SDA reads low
// all the time: check the wiring", "the adapter stopped answering (a line
// change failed)", "CTS lags by 3.5 ms — waiting 7 ms for it", "no
// DS1621 or DS1624 gives the configuration 0xFF", ...).
std::string ReadingFailed();

// Where the port's driver, as the port list showed it, is known not to
// report CTS as it is on the wire (PortList::Cts::Cached or Never), what to
// do: "ttyUSB0 (ch341-uart): this adapter reports CTS late — see the adapter
// guide"; "" for any other port.
std::string DriverAdvice(const PortList::Port& port);

// The line for the reading just made at index on port (the port the I2C
// module has open, or tried to): where a valid one came from ("read from
// ttyUSB0 at ADDR0 (0x48)"), else why there is none ("ttyUSB0 ADDR3 (0x4B):
// no chip answers"; when the port did not open, OpenFailed).
std::string Hint(const std::string& port, std::uint8_t index, bool valid);

// The same for the port as the port list showed it, but where the port
// opened, answered every driver call and still gave no reading: where the
// reading was refused for the adapter's CTS, that, with the driver's name
// ("ttyUSB0 (ch341-uart): CTS lags by 3.5 ms — waiting 7 ms for it");
// where CTS could not be learnt and the driver is the likely reason,
// DriverAdvice. Looks nothing up itself, so that the caller decides when
// the port list is read.
std::string Hint(const PortList::Port& port, std::uint8_t index, bool valid);

// Before the first reading at index on port, the port just opened: "ttyUSB0
// ADDR0 (0x48): waiting for the first reading"; OpenFailed when it did not
// open.
std::string Waiting(const std::string& port, std::uint8_t index);

// While the device of the port has gone and the port is tried again at each
// tick: "ttyUSB0: unplugged — reading again once it is back".
std::string Unplugged(const std::string& port);

}  // namespace Diagnosis

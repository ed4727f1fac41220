// What the system says of the FTDI chip behind a port: which chip it is,
// whether it has the synchronous bit-bang mode the bit-bang back end drives,
// and where it sits on the USB (what libftdi opens it by). Read from the
// system's device information without opening any device: on Linux the
// tty's USB device in sysfs (FtdiChipPosix.cpp); on Windows never an FTDI
// chip, as the bit-bang back end is Linux only (FtdiChipWin32.cpp).
#pragma once

#include <optional>
#include <string>

namespace PortList {

struct FtdiChip {
    std::string model;        // "FT232R", "FT2232H", "FT230X/FT231X", ...
    bool syncBitBang = false; // has synchronous bit-bang on the pins the guide wires
    int busNumber = 0;        // USB bus number (sysfs busnum)
    int deviceAddress = 0;    // USB device address on that bus (sysfs devnum)
    int interfaceNumber = 0;  // the chip's port behind the tty: 0 = A, 1 = B, ...
    std::string serial;       // the chip's serial number ("" when it has none)
    int vendorId = 0;         // USB idVendor (0x0403)
    int productId = 0;        // USB idProduct (0x6001, 0x6010, ...)
    int release = 0;          // USB bcdDevice (0x0600 for an FT232R)
};

// The FTDI chip behind the port the programs take as portName ("ttyUSB0",
// "/dev/ttyUSB0"), as the system's device information describes its USB
// device; nothing when the port is not served by ftdi_sio or its USB device
// cannot be read. A chip on ftdi_sio that the table does not know is named
// by its ids ("FTDI 0403:6014 bcdDevice 0x0A00"), without bit-bang.
std::optional<FtdiChip> FtdiOf(const std::string& portName);

}  // namespace PortList

// The serial ports a user can pick: COM1..COM4 first, always, then the ports
// the system has beyond them, found from its device information (sysfs on
// Linux, the registry's serial-comm device map on Windows) without opening
// any device. One implementation per system: PortListPosix.cpp,
// PortListWin32.cpp; each has a seam for tests (PortListPosix.h,
// PortListWin32.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PortList {

// What a port's driver does when asked for the modem status, as far as is
// known of it: the bus reads SDA through CTS, so this decides whether it
// can work at all.
enum class Cts : std::uint8_t {
    Unknown,    // nothing known of the driver
    OnRequest,  // asks the hardware on every query: each sample is current
    Cached,     // answers from a status the adapter sends when it likes: a
                // sample taken right after a line change may be stale
    Never,      // always says CTS is on: SDA always reads 1
};

struct Port {
    std::string name;    // as listed and as the programs take it: "COM1", "ttyUSB0", "COM10"
    std::string path;    // what opening the name opens: "/dev/ttyUSB0", "\\.\COM10"
    std::string about;   // what the system says is behind it ("" when it says nothing)
    std::string driver;  // the driver serving it: "ftdi_sio", "8250", "FTDI" ("" when unknown)
    Cts cts = Cts::Unknown;
    std::string chip{};    // the adapter's chip when the system names it: "FTDI FT232R" ("" when not)
    bool bitBang = false;  // a chip with synchronous bit-bang: the bit-bang back end drives it
};

// A driver the system names, and what is known of its CTS. Each system has
// its table (PortListPosix.cpp, PortListWin32.cpp).
struct KnownDriver {
    const char* name;
    Cts cts;
};

// What the driver's CTS is, in a few words for the port list:
// "CTS read on request", "CTS reported late (cached)", "never reports CTS
// (unusable)", "CTS not known".
const char* CtsWords(Cts cts);

// How the programs drive the port, in a few words for the port list: for a
// port the bit-bang back end drives, its chip and "bit-bang" ("FTDI
// FT232R, bit-bang"); for any other, what its driver does with CTS.
std::string LineWords(const Port& port);

// The text as it may go to a terminal or a window: every control character
// and every byte that is not part of valid UTF-8 becomes '?'. What the
// system says of a device comes from the device itself.
std::string Printable(const std::string& text);


// Every serial port the system's device information shows, named as the
// programs take it, in list order: on Linux "COM1".."COM4" for ttyS0..ttyS3,
// then ttyUSB*, ttyACM* and ttyS4 and up; on Windows the COM ports of the
// serial-comm map. Only real hardware: a ttyS with no UART behind it is not
// listed. Written for each system, as DevicePath and IsPortName are
// (PortListPosix.cpp, PortListWin32.cpp); nothing is opened.
std::vector<Port> Found();

// The whole list, as the window and `ds162x-probe --list` show it: COM1..COM4
// (about says whether the system has them), then the ports found beyond them
// in list order: on Linux ttyUSB*, then ttyACM*, then ttyS4 and up with
// hardware behind them; on Windows COM5 and up. Each by number within its
// kind.
std::vector<Port> Listed();

// A program on the simulated adapter lists its simulated ports: with a
// finder set, Listed takes the ports it returns in place of Found's.
// Returns the finder set before (null: Found).
using Finder = std::vector<Port> (*)();
Finder UseFinder(Finder finder);

// The device that Open(name) opens. POSIX: "COM1".."COM256" are
// /dev/ttyS0../dev/ttyS255, a short name such as "ttyUSB0" is under /dev, and
// anything else is a path used as given. Windows: "COM5".."COM256" go
// through the device namespace ("\\.\COM10"), since the plain names from
// COM10 on do not open; everything else, COM1..COM4 included, as given.
std::string DevicePath(const std::string& name);

// Whether the programs take name as a port: COM1..COM256, and on POSIX a
// short name such as "ttyUSB0" or an absolute path, on Windows a name in the
// device namespace ("\\.\COM10").
bool IsPortName(const std::string& name);

// "COM1".."COM256" to 1..256; 0 for anything else ("COM0", "COM01", "com1").
int ComNumber(const std::string& name);

}  // namespace PortList

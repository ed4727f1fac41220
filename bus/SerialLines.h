// The serial driver underneath the I2C module: one open port, used only for
// its modem-control lines. One implementation per system (POSIX, Win32) and
// one simulated adapter; the build links exactly one of them.
//
// Every function here but DeviceOf, LastOpenFailure and LastCallGone is
// exactly one driver call. They only say whether the call went through, so
// that the module above can tell a reading made on a dead port from a good
// one; a failed Open is explained by LastOpenFailure, and LastCallGone tells
// a removed device apart from the other failures of the line calls.
#pragma once

#include <cstdint>
#include <string>

namespace SerialLines {

// The system's own handle, widened to an integer: a file descriptor on POSIX,
// a HANDLE on Windows, an adapter slot on the simulated adapter.
using Handle = std::intptr_t;

// What a failed open returns: -1 on POSIX, INVALID_HANDLE_VALUE on Windows.
inline constexpr Handle kInvalidHandle = -1;

// Opens the named port for exclusive use, touching nothing but the port
// itself (no line settings, no baud rate or framing). Returns kInvalidHandle
// when it cannot be opened.
Handle Open(const std::string& name);

// What Open(name) opens: the device ("/dev/ttyS0", "\\.\COM10",
// PortList::DevicePath) on a system; the name itself on the simulated
// adapter, which has no device behind it.
std::string DeviceOf(const std::string& name);

// Why the last Open failed, sorted into the causes a user can do something
// about, with the system's own words (OpenFault::None after a good one).
enum class OpenFault : std::uint8_t {
    None,        // the last open went through
    NoSuchPort,  // no such device (never there, or unplugged)
    NoAccess,    // the user may not open it
    InUse,       // another program holds it
    NotSerialPort,  // something else (a file, a console): refused unopened or unused
    Other,
};
struct OpenFailure {
    OpenFault fault = OpenFault::None;
    std::string reason;  // the system's words, without the device name
};
OpenFailure LastOpenFailure();

// Asserts (true) or clears (false) the RTS or DTR output line.
bool SetRts(Handle port, bool asserted);
bool SetDtr(Handle port, bool asserted);

// One modem status query. On success stores whether CTS is on.
bool GetCts(Handle port, bool& ctsOn);

// Closes the port; the lines are left as they are.
bool Close(Handle port);

// Whether the last SetRts, SetDtr, GetCts or Close failed because the device
// behind the handle has gone (a USB adapter pulled out or re-enumerated):
// the handle will never work again, though the name may open anew. False
// after a call that went through or failed for another reason.
bool LastCallGone();

}  // namespace SerialLines

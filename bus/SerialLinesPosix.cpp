// Modem-control lines through the POSIX tty ioctls.
//
// Only a serial port is opened: the name must lead (links such as
// /dev/serial/by-id/... are followed) to a character device under /dev
// that is a terminal, and neither a console (virtual or serial), /dev/tty,
// /dev/console, the program's own terminal nor another user's. Anything
// else is refused as OpenFault::NotSerialPort before a line could change.
//
// The port is opened without waiting for carrier (O_NONBLOCK), without
// becoming our controlling terminal (O_NOCTTY), and made exclusive with
// TIOCEXCL, which TIOCNXCL undoes right before the close: the flag belongs to
// the tty, not to our descriptor, and would otherwise keep everyone else out
// for as long as any other descriptor holds the tty open. Termios is never
// written (isatty reads it once, to tell a terminal): baud rate, framing and
// flow control stay whatever they were.
#include "bus/PortList.h"
#include "bus/SerialLines.h"
#include "bus/SerialLinesPosix.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace SerialLines {
namespace Posix {
namespace {

std::string SysResolve(const char* path)
{
    char* resolved = ::realpath(path, nullptr);
    if (!resolved)
        return "";
    std::string device = resolved;
    std::free(resolved);
    return device;
}

int SysStat(const char* path, struct stat* st) { return ::stat(path, st); }
int SysOpen(const char* path, int flags) { return ::open(path, flags); }
int SysFstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int SysIsatty(int fd) { return ::isatty(fd); }
int SysIoctl(int fd, unsigned long request, int* arg) { return ::ioctl(fd, request, arg); }
int SysClose(int fd) { return ::close(fd); }

// The seventh field of /proc/self/stat, tty_nr, in the kernel's encoding:
// minor bits 0..7 and 20..31, major bits 8..19.
dev_t SysControllingTerminal()
{
    std::ifstream in("/proc/self/stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t afterName = stat.rfind(')');
    if (afterName == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(afterName + 1));
    std::string state;
    long parent = 0, group = 0, session = 0;
    unsigned long tty = 0;
    if (!(fields >> state >> parent >> group >> session >> tty) || tty == 0)
        return 0;
    return makedev((tty >> 8) & 0xFFF, (tty & 0xFF) | ((tty >> 12) & 0xFFF00));
}

// The "major:minor" of /sys/class/tty/<name>/dev, 0 when there is none.
dev_t TtyDevice(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos || name[0] == '.')
        return 0;
    std::ifstream in("/sys/class/tty/" + name + "/dev");
    unsigned kind = 0, number = 0;
    char colon = 0;
    if (!(in >> kind >> colon >> number) || colon != ':')
        return 0;
    return makedev(kind, number);
}

bool SysIsConsole(dev_t device)
{
    std::ifstream in("/sys/class/tty/console/active");
    std::string name;
    for (int i = 0; i < 16 && in >> name; ++i)
        if (TtyDevice(name) == device)
            return true;
    return false;
}

const Calls kSystem{SysResolve, SysStat,  SysOpen,  SysFstat, SysIsatty,
                    SysIoctl,   SysClose, SysControllingTerminal, SysIsConsole};
Calls calls = kSystem;
int exclusiveFd = -1;  // the open port, when TIOCEXCL took
OpenFailure openFailure;
bool lastCallGone = false;

OpenFault FaultOf(int error)
{
    switch (error) {
    case ENOENT: case ENODEV: case ENXIO: case EIO: return OpenFault::NoSuchPort;
    case EACCES: case EPERM: return OpenFault::NoAccess;
    case EBUSY: return OpenFault::InUse;  // another program's TIOCEXCL
    default: return OpenFault::Other;
    }
}

Handle Failed(int error)
{
    openFailure = {FaultOf(error), std::strerror(error)};
    return kInvalidHandle;
}

Handle Refused(const std::string& what)
{
    openFailure = {OpenFault::NotSerialPort, what};
    return kInvalidHandle;
}

// Linux's fixed tty majors: 4 holds the virtual consoles (minors 0..63;
// the 8250 ports follow them), 5 /dev/tty, /dev/console and /dev/ptmx.
constexpr unsigned kTtyMajor = 4;
constexpr unsigned kVirtualConsoles = 64;
constexpr unsigned kTtyAuxMajor = 5;
// Pseudo-terminal slaves: the old BSD ones, and /dev/pts/N.
constexpr unsigned kBsdPtySlaveMajor = 3;
constexpr unsigned kPtsFirstMajor = 136, kPtsLastMajor = 143;

bool IsPseudoTerminal(unsigned kind)
{
    return kind == kBsdPtySlaveMajor || (kind >= kPtsFirstMajor && kind <= kPtsLastMajor);
}

// What the file st describes is, when it is nothing to drive modem lines
// on: null when it may be a serial port (it still has to be a terminal).
// Toggling the lines of a console (a serial one too) or of the program's
// own terminal would hang up a session; another user's pseudo-terminal is
// theirs.
const char* NotAPort(const struct stat& st, dev_t ownTerminal)
{
    if (S_ISREG(st.st_mode))
        return "a regular file";
    if (S_ISFIFO(st.st_mode))
        return "a FIFO";
    if (!S_ISCHR(st.st_mode))
        return "not a character device";
    const unsigned kind = major(st.st_rdev);
    if (kind == kTtyMajor && minor(st.st_rdev) < kVirtualConsoles)
        return "a virtual console";
    if (kind == kTtyAuxMajor)
        return minor(st.st_rdev) == 1 ? "the system console" : "not a serial port of its own";
    if (ownTerminal != 0 && st.st_rdev == ownTerminal)
        return "the program's own terminal";
    if (calls.isConsole(st.st_rdev))
        return "the system console";
    // Someone else's session (root may open it): TIOCEXCL would keep them
    // out of their own terminal.
    if (IsPseudoTerminal(kind) && st.st_uid != ::geteuid())
        return "another user's terminal";
    return nullptr;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_rdev == b.st_rdev;
}

// The device that path leads to, when it may be a serial port: a
// character device under /dev that is no console; "" after a refusal.
std::string CheckedDevice(const std::string& path, struct stat& st, dev_t ownTerminal)
{
    const std::string device = calls.resolve(path.c_str());
    if (device.empty()) {
        const int error = errno;
        // Something that exists but has no path (a pipe behind /proc/self/fd).
        if (calls.stat(path.c_str(), &st) != 0) {
            Failed(error);
            return "";
        }
        const char* what = NotAPort(st, ownTerminal);
        Refused(what ? what : "not a device");
        return "";
    }
    if (calls.stat(device.c_str(), &st) != 0) {
        Failed(errno);
        return "";
    }
    if (const char* what = NotAPort(st, ownTerminal)) {
        Refused(what);
        return "";
    }
    if (device.compare(0, 5, "/dev/") != 0) {
        Refused("outside /dev (" + device + ")");
        return "";
    }
    return device;
}

// Opens path when it is a serial port and only then: everything is checked
// on the path before the open and again on the descriptor after it, before
// any ioctl but the one that asks whether it is a terminal.
Handle OpenSerialPort(const std::string& path)
{
    const dev_t ownTerminal = calls.controllingTerminal();
    struct stat named {};
    const std::string device = CheckedDevice(path, named, ownTerminal);
    if (device.empty())
        return kInvalidHandle;
    // device has no link in it: one there now came after the check.
    const int fd = calls.open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ELOOP ? Refused("replaced while it was opened") : Failed(errno);
    struct stat opened {};
    const char* what = calls.fstat(fd, &opened) != 0 || !SameFile(named, opened)
                           ? "replaced while it was opened"
                           : NotAPort(opened, ownTerminal);
    if (!what && !calls.isatty(fd))
        what = "not a terminal";
    if (what) {
        calls.close(fd);
        return Refused(what);
    }
    openFailure = {};
    return fd;
}

int Fd(Handle port) { return static_cast<int>(port); }

// A tty whose device has gone (a USB adapter pulled out) stays open, hung
// up: its modem ioctls fail with EIO, or ENXIO or ENODEV from the driver.
bool Gone(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

// The result of a line call: notes whether a failure means the device has
// gone.
bool Noted(int result)
{
    lastCallGone = result != 0 && Gone(errno);
    return result == 0;
}

bool SetLine(Handle port, int line, bool asserted)
{
    int bits = line;
    return Noted(calls.ioctl(Fd(port), asserted ? TIOCMBIS : TIOCMBIC, &bits));
}

}  // namespace

const Calls& SystemCalls() { return kSystem; }

Calls Use(const Calls& replacement)
{
    return std::exchange(calls, replacement);
}

}  // namespace Posix

std::string DeviceOf(const std::string& name) { return PortList::DevicePath(name); }

Handle Open(const std::string& name)
{
    const Handle fd = Posix::OpenSerialPort(DeviceOf(name));
    // Exclusive use, as a Windows open with share mode 0 gives. A port that
    // refuses it is still used.
    if (fd != kInvalidHandle)
        Posix::exclusiveFd = Posix::calls.ioctl(Posix::Fd(fd), TIOCEXCL, nullptr) == 0 ? Posix::Fd(fd) : -1;
    return fd;
}

OpenFailure LastOpenFailure() { return Posix::openFailure; }

bool SetRts(Handle port, bool asserted) { return Posix::SetLine(port, TIOCM_RTS, asserted); }
bool SetDtr(Handle port, bool asserted) { return Posix::SetLine(port, TIOCM_DTR, asserted); }

bool GetCts(Handle port, bool& ctsOn)
{
    int status = 0;
    if (!Posix::Noted(Posix::calls.ioctl(Posix::Fd(port), TIOCMGET, &status)))
        return false;
    ctsOn = (status & TIOCM_CTS) != 0;
    return true;
}

bool Close(Handle port)
{
    const int fd = Posix::Fd(port);
    if (fd >= 0 && fd == Posix::exclusiveFd) {
        Posix::calls.ioctl(fd, TIOCNXCL, nullptr);  // others may open it again
        Posix::exclusiveFd = -1;
    }
    return Posix::Noted(Posix::calls.close(fd));
}

bool LastCallGone() { return Posix::lastCallGone; }

}  // namespace SerialLines

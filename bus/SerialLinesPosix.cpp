// Modem-control lines through the POSIX tty ioctls.
//
// The port is opened without waiting for carrier (O_NONBLOCK), without
// becoming our controlling terminal (O_NOCTTY), and made exclusive with
// TIOCEXCL, which TIOCNXCL undoes right before the close: the flag belongs to
// the tty, not to our descriptor, and would otherwise keep everyone else out
// for as long as any other descriptor holds the tty open. Termios is never
// read or written: baud rate, framing and flow control stay whatever they
// were.
#include "bus/PortList.h"
#include "bus/SerialLines.h"
#include "bus/SerialLinesPosix.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace SerialLines {
namespace Posix {
namespace {

int SysOpen(const char* path, int flags) { return ::open(path, flags); }
int SysIoctl(int fd, unsigned long request, int* arg) { return ::ioctl(fd, request, arg); }
int SysClose(int fd) { return ::close(fd); }

const Calls kSystem{SysOpen, SysIoctl, SysClose};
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
    const std::string path = DeviceOf(name);
    const int fd = Posix::calls.open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        Posix::openFailure = {Posix::FaultOf(error), std::strerror(error)};
        return kInvalidHandle;
    }
    Posix::openFailure = {};
    // Exclusive use, as a Windows open with share mode 0 gives. A port that
    // refuses it is still used.
    Posix::exclusiveFd = Posix::calls.ioctl(fd, TIOCEXCL, nullptr) == 0 ? fd : -1;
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

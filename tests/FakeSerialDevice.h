// The checks that the POSIX driver makes before it opens a port, answered as
// for a serial port, for a test whose call table opens no real device: every
// name leads to itself, a character device with ttyS1's numbers (or the one
// set), which is a terminal and not the program's own.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>

#include "bus/SerialLinesPosix.h"

namespace FakeSerialDevice {

inline struct stat device;
inline dev_t ownTerminal = 0;
inline dev_t console = 0;  // the kernel's serial console, 0 for none
inline bool isTerminal = true;

inline struct stat CharDevice(unsigned major, unsigned minor)
{
    struct stat st {};
    st.st_mode = S_IFCHR | 0660;
    st.st_rdev = makedev(major, minor);
    st.st_ino = 1000 + minor;
    return st;
}

// Back to a serial port.
inline void Reset()
{
    device = CharDevice(4, 65);
    ownTerminal = 0;
    console = 0;
    isTerminal = true;
}

inline std::string Resolve(const char* path) { return path; }
inline int Stat(const char*, struct stat* st)
{
    *st = device;
    return 0;
}
inline int Fstat(int, struct stat* st) { return Stat("", st); }
inline int Isatty(int) { return isTerminal; }
inline dev_t OwnTerminal() { return ownTerminal; }
inline bool IsConsole(dev_t d) { return console != 0 && d == console; }

// A call table of the test's open, ioctl and close with these checks.
inline SerialLines::Posix::Calls With(int (*open)(const char*, int),
                                      int (*ioctl)(int, unsigned long, int*), int (*close)(int))
{
    Reset();
    return {Resolve, Stat, open, Fstat, Isatty, ioctl, close, OwnTerminal, IsConsole};
}

}  // namespace FakeSerialDevice

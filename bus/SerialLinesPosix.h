// The POSIX serial driver's system calls, behind a table so that tests can see
// exactly which calls are made, in which order, with which arguments.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace SerialLines::Posix {

struct Calls {
    // Where path leads once every link is followed ("" and errno when it
    // leads nowhere): realpath(3).
    std::string (*resolve)(const char* path);
    int (*stat)(const char* path, struct stat* st);
    int (*open)(const char* path, int flags);
    int (*fstat)(int fd, struct stat* st);
    int (*isatty)(int fd);  // one TCGETS, which changes nothing
    int (*ioctl)(int fd, unsigned long request, int* arg);  // arg null for TIOCEXCL, TIOCNXCL
    int (*close)(int fd);
    // The process's controlling terminal, 0 when it has none (or /proc
    // does not say).
    dev_t (*controllingTerminal)();
    // Whether the device is one the kernel writes its console to
    // (/sys/class/tty/console/active: a serial console, console=ttyS0).
    bool (*isConsole)(dev_t device);
};

// The real system calls.
const Calls& SystemCalls();

// Replaces the table; returns the one in force before.
Calls Use(const Calls& calls);

}  // namespace SerialLines::Posix

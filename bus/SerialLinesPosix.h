// The POSIX serial driver's system calls, behind a table so that tests can see
// exactly which calls are made, in which order, with which arguments.
#pragma once

#include <string>

namespace SerialLines::Posix {

struct Calls {
    int (*open)(const char* path, int flags);
    int (*ioctl)(int fd, unsigned long request, int* arg);  // arg null for TIOCEXCL, TIOCNXCL
    int (*close)(int fd);
};

// The real system calls.
const Calls& SystemCalls();

// Replaces the table; returns the one in force before.
Calls Use(const Calls& calls);

}  // namespace SerialLines::Posix

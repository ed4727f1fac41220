// ds162x-probe: checks an I2C-on-serial-port adapter for DS1621/DS1624 chips.
#include <iostream>
#include <string>
#include <vector>

#include "probe/Program.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

// A descriptor 0, 1 or 2 that the program was started without gets
// /dev/null (the lowest free descriptor is the one missing), so that no file
// the program opens ever takes its place: the readings would go into the
// trace. On Windows the trace is written through a handle of its own and
// never becomes a standard stream.
void FillStandardDescriptors()
{
#ifndef _WIN32
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", O_RDWR);
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    FillStandardDescriptors();
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);  // the readings carry a degree sign
#endif
    const std::vector<std::string> args(argv + 1, argv + argc);
    return Probe::Run(args, std::cout, std::cerr);
}

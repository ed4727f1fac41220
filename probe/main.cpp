// ds162x-probe: checks an I2C-on-serial-port adapter for DS1621/DS1624 chips.
#include <iostream>
#include <string>
#include <vector>

#include "probe/Probe.h"

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv)
{
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);  // the readings carry a degree sign
#endif
    const std::vector<std::string> args(argv + 1, argv + argc);
    return Probe::Run(args, std::cout, std::cerr);
}

// The parts of the port list that every system shares: the fixed first four,
// the COM name numbers and the finder of a simulated machine. Found,
// DevicePath and IsPortName are per system.
#include "bus/PortList.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace PortList {
namespace {

Finder finder = nullptr;

std::vector<Port> Ports() { return finder ? finder() : Found(); }

// The ports without COM1..COM4, in their order.
std::vector<Port> BeyondTheFixedFour(std::vector<Port> ports)
{
    ports.erase(std::remove_if(ports.begin(), ports.end(),
                               [](const Port& port) {
                                   const int n = ComNumber(port.name);
                                   return n >= 1 && n <= 4;
                               }),
                ports.end());
    return ports;
}

}  // namespace

Finder UseFinder(Finder replacement)
{
    return std::exchange(finder, replacement);
}

int ComNumber(const std::string& name)
{
    if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "COM") != 0 || name[3] == '0')
        return 0;
    int number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return 0;
        number = number * 10 + (name[i] - '0');
    }
    return number <= 256 ? number : 0;
}

std::vector<Port> Listed()
{
    std::vector<Port> found = Ports();
    std::vector<Port> listed;
    for (const char* name : {"COM1", "COM2", "COM3", "COM4"}) {
        Port fixed{name, DevicePath(name), ""};
        for (const Port& port : found)
            if (port.name == fixed.name)
                fixed.about = port.about;
        listed.push_back(fixed);
    }
    for (Port& port : BeyondTheFixedFour(std::move(found)))
        listed.push_back(std::move(port));
    return listed;
}

}  // namespace PortList

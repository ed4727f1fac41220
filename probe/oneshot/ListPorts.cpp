#include "probe/oneshot/ListPorts.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "bus/PortList.h"

namespace Probe {

namespace {

// The driver and how the port is driven ("ftdi_sio, CTS read on request",
// "ftdi_sio, FTDI FT232R, bit-bang"), or "-" when the system names no driver.
std::string DriverColumn(const PortList::Port& p)
{
    return p.driver.empty() ? "-" : p.driver + ", " + PortList::LineWords(p);
}

}  // namespace

void ListPorts(std::ostream& out)
{
    const std::vector<PortList::Port> ports = PortList::Listed();
    std::size_t nameWidth = 0, pathWidth = 0, driverWidth = 0;
    for (const auto& p : ports) {
        nameWidth = std::max(nameWidth, p.name.size());
        pathWidth = std::max(pathWidth, p.path.size());
        driverWidth = std::max(driverWidth, DriverColumn(p).size());
    }
    for (const auto& p : ports) {
        const std::string driver = DriverColumn(p);
        out << p.name << std::string(nameWidth + 2 - p.name.size(), ' ') << p.path
            << std::string(pathWidth + 2 - p.path.size(), ' ') << driver
            << std::string(driverWidth + 2 - driver.size(), ' ')
            << (p.about.empty() ? "(nothing found)" : p.about) << "\n";
    }
}

}  // namespace Probe

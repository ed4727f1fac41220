#include "probe/oneshot/ListPorts.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "bus/PortList.h"

namespace Probe {

void ListPorts(std::ostream& out)
{
    const std::vector<PortList::Port> ports = PortList::Listed();
    std::size_t nameWidth = 0, pathWidth = 0;
    for (const auto& p : ports) {
        nameWidth = std::max(nameWidth, p.name.size());
        pathWidth = std::max(pathWidth, p.path.size());
    }
    for (const auto& p : ports) {
        out << p.name << std::string(nameWidth + 2 - p.name.size(), ' ') << p.path
            << std::string(pathWidth + 2 - p.path.size(), ' ')
            << (p.about.empty() ? "(nothing found)" : p.about) << "\n";
    }
}

}  // namespace Probe

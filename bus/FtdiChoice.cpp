#include "bus/FtdiChoice.h"

#include <cstdlib>
#include <optional>
#include <sstream>
#include <utility>

namespace FtdiBitBang {
namespace {

std::optional<std::string> keep;  // unset: the environment says

std::string Bare(const std::string& name) { return name.rfind("/dev/", 0) == 0 ? name.substr(5) : name; }

}  // namespace

void KeepOnSerialLines(std::optional<std::string> which) { keep = std::move(which); }

bool KeptOnSerialLines(const std::string& portName)
{
    const char* env = std::getenv("DS162X_SERIAL_LINES");
    const std::string which = keep ? *keep : (env ? env : "");
    if (which == "1")
        return true;
    std::istringstream names(which);
    for (std::string name; std::getline(names, name, ',');)
        if (!name.empty() && Bare(name) == Bare(portName))
            return true;
    return false;
}

I2C::Chosen Choose(const std::string& portName, Finder find, const Calls& calls)
{
    I2C::Chosen chosen;
    if (KeptOnSerialLines(portName))
        return chosen;
    const std::optional<PortList::FtdiChip> chip = find(portName);
    if (!chip || !chip->syncBitBang)
        return chosen;
    chosen.taken = true;
    chosen.lines = Open(*chip, calls, chosen.failure);
    return chosen;
}

}  // namespace FtdiBitBang

// Windows: the bit-bang back end is Linux only, so no port is taken as an
// FTDI chip to drive; the FTDI driver's ports are served as serial lines.
#include "bus/FtdiChip.h"

namespace PortList {

std::optional<FtdiChip> FtdiOf(const std::string&)
{
    return std::nullopt;
}

}  // namespace PortList

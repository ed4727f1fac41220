// The FTDI identification as the Linux port list uses it: from a tty's
// directory in sysfs rather than from a port name.
#pragma once

#include <filesystem>
#include <optional>

#include "bus/FtdiChip.h"

namespace PortList::Posix {

// The FTDI chip behind the tty whose sysfs directory is tty
// (/sys/class/tty/ttyUSB0), as FtdiOf describes it.
std::optional<FtdiChip> FtdiOfTty(const std::filesystem::path& tty);

}  // namespace PortList::Posix

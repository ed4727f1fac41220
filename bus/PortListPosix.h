// The seam of the Linux port list: the sysfs tree it reads, so that tests
// can put a fake one (made in a temporary directory) in its place.
#pragma once

#include <string>

namespace PortList::Posix {

// Makes Found() read root/class/tty instead of /sys/class/tty; returns the
// root in force before.
std::string UseSysfsRoot(const std::string& root);

}  // namespace PortList::Posix

// The probe as a program: the command line read, then one job done: the
// help, the version, the port list, the one-shot probe or the logger.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace Probe {

// The whole program on the linked driver. Returns the exit status.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace Probe

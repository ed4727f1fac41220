// The probe's command line, parsed with CLI11. Each job declares its own
// options in a file of its own here (the one-shot probe and the port list
// in CommandLine.cpp, the adapter's self-test and settle wait in
// AdapterOptions.cpp, logging in WatchOptions.cpp, the dashboards' outputs
// in PublishOptions.cpp), each in a group of the help text, with the checks
// that only it needs; this file puts them together into one program and
// makes the checks that span jobs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "probe/cli/Options.h"

namespace Probe {

// Parses argv; on a bad command line returns nothing and says why in error.
std::optional<Options> ParseArguments(const std::vector<std::string>& args, std::string& error);

// --help: the usage lines and every option, by job.
std::string HelpText();

}  // namespace Probe

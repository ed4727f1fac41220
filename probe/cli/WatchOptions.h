// The probe's command line for logging: --watch and the options that go
// with it, in the help text's "Logging" group.
#pragma once

#include <string>

#include "probe/cli/Options.h"

namespace CLI {
class App;
}

namespace Probe {

// Declares the logging options, to be parsed into o.
void AddWatchOptions(CLI::App& app, WatchOptions& o);

// After parsing: the logging options need --watch, which does not go with a
// trace of the bus. False, with error saying why, when they do not fit.
bool CheckWatchOptions(const CLI::App& app, const Options& o, std::string& error);

// What the help text says about logging, after the options.
const char* WatchNotes();

}  // namespace Probe

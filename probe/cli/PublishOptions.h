// The probe's command line for the logger's outputs to dashboards:
// --prometheus, and on Linux --mqtt with its options, in the help text's
// "Dashboards" group.
#pragma once

#include <string>

#include "probe/cli/Options.h"

namespace CLI {
class App;
}

namespace Probe {

// Declares the options, to be parsed into o.
void AddPublishOptions(CLI::App& app, WatchOptions& o);

// After parsing: they go with --watch, and the --mqtt- ones with --mqtt.
// False, with error saying why, when they do not fit.
bool CheckPublishOptions(const CLI::App& app, const Options& o, std::string& error);

// What the help text says about them, after the options.
const char* PublishNotes();

}  // namespace Probe

// The probe's command line for the adapter itself: --check, its self-test
// before the probe, and --settle, the wait before each CTS sample that the
// probe and the logger both make (learnt at each open without it), in the
// help text's "Adapter" group.
#pragma once

#include "probe/cli/Options.h"

namespace CLI {
class App;
}

namespace Probe {

// Declares the adapter options, to be parsed into o.
void AddAdapterOptions(CLI::App& app, Options& o);

// After parsing: --check runs before the one-shot probe, not the logger.
// False, with error saying why, when the options do not fit.
bool CheckAdapterOptions(const Options& o, std::string& error);

// Before the bus work: an explicit --settle sets the wait (CtsLearning::Fix);
// without one, every port is learnt at its open. --serial-lines keeps FTDI
// chips on the serial lines.
void UseSettle(const Options& o);

}  // namespace Probe

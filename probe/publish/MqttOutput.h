// --mqtt: every period's readings published to an MQTT broker (Linux, on
// publish/MqttPublisher), with what became of the broker said on err as it
// happens, and at the end how many readings went out. The Windows build
// has none.
#pragma once

#include <iosfwd>
#include <memory>

#include "probe/Period.h"
#include "probe/cli/Options.h"

namespace Probe {

// Before the bus and before any other output is opened: the output that
// options ask for, in output (none when they ask for none), its files read
// and its connection begun; it publishes nothing before the first period.
// False, said on err, when it cannot be set up.
bool OpenMqttOutput(const Options& options, std::ostream& err, std::unique_ptr<PeriodSink>& output);

}  // namespace Probe

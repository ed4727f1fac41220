// The Windows build has no MQTT: its command line has no --mqtt.
#include "probe/publish/MqttOutput.h"

namespace Probe {

bool OpenMqttOutput(const Options&, std::ostream&, std::unique_ptr<PeriodSink>& output)
{
    output.reset();
    return true;
}

}  // namespace Probe

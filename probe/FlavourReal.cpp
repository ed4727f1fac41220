// The probe on the system's serial driver.
#include <chrono>
#include <thread>

#include "bus/SerialLines.h"
#include "probe/Flavour.h"
#include "probe/PortTrace.h"

namespace Probe {

void SetUpPorts() {}

const char* PortsNote() { return ""; }

std::string OpenFailure(const std::string&) { return SerialLines::OpenError(); }

void WaitForConversion() { std::this_thread::sleep_for(std::chrono::seconds(1)); }

std::unique_ptr<Trace> StartTrace(std::ostream& out, BusLog& log, const std::string&)
{
    return std::make_unique<PortTrace>(out, log);
}

}  // namespace Probe

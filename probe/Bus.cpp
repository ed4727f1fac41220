#include "probe/Bus.h"

#include <ostream>

#include "bus/I2C.h"
#include "bus/PortList.h"
#include "sensor/CtsLearning.h"
#include "sensor/Diagnosis.h"
#include "sensor/DisplayText.h"
#include "sensor/Sensor.h"

namespace Probe {

PortList::Cts ListedCts(const std::string& port)
{
    for (const PortList::Port& listed : PortList::Listed())
        if (listed.name == port)
            return listed.cts;
    return PortList::Cts::Unknown;
}

void LearnPort(const std::string& port)
{
    if (!CtsLearning::Fixed())
        CtsLearning::Learn(ListedCts(port));
}

bool OpenPort(const std::string& port, std::ostream& err)
{
    I2C::OpenPort(port);
    if (I2C::PortHandle != SerialLines::kInvalidHandle) {
        LearnPort(port);
        return true;
    }
    const SerialLines::OpenFailure failure = I2C::LastOpenFailure();
    err << "ds162x-probe: cannot open " << Diagnosis::OpenFailed(port);
    if (failure.fault != SerialLines::OpenFault::Other)
        err << " [" << failure.reason << "]";  // the system's own words
    err << "\n";
    return false;
}

Result ReadResult(std::uint8_t index)
{
    Result result;
    result.index = index;
    result.valid = CtsLearning::Vet(index, Sensor::ReadTemperature(index, result.temperature));
    if (!result.valid)
        result.why = Diagnosis::ReadingFailed();
    return result;
}

std::string ResultLine(const Result& r)
{
    return Diagnosis::AddressLabel(r.index) + ": " + (r.valid ? DisplayText(true, r.temperature) : r.why);
}

std::string Celsius(const Result& result) { return result.valid ? CelsiusNumber(result.temperature) : ""; }

}  // namespace Probe

// The probe on the system's serial driver.
#include <chrono>
#include <thread>

#include "bus/BusTime.h"
#include "bus/FtdiChoice.h"
#include "bus/I2C.h"
#include "probe/Flavour.h"
#include "probe/files/PortTrace.h"
#include "probe/logger/Clock.h"

namespace Probe {

const char* ProgramName() { return "ds162x-probe"; }

// A port with an FTDI chip that has synchronous bit-bang goes to the
// bit-bang back end (where the build has it), every other to the serial lines.
void SetUpPorts() { I2C::SetChooser(FtdiBitBang::ChooseSystemPort); }

const char* PortsNote() { return ""; }

// ProbeAddress reads as soon as this returns, so the wait has to cover the whole conversion.
// Probing all eight addresses therefore takes at least eight seconds.
void WaitForConversion() { std::this_thread::sleep_for(std::chrono::seconds(1)); }

AdapterCheck::Timebase Time() { return {BusTime::Now, BusTime::Wait}; }

namespace {

class SteadyClock : public WatchClock {
public:
    std::chrono::milliseconds Now() override
    {
        // Counts from an arbitrary starting point, so only differences between two calls mean
        // anything.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
};

}  // namespace

std::unique_ptr<WatchClock> MakeWatchClock() { return std::make_unique<SteadyClock>(); }

// The port's name is not needed here: PortTrace is given the stream alone.
std::unique_ptr<Trace> StartTrace(std::ostream& out, const std::string&)
{
    return std::make_unique<PortTrace>(out);
}

}  // namespace Probe

#include "ui/BusWork.h"

#include "bus/I2C.h"
#include "sensor/CtsLearning.h"
#include "sensor/Diagnosis.h"
#include "sensor/DisplayText.h"
#include "sensor/Sensor.h"

namespace BusWork {

namespace {

// The open port's device went: the handle is closed and its name is tried
// again at each tick.
bool unplugged = false;

// The last tick's read found the conversion still running and started none.
bool leftToFinish = false;

// Gives up the handle of a device that has gone, and shows that there is
// no reading.
void GiveUpPort(const Selection& at, const std::function<void(const Reading&)>& shown)
{
    I2C::DropPort();
    unplugged = true;
    shown({kNoReading, Diagnosis::Unplugged(at.port)});
}

// At a tick while unplugged: an open that fails costs no line change.
TickEnd TryPortAgain(const Selection& at)
{
    if (!I2C::TryOpenPort(at.port))
        return {};
    CtsLearning::Learn(at.listed.cts);  // another device may lag otherwise
    unplugged = false;
    return {true, Diagnosis::Waiting(at.port, at.address)};
}

}  // namespace

std::string Open(const Selection& at)
{
    I2C::OpenPort(at.port);
    if (I2C::PortHandle != SerialLines::kInvalidHandle)
        CtsLearning::Learn(at.listed.cts);  // before any reading is trusted
    unplugged = false;
    return Diagnosis::Waiting(at.port, at.address);
}

std::string Reopen(const Selection& at)
{
    I2C::ClosePort();
    return Open(at);
}

std::string Waiting(const Selection& at)
{
    if (unplugged)
        return Diagnosis::Unplugged(at.port);
    return Diagnosis::Waiting(at.port, at.address);
}

void Close() { I2C::ClosePort(); }

TickEnd Tick(const Selection& at, bool read, const std::function<void(const Reading&)>& shown)
{
    if (unplugged)
        return TryPortAgain(at);
    if (read) {
        double t = 0;
        bool ok = Sensor::ReadTemperature(at.address, t);
        // Before the next start, which forgets the failed driver calls this
        // reading saw.
        if (I2C::DeviceGone()) {
            GiveUpPort(at, shown);
            return {};
        }
        ok = CtsLearning::Vet(at.address, ok);
        shown({DisplayText(ok, t), Diagnosis::Hint(at.listed, at.address, ok)});
        // A conversion still running is left to finish and read at the next
        // tick: a chip that begins anew at each start would never finish.
        // Once only: one still running a tick later is started again, so
        // that a chip whose DONE never comes (a hung conversion) is not left
        // without a start for good.
        if (!ok && !leftToFinish && Sensor::ConversionRunning()) {
            leftToFinish = true;
            return {};
        }
    }
    leftToFinish = false;
    Sensor::StartConversion(at.address);
    if (I2C::DeviceGone())
        GiveUpPort(at, shown);
    return {};
}

}  // namespace BusWork

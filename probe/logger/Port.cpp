#include "probe/logger/Port.h"

#include <ostream>

#include "bus/I2C.h"
#include "probe/Bus.h"
#include "probe/files/UtcTime.h"
#include "sensor/Diagnosis.h"

namespace Probe {
bool LoggerPort::Open()
{
    open_ = OpenPort(name_, err_);
    return open_;
}

bool LoggerPort::Lost(ms now)
{
    if (!open_ || !I2C::DeviceGone())
        return false;
    // The dead handle goes; the name is opened anew.
    I2C::DropPort();
    I2C::ClearDriverFault();
    open_ = false;
    gone_ = true;
    goneAt_ = now;
    ++departures_;
    whyGone_ = Diagnosis::Unplugged(name_);
    err_ << "ds162x-probe: " << Diagnosis::PortLabel(name_)
         << " is gone: its device was removed; its rows are gaps until it is back.\n";
    return true;
}

bool LoggerPort::Back(ms now)
{
    // An open that fails makes no line change: trying every period costs one
    // driver call.
    const bool back = I2C::TryOpenPort(name_);
    I2C::ClearDriverFault();
    if (!back)
        return false;
    LearnPort(name_);  // the device back may not be the one that went
    open_ = true;
    gone_ = false;
    away_ += now - goneAt_;
    err_ << "ds162x-probe: " << Diagnosis::PortLabel(name_) << " is back after " << SecondsText(now - goneAt_)
         << "; logging again.\n";
    return true;
}

void LoggerPort::Close()
{
    if (open_)
        I2C::ClosePort();
    open_ = false;
}

}  // namespace Probe

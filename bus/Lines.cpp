#include "bus/Lines.h"

#include "bus/I2C.h"

namespace I2C {
namespace {

class SerialPort : public Lines {
public:
    bool SetRts(bool asserted) override { return SerialLines::SetRts(PortHandle, asserted); }
    bool SetDtr(bool asserted) override { return SerialLines::SetDtr(PortHandle, asserted); }
    bool GetCts(bool& ctsOn) override { return SerialLines::GetCts(PortHandle, ctsOn); }
    bool Close() override { return SerialLines::Close(PortHandle); }
    bool LastCallGone() override { return SerialLines::LastCallGone(); }
};

}  // namespace

std::unique_ptr<Lines> SerialPortLines() { return std::make_unique<SerialPort>(); }

}  // namespace I2C

#include "sensor/Diagnosis.h"

#include "bus/I2C.h"
#include "bus/PortList.h"
#include "bus/SerialLines.h"
#include "sensor/CtsLearning.h"
#include "sensor/Sensor.h"

namespace Diagnosis {
namespace {

std::string Hex(std::uint8_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[value >> 4] + digits[value & 15];
}

// Address bytes are 0x90..0x9F: 1001 A2 A1 A0 R/W.
bool IsAddressByte(std::uint8_t value) { return (value & 0xF0) == 0x90; }

std::string ByteName(std::uint8_t value)
{
    if (value == Sensor::kAccessConfig)
        return "the Access Config command (0xAC)";
    if (value == Sensor::kReadTemperature)
        return "the Read Temperature command (0xAA)";
    if (value == Sensor::kStartConvert)
        return "the Start Convert command (0xEE)";
    if (IsAddressByte(value))
        return std::string((value & 1) ? "the read address " : "the write address ") + Hex(value);
    return "the byte " + Hex(value);
}

}  // namespace

std::string PortLabel(const std::string& name)
{
    const std::string path = SerialLines::DeviceOf(name);
    if (path == name || path == "/dev/" + name || path == "\\\\.\\" + name)
        return name;
    return name + " (" + path + ")";
}

std::string AddressLabel(std::uint8_t index)
{
    return "ADDR" + std::to_string(index) + " (" + Hex(Sensor::BusAddress(index)) + ")";
}

std::string OpenFailed(const std::string& name)
{
    const SerialLines::OpenFailure failure = I2C::LastOpenFailure();
    std::string why;
    switch (failure.fault) {
    case SerialLines::OpenFault::NoSuchPort: why = "no such device (unplugged?)"; break;
    case SerialLines::OpenFault::NoAccess:
        why = "permission denied \xE2\x80\x94 add your user to the dialout group";
        break;
    case SerialLines::OpenFault::InUse: why = "in use by another program"; break;
    case SerialLines::OpenFault::NotSerialPort: why = "not a serial port"; break;
    default: why = failure.reason.empty() ? "cannot be opened" : failure.reason; break;
    }
    return PortLabel(name) + ": " + why;
}

std::string ReadingFailed()
{
    // Once a driver call failed, the bits are partly the driver's fallback:
    // nothing else they say can be trusted.
    if (I2C::DriverFaultSeen())
        return "the adapter stopped answering (a line change failed)";
    if (CtsLearning::RefusedForCts())
        return CtsLearning::LagWords();
    const I2C::Answers& a = I2C::BusAnswers();
    // Every acknowledge "received" and a configuration of 0x00, which no chip
    // that took the one-shot setting reads back: nothing but 0 on CTS.
    if (a.samples > 0 && !a.sdaSeenHigh)
        return "SDA reads low all the time: check the wiring";
    if (a.nacked) {
        if (IsAddressByte(a.firstNacked) && !(a.firstNacked & 1))
            return "no chip answers";
        return "no acknowledge at " + ByteName(a.firstNacked);
    }
    if (a.bytesRead >= 1 && !Sensor::PossibleConfig(a.firstRead))
        return "no DS1621 or DS1624 gives the configuration " + Hex(a.firstRead);
    if (a.bytesRead >= 3 && !Sensor::PossibleReading(a.firstRead, a.secondRead, a.lastRead))
        return "no DS1621 or DS1624 gives the reading " + Hex(a.secondRead) + " " + Hex(a.lastRead);
    if (!(a.lastRead & Sensor::kConfigDone))
        return "conversion not finished in time (configuration " + Hex(a.lastRead) + ")";
    return "no valid reading";
}

namespace {

bool PortOpen() { return I2C::PortHandle != SerialLines::kInvalidHandle; }

// "ttyUSB0 ADDR3 (0x4B): " and what, or why the port did not open.
std::string AtChip(const std::string& port, std::uint8_t index, const std::string& what)
{
    if (!PortOpen())
        return OpenFailed(port);
    return PortLabel(port) + " " + AddressLabel(index) + ": " + what;
}

}  // namespace

std::string DriverAdvice(const PortList::Port& port)
{
    const char* what = nullptr;
    if (port.cts == PortList::Cts::Cached)
        what = "this adapter reports CTS late";
    else if (port.cts == PortList::Cts::Never)
        what = "this adapter does not report CTS";
    if (!what)
        return "";
    return port.name + " (" + port.driver + "): " + what + " \xE2\x80\x94 see the adapter guide";
}

std::string Hint(const std::string& port, std::uint8_t index, bool valid)
{
    if (valid && PortOpen())
        return "read from " + PortLabel(port) + " at " + AddressLabel(index);
    return AtChip(port, index, ReadingFailed());
}

std::string Hint(const PortList::Port& port, std::uint8_t index, bool valid)
{
    // A port that opened and answered every call, but whose driver cannot
    // be trusted with CTS: that is the likeliest reason.
    const bool answered = PortOpen() && !I2C::DriverFaultSeen();
    if (!valid && answered && CtsLearning::RefusedForCts())
        return port.name + (port.driver.empty() ? "" : " (" + port.driver + ")") + ": " + CtsLearning::LagWords();
    // Where the learning showed how CTS follows SDA, the driver is not the
    // reason.
    if (!valid && answered && !CtsLearning::Shown())
        if (std::string advice = DriverAdvice(port); !advice.empty())
            return advice;
    return Hint(port.name, index, valid);
}

std::string Waiting(const std::string& port, std::uint8_t index)
{
    return AtChip(port, index, "waiting for the first reading");
}

std::string Unplugged(const std::string& port)
{
    return PortLabel(port) + ": unplugged \xE2\x80\x94 reading again once it is back";
}

}  // namespace Diagnosis

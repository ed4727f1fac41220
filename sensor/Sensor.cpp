#include "sensor/Sensor.h"

#include "bus/I2C.h"

namespace Sensor {

double TemperatureFromBytes(std::uint8_t msb, std::uint8_t lsb)
{
    double value = (msb * 256 + lsb) / 256.0;
    if (msb >= 0x80)
        value -= 256.0;
    return value;
}

bool PossibleReading(std::uint8_t config, std::uint8_t msb, std::uint8_t lsb)
{
    const double t = TemperatureFromBytes(msb, lsb);
    return PossibleConfig(config) && (lsb & 0x07) == 0 && t >= -55.0 && t <= 125.0;
}

namespace {

void StartConvertCommand(std::uint8_t w)
{
    I2C::I2CStart();
    I2C::WriteByte(w);
    I2C::WriteByte(kStartConvert);
    I2C::I2CStop();
}

// What a read of one of the chip's registers begins with: a start, the write
// address, the command that names the register, a repeated start and the
// read address. True when all three bytes were acknowledged; every byte is
// sent whatever the one before it got.
bool BeginRegisterRead(std::uint8_t w, std::uint8_t command, std::uint8_t r)
{
    I2C::I2CStart();
    bool acked = I2C::WriteByte(w) == 0;
    acked = I2C::WriteByte(command) == 0 && acked;
    I2C::I2CStart();
    acked = I2C::WriteByte(r) == 0 && acked;
    return acked;
}

}  // namespace

void StartConversion(std::uint8_t index)
{
    const std::uint8_t w = WriteAddress(index);

    // A reading covers its conversion's start: a driver call that fails from
    // here on refuses it, since the chip may never have seen the start.
    I2C::ClearDriverFault();

    // One phase: nothing in it looks at what the chip answers.
    I2C::Phase([w] {
        I2C::I2CStop();  // whatever the bus was doing, end it

        I2C::I2CStart();
        I2C::WriteByte(w);
        I2C::WriteByte(kAccessConfig);
        I2C::WriteByte(kOneShotConfig);
        I2C::I2CStop();

        StartConvertCommand(w);
    });
}

void StartConvert(std::uint8_t index)
{
    I2C::ClearDriverFault();  // as StartConversion: the reading covers its start
    I2C::Phase([index] {
        I2C::I2CStop();
        StartConvertCommand(WriteAddress(index));
    });
}

bool ReadTemperature(std::uint8_t index, double& temperature)
{
    const std::uint8_t w = WriteAddress(index);
    const std::uint8_t r = ReadAddress(index);
    bool ok = true;
    std::uint8_t config = 0, msb = 0, lsb = 0;

    I2C::ClearAnswers();

    // Status: is the conversion done? Each phase runs to its stop whatever
    // the acknowledges say, so the bus is always left idle. A phase may run
    // twice (I2C::Phase): what it finds is set anew each time.
    I2C::Phase([&] {
        ok = BeginRegisterRead(w, kAccessConfig, r);
        config = I2C::ReadByte(false);
        if (!(config & kConfigDone)) ok = false;
        I2C::I2CStop();
    });

    if (!ok)
        return false;  // the one step that depends on what was read

    // Temperature: two bytes, most significant first.
    I2C::Phase([&] {
        ok = BeginRegisterRead(w, kReadTemperature, r);
        msb = I2C::ReadByte(true);
        lsb = I2C::ReadByte(false);
        I2C::I2CStop();
    });

    temperature = TemperatureFromBytes(msb, lsb);

    // A driver call that failed anywhere in this reading or in the start of
    // its conversion means some of its bits are the driver's fallback value,
    // not the chip's, or that they are what the chip held from before.
    return ok && PossibleReading(config, msb, lsb) && !I2C::DriverFaultSeen();
}

bool ConversionRunning()
{
    const I2C::Answers& a = I2C::BusAnswers();
    if (a.nacked || I2C::DriverFaultSeen() || a.bytesRead == 0)
        return false;
    return HoldsOneShot(a.firstRead) && !(a.firstRead & kConfigDone);
}

}  // namespace Sensor

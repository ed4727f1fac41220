#include "sim/DS162x.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sim/Clock.h"

namespace Sim {

using std::chrono::milliseconds;

namespace {

// The temperature sources count in milliseconds.
milliseconds Ms(Clock::Duration t) { return std::chrono::floor<milliseconds>(t); }

}  // namespace

DS162x::DS162x(std::uint8_t addressPins, int stepsPerDegree, milliseconds conversionTime,
               std::uint8_t fixedConfig, std::uint8_t writableConfig)
    : Chip(AddressOf(addressPins)),
      stepsPerDegree_(stepsPerDegree),
      conversionTime_(conversionTime),
      fixedConfig_(fixedConfig),
      writableConfig_(writableConfig)
{
    SetTemperature(25.0);
}

// ---- what the chip measures ----------------------------------------------

void DS162x::SetTemperature(double degrees)
{
    source_ = [degrees](milliseconds) { return degrees; };
}

void DS162x::SetTemperatureSource(TemperatureSource source)
{
    source_ = std::move(source);
}

double DS162x::MeasuredTemperature() const { return source_(Clock::Now()); }

std::uint16_t DS162x::Quantise(double degrees) const
{
    if (std::isnan(degrees))
        degrees = 0.0;
    degrees = std::clamp(degrees, kLowest, kHighest);
    // Round down to a whole step, then place the step in 1/256 degC units.
    const long steps = std::lround(std::floor(degrees * stepsPerDegree_));
    const long units = steps * (256 / stepsPerDegree_);
    return static_cast<std::uint16_t>(units & 0xFFFF);
}

// ---- registers -----------------------------------------------------------

std::uint8_t DS162x::Config()
{
    CatchUp();
    const std::uint8_t done = converting_ ? 0 : kDone;
    return static_cast<std::uint8_t>(done | fixedConfig_ | config_);
}

std::uint16_t DS162x::TemperatureRegister()
{
    CatchUp();
    return temperature_;
}

bool DS162x::Converting()
{
    CatchUp();
    return converting_;
}

// ---- conversions ---------------------------------------------------------

void DS162x::StartConversion()
{
    CatchUp();
    ++conversionsStarted_;
    if (converting_ && !startBeginsAnew_)
        return;  // one is running already; it goes on as it was
    converting_ = true;
    continuous_ = (config_ & kOneShot) == 0;
    conversionStart_ = Clock::NowMicroseconds();
}

void DS162x::StopConversion()
{
    CatchUp();
    continuous_ = false;  // the conversion in progress still finishes
}

void DS162x::CatchUp()
{
    if (!converting_ || neverFinishes_)
        return;
    const Clock::Duration now = Clock::NowMicroseconds();
    if (now - conversionStart_ < conversionTime_)
        return;
    if (continuous_) {
        // Back-to-back conversions: the register holds the last finished one.
        const auto finished = (now - conversionStart_) / conversionTime_;
        conversionStart_ += finished * conversionTime_;
        temperature_ = Quantise(source_(Ms(conversionStart_)));
        return;
    }
    const Clock::Duration end = conversionStart_ + conversionTime_;
    temperature_ = Quantise(source_(Ms(end)));
    converting_ = false;
}

// ---- the bus side --------------------------------------------------------

void DS162x::Addressed(bool read)
{
    // The command pointer survives a repeated start: a write sets it, the
    // read that follows returns its register.
    if (read)
        readBytes_ = 0;
    else
        writtenBytes_ = 0;
}

bool DS162x::Received(std::uint8_t byte)
{
    if (writtenBytes_ == 0)
        Command(byte);
    else if (command_ == kAccessConfig && writtenBytes_ == 1)
        config_ = static_cast<std::uint8_t>((config_ & ~writableConfig_) | (byte & writableConfig_));
    ++writtenBytes_;
    return true;
}

void DS162x::Command(std::uint8_t command)
{
    command_ = command;
    if (command == kStartConvert)
        StartConversion();
    else if (command == kStopConvert)
        StopConversion();
}

std::uint8_t DS162x::Transmit()
{
    const std::size_t n = readBytes_++;
    switch (command_) {
    case kAccessConfig:
        return Config();
    case kReadTemperature: {
        // Most significant byte first; reading on repeats the pair.
        const std::uint16_t t = TemperatureRegister();
        return static_cast<std::uint8_t>(n % 2 == 0 ? t >> 8 : t & 0xFF);
    }
    default:
        return 0xFF;
    }
}

// ---- the two chips -------------------------------------------------------

DS1621::DS1621(std::uint8_t addressPins)
    : DS162x(addressPins, 2, milliseconds(750), 0x08, 0x03)
{
}

DS1624::DS1624(std::uint8_t addressPins)
    : DS162x(addressPins, 32, milliseconds(1000), 0x0A, 0x01)
{
}

}  // namespace Sim

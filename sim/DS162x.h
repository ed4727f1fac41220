// Models of the DS1621 and DS1624 digital thermometers, as far as their
// temperature commands go: Access Config (0xAC), Start Convert T (0xEE),
// Read Temperature (0xAA), Stop Convert T (0x22). The other commands
// (thermostat limits, counters, the DS1624's memory) are acknowledged and
// ignored; a read after one of them returns 0xFF.
//
// A conversion samples the measured temperature when it finishes, rounds it
// down to the chip's resolution and clamps it to -55..+125 degC. In one-shot
// mode (1SHOT set when the conversion starts) one conversion runs and DONE
// goes to 1; otherwise conversions follow one another until Stop Convert T,
// which lets the one in progress finish.
//
// At power-up no conversion runs (DONE reads 1), the temperature register
// holds 0x0000 and 1SHOT is 0, as shipped.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "sim/Chip.h"

namespace Sim {

class DS162x : public Chip {
public:
    // Command bytes and configuration bits as the chip knows them. They are
    // the sensor code's too (sensor/Sensor.h), written here again on
    // purpose: the model reads the datasheet on its own, so that a wrong
    // byte in the program shows as a chip that does not answer.
    static constexpr std::uint8_t kAccessConfig = 0xAC;
    static constexpr std::uint8_t kReadTemperature = 0xAA;
    static constexpr std::uint8_t kStartConvert = 0xEE;
    static constexpr std::uint8_t kStopConvert = 0x22;

    // The configuration register's bits common to both chips.
    static constexpr std::uint8_t kDone = 0x80;
    static constexpr std::uint8_t kOneShot = 0x01;

    static constexpr double kLowest = -55.0;
    static constexpr double kHighest = 125.0;

    // The temperature the chip measures, as a function of simulated time.
    using TemperatureSource = std::function<double(std::chrono::milliseconds)>;

    void SetTemperature(double degrees);  // a constant
    void SetTemperatureSource(TemperatureSource source);
    double MeasuredTemperature() const;   // the source's value now

    // Fault: conversions in progress, and those started from now on, never
    // finish (DONE stays 0). Switched off again, a conversion whose time is
    // up finishes at once.
    void SetConversionNeverFinishes(bool never) { neverFinishes_ = never; }

    // How long a conversion takes: the datasheet's longest by default (a
    // DS1621 750 ms, a DS1624 1 s); parts on a desk are often faster.
    void SetConversionTime(std::chrono::milliseconds time) { conversionTime_ = time; }
    std::chrono::milliseconds ConversionTime() const { return conversionTime_; }

    // What a Start Convert T does while a conversion runs, which the
    // datasheets do not say: by default the running one goes on as it was;
    // switched on, it is abandoned and a new one begins (as the emulated
    // DS1621 of a field report did), the worse case for a program that
    // starts again before it has read.
    void SetStartBeginsAnew(bool anew) { startBeginsAnew_ = anew; }

    // Degrees per step of the temperature register: 0.5 or 1/32.
    double Resolution() const { return 1.0 / stepsPerDegree_; }

    // The register values as a read at this moment would return them.
    std::uint8_t Config();
    std::uint16_t TemperatureRegister();
    bool Converting();

    // Start Convert T commands received so far.
    std::size_t ConversionsStarted() const { return conversionsStarted_; }

    // The register value of a temperature at this chip's resolution.
    std::uint16_t Quantise(double degrees) const;

protected:
    DS162x(std::uint8_t addressPins, int stepsPerDegree,
           std::chrono::milliseconds conversionTime,
           std::uint8_t fixedConfig, std::uint8_t writableConfig);

    void Addressed(bool read) override;
    bool Received(std::uint8_t byte) override;
    std::uint8_t Transmit() override;

private:
    void Command(std::uint8_t command);
    void StartConversion();
    void StopConversion();
    void CatchUp();  // finish whatever conversions the clock has got past

    int stepsPerDegree_;
    std::chrono::milliseconds conversionTime_;
    std::uint8_t fixedConfig_;     // bits that always read the same
    std::uint8_t writableConfig_;  // bits Access Config writes

    TemperatureSource source_;
    bool neverFinishes_ = false;
    bool startBeginsAnew_ = false;

    std::uint8_t config_ = 0;        // the writable bits
    std::uint16_t temperature_ = 0;  // the last conversion's result
    bool converting_ = false;
    bool continuous_ = false;
    std::chrono::microseconds conversionStart_{0};  // on the simulation's clock
    std::size_t conversionsStarted_ = 0;

    std::uint8_t command_ = 0;      // the last command byte written
    std::size_t writtenBytes_ = 0;  // data bytes of this write, command included
    std::size_t readBytes_ = 0;     // bytes clocked out since the read address
};

// 9-bit readings (half degrees, lsb bit 7), conversion up to 750 ms.
// Configuration: DONE THF TLF NVB 1 0 POL 1SHOT; POL and 1SHOT writable.
class DS1621 : public DS162x {
public:
    explicit DS1621(std::uint8_t addressPins);
};

// 13-bit readings (1/32 degC, lsb bits 7..3), conversion up to 1 s.
// Configuration: DONE 0 0 0 1 0 1 1SHOT; 1SHOT writable.
class DS1624 : public DS162x {
public:
    explicit DS1624(std::uint8_t addressPins);
};

// The 7-bit bus address of a chip with these address pins (A2 A1 A0).
constexpr std::uint8_t AddressOf(std::uint8_t addressPins)
{
    return static_cast<std::uint8_t>(0x48 + (addressPins & 7));
}

}  // namespace Sim

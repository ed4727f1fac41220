// The two transactions held with a DS1621 or DS1624 on the I2C bus, and the
// conversion of its two temperature bytes to degrees Celsius.
#pragma once

#include <cstdint>

namespace Sensor {

// Command bytes.
inline constexpr std::uint8_t kAccessConfig = 0xAC;     // then the configuration byte
inline constexpr std::uint8_t kStartConvert = 0xEE;
inline constexpr std::uint8_t kReadTemperature = 0xAA;  // then two bytes, MSB first

// The configuration register (Access Config):
//
//            7      6      5      4      3      2      1      0
//         +------+------+------+------+------+------+------+------+
//  DS1621 | DONE | THF  | TLF  | NVB  |  1   |  0   | POL  |1SHOT |
//  DS1624 | DONE |  0   |  0   |  0   |  1   |  0   |  1   |1SHOT |
//         +------+------+------+------+------+------+------+------+
//
// DONE reads 1 once a conversion is over. The program writes 1SHOT with
// bit 1 set (POL on a DS1621, a bit that reads 1 on a DS1624).
inline constexpr std::uint8_t kConfigDone = 0x80;
inline constexpr std::uint8_t kConfigBit1 = 0x02;
inline constexpr std::uint8_t kConfigOneShot = 0x01;
inline constexpr std::uint8_t kOneShotConfig = kConfigBit1 | kConfigOneShot;

// The 7-bit bus address of the chip with address index 0..7 (its pins A2 A1
// A0), and the address bytes that open a write or a read of it.
constexpr std::uint8_t BusAddress(std::uint8_t index)
{
    return static_cast<std::uint8_t>(0x48 | (index & 7));
}
constexpr std::uint8_t WriteAddress(std::uint8_t index)
{
    return static_cast<std::uint8_t>(BusAddress(index) << 1);
}
constexpr std::uint8_t ReadAddress(std::uint8_t index)
{
    return static_cast<std::uint8_t>(WriteAddress(index) | 1);
}

// The two bytes as read, most significant first, as a signed count of
// 1/256 degC. Exact in a double.
double TemperatureFromBytes(std::uint8_t msb, std::uint8_t lsb);

// Writes the one-shot configuration and starts a conversion. Acknowledges are
// not looked at; every step always runs.
void StartConversion(std::uint8_t index);

// The Start Convert command alone (a stop, then start, address byte, 0xEE,
// stop: 102 driver calls to StartConversion's 245), for a logger that has
// just read the chip's configuration (HoldsOneShot) and so need not write it
// again. The thermometer's window always writes it: StartConversion.
void StartConvert(std::uint8_t index);

// Whether the bytes of a reading are ones a DS1621 or DS1624 can give: the
// configuration's bits 3 and 2 read 1 and 0 on both, whatever was written
// (a chip fresh from power-up included), and the temperature is within the
// chips' range, -55 to +125 degC, in steps of 1/32 degC at the finest (the
// DS1624's 13 bits; the DS1621 gives half degrees). A bit read too early off
// a CTS that lags the wire shows as one of these broken.
inline constexpr std::uint8_t kConfigFixedMask = 0x0C;
inline constexpr std::uint8_t kConfigFixed = 0x08;
constexpr bool PossibleConfig(std::uint8_t config) { return (config & kConfigFixedMask) == kConfigFixed; }
bool PossibleReading(std::uint8_t config, std::uint8_t msb, std::uint8_t lsb);

// Whether a configuration byte read back holds what StartConversion writes.
constexpr bool HoldsOneShot(std::uint8_t config) { return (config & kOneShotConfig) == kOneShotConfig; }

// Checks DONE and reads the temperature. True when the reading is valid:
// every byte acknowledged, DONE set, the bytes possible (PossibleReading),
// and no driver call failed since the
// driver fault was last cleared: by StartConversion, so that a reading right
// after its own start covers both. A caller that starts several conversions
// before it reads them clears the fault (I2C::ClearDriverFault) before each
// reading and keeps each start's fault itself.
// When the status check fails, temperature is left untouched.
bool ReadTemperature(std::uint8_t index, double& temperature);

// After a ReadTemperature that returned false: whether it stopped at a
// status that the chip gave in full (every byte acknowledged, no driver call
// failed) and that shows the one-shot conversion still running (1SHOT and
// bit 1 set, DONE clear). Such a conversion is left to finish and read
// again, not started over: a start now may begin it anew, and so may the
// one after, for ever.
bool ConversionRunning();

}  // namespace Sensor

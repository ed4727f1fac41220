// The two transactions held with a DS1621 or DS1624 on the I2C bus, and the
// conversion of its two temperature bytes to degrees Celsius.
#pragma once

#include <cstdint>

namespace Sensor {

// Command bytes.
inline constexpr std::uint8_t kAccessConfig = 0xAC;
inline constexpr std::uint8_t kOneShotConfig = 0x03;  // 1SHOT and bit 1
inline constexpr std::uint8_t kStartConvert = 0xEE;
inline constexpr std::uint8_t kReadTemperature = 0xAA;
inline constexpr std::uint8_t kConfigDone = 0x80;     // DONE in the config register

// Address index 0..7 (the chip's A2 A1 A0) to its address bytes.
std::uint8_t WriteAddress(std::uint8_t index);
std::uint8_t ReadAddress(std::uint8_t index);

// The two bytes as read, most significant first, as a signed count of
// 1/256 degC. Exact in a double.
double TemperatureFromBytes(std::uint8_t msb, std::uint8_t lsb);

// Writes the one-shot configuration and starts a conversion. Acknowledges are
// not looked at; every step always runs.
void StartConversion(std::uint8_t index);

// Checks DONE and reads the temperature. True when the reading is valid:
// every byte acknowledged, DONE set, and no driver call failed since the
// last StartConversion began (this reading and the start of its conversion).
// When the status check fails, temperature is left untouched.
bool ReadTemperature(std::uint8_t index, double& temperature);

}  // namespace Sensor

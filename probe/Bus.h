// What the one-shot probe and the logger both do on the bus: open the port,
// saying why when it does not open, and read the conversion started at an
// address, saying why when there is no reading.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Probe {

// What one address gave.
struct Result {
    std::uint8_t index = 0;
    bool valid = false;
    double temperature = 0;
    std::string why;  // when not valid: Diagnosis::ReadingFailed
};

// Opens port and learns how its CTS follows SDA (CtsLearning), unless
// --settle set the wait. When it does not open, says why on err: "cannot
// open COM3: in use by another program [Device or resource busy]", with the
// system's own words where the reason was sorted into one of ours.
bool OpenPort(const std::string& port, std::ostream& err);

// The learning alone, for a port opened again (the logger after a replug).
void LearnPort(const std::string& port);

// Reads the conversion started earlier at one address, and says why when
// there is no reading: refused when the adapter's CTS cannot be trusted with
// it (CtsLearning::Vet).
Result ReadResult(std::uint8_t index);

// The line the probe prints for a result, e.g. "ADDR0 (0x48): 23.500°C".
std::string ResultLine(const Result& result);

// The reading exactly as the thermometer shows it, without the unit
// ("21.563"); empty when there is none.
std::string Celsius(const Result& result);

}  // namespace Probe

// The logger's readings for Prometheus: the text exposition format that
// node_exporter's and windows_exporter's textfile collectors read from a
// file, rewritten whole after every period.
//
//   # HELP ds162x_temperature_celsius ...
//   # TYPE ds162x_temperature_celsius gauge
//   ds162x_temperature_celsius{port="COM1",address="0"} 21.500
//
// Per address: the last good temperature and when it was read (a gap leaves
// both standing, so that an alert can see how stale they are), whether the
// last reading was good, and counters of good readings and of gaps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "probe/Bus.h"
#include "probe/files/UtcTime.h"

namespace Probe {

class PrometheusMetrics {
public:
    explicit PrometheusMetrics(std::string port) : port_(std::move(port)) {}

    // One address's reading of a period.
    void Take(UtcTime time, const Result& result);

    // Every metric family with its help and type, the addresses in the
    // order they were first taken.
    std::string Text() const;

private:
    struct Address {
        std::uint8_t index = 0;
        bool lastGood = false;
        bool anyGood = false;
        std::string celsius;  // of the last good reading, as the thermometer shows it
        UtcTime goodTime{};
        std::uint64_t readings = 0, gaps = 0;
    };
    Address& At(std::uint8_t index);
    std::string Labels(const Address& a) const;

    std::string port_;
    std::vector<Address> addresses_;
};

// A label's value as the format writes it: backslash, double quote and line
// feed escaped.
std::string PrometheusLabelValue(const std::string& text);

}  // namespace Probe

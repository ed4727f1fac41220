#include "probe/publish/Prometheus.h"

namespace Probe {
namespace {

struct Family {
    const char* name;
    const char* type;
    const char* help;
};

const Family kTemperature{"ds162x_temperature_celsius", "gauge",
                          "The last good reading, in degrees Celsius as the thermometer shows it."};
const Family kOk{"ds162x_reading_ok", "gauge", "1 when the last reading was good, 0 when it was a gap."};
const Family kGoodTime{"ds162x_last_good_reading_timestamp_seconds", "gauge",
                       "When the last good reading was taken, in seconds since 1970-01-01 UTC."};
const Family kReadings{"ds162x_readings_total", "counter", "Good readings since the logger started."};
const Family kGaps{"ds162x_gaps_total", "counter", "Readings without a temperature since the logger started."};

// Seconds with the rows' milliseconds: "1766501701.250".
std::string Seconds(UtcTime time)
{
    const long long ms = time.time_since_epoch().count();
    std::string fraction = std::to_string(ms % 1000);
    return std::to_string(ms / 1000) + '.' + std::string(3 - fraction.size(), '0') + fraction;
}

}  // namespace

std::string PrometheusLabelValue(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '\\' || c == '"')
            escaped += '\\';
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return escaped;
}

PrometheusMetrics::Address& PrometheusMetrics::At(std::uint8_t index)
{
    for (Address& a : addresses_)
        if (a.index == index)
            return a;
    addresses_.emplace_back();
    addresses_.back().index = index;
    return addresses_.back();
}

void PrometheusMetrics::Take(UtcTime time, const Result& result)
{
    Address& a = At(result.index);
    a.lastGood = result.valid;
    if (result.valid) {
        a.anyGood = true;
        a.celsius = Celsius(result);
        a.goodTime = time;
        ++a.readings;
    } else {
        ++a.gaps;
    }
}

std::string PrometheusMetrics::Labels(const Address& a) const
{
    return "{port=\"" + PrometheusLabelValue(port_) + "\",address=\"" + std::to_string(a.index) + "\"} ";
}

std::string PrometheusMetrics::Text() const
{
    std::string text;
    // A family's head, then a sample for each address that has a value.
    const auto family = [&](const Family& f, auto value) {
        text += std::string("# HELP ") + f.name + ' ' + f.help + "\n# TYPE " + f.name + ' ' + f.type + '\n';
        for (const Address& a : addresses_)
            if (const std::string v = value(a); !v.empty())
                text += f.name + Labels(a) + v + '\n';
    };
    family(kTemperature, [](const Address& a) { return a.anyGood ? a.celsius : std::string(); });
    family(kOk, [](const Address& a) { return std::string(a.lastGood ? "1" : "0"); });
    family(kGoodTime, [](const Address& a) { return a.anyGood ? Seconds(a.goodTime) : std::string(); });
    family(kReadings, [](const Address& a) { return std::to_string(a.readings); });
    family(kGaps, [](const Address& a) { return std::to_string(a.gaps); });
    return text;
}

}  // namespace Probe

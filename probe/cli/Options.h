// The probe's command line as the program takes it: what to do, on which
// port, at which addresses, into which files; and the exit statuses.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Probe {

// The logger's MQTT (Linux): --mqtt and the options that go with it.
inline constexpr char kDefaultDiscovery[] = "homeassistant";
struct MqttOptions {
    std::string broker;                          // --mqtt HOST[:PORT]; empty: no MQTT
    std::string topic;                           // --mqtt-topic; empty: ds162x/<host name>
    std::string discovery = kDefaultDiscovery;   // --mqtt-discovery PREFIX, or "off"
    std::string user;                            // --mqtt-user
    std::string passwordFile;                    // --mqtt-password-file
    std::string caFile;                          // --mqtt-cafile: TLS, trusting this CA
};

// Logging: --watch and the options that go with it.
struct WatchOptions {
    bool on = false;                            // --watch
    std::chrono::milliseconds interval{1000};   // --interval
    std::uint64_t count = 0;                    // --count; 0: until stopped
    std::string outputPath;                     // --output; empty: standard output
    std::string svgPath;                        // --svg; empty: no chart
    std::string prometheusPath;                 // --prometheus; empty: none
    MqttOptions mqtt;
};

struct Options {
    std::string port;
    bool check = false;                   // --check: the adapter's self-test first
    // --settle: the wait before each CTS sample; none given: learnt at the open
    std::optional<std::chrono::milliseconds> settle;
    bool serialLines = false;             // --serial-lines: FTDI chips on their serial lines too
    std::vector<std::uint8_t> addresses;  // ascending, each once; empty: all eight
    std::string vcdPath;                  // empty: no trace
    bool list = false;
    bool help = false;
    bool version = false;
    WatchOptions watch;
};

// The addresses to read, in ascending order.
inline std::vector<std::uint8_t> SelectedAddresses(const Options& options)
{
    if (!options.addresses.empty())
        return options.addresses;
    return {0, 1, 2, 3, 4, 5, 6, 7};
}

// Exit statuses.
inline constexpr int kChipAnswered = 0;
inline constexpr int kNoChipAnswered = 1;
inline constexpr int kUsageOrPortError = 2;

}  // namespace Probe

// What the logger publishes over MQTT, as topics and payloads; no network.
//
//   <prefix>/<port>/<n>             the reading of address n, every period:
//                                   {"time":"2026-12-23T14:55:01.000Z","celsius":21.500,"status":"ok"}
//                                   {"time":"...","celsius":null,"status":"gap","reason":"no chip answers"}
//   <prefix>/<port>/availability    "online" while the logger runs, "offline" after it
//   <discovery>/sensor/<device>/addr<n>/config
//                                   Home Assistant's discovery message: one sensor per
//                                   address, one device per port, with expire_after
//
// A port becomes one topic level: "/dev/" is dropped and every character
// but letters, digits, '-' and '_' becomes '_' ("/dev/ttyUSB0" is ttyUSB0).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "probe/Bus.h"
#include "probe/files/UtcTime.h"

namespace Probe {

inline constexpr char kOnline[] = "online";
inline constexpr char kOffline[] = "offline";

// The names one logger publishes under.
struct MqttNames {
    std::string prefix;     // the topics' first levels, "ds162x/<host name>"
    std::string port;       // as given on the command line
    std::string host;       // this computer's name, for the device's name
    std::string discovery;  // Home Assistant's discovery prefix; empty: none
    std::chrono::seconds expireAfter{0};  // a sensor's value unavailable after; 0: never
};

// How long Home Assistant keeps a value at this interval between readings:
// three periods missed, and ten seconds more for a slow bus.
std::chrono::seconds ExpireAfter(std::chrono::milliseconds interval);

// text as one topic level or id: see above.
std::string TopicLevel(std::string_view text);

// text as a JSON string, in double quotes.
std::string JsonString(std::string_view text);

// Why prefix cannot go before the topics (empty when it can): it must be
// valid UTF-8 without control characters, without wildcards, not the
// broker's own ('$'), and neither begin nor end with '/'.
std::string CheckTopicPrefix(const std::string& prefix);

// Why one of the topics that names publish on cannot be (empty when all
// can): MQTT carries at most 65535 bytes of a topic.
std::string CheckTopics(const MqttNames& names);

std::string StateTopic(const MqttNames& names, std::uint8_t index);
std::string AvailabilityTopic(const MqttNames& names);
std::string StatePayload(UtcTime time, const Result& result);

// Home Assistant's discovery topic and config for the sensor at index.
std::string DiscoveryTopic(const MqttNames& names, std::uint8_t index);
std::string DiscoveryConfig(const MqttNames& names, std::uint8_t index);

// Whether a retained message found on a topic above is one this program
// publishes for names at index: a state or a config of its own making.
bool OwnState(const std::string& payload);
bool OwnConfig(const MqttNames& names, std::uint8_t index, const std::string& payload);

}  // namespace Probe

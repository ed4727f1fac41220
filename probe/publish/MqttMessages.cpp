#include "probe/publish/MqttMessages.h"

#include <mosquitto.h>

#include <cstdio>

#include <vector>

#include "sensor/Diagnosis.h"

namespace Probe {
namespace {

bool Plain(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The device's id, stable for as long as the prefix and port stay: the
// sensors' unique ids build on it.
std::string DeviceId(const MqttNames& names) { return TopicLevel(names.prefix) + "_" + TopicLevel(names.port); }

std::string Field(const char* name, const std::string& json) { return JsonString(name) + ':' + json; }

std::string UniqueId(const MqttNames& names, std::uint8_t index)
{
    return DeviceId(names) + '_' + std::to_string(index);
}

constexpr std::size_t kLongestTopic = 65535;

}  // namespace

std::chrono::seconds ExpireAfter(std::chrono::milliseconds interval)
{
    using namespace std::chrono;
    return ceil<seconds>(3 * interval) + 10s;
}

std::string TopicLevel(std::string_view text)
{
    if (text.starts_with("/dev/"))
        text.remove_prefix(5);
    std::string level;
    for (const char c : text)
        level += Plain(c) ? c : '_';
    return level.empty() ? "_" : level;
}

std::string JsonString(std::string_view text)
{
    std::string json = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            json += escaped;
        } else {
            json += c;
        }
    }
    return json + '"';
}

std::string CheckTopicPrefix(const std::string& prefix)
{
    if (prefix.empty())
        return "the topic prefix is empty";
    if (prefix.size() > kLongestTopic)
        return "MQTT carries a topic of at most 65535 bytes";
    if (mosquitto_validate_utf8(prefix.data(), static_cast<int>(prefix.size())) != MOSQ_ERR_SUCCESS)
        return "a topic is UTF-8 without control characters";
    if (prefix.find_first_of("+#") != std::string::npos)
        return "a topic to publish on has no wildcards (+, #)";
    if (prefix.front() == '$')
        return "topics that begin with '$' are the broker's own";
    if (prefix.front() == '/' || prefix.back() == '/')
        return "the topic prefix neither begins nor ends with '/'";
    return {};
}

std::string CheckTopics(const MqttNames& names)
{
    std::vector<std::string> topics = {AvailabilityTopic(names), StateTopic(names, 7)};
    if (!names.discovery.empty())
        topics.push_back(DiscoveryTopic(names, 7));
    for (const std::string& topic : topics)
        if (topic.size() > kLongestTopic)
            return "the topic " + topic.substr(0, 40) + "... is longer than the 65535 bytes MQTT carries";
    return {};
}

std::string StateTopic(const MqttNames& names, std::uint8_t index)
{
    return names.prefix + '/' + TopicLevel(names.port) + '/' + std::to_string(index);
}

std::string AvailabilityTopic(const MqttNames& names)
{
    return names.prefix + '/' + TopicLevel(names.port) + "/availability";
}

std::string StatePayload(UtcTime time, const Result& result)
{
    std::string json = '{' + Field("time", JsonString(IsoTime(time))) + ',';
    if (result.valid)
        return json + Field("celsius", Celsius(result)) + ',' + Field("status", "\"ok\"") + '}';
    return json + Field("celsius", "null") + ',' + Field("status", "\"gap\"") + ',' +
           Field("reason", JsonString(result.why)) + '}';
}

std::string DiscoveryTopic(const MqttNames& names, std::uint8_t index)
{
    return names.discovery + "/sensor/" + DeviceId(names) + "/addr" + std::to_string(index) + "/config";
}

std::string DiscoveryConfig(const MqttNames& names, std::uint8_t index)
{
    const std::string state = JsonString(StateTopic(names, index));
    const std::string device = '{' + Field("identifiers", '[' + JsonString(DeviceId(names)) + ']') + ',' +
                               Field("name", JsonString("DS1621/1624 on " + names.port + " at " + names.host)) +
                               ',' + Field("model", "\"DS1621/DS1624 on a serial-port I\xC2\xB2" "C adapter\"") +
                               ',' + Field("sw_version", JsonString(THERMO_VERSION)) + '}';
    // The attributes leave the time out: a time in them would make every
    // reading a change of the sensor's attributes as well.
    const std::string attributes = JsonString(
        "{{ {'status': value_json.status, 'reason': value_json.get('reason')} | tojson }}");
    std::string config = '{' + Field("name", JsonString(Diagnosis::AddressLabel(index))) + ',' +
           Field("unique_id", JsonString(UniqueId(names, index))) + ',' +
           Field("device_class", "\"temperature\"") + ',' + Field("state_class", "\"measurement\"") + ',' +
           Field("unit_of_measurement", "\"\xC2\xB0" "C\"") + ',' + Field("state_topic", state) + ',' +
           Field("value_template", "\"{{ value_json.celsius }}\"") + ',' + Field("json_attributes_topic", state) +
           ',' + Field("json_attributes_template", attributes) + ',';
    if (names.expireAfter.count() > 0)
        config += Field("expire_after", std::to_string(names.expireAfter.count())) + ',';
    return config + Field("availability_topic", JsonString(AvailabilityTopic(names))) + ',' +
           Field("payload_available", JsonString(kOnline)) + ',' +
           Field("payload_not_available", JsonString(kOffline)) + ',' + Field("device", device) + '}';
}

bool OwnState(const std::string& payload) { return payload.starts_with("{\"time\":\""); }

bool OwnConfig(const MqttNames& names, std::uint8_t index, const std::string& payload)
{
    return payload.starts_with('{') &&
           payload.find(Field("unique_id", JsonString(UniqueId(names, index)))) != std::string::npos;
}

}  // namespace Probe

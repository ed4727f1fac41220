#include "probe/publish/MqttOptions.h"

#include <mosquitto.h>
#include <unistd.h>

#include <cstdlib>

#include "probe/publish/MqttMessages.h"

namespace Probe {
namespace {

constexpr int kPlainPort = 1883, kTlsPort = 8883;
constexpr std::size_t kLongestPassword = 65535;  // what the protocol carries
constexpr std::size_t kLargestCaFile = 4 << 20;   // bytes: a bundle of every CA is some 200 KiB

bool ParsePort(const std::string& text, int& port)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    port = std::stoi(text);
    return port >= 1 && port <= 65535;
}

// "host", "host:1884", "[::1]:1884".
bool ParseBroker(const std::string& text, MqttSettings& s, std::string& why)
{
    std::size_t colon = std::string::npos;  // before the port, when one is given
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        if (close == std::string::npos || (close + 1 < text.size() && text[close + 1] != ':')) {
            why = "--mqtt takes HOST[:PORT], an IPv6 address in brackets, not '" + text + "'";
            return false;
        }
        s.host = text.substr(1, close - 1);
        colon = close + 1 < text.size() ? close + 1 : std::string::npos;
    } else {
        colon = text.find(':');
        s.host = text.substr(0, colon);
    }
    s.port = s.caFile.empty() ? kPlainPort : kTlsPort;
    if (s.host.empty() || (colon != std::string::npos && !ParsePort(text.substr(colon + 1), s.port))) {
        why = "--mqtt takes HOST[:PORT] with a port of 1 to 65535, not '" + text + "'";
        return false;
    }
    return true;
}

// The whole file, less one line end at its end.
bool ReadPassword(const std::string& path, std::string& password, std::string& why)
{
    if (!SmallFile::Read(path, kLongestPassword + 2, password, why)) {
        why = "cannot read the MQTT password from " + path + ": " + why;
        return false;
    }
    if (password.ends_with('\n'))
        password.pop_back();
    if (password.ends_with('\r'))
        password.pop_back();
    if (password.size() > kLongestPassword)
        why = "the MQTT password in " + path + " is longer than MQTT allows";
    else if (password.find('\0') != std::string::npos)
        why = "the MQTT password in " + path + " has a NUL byte, which the client library cannot send";
    else
        return true;
    password.clear();
    return false;
}

// MQTT carries a user name of valid UTF-8 without control characters, of
// at most 65535 bytes.
bool CheckUser(const std::string& user, std::string& why)
{
    if (user.size() > kLongestPassword)
        why = "--mqtt-user: MQTT carries a user name of at most 65535 bytes";
    else if (mosquitto_validate_utf8(user.data(), static_cast<int>(user.size())) != MOSQ_ERR_SUCCESS)
        why = "--mqtt-user: a user name is UTF-8 without control characters";
    else
        return true;
    return false;
}

bool SettlePassword(const MqttOptions& o, MqttSettings& s, std::string& why)
{
    const char* variable = std::getenv(kMqttPasswordVariable);
    if (o.passwordFile.empty() && !variable)
        return true;
    if (o.user.empty()) {
        why = std::string("a password (") + (o.passwordFile.empty() ? kMqttPasswordVariable : "--mqtt-password-file") +
              ") goes with --mqtt-user";
        return false;
    }
    s.hasPassword = true;
    if (!o.passwordFile.empty())
        return ReadPassword(o.passwordFile, s.password, why);
    s.password = variable;
    if (s.password.size() <= kLongestPassword)
        return true;
    s.password.clear();
    why = std::string("the MQTT password in ") + kMqttPasswordVariable + " is longer than MQTT allows";
    return false;
}

}  // namespace

std::string HostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0])
        return "localhost";
    return TopicLevel(name);
}

bool SettleMqtt(const MqttOptions& o, MqttSettings& s, std::string& why)
{
    s = {};
    s.caFile = o.caFile;
    s.user = o.user;
    s.prefix = o.topic.empty() ? "ds162x/" + HostName() : o.topic;
    s.discovery = o.discovery == "off" ? "" : o.discovery;
    if (!ParseBroker(o.broker, s, why))
        return false;
    if (const std::string bad = CheckTopicPrefix(s.prefix); !bad.empty()) {
        why = "--mqtt-topic '" + s.prefix + "': " + bad;
        return false;
    }
    if (const std::string bad = CheckTopicPrefix(s.discovery); !s.discovery.empty() && !bad.empty()) {
        why = "--mqtt-discovery '" + s.discovery + "': " + bad;
        return false;
    }
    if (!o.user.empty() && !CheckUser(o.user, why))
        return false;
    if (!SettlePassword(o, s, why))
        return false;
    if (!o.caFile.empty() && !(s.ca = SmallFile::Open(o.caFile, kLargestCaFile, why))) {
        why = "cannot read the CA file " + o.caFile + ": " + why;
        return false;
    }
    return true;
}

}  // namespace Probe

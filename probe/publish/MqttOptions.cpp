#include "probe/publish/MqttOptions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "probe/publish/MqttMessages.h"

namespace Probe {
namespace {

constexpr int kPlainPort = 1883, kTlsPort = 8883;
constexpr std::size_t kLongestPassword = 65535;  // what the protocol carries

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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char chunk[4096];
    ssize_t got = fd < 0 ? -1 : 0;
    while (fd >= 0 && password.size() <= kLongestPassword && (got = ::read(fd, chunk, sizeof chunk)) > 0)
        password.append(chunk, static_cast<std::size_t>(got));
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (got < 0) {
        password.clear();
        why = "cannot read the MQTT password from " + path + ": " + std::strerror(error);
        return false;
    }
    if (password.ends_with('\n'))
        password.pop_back();
    if (password.ends_with('\r'))
        password.pop_back();
    if (password.size() > kLongestPassword) {
        password.clear();
        why = "the MQTT password in " + path + " is longer than MQTT allows";
        return false;
    }
    return true;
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
    return true;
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
    return SettlePassword(o, s, why);
}

}  // namespace Probe

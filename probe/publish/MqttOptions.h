// The logger's MQTT options settled before a connection: the broker's host
// and port, the topics' prefix (by default after this computer's name), the
// password.
#pragma once

#include <memory>
#include <string>

#include "probe/cli/Options.h"
#include "probe/system/SmallFile.h"

namespace Probe {

// Where the password comes from when no file is named.
inline constexpr char kMqttPasswordVariable[] = "DS162X_MQTT_PASSWORD";

// Settled: the broker's host and port, the prefix, the password.
struct MqttSettings {
    std::string host;
    int port = 0;
    std::string prefix;
    std::string discovery;  // empty: none
    std::string user;
    std::string password;
    bool hasPassword = false;
    std::string caFile;                                // as named, for messages
    std::shared_ptr<const SmallFile::Opened> ca;       // that file, open; null: no TLS
};

// The options settled; false with why when they do not go together, the
// broker's address is not HOST[:PORT] (an IPv6 address in brackets), a
// prefix or the user name is not what MQTT carries, or the password file
// or the CA file cannot be read (only a regular file is, never waited for).
// The password is never part of why.
bool SettleMqtt(const MqttOptions& options, MqttSettings& settings, std::string& why);

// This computer's name as the default prefix names it.
std::string HostName();

}  // namespace Probe

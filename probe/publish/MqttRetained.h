// Which of its retained messages a session publishes and which it clears.
// Home Assistant gets a sensor (its discovery config) for an address the
// user named with --address, or else once a chip has answered there in
// this session. What an earlier session left on this port under the same
// prefixes and this one does not publish is cleared with an empty retained
// message: the state of an address not read now, and the config of an
// address that has no sensor now (for one not named, once the first period
// has shown that no chip answers there). Nothing of another port or
// another host is touched: only these topics are looked at, and only a
// payload of this program's own making is cleared. No network.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "probe/publish/MqttMessages.h"

namespace Probe {

class MqttRetained {
public:
    // addresses are those read; named when the user named them.
    MqttRetained(MqttNames names, std::vector<std::uint8_t> addresses, bool named);

    // The topics to subscribe to at each connection, to find what an
    // earlier session left there.
    std::vector<std::string> Watched() const;

    // A chip answered at index: true the first time, when its config is due.
    bool Answered(std::uint8_t index);
    // The addresses with a sensor so far, their configs due at each connection.
    const std::set<std::uint8_t>& Sensors() const { return sensors_; }
    void FirstPeriodDone();

    // A retained message found on a watched topic.
    void Found(const std::string& topic, const std::string& payload);
    // The topics to clear now, each once.
    std::vector<std::string> Clears();

private:
    bool Clearable(const std::string& topic) const;
    bool IsSensor(const std::string& topic) const;

    const MqttNames names_;
    const std::vector<std::uint8_t> addresses_;
    const bool named_;
    std::set<std::uint8_t> sensors_;
    bool firstPeriodDone_ = false;
    std::set<std::string> found_;
};

}  // namespace Probe

// What the logger says on stderr about its MQTT connection, a line each:
// not there yet a few seconds after the start, lost, back, refused, failed
// (in the client library's words). Each is said once, until the connection
// changes again; a connection that keeps dropping is said once, then at
// most once a minute with a count. No network: the times come from the
// caller.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace Probe {

class MqttNews {
public:
    using Clock = std::chrono::steady_clock;

    MqttNews(std::string broker, Clock::time_point start) : broker_(std::move(broker)), start_(start) {}

    void Connected(Clock::time_point now);
    void Lost(Clock::time_point now);
    void Refused(const std::string& reason);
    void Failed(const std::string& words);

    // What there is to say since the last call.
    std::vector<std::string> Take(Clock::time_point now);

private:
    std::string broker_;
    Clock::time_point start_;
    std::vector<std::string> lines_;
    bool up_ = false, everUp_ = false;
    bool notYetSaid_ = false, refusedSaid_ = false, failureSaid_ = false;
    bool lossSaid_ = false;                      // the loss before this return was said
    bool anyLossSaid_ = false;
    Clock::time_point lossSaidAt_{};
    std::uint64_t unsaidLosses_ = 0;             // since lossSaidAt_
};

}  // namespace Probe

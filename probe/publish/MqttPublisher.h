// The logger's readings published to an MQTT broker through Eclipse
// Mosquitto's client library, which keeps the connection in a thread of its
// own: the bus never waits for the network. Every reading goes out retained
// at QoS 1 as it is taken, while the broker is there; one taken while it is
// away is not sent, then or later, so that nothing old arrives as news.
// The library reconnects with a growing back-off; each time it is in, the
// availability ("online", with "offline" as the last will) and Home
// Assistant's discovery configs go out again (retained: a broker that came
// back empty has them once more). Linux only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <atomic>
#include <string>
#include <vector>

#include "probe/publish/MqttMessages.h"
#include "probe/publish/MqttOptions.h"

struct mosquitto;

namespace Probe {

class MqttPublisher {
public:
    MqttPublisher(MqttSettings settings, MqttNames names, std::vector<std::uint8_t> addresses);
    ~MqttPublisher();  // stops first, as Stop does
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Sets the client up and begins to connect; false with why when it cannot
    // be set up (a CA file that cannot be read, a host that has no address).
    // A broker that does not answer yet is no failure: it is tried again.
    bool Start(std::string& why);

    // Publishes one reading when the broker is there; never waits.
    void Publish(UtcTime time, const Result& result);

    // What became of the connection since the last call, a line each: lost,
    // back, refused, failed (in the library's words: a TLS certificate that
    // does not verify), or not there yet a few seconds after the start. Each
    // is said once, until the connection changes again.
    std::vector<std::string> News();

    // "offline", waited for a short while, and a clean disconnect.
    void Stop();

    std::uint64_t Published() const { return published_; }
    std::uint64_t Missed() const { return missed_; }

private:
    static void OnConnect(mosquitto* client, void* self, int code);
    static void OnDisconnect(mosquitto* client, void* self, int code);
    static void OnPublish(mosquitto* client, void* self, int mid);
    static void OnLog(mosquitto* client, void* self, int level, const char* text);
    void Failed(const std::string& words);
    void Connected(int code);
    void Disconnected(int code);
    std::string Broker() const;

    const MqttSettings settings_;
    const MqttNames names_;
    const std::vector<std::uint8_t> addresses_;
    mosquitto* client_ = nullptr;
    bool running_ = false;
    std::chrono::steady_clock::time_point started_;
    bool notYetSaid_ = false;
    std::uint64_t published_ = 0, missed_ = 0;

    std::atomic<bool> connected_{false};
    std::mutex mutex_;  // guards what follows, shared with the library's thread
    std::condition_variable acknowledged_;
    std::vector<std::string> news_;
    bool everConnected_ = false, lost_ = false, refusedSaid_ = false, failureSaid_ = false;
    int offlineMid_ = -1;
    bool offlineDone_ = false;
};

}  // namespace Probe

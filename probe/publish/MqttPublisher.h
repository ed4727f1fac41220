// The logger's readings published to an MQTT broker through Eclipse
// Mosquitto's client library, driven from a network thread of this class's
// own: the bus never waits for the network, and a stop never waits for the
// broker for more than a couple of seconds.
//
// Every reading goes out retained at QoS 1 as it is taken, while the broker
// is there, and counts as published when the broker has acknowledged it.
// One taken while the broker is away is not sent, then or later. One sent
// on a connection that then turns out dead (no acknowledgement before the
// connection is known lost) is given up with it, never sent again on the
// next: so nothing old arrives after something newer, and nothing old
// arrives as news. Each connection is a new client, so nothing of the last
// one's is carried over.
//
// At each connection the availability ("online", with "offline" as the last
// will) and Home Assistant's discovery configs go out (retained: a broker
// that came back empty has them once more), and what an earlier session
// left and this one does not publish is cleared (see MqttRetained). Nothing
// goes out before the session's first period. Linux only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "probe/publish/MqttMessages.h"
#include "probe/publish/MqttNews.h"
#include "probe/publish/MqttOptions.h"
#include "probe/publish/MqttRetained.h"

struct mosquitto;
struct mosquitto_message;

namespace Probe {

class MqttPublisher {
public:
    // addresses are those read; named when the user named them.
    MqttPublisher(MqttSettings settings, MqttNames names, std::vector<std::uint8_t> addresses, bool named);
    ~MqttPublisher();  // stops first, as Stop does
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Sets the client up and begins to connect; false with why when it cannot
    // be set up (a name or a CA file the library refuses, a host that has no
    // address). A broker that does not answer yet is no failure: it is tried
    // again.
    bool Start(std::string& why);

    // One reading of a period, handed to the network thread; never waits.
    void Publish(UtcTime time, const Result& result);
    // After each period's readings.
    void PeriodDone();

    // What became of the connection since the last call, a line each (see
    // MqttNews).
    std::vector<std::string> News();

    // What is queued sent, "offline" waited for (a short while), a clean
    // disconnect; at most some two seconds, whatever the broker does.
    void Stop();

    struct Counts {
        std::uint64_t published = 0;       // acknowledged by the broker
        std::uint64_t unconnected = 0;     // not sent: no connection then
        std::uint64_t unacknowledged = 0;  // sent, never acknowledged
    };
    Counts Counted() const;

private:
    struct Message {
        std::string topic, payload;
        bool reading = false;  // counted
    };

    // In the network thread.
    void Run(bool open);
    bool Setup(std::string& why);
    int Connect();
    void Flush();
    int Send(const Message& message);  // the message's id, or -1
    void Dropped();
    void Finish(bool open);
    bool AwaitingOffline() const;
    bool InFlight() const;
    std::chrono::seconds Backoff();

    static void OnConnect(mosquitto* client, void* self, int code);
    static void OnPublish(mosquitto* client, void* self, int mid);
    static void OnMessage(mosquitto* client, void* self, const mosquitto_message* message);
    static void OnLog(mosquitto* client, void* self, int level, const char* text);

    const MqttSettings settings_;
    const MqttNames names_;
    mosquitto* client_ = nullptr;  // the network thread's once it runs
    std::thread thread_;
    std::chrono::seconds backoff_;

    mutable std::mutex mutex_;  // guards what follows
    std::condition_variable wake_;
    bool stopping_ = false, began_ = false;
    bool connected_ = false, linked_ = false;  // linked: this connection's first messages sent
    std::chrono::steady_clock::time_point connectedAt_{};
    std::vector<Message> outbox_;
    std::map<int, bool> inFlight_;  // sent, not acknowledged yet: message id, a reading
    MqttNews news_;
    MqttRetained retained_;
    Counts counts_;
    int offlineMid_ = -1;
    bool offlineAcknowledged_ = false;
};

}  // namespace Probe

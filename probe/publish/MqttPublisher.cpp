#include "probe/publish/MqttPublisher.h"

#include <mosquitto.h>
#include <unistd.h>

#include <mutex>
#include <utility>

#include "probe/system/Signals.h"

namespace Probe {
namespace {

using namespace std::chrono_literals;

constexpr int kQos = 1;
constexpr int kKeepAlive = 30;                         // seconds between pings when idle
constexpr unsigned kFirstRetry = 1, kLastRetry = 30;   // seconds: the back-off's range
constexpr auto kNotYetAfter = 5s;                      // a first connection this slow is said
constexpr auto kOfflineWait = 2s;                      // for the broker to take "offline" at the end

void InitLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

bool Send(mosquitto* client, const std::string& topic, const std::string& payload, int* mid = nullptr)
{
    return mosquitto_publish(client, mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), kQos,
                             true) == MOSQ_ERR_SUCCESS;
}

std::string Refusal(int code)
{
    switch (code) {
    case 4:
        return "bad user name or password";
    case 5:
        return "not authorised";
    default:
        return mosquitto_connack_string(code);
    }
}

}  // namespace

MqttPublisher::MqttPublisher(MqttSettings settings, MqttNames names, std::vector<std::uint8_t> addresses)
    : settings_(std::move(settings)), names_(std::move(names)), addresses_(std::move(addresses))
{
}

MqttPublisher::~MqttPublisher()
{
    Stop();
    if (client_)
        mosquitto_destroy(client_);
}

std::string MqttPublisher::Broker() const
{
    const bool v6 = settings_.host.find(':') != std::string::npos;
    return (v6 ? "[" + settings_.host + "]" : settings_.host) + ':' + std::to_string(settings_.port);
}

bool MqttPublisher::Start(std::string& why)
{
    InitLibrary();
    const std::string id = "ds162x-" + TopicLevel(names_.host) + '-' + TopicLevel(names_.port) + '-' +
                           std::to_string(::getpid());
    client_ = mosquitto_new(id.c_str(), true, this);
    if (!client_) {
        why = "cannot set up an MQTT client";
        return false;
    }
    const std::string availability = AvailabilityTopic(names_);
    mosquitto_will_set(client_, availability.c_str(), static_cast<int>(sizeof kOffline - 1), kOffline, kQos, true);
    if (!settings_.user.empty())
        mosquitto_username_pw_set(client_, settings_.user.c_str(),
                                  settings_.hasPassword ? settings_.password.c_str() : nullptr);
    if (!settings_.caFile.empty() &&
        mosquitto_tls_set(client_, settings_.caFile.c_str(), nullptr, nullptr, nullptr, nullptr) != MOSQ_ERR_SUCCESS) {
        why = "cannot use " + settings_.caFile + " as the CA file for TLS";
        return false;
    }
    mosquitto_reconnect_delay_set(client_, kFirstRetry, kLastRetry, true);
    mosquitto_connect_callback_set(client_, OnConnect);
    mosquitto_disconnect_callback_set(client_, OnDisconnect);
    mosquitto_publish_callback_set(client_, OnPublish);
    mosquitto_log_callback_set(client_, OnLog);
    int code;
    {
        // The library's thread gets none of the signals that stop the
        // logger: they stay with the thread that handles them.
        const Signals::Hold hold;
        code = mosquitto_loop_start(client_);
    }
    if (code != MOSQ_ERR_SUCCESS) {
        why = std::string("cannot start the MQTT client: ") + mosquitto_strerror(code);
        return false;
    }
    // Started after the thread, so that the thread tries again when the
    // broker refuses this first time. Only a name lookup can take a while
    // here, before the first period.
    code = mosquitto_connect_async(client_, settings_.host.c_str(), settings_.port, kKeepAlive);
    if (code == MOSQ_ERR_EAI || code == MOSQ_ERR_INVAL) {
        mosquitto_loop_stop(client_, true);
        why = "cannot reach the MQTT broker " + Broker() + ": " +
              (code == MOSQ_ERR_EAI ? "no such host" : mosquitto_strerror(code));
        return false;
    }
    running_ = true;
    started_ = std::chrono::steady_clock::now();
    return true;
}

void MqttPublisher::Publish(UtcTime time, const Result& result)
{
    if (connected_ && Send(client_, StateTopic(names_, result.index), StatePayload(time, result)))
        ++published_;
    else
        ++missed_;
}

std::vector<std::string> MqttPublisher::News()
{
    const std::lock_guard lock(mutex_);
    const bool slow = std::chrono::steady_clock::now() - started_ >= kNotYetAfter;
    if (running_ && slow && !everConnected_ && !notYetSaid_ && !failureSaid_ && !refusedSaid_) {
        notYetSaid_ = true;
        news_.push_back("no MQTT broker answers at " + Broker() + " yet; trying on");
    }
    return std::exchange(news_, {});
}

void MqttPublisher::Stop()
{
    if (!running_)
        return;
    running_ = false;
    std::unique_lock lock(mutex_);
    int mid = -1;
    if (connected_ && Send(client_, AvailabilityTopic(names_), kOffline, &mid)) {
        offlineMid_ = mid;
        acknowledged_.wait_for(lock, kOfflineWait, [this] { return offlineDone_ || !connected_; });
    }
    lock.unlock();
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
}

// ---- in the library's thread ---------------------------------------------------

void MqttPublisher::OnConnect(mosquitto*, void* self, int code) { static_cast<MqttPublisher*>(self)->Connected(code); }

void MqttPublisher::OnDisconnect(mosquitto*, void* self, int code)
{
    static_cast<MqttPublisher*>(self)->Disconnected(code);
}

void MqttPublisher::OnPublish(mosquitto*, void* self, int mid)
{
    auto* publisher = static_cast<MqttPublisher*>(self);
    const std::lock_guard lock(publisher->mutex_);
    if (mid == publisher->offlineMid_) {
        publisher->offlineDone_ = true;
        publisher->acknowledged_.notify_all();
    }
}

void MqttPublisher::OnLog(mosquitto*, void* self, int level, const char* text)
{
    if (level == MOSQ_LOG_ERR)
        static_cast<MqttPublisher*>(self)->Failed(text);
}

// The library's own words for a connection that failed, such as a TLS
// certificate it could not verify; the first since the last connection.
void MqttPublisher::Failed(const std::string& words)
{
    const std::lock_guard lock(mutex_);
    if (!failureSaid_)
        news_.push_back("the MQTT connection to " + Broker() + " failed: " + words);
    failureSaid_ = true;
}

void MqttPublisher::Connected(int code)
{
    const std::lock_guard lock(mutex_);
    if (code != 0) {
        if (!refusedSaid_)
            news_.push_back("the MQTT broker at " + Broker() + " refused the connection (" + Refusal(code) +
                            "); trying again");
        refusedSaid_ = true;
        return;
    }
    Send(client_, AvailabilityTopic(names_), kOnline);
    if (!names_.discovery.empty())
        for (const std::uint8_t index : addresses_)
            Send(client_, DiscoveryTopic(names_, index), DiscoveryConfig(names_, index));
    if (lost_ || refusedSaid_ || notYetSaid_ || failureSaid_)
        news_.push_back("the MQTT broker at " + Broker() + " is there" + (lost_ ? " again" : "") +
                        "; publishing");
    everConnected_ = true;
    lost_ = refusedSaid_ = failureSaid_ = false;
    connected_ = true;
}

void MqttPublisher::Disconnected(int code)
{
    const std::lock_guard lock(mutex_);
    const bool was = connected_.exchange(false);
    acknowledged_.notify_all();
    if (was && code != 0 && !lost_) {
        lost_ = true;
        news_.push_back("lost the MQTT broker at " + Broker() + "; trying again, and readings taken meanwhile "
                        "are not sent");
    }
}

}  // namespace Probe

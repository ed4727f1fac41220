#include "probe/publish/MqttPublisher.h"

#include <mosquitto.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "probe/system/Signals.h"

namespace Probe {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kQos = 1;
constexpr int kKeepAlive = 30;                  // seconds between pings when idle
constexpr auto kFirstRetry = 1s, kLastRetry = 30s;  // the back-off's range
constexpr int kLoopMs = 100;                    // the longest a message or a stop waits for the thread
constexpr auto kOfflineWait = 1500ms;           // for the broker to take "offline" at the end
constexpr auto kGoodbye = 300ms;                // for the disconnect to go out

int InitLibrary()
{
    static const int code = mosquitto_lib_init();
    return code;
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

std::string BrokerName(const MqttSettings& s)
{
    const bool v6 = s.host.find(':') != std::string::npos;
    return (v6 ? "[" + s.host + "]" : s.host) + ':' + std::to_string(s.port);
}

}  // namespace

MqttPublisher::MqttPublisher(MqttSettings settings, MqttNames names, std::vector<std::uint8_t> addresses, bool named)
    : settings_(std::move(settings)),
      names_(names),
      backoff_(kFirstRetry),
      news_(BrokerName(settings_), Clock::now()),
      retained_(std::move(names), std::move(addresses), named)
{
}

MqttPublisher::~MqttPublisher()
{
    Stop();
    if (client_)
        mosquitto_destroy(client_);
}

bool MqttPublisher::Start(std::string& why)
{
    if (const int code = InitLibrary(); code != MOSQ_ERR_SUCCESS) {
        why = std::string("cannot set up the MQTT client library: ") + mosquitto_strerror(code);
        return false;
    }
    if (!Setup(why))
        return false;
    // Only a name lookup can take a while here, before the first period.
    const int code = Connect();
    if (code == MOSQ_ERR_EAI || code == MOSQ_ERR_INVAL) {
        why = "cannot reach the MQTT broker " + BrokerName(settings_) + ": " +
              (code == MOSQ_ERR_EAI ? "no such host" : mosquitto_strerror(code));
        return false;
    }
    // The thread gets none of the signals that stop the logger: they stay
    // with the thread that handles them.
    const Signals::Hold hold;
    thread_ = std::thread(&MqttPublisher::Run, this, code == MOSQ_ERR_SUCCESS);
    return true;
}

// A new client, so that nothing of an earlier connection's is sent again.
bool MqttPublisher::Setup(std::string& why)
{
    if (client_)
        mosquitto_destroy(client_);
    const std::string id = "ds162x-" + TopicLevel(names_.host) + '-' + TopicLevel(names_.port) + '-' +
                           std::to_string(::getpid());
    client_ = mosquitto_new(id.c_str(), true, this);
    if (!client_) {
        why = "cannot set up an MQTT client";
        return false;
    }
    const std::string availability = AvailabilityTopic(names_);
    int code = mosquitto_will_set(client_, availability.c_str(), static_cast<int>(sizeof kOffline - 1), kOffline,
                                  kQos, true);
    if (code == MOSQ_ERR_SUCCESS && !settings_.user.empty())
        code = mosquitto_username_pw_set(client_, settings_.user.c_str(),
                                         settings_.hasPassword ? settings_.password.c_str() : nullptr);
    if (code != MOSQ_ERR_SUCCESS) {
        why = std::string("the MQTT client library refuses the settings: ") + mosquitto_strerror(code);
        return false;
    }
    if (settings_.ca && mosquitto_tls_set(client_, settings_.ca->Path().c_str(), nullptr, nullptr, nullptr,
                                          nullptr) != MOSQ_ERR_SUCCESS) {
        why = "cannot use " + settings_.caFile + " as the CA file for TLS";
        return false;
    }
    mosquitto_connect_callback_set(client_, OnConnect);
    mosquitto_publish_callback_set(client_, OnPublish);
    mosquitto_message_callback_set(client_, OnMessage);
    mosquitto_log_callback_set(client_, OnLog);
    return true;
}

int MqttPublisher::Connect()
{
    return mosquitto_connect_async(client_, settings_.host.c_str(), settings_.port, kKeepAlive);
}

void MqttPublisher::Publish(UtcTime time, const Result& result)
{
    const std::lock_guard lock(mutex_);
    began_ = true;
    if (result.valid && retained_.Answered(result.index) && linked_)
        outbox_.push_back({DiscoveryTopic(names_, result.index), DiscoveryConfig(names_, result.index), false});
    if (!connected_) {
        ++counts_.unconnected;
        return;
    }
    outbox_.push_back({StateTopic(names_, result.index), StatePayload(time, result), true});
}

void MqttPublisher::PeriodDone()
{
    const std::lock_guard lock(mutex_);
    retained_.FirstPeriodDone();
}

std::vector<std::string> MqttPublisher::News()
{
    const std::lock_guard lock(mutex_);
    return news_.Take(Clock::now());
}

void MqttPublisher::Stop()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

MqttPublisher::Counts MqttPublisher::Counted() const
{
    const std::lock_guard lock(mutex_);
    return counts_;
}

// ---- in the network thread ----------------------------------------------------------

void MqttPublisher::Run(bool open)
{
    auto retryAt = Clock::now() + backoff_;
    for (;;) {
        if (!open) {
            std::unique_lock lock(mutex_);
            wake_.wait_until(lock, retryAt, [this] { return stopping_; });
            if (stopping_)
                break;
            if (Clock::now() < retryAt)
                continue;
            lock.unlock();
            std::string why;
            open = Setup(why) && Connect() == MOSQ_ERR_SUCCESS;
            if (!why.empty()) {
                const std::lock_guard again(mutex_);
                news_.Failed(why);
            }
            if (!open)
                retryAt = Clock::now() + Backoff();
            continue;
        }
        {
            const std::lock_guard lock(mutex_);
            if (stopping_)
                break;
        }
        Flush();
        if (mosquitto_loop(client_, kLoopMs, 1) != MOSQ_ERR_SUCCESS) {
            Dropped();
            open = false;
            retryAt = Clock::now() + Backoff();
        }
    }
    Finish(open);
}

// The next wait before a try: doubling from the first to the last, and
// from the first again after a connection that stood for the longest.
std::chrono::seconds MqttPublisher::Backoff()
{
    std::chrono::steady_clock::time_point since;
    {
        const std::lock_guard lock(mutex_);
        since = connectedAt_;
        connectedAt_ = {};
    }
    if (since != Clock::time_point{} && Clock::now() - since >= kLastRetry)
        backoff_ = kFirstRetry;
    const auto wait = backoff_;
    backoff_ = std::min<std::chrono::seconds>(2 * backoff_, kLastRetry);
    return wait;
}

// What is due on the connection: once per connection (when the session has
// begun) the availability, the subscriptions that find what an earlier
// session left, and the configs; then the clears and the readings.
void MqttPublisher::Flush()
{
    std::vector<Message> due;
    std::vector<std::string> watched;
    {
        const std::lock_guard lock(mutex_);
        if (!connected_ || !began_)
            return;
        if (!linked_) {
            linked_ = true;
            due.push_back({AvailabilityTopic(names_), kOnline, false});
            for (const std::uint8_t index : retained_.Sensors())
                due.push_back({DiscoveryTopic(names_, index), DiscoveryConfig(names_, index), false});
            watched = retained_.Watched();
        }
        for (const std::string& topic : retained_.Clears())
            due.push_back({topic, "", false});
        std::move(outbox_.begin(), outbox_.end(), std::back_inserter(due));
        outbox_.clear();
    }
    // A subscription fails only on a connection that is going (the topics
    // were checked at the start): the loop then finds it gone.
    for (const std::string& topic : watched)
        if (mosquitto_subscribe(client_, nullptr, topic.c_str(), 0) != MOSQ_ERR_SUCCESS)
            break;
    for (const Message& message : due)
        Send(message);
}

int MqttPublisher::Send(const Message& message)
{
    int mid = 0;
    const int code = mosquitto_publish(client_, &mid, message.topic.c_str(), static_cast<int>(message.payload.size()),
                                       message.payload.data(), kQos, true);
    const std::lock_guard lock(mutex_);
    if (code == MOSQ_ERR_SUCCESS) {
        inFlight_[mid] = message.reading;
        return mid;
    }
    counts_.unconnected += message.reading ? 1 : 0;
    return -1;
}

// The connection is gone: what it did not acknowledge is given up.
void MqttPublisher::Dropped()
{
    const std::lock_guard lock(mutex_);
    for (const auto& [mid, reading] : inFlight_)
        counts_.unacknowledged += reading ? 1 : 0;
    inFlight_.clear();
    for (const Message& message : outbox_)
        counts_.unconnected += message.reading ? 1 : 0;
    outbox_.clear();
    if (connected_)
        news_.Lost(Clock::now());
    connected_ = linked_ = false;
}

// The readings still queued, "offline", and what an earlier session left
// that turned up meanwhile cleared: the broker answers the subscriptions
// before it acknowledges "offline", which it acknowledges after every
// reading before it.
void MqttPublisher::Finish(bool open)
{
    bool connected;
    {
        const std::lock_guard lock(mutex_);
        connected = open && connected_ && began_;
    }
    const auto end = Clock::now() + kOfflineWait;
    if (connected) {
        Flush();
        const int mid = Send({AvailabilityTopic(names_), kOffline, false});
        {
            const std::lock_guard lock(mutex_);
            offlineMid_ = mid;
        }
        while (Clock::now() < end && AwaitingOffline() && mosquitto_loop(client_, 50, 1) == MOSQ_ERR_SUCCESS) {
        }
        Flush();
        while (Clock::now() < end && InFlight() && mosquitto_loop(client_, 50, 1) == MOSQ_ERR_SUCCESS) {
        }
    }
    if (open) {
        mosquitto_disconnect(client_);
        for (const auto gone = Clock::now() + kGoodbye; Clock::now() < gone;)
            if (mosquitto_loop(client_, 50, 1) != MOSQ_ERR_SUCCESS)
                break;
    }
    Dropped();
}

bool MqttPublisher::AwaitingOffline() const
{
    const std::lock_guard lock(mutex_);
    return offlineMid_ >= 0 && !offlineAcknowledged_;
}

bool MqttPublisher::InFlight() const
{
    const std::lock_guard lock(mutex_);
    return !inFlight_.empty();
}

void MqttPublisher::OnConnect(mosquitto*, void* self, int code)
{
    auto* publisher = static_cast<MqttPublisher*>(self);
    const std::lock_guard lock(publisher->mutex_);
    if (code != 0) {
        publisher->news_.Refused(Refusal(code));
        return;
    }
    publisher->news_.Connected(Clock::now());
    publisher->connected_ = true;
    publisher->linked_ = false;
    publisher->connectedAt_ = Clock::now();
}

void MqttPublisher::OnPublish(mosquitto*, void* self, int mid)
{
    auto* publisher = static_cast<MqttPublisher*>(self);
    const std::lock_guard lock(publisher->mutex_);
    const auto it = publisher->inFlight_.find(mid);
    if (it == publisher->inFlight_.end())
        return;
    publisher->counts_.published += it->second ? 1 : 0;
    publisher->inFlight_.erase(it);
    if (mid == publisher->offlineMid_)
        publisher->offlineAcknowledged_ = true;
}

void MqttPublisher::OnMessage(mosquitto*, void* self, const mosquitto_message* message)
{
    if (!message->retain || message->payloadlen <= 0)
        return;
    auto* publisher = static_cast<MqttPublisher*>(self);
    const std::lock_guard lock(publisher->mutex_);
    publisher->retained_.Found(message->topic,
                               std::string(static_cast<const char*>(message->payload),
                                           static_cast<std::size_t>(message->payloadlen)));
}

// The library's own words for a connection that failed, such as a TLS
// certificate it could not verify.
void MqttPublisher::OnLog(mosquitto*, void* self, int level, const char* text)
{
    if (level != MOSQ_LOG_ERR)
        return;
    auto* publisher = static_cast<MqttPublisher*>(self);
    const std::lock_guard lock(publisher->mutex_);
    publisher->news_.Failed(text);
}

}  // namespace Probe

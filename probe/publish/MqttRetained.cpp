#include "probe/publish/MqttRetained.h"

#include <algorithm>
#include <utility>

namespace Probe {
namespace {

constexpr std::uint8_t kAddresses = 8;

}  // namespace

MqttRetained::MqttRetained(MqttNames names, std::vector<std::uint8_t> addresses, bool named)
    : names_(std::move(names)), addresses_(std::move(addresses)), named_(named)
{
    if (named_ && !names_.discovery.empty())
        sensors_.insert(addresses_.begin(), addresses_.end());
}

std::vector<std::string> MqttRetained::Watched() const
{
    std::vector<std::string> topics;
    for (std::uint8_t index = 0; index < kAddresses; ++index) {
        if (std::find(addresses_.begin(), addresses_.end(), index) == addresses_.end())
            topics.push_back(StateTopic(names_, index));
        if (!names_.discovery.empty())
            topics.push_back(DiscoveryTopic(names_, index));
    }
    return topics;
}

bool MqttRetained::Answered(std::uint8_t index)
{
    return !names_.discovery.empty() && sensors_.insert(index).second;
}

void MqttRetained::FirstPeriodDone() { firstPeriodDone_ = true; }

void MqttRetained::Found(const std::string& topic, const std::string& payload)
{
    for (std::uint8_t index = 0; index < kAddresses; ++index) {
        const bool own = (topic == StateTopic(names_, index) && OwnState(payload)) ||
                         (!names_.discovery.empty() && topic == DiscoveryTopic(names_, index) &&
                          OwnConfig(names_, index, payload));
        if (own)
            found_.insert(topic);
    }
}

bool MqttRetained::Clearable(const std::string& topic) const
{
    for (std::uint8_t index = 0; index < kAddresses; ++index) {
        const bool read = std::find(addresses_.begin(), addresses_.end(), index) != addresses_.end();
        if (topic == StateTopic(names_, index))
            return !read;
        if (!names_.discovery.empty() && topic == DiscoveryTopic(names_, index))
            return !sensors_.contains(index) && (!read || named_ || firstPeriodDone_);
    }
    return false;
}

bool MqttRetained::IsSensor(const std::string& topic) const
{
    return std::any_of(sensors_.begin(), sensors_.end(),
                       [&](std::uint8_t index) { return topic == DiscoveryTopic(names_, index); });
}

std::vector<std::string> MqttRetained::Clears()
{
    std::vector<std::string> clears;
    std::erase_if(found_, [&](const std::string& topic) {
        if (Clearable(topic)) {
            clears.push_back(topic);
            return true;
        }
        return IsSensor(topic);  // its config is published again: nothing to clear
    });
    return clears;
}

}  // namespace Probe

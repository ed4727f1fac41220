#include "probe/publish/MqttNews.h"

#include <utility>

namespace Probe {
namespace {

using namespace std::chrono_literals;

constexpr auto kNotYetAfter = 5s;   // a first connection this slow is said
constexpr auto kQuiet = 60s;        // between two lines on a connection that keeps dropping

}  // namespace

void MqttNews::Connected(Clock::time_point)
{
    if (lossSaid_ || refusedSaid_ || notYetSaid_ || failureSaid_)
        lines_.push_back("the MQTT broker at " + broker_ + " is there" + (everUp_ ? " again" : "") + "; publishing");
    up_ = everUp_ = true;
    lossSaid_ = refusedSaid_ = failureSaid_ = notYetSaid_ = false;
}

void MqttNews::Lost(Clock::time_point now)
{
    if (!up_)
        return;
    up_ = false;
    if (anyLossSaid_ && now - lossSaidAt_ < kQuiet) {
        ++unsaidLosses_;
        return;
    }
    lines_.push_back("lost the MQTT broker at " + broker_ +
                     "; trying again, and readings taken meanwhile are not sent");
    lossSaid_ = anyLossSaid_ = true;
    lossSaidAt_ = now;
}

void MqttNews::Refused(const std::string& reason)
{
    if (!refusedSaid_)
        lines_.push_back("the MQTT broker at " + broker_ + " refused the connection (" + reason + "); trying again");
    refusedSaid_ = true;
}

void MqttNews::Failed(const std::string& words)
{
    if (!failureSaid_)
        lines_.push_back("the MQTT connection to " + broker_ + " failed: " + words);
    failureSaid_ = true;
}

std::vector<std::string> MqttNews::Take(Clock::time_point now)
{
    if (!everUp_ && now - start_ >= kNotYetAfter && !notYetSaid_ && !failureSaid_ && !refusedSaid_) {
        notYetSaid_ = true;
        lines_.push_back("no MQTT broker answers at " + broker_ + " yet; trying on");
    }
    if (unsaidLosses_ && now - lossSaidAt_ >= kQuiet) {
        lines_.push_back("lost the MQTT broker at " + broker_ + " " + std::to_string(unsaidLosses_) +
                         (unsaidLosses_ == 1 ? " time" : " times") + " more in the last " +
                         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now - lossSaidAt_).count()) +
                         " s; " + (up_ ? "publishing now" : "trying again"));
        unsaidLosses_ = 0;
        lossSaidAt_ = now;
        lossSaid_ = !up_;  // its return is said too
    }
    return std::exchange(lines_, {});
}

}  // namespace Probe

// The command line of the logger's outputs to dashboards: what goes with
// what, and what each system's build offers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe/cli/CommandLine.h"

namespace {

// Runs command lines through ParseArguments and checks the exact refusal text or the options that
// result. An empty string from this helper means the line was accepted, so a comparison with a
// message fails both on a wrong message and on a missing refusal.
std::string Refusal(const std::vector<std::string>& args)
{
    std::string error;
    return Probe::ParseArguments(args, error) ? "" : error;
}

TEST(PublishOptions, GoWithWatchAndTheMqttOnesWithMqtt)
{
    EXPECT_EQ(Refusal({"--prometheus", "x.prom", "COM1"}), "--prometheus goes with --watch");
    std::string error;
    const auto o = Probe::ParseArguments({"--watch", "--prometheus", "x.prom", "COM1"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->watch.prometheusPath, "x.prom");
#ifdef THERMO_MQTT
    // Here --watch is present, so the missing --mqtt is the one thing left to complain about.
    EXPECT_EQ(Refusal({"--watch", "--mqtt-user", "me", "COM1"}), "--mqtt-user goes with --mqtt");
    const auto m = Probe::ParseArguments(
        {"--watch", "--mqtt", "broker.lan:1884", "--mqtt-topic", "lab", "--mqtt-discovery", "off", "COM1"}, error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->watch.mqtt.broker, "broker.lan:1884");
    EXPECT_EQ(m->watch.mqtt.topic, "lab");
    EXPECT_EQ(m->watch.mqtt.discovery, "off");
#endif
}

TEST(PublishOptions, TheHelpSaysWhetherThisBuildHasMqtt)
{
    const std::string help = Probe::HelpText();
    EXPECT_NE(help.find("--prometheus FILE"), std::string::npos);
#ifdef _WIN32
    EXPECT_NE(help.find("this build has no MQTT"), std::string::npos) << help;
    EXPECT_EQ(help.find("--mqtt-user"), std::string::npos);
    // Without MQTT the option is unknown to the parser, not merely refused for its combination,
    // which matches its absence from the help.
    EXPECT_EQ(Refusal({"--watch", "--mqtt", "broker.lan", "COM1"}), "unknown option --mqtt");
#else
    EXPECT_NE(help.find("--mqtt-password-file FILE"), std::string::npos) << help;
    EXPECT_EQ(help.find("no MQTT"), std::string::npos);
#endif
}

}  // namespace

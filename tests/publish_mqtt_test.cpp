// The logger's MQTT side without a network: its topics and payloads, its
// settings, which retained messages it clears, and what it says.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "probe/publish/MqttMessages.h"
#include "probe/publish/MqttNews.h"
#include "probe/publish/MqttOptions.h"
#include "probe/publish/MqttRetained.h"
#include "tests/ScratchDir.h"

namespace {

using namespace std::chrono_literals;

const Probe::UtcTime kT0{std::chrono::sys_days{std::chrono::December / 23 / 2026} + 14h + 55min + 1s};

const Probe::MqttNames kNames{"ds162x/lab", "/dev/ttyUSB0", "lab", "homeassistant", 13s};

TEST(MqttMessages, TopicsArePerPortAndAddressUnderThePrefix)
{
    EXPECT_EQ(Probe::StateTopic(kNames, 3), "ds162x/lab/ttyUSB0/3");
    EXPECT_EQ(Probe::AvailabilityTopic(kNames), "ds162x/lab/ttyUSB0/availability");
    EXPECT_EQ(Probe::DiscoveryTopic(kNames, 3), "homeassistant/sensor/ds162x_lab_ttyUSB0/addr3/config");
    EXPECT_EQ(Probe::TopicLevel("/dev/serial/by-id/usb-Lab \"A\",rig+#"), "serial_by-id_usb-Lab__A__rig__");
    EXPECT_EQ(Probe::TopicLevel("COM1"), "COM1");
}

TEST(MqttMessages, AStateIsSmallJson)
{
    EXPECT_EQ(Probe::StatePayload(kT0 + 250ms, {0, true, -0.0625, ""}),
              R"({"time":"2026-12-23T14:55:01.250Z","celsius":-0.063,"status":"ok"})");
    EXPECT_EQ(Probe::StatePayload(kT0, {2, false, 0, "no \"chip\"\\\n answers"}),
              R"({"time":"2026-12-23T14:55:01.000Z","celsius":null,"status":"gap","reason":"no \"chip\"\\\u000a answers"})");
}

TEST(MqttMessages, AConfigExpiresAfterThreePeriodsAndTenSeconds)
{
    EXPECT_EQ(Probe::ExpireAfter(1000ms), 13s);
    EXPECT_EQ(Probe::ExpireAfter(1500ms), 15s);  // 4.5 s up to 5
    EXPECT_EQ(Probe::ExpireAfter(30s), 100s);
    EXPECT_NE(Probe::DiscoveryConfig(kNames, 3).find(R"("expire_after":13,)"), std::string::npos);
    Probe::MqttNames never = kNames;
    never.expireAfter = 0s;
    EXPECT_EQ(Probe::DiscoveryConfig(never, 3).find("expire_after"), std::string::npos);
}

TEST(MqttMessages, APrefixIsRefusedWhenMqttCannotCarryIt)
{
    for (const std::string& bad : std::vector<std::string>{"", "a/+/b", "a/#", "/a", "a/", "$SYS/ds162x", "$share/x", "lab\tbench",
                                  "lab\x7F", "lab\xC2\x85", "lab\xFF", "lab\xED\xA0\x80", "lab\xC0\xAF",
                                  std::string("lab\0x", 5), std::string(65536, 'a')})
        EXPECT_NE(Probe::CheckTopicPrefix(bad), "") << bad.substr(0, 20);
    for (const char* good : {"home/lab/ds162x", "caf\xC3\xA9/\xE6\xB8\xA9\xE5\xBA\xA6", "a$b"})
        EXPECT_EQ(Probe::CheckTopicPrefix(good), "") << good;

    Probe::MqttNames names = kNames;
    names.prefix = std::string(65500, 'a');  // the states take it; the discovery topic is longer
    EXPECT_NE(Probe::CheckTopics(names), "");
    names.discovery.clear();
    EXPECT_EQ(Probe::CheckTopics(names), "");
}

// ---- settings -----------------------------------------------------------------

class MqttSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv(Probe::kMqttPasswordVariable);
        o_.broker = "127.0.0.1";
    }
    void TearDown() override { unsetenv(Probe::kMqttPasswordVariable); }

    bool Settle() { return Probe::SettleMqtt(o_, s_, why_); }

    ScratchDir dir_;
    Probe::MqttOptions o_;
    Probe::MqttSettings s_;
    std::string why_;
};

TEST_F(MqttSettings, TheBrokerIsHostAndPortWithADefaultPortForPlainAndTls)
{
    struct Case {
        const char* broker;
        bool tls;
        const char* host;
        int port;
    };
    std::ofstream(dir_.At("ca.pem")) << "-----BEGIN CERTIFICATE-----\n";
    for (const Case& c : {Case{"broker.lan", false, "broker.lan", 1883}, Case{"broker.lan", true, "broker.lan", 8883},
                          Case{"127.0.0.1:18830", false, "127.0.0.1", 18830}, Case{"[::1]:1884", false, "::1", 1884},
                          Case{"[fe80::1]", false, "fe80::1", 1883}}) {
        o_.broker = c.broker;
        o_.caFile = c.tls ? dir_.At("ca.pem") : "";
        ASSERT_TRUE(Settle()) << c.broker << ": " << why_;
        EXPECT_EQ(s_.host, c.host);
        EXPECT_EQ(s_.port, c.port) << c.broker;
        EXPECT_EQ(s_.prefix, "ds162x/" + Probe::HostName());
        EXPECT_EQ(s_.discovery, "homeassistant");
        EXPECT_EQ(s_.ca != nullptr, c.tls);
    }
    o_.caFile.clear();
    for (const char* bad : {"", ":1883", "host:", "host:0", "host:65536", "host:18x", "[::1", "[::1]1883"}) {
        o_.broker = bad;
        EXPECT_FALSE(Settle()) << bad;
        EXPECT_NE(why_.find("--mqtt"), std::string::npos) << why_;
    }
}

TEST_F(MqttSettings, ThePasswordComesFromAFileOrTheEnvironmentAndNeverIntoAMessage)
{
    o_.user = "logger";
    ASSERT_TRUE(Settle()) << why_;
    EXPECT_FALSE(s_.hasPassword);

    setenv(Probe::kMqttPasswordVariable, std::string(65536, 'p').c_str(), 1);
    EXPECT_FALSE(Settle());
    EXPECT_EQ(why_, "the MQTT password in DS162X_MQTT_PASSWORD is longer than MQTT allows");
    setenv(Probe::kMqttPasswordVariable, "from-env", 1);
    ASSERT_TRUE(Settle()) << why_;
    EXPECT_TRUE(s_.hasPassword);
    EXPECT_EQ(s_.password, "from-env");

    o_.passwordFile = dir_.At("password");
    std::ofstream(o_.passwordFile) << "s3cr\xC3\xA9t:,\r\n";
    ASSERT_TRUE(Settle()) << why_;
    EXPECT_EQ(s_.password, "s3cr\xC3\xA9t:,");  // the file first; one line end less

    o_.user.clear();
    EXPECT_FALSE(Settle());
    EXPECT_NE(why_.find("--mqtt-user"), std::string::npos) << why_;
    EXPECT_EQ(why_.find("s3cr"), std::string::npos);

    o_.user = "logger";
    std::ofstream(o_.passwordFile) << std::string("s3cr\0t\n", 7);
    EXPECT_FALSE(Settle());
    EXPECT_NE(why_.find("NUL"), std::string::npos) << why_;
    EXPECT_EQ(why_.find("s3cr"), std::string::npos) << why_;
    EXPECT_EQ(s_.password, "");
}

TEST_F(MqttSettings, AUserNameTheLibraryWouldRefuseIsRefusedHere)
{
    for (const std::string& bad : {std::string("lab\xFF"), std::string("lab\tbench"), std::string(65536, 'u')}) {
        o_.user = bad;
        EXPECT_FALSE(Settle()) << bad.substr(0, 20);
        EXPECT_NE(why_.find("--mqtt-user"), std::string::npos) << why_;
    }
    o_.user = "th\xC3\xA9rmo";
    EXPECT_TRUE(Settle()) << why_;
}

// A FIFO, a directory or a file too large is refused at once: nothing waits
// for a writer that never comes.
TEST_F(MqttSettings, OnlyARegularFileOfSensibleSizeIsReadAndNothingWaits)
{
    ASSERT_EQ(mkfifo(dir_.At("fifo").c_str(), 0600), 0);
    std::ofstream(dir_.At("huge")).seekp(5 << 20) << 'x';
    struct Case {
        const char* file;
        const char* why;
    };
    for (const Case& c : {Case{"fifo", "not a regular file"}, Case{".", "Is a directory"},
                          Case{"missing", "No such file or directory"}, Case{"huge", "larger than"}}) {
        for (const bool ca : {false, true}) {
            o_.user = "logger";
            o_.passwordFile = ca ? "" : dir_.At(c.file);
            o_.caFile = ca ? dir_.At(c.file) : "";
            EXPECT_FALSE(Settle()) << c.file;
            EXPECT_NE(why_.find(ca ? "cannot read the CA file " : "cannot read the MQTT password from "),
                      std::string::npos) << why_;
            EXPECT_NE(why_.find(c.why), std::string::npos) << why_;
        }
    }
}

TEST_F(MqttSettings, TopicAndDiscoveryPrefixesAreChecked)
{
    o_.topic = "lab/+";
    EXPECT_FALSE(Settle());
    EXPECT_NE(why_.find("--mqtt-topic"), std::string::npos) << why_;
    o_.topic = "lab/fridge";
    o_.discovery = "off";
    ASSERT_TRUE(Settle()) << why_;
    EXPECT_EQ(s_.prefix, "lab/fridge");
    EXPECT_EQ(s_.discovery, "");
    o_.discovery = "#";
    EXPECT_FALSE(Settle());
    EXPECT_NE(why_.find("--mqtt-discovery"), std::string::npos) << why_;
}

// ---- what an earlier session left ------------------------------------------------------

std::string Config(std::uint8_t index) { return Probe::DiscoveryConfig(kNames, index); }
std::string State() { return Probe::StatePayload(kT0, {0, true, 21.5, ""}); }

TEST(MqttRetained, UnnamedAddressesGetASensorOnceAChipAnswersAndTheRestIsClearedAfterTheFirstPeriod)
{
    Probe::MqttRetained retained(kNames, {0, 1, 2, 3, 4, 5, 6, 7}, false);
    EXPECT_EQ(retained.Watched().size(), 8u);  // the configs: every state is published
    EXPECT_TRUE(retained.Sensors().empty());
    for (std::uint8_t i = 0; i < 8; ++i)
        retained.Found(Probe::DiscoveryTopic(kNames, i), Config(i));
    EXPECT_TRUE(retained.Answered(1));
    EXPECT_FALSE(retained.Answered(1));
    EXPECT_EQ(retained.Clears(), std::vector<std::string>{}) << "not before the first period is done";
    retained.FirstPeriodDone();
    const std::vector<std::string> clears = retained.Clears();
    EXPECT_EQ(clears.size(), 7u);
    for (const std::string& topic : clears)
        EXPECT_NE(topic, Probe::DiscoveryTopic(kNames, 1));
    EXPECT_EQ(retained.Clears(), std::vector<std::string>{}) << "each once";
    EXPECT_TRUE(retained.Answered(4));  // a chip that answers later has its sensor again
}

TEST(MqttRetained, NamedAddressesHaveSensorsAtOnceAndOnlyThisProgramsOwnMessagesAreCleared)
{
    Probe::MqttRetained retained(kNames, {0}, true);
    EXPECT_EQ(retained.Sensors(), (std::set<std::uint8_t>{0}));
    const std::vector<std::string> watched = retained.Watched();
    EXPECT_EQ(watched.size(), 15u);  // seven states and eight configs
    for (const std::string& topic : watched)
        EXPECT_TRUE(topic.starts_with("ds162x/lab/ttyUSB0/") ||
                    topic.starts_with("homeassistant/sensor/ds162x_lab_ttyUSB0/")) << topic;

    retained.Found(Probe::StateTopic(kNames, 1), State());
    retained.Found(Probe::DiscoveryTopic(kNames, 1), Config(1));
    retained.Found(Probe::DiscoveryTopic(kNames, 0), Config(0));             // published again
    retained.Found(Probe::StateTopic(kNames, 2), "21.5");                    // not of this program's making
    retained.Found(Probe::DiscoveryTopic(kNames, 3), Config(4));             // another sensor's config
    retained.Found("ds162x/lab/ttyUSB1/1", State());                          // another port
    EXPECT_EQ(retained.Clears(),
              (std::vector<std::string>{Probe::StateTopic(kNames, 1), Probe::DiscoveryTopic(kNames, 1)}));

    Probe::MqttNames off = kNames;
    off.discovery.clear();
    Probe::MqttRetained none(off, {0}, true);
    EXPECT_EQ(none.Watched().size(), 7u);
    EXPECT_TRUE(none.Sensors().empty());
    EXPECT_FALSE(none.Answered(0));
}

// ---- what is said -----------------------------------------------------------------

TEST(MqttNews, AConnectionThatKeepsDroppingIsSaidOnceThenOnceAMinuteWithACount)
{
    const auto t0 = Probe::MqttNews::Clock::now();
    Probe::MqttNews news("127.0.0.1:1883", t0);
    news.Connected(t0);
    EXPECT_EQ(news.Take(t0), std::vector<std::string>{});
    std::vector<std::string> said;
    auto t = t0;
    for (int i = 0; i < 20; ++i, t += 1s) {  // dropped every second for twenty seconds
        news.Lost(t);
        news.Connected(t + 500ms);
        for (const std::string& line : news.Take(t + 500ms))
            said.push_back(line);
    }
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "lost the MQTT broker at 127.0.0.1:1883; trying again, and readings taken meanwhile are not sent");
    EXPECT_EQ(said[1], "the MQTT broker at 127.0.0.1:1883 is there again; publishing");
    EXPECT_EQ(news.Take(t0 + 59s), std::vector<std::string>{});
    EXPECT_EQ(news.Take(t0 + 61s), std::vector<std::string>{
                  "lost the MQTT broker at 127.0.0.1:1883 19 times more in the last 61 s; publishing now"});
    EXPECT_EQ(news.Take(t0 + 200s), std::vector<std::string>{}) << "nothing more to count";
}

TEST(MqttNews, ABrokerNotThereAtTheStartIsSaidAfterFiveSecondsUnlessItRefused)
{
    const auto t0 = Probe::MqttNews::Clock::now();
    Probe::MqttNews absent("b:1883", t0), refusing("b:1883", t0);
    EXPECT_EQ(absent.Take(t0 + 4s), std::vector<std::string>{});
    EXPECT_EQ(absent.Take(t0 + 5s), std::vector<std::string>{"no MQTT broker answers at b:1883 yet; trying on"});
    absent.Connected(t0 + 6s);
    EXPECT_EQ(absent.Take(t0 + 6s), std::vector<std::string>{"the MQTT broker at b:1883 is there; publishing"});
    // A late start said once; the drops after it are the quiet minute's.
    for (auto t = t0 + 7s; t < t0 + 12s; t += 1s) {
        absent.Lost(t);
        absent.Connected(t + 500ms);
    }
    EXPECT_EQ(absent.Take(t0 + 12s),
              (std::vector<std::string>{"lost the MQTT broker at b:1883; trying again, and readings taken meanwhile "
                                        "are not sent",
                                        "the MQTT broker at b:1883 is there again; publishing"}));
    refusing.Refused("not authorised");
    refusing.Refused("not authorised");
    EXPECT_EQ(refusing.Take(t0 + 10s), std::vector<std::string>{
                  "the MQTT broker at b:1883 refused the connection (not authorised); trying again"});
}

}  // namespace

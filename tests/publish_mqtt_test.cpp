// The logger's MQTT side: its topics and payloads, its settings, and the
// publisher against a real Mosquitto broker read back with mosquitto_sub.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "probe/publish/MqttPublisher.h"
#include "tests/MqttBroker.h"

namespace {

using namespace std::chrono_literals;

const Probe::UtcTime kT0{std::chrono::sys_days{std::chrono::December / 23 / 2026} + 14h + 55min + 1s};

const Probe::MqttNames kNames{"ds162x/lab", "/dev/ttyUSB0", "lab", "homeassistant"};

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

TEST(MqttMessages, APrefixToPublishUnderHasNoWildcardsAndNoOuterSlash)
{
    for (const char* bad : {"", "a/+/b", "a/#", "/a", "a/"})
        EXPECT_NE(Probe::CheckTopicPrefix(bad), "") << bad;
    EXPECT_EQ(Probe::CheckTopicPrefix("home/lab/ds162x"), "");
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
        const char* ca;
        const char* host;
        int port;
    };
    for (const Case& c : {Case{"broker.lan", "", "broker.lan", 1883}, Case{"broker.lan", "ca.pem", "broker.lan", 8883},
                          Case{"127.0.0.1:18830", "", "127.0.0.1", 18830}, Case{"[::1]:1884", "", "::1", 1884},
                          Case{"[fe80::1]", "", "fe80::1", 1883}}) {
        o_.broker = c.broker;
        o_.caFile = c.ca;
        ASSERT_TRUE(Settle()) << c.broker << ": " << why_;
        EXPECT_EQ(s_.host, c.host);
        EXPECT_EQ(s_.port, c.port) << c.broker;
        EXPECT_EQ(s_.prefix, "ds162x/" + Probe::HostName());
        EXPECT_EQ(s_.discovery, "homeassistant");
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
    o_.passwordFile = dir_.At("missing");
    EXPECT_FALSE(Settle());
    EXPECT_EQ(why_, "cannot read the MQTT password from " + o_.passwordFile + ": No such file or directory");
    EXPECT_EQ(s_.password, "");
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

// ---- against a broker ---------------------------------------------------------------

class MqttPublishing : public ::testing::Test {
protected:
    Probe::MqttSettings Settings(const MqttBroker& broker) const
    {
        Probe::MqttSettings s;
        s.host = "127.0.0.1";
        s.port = broker.Port();
        s.prefix = kNames.prefix;
        s.discovery = kNames.discovery;
        return s;
    }

    // Waits until the publisher has said something, and returns it.
    static std::string NewsOf(Probe::MqttPublisher& publisher, std::chrono::seconds patience = 15s)
    {
        std::string said;
        for (auto end = std::chrono::steady_clock::now() + patience;
             said.empty() && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(20ms))
            for (const std::string& line : publisher.News())
                said += line + "\n";
        return said;
    }

    // Publishes readings until one reaches the broker (as its retained state).
    static void PublishUntilIn(Probe::MqttPublisher& publisher, const MqttBroker& broker, double celsius)
    {
        for (int i = 0; i < 150 && publisher.Published() == 0; ++i) {
            publisher.Publish(kT0, {0, true, celsius, ""});
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_NE(RetainedOnceWith(broker, Probe::StateTopic(kNames, 0), " "), "");
    }

    // The retained messages under topic once they hold what (or after ten
    // looks): Publish only hands a message to the library's thread, and it
    // reaches the broker a moment later.
    static std::string RetainedOnceWith(const MqttBroker& broker, const std::string& topic, const std::string& what)
    {
        std::string retained = broker.Retained(topic);
        for (int i = 0; i < 10 && retained.find(what) == std::string::npos; ++i) {
            std::this_thread::sleep_for(100ms);
            retained = broker.Retained(topic);
        }
        return retained;
    }
};

TEST_F(MqttPublishing, DiscoveryStatesAndAvailabilityAreRetainedAndOfflineComesAtTheEnd)
{
    MqttBroker broker;
    {
        Probe::MqttPublisher publisher(Settings(broker), kNames, {0, 2});
        std::string why;
        ASSERT_TRUE(publisher.Start(why)) << why;
        PublishUntilIn(publisher, broker, 21.5);
        publisher.Publish(kT0 + 1s, {2, false, 0, "no chip answers"});
        publisher.Publish(kT0 + 2s, {0, true, 21.5625, ""});

        const std::string last = "1 ds162x/lab/ttyUSB0/0 {\"time\":\"2026-12-23T14:55:03.000Z\",\"celsius\":21.563,";
        const std::string retained = RetainedOnceWith(broker, "#", last);
        EXPECT_NE(retained.find(last), std::string::npos) << retained;
        EXPECT_NE(retained.find("1 ds162x/lab/ttyUSB0/availability online\n"), std::string::npos) << retained;
        EXPECT_NE(retained.find("1 ds162x/lab/ttyUSB0/2 {\"time\":\"2026-12-23T14:55:02.000Z\",\"celsius\":null,"
                                "\"status\":\"gap\",\"reason\":\"no chip answers\"}\n"),
                  std::string::npos) << retained;
        for (const char* field : {R"("unique_id":"ds162x_lab_ttyUSB0_2")", R"("device_class":"temperature")",
                                  "\"unit_of_measurement\":\"\xC2\xB0" "C\"", R"("state_topic":"ds162x/lab/ttyUSB0/2")",
                                  R"("availability_topic":"ds162x/lab/ttyUSB0/availability")",
                                  R"("identifiers":["ds162x_lab_ttyUSB0"])", R"j("name":"ADDR2 (0x4A)")j"})
            EXPECT_NE(retained.find(field), std::string::npos) << field << " in " << retained;
        EXPECT_NE(retained.find("1 homeassistant/sensor/ds162x_lab_ttyUSB0/addr0/config {"), std::string::npos);
        EXPECT_EQ(publisher.News(), std::vector<std::string>{});  // nothing to say of a broker that is there
    }
    EXPECT_NE(broker.Retained("ds162x/lab/ttyUSB0/availability").find(" offline\n"), std::string::npos);
}

TEST_F(MqttPublishing, ABrokerThatGoesAndComesBackIsSaidOnceEachAndNothingFromMeanwhileFollows)
{
    MqttBroker broker;
    Probe::MqttPublisher publisher(Settings(broker), kNames, {0});
    std::string why;
    ASSERT_TRUE(publisher.Start(why)) << why;
    PublishUntilIn(publisher, broker, 20.0);

    broker.Stop();
    EXPECT_NE(NewsOf(publisher).find("lost the MQTT broker at 127.0.0.1:"), std::string::npos);
    const auto before = std::chrono::steady_clock::now();
    const std::uint64_t missed = publisher.Missed();
    publisher.Publish(kT0 + 1s, {0, true, 30.0, ""});  // while away: not sent, then or later
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms) << "no wait for the broker";
    EXPECT_EQ(publisher.Missed(), missed + 1);

    broker.Start();  // empty: no persistence
    EXPECT_NE(NewsOf(publisher, 40s).find("is there again; publishing"), std::string::npos);
    EXPECT_EQ(publisher.News(), std::vector<std::string>{});
    const std::string again = RetainedOnceWith(broker, "#", "addr0/config");
    EXPECT_NE(again.find("availability online"), std::string::npos) << again;
    EXPECT_NE(again.find("addr0/config"), std::string::npos) << again;
    EXPECT_EQ(again.find("ds162x/lab/ttyUSB0/0 "), std::string::npos) << again;  // not the reading from meanwhile
}

TEST_F(MqttPublishing, ARefusedPasswordIsSaidOnceAndNothingIsPublished)
{
    MqttBroker broker("logger", "right");
    Probe::MqttSettings s = Settings(broker);
    s.user = "logger";
    s.password = "wrong";
    s.hasPassword = true;
    Probe::MqttPublisher publisher(s, kNames, {0});
    std::string why;
    ASSERT_TRUE(publisher.Start(why)) << why;
    const std::string said = NewsOf(publisher);
    EXPECT_NE(said.find("refused the connection (not authorised); trying again"), std::string::npos) << said;
    EXPECT_EQ(said.find("wrong"), std::string::npos);
    std::this_thread::sleep_for(6s);  // a retry or two, and past the time a broker not there is said
    EXPECT_EQ(publisher.News(), std::vector<std::string>{}) << "a broker that refuses is there";
    publisher.Publish(kT0, {0, true, 20.0, ""});
    EXPECT_EQ(publisher.Published(), 0u);
}

}  // namespace

TEST_F(MqttPublishing, ABrokerNotThereAtTheStartIsWaitedForAndAStopWhileAwayIsQuick)
{
    MqttBroker broker;
    broker.Stop();
    auto publisher = std::make_unique<Probe::MqttPublisher>(Settings(broker), kNames, std::vector<std::uint8_t>{0});
    std::string why;
    ASSERT_TRUE(publisher->Start(why)) << why;
    EXPECT_NE(NewsOf(*publisher).find("no MQTT broker answers at 127.0.0.1:"), std::string::npos);
    broker.Start();
    EXPECT_NE(NewsOf(*publisher, 40s).find("is there; publishing"), std::string::npos);
    PublishUntilIn(*publisher, broker, 20.0);

    broker.Stop();
    NewsOf(*publisher);
    const auto before = std::chrono::steady_clock::now();
    publisher.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
}

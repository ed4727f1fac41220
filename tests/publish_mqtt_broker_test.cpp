// The logger's MQTT publisher against a real Mosquitto broker, read back
// with mosquitto_sub, directly or through a proxy that misbehaves as a
// network or a broker can.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "probe/publish/MqttPublisher.h"
#include "tests/MqttBroker.h"
#include "tests/MqttProxy.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const Probe::UtcTime kT0{std::chrono::sys_days{std::chrono::December / 23 / 2026} + 14h + 55min + 1s};

const Probe::MqttNames kNames{"ds162x/lab", "/dev/ttyUSB0", "lab", "homeassistant", 13s};

// Until what holds, or false after patience.
template <typename What>
bool WaitFor(What what, std::chrono::seconds patience = 15s)
{
    for (const auto end = Clock::now() + patience; Clock::now() < end; std::this_thread::sleep_for(20ms))
        if (what())
            return true;
    return what();
}

class MqttPublishing : public ::testing::Test {
protected:
    static Probe::MqttSettings Settings(int port)
    {
        Probe::MqttSettings s;
        s.host = "127.0.0.1";
        s.port = port;
        s.prefix = kNames.prefix;
        s.discovery = kNames.discovery;
        return s;
    }

    std::unique_ptr<Probe::MqttPublisher> Started(int port, std::vector<std::uint8_t> addresses = {0},
                                                  bool named = true)
    {
        auto publisher = std::make_unique<Probe::MqttPublisher>(Settings(port), kNames, std::move(addresses), named);
        std::string why;
        EXPECT_TRUE(publisher->Start(why)) << why;
        return publisher;
    }

    // Waits until the publisher has said something, and returns it.
    static std::string NewsOf(Probe::MqttPublisher& publisher, std::chrono::seconds patience = 15s)
    {
        std::string said;
        WaitFor([&] {
            for (const std::string& line : publisher.News())
                said += line + "\n";
            return !said.empty();
        }, patience);
        return said;
    }

    // What the publisher sent through the proxy.
    static std::vector<MqttProxy::Packet> Sent(const MqttProxy& proxy)
    {
        std::vector<MqttProxy::Packet> sent = proxy.Seen(MqttProxy::kPublish);
        std::erase_if(sent, [](const MqttProxy::Packet& p) { return p.toClient; });
        return sent;
    }

    // Until every message the proxy passed on is acknowledged: nothing in flight.
    static void Settled(const MqttProxy& proxy)
    {
        EXPECT_TRUE(WaitFor([&] { return proxy.Seen(MqttProxy::kPuback).size() == Sent(proxy).size(); }));
    }

    // Publishes a reading each tenth of a second until one is acknowledged.
    static void PublishUntilIn(Probe::MqttPublisher& publisher, double celsius)
    {
        const std::uint64_t before = publisher.Counted().published;
        EXPECT_TRUE(WaitFor([&] {
            publisher.Publish(kT0, {0, true, celsius, ""});
            publisher.PeriodDone();
            std::this_thread::sleep_for(100ms);
            return publisher.Counted().published > before;
        }));
    }

    // The retained messages under topic once they hold what (or after a while).
    static std::string RetainedOnceWith(const MqttBroker& broker, const std::string& topic, const std::string& what)
    {
        std::string retained;
        WaitFor([&] { return (retained = broker.Retained(topic)).find(what) != std::string::npos; }, 5s);
        return retained;
    }
};

TEST_F(MqttPublishing, DiscoveryStatesAndAvailabilityAreRetainedAndOfflineComesAtTheEnd)
{
    MqttBroker broker;
    {
        auto publisher = Started(broker.Port(), {0, 2});
        PublishUntilIn(*publisher, 21.5);
        publisher->Publish(kT0 + 1s, {2, false, 0, "no chip answers"});
        publisher->Publish(kT0 + 2s, {0, true, 21.5625, ""});

        const std::string last = "1 ds162x/lab/ttyUSB0/0 {\"time\":\"2026-12-23T14:55:03.000Z\",\"celsius\":21.563,";
        const std::string retained = RetainedOnceWith(broker, "#", last);
        EXPECT_NE(retained.find(last), std::string::npos) << retained;
        EXPECT_NE(retained.find("1 ds162x/lab/ttyUSB0/availability online\n"), std::string::npos) << retained;
        EXPECT_NE(retained.find("1 ds162x/lab/ttyUSB0/2 {\"time\":\"2026-12-23T14:55:02.000Z\",\"celsius\":null,"
                                "\"status\":\"gap\",\"reason\":\"no chip answers\"}\n"),
                  std::string::npos) << retained;
        for (const char* field : {R"("unique_id":"ds162x_lab_ttyUSB0_2")", R"("device_class":"temperature")",
                                  "\"unit_of_measurement\":\"\xC2\xB0" "C\"", R"("state_topic":"ds162x/lab/ttyUSB0/2")",
                                  R"("availability_topic":"ds162x/lab/ttyUSB0/availability")", R"("expire_after":13,)",
                                  R"("identifiers":["ds162x_lab_ttyUSB0"])", R"j("name":"ADDR2 (0x4A)")j"})
            EXPECT_NE(retained.find(field), std::string::npos) << field << " in " << retained;
        EXPECT_NE(retained.find("1 homeassistant/sensor/ds162x_lab_ttyUSB0/addr0/config {"), std::string::npos);
        EXPECT_EQ(publisher->News(), std::vector<std::string>{});  // nothing to say of a broker that is there
        publisher->Stop();
        EXPECT_GE(publisher->Counted().published, 3u);
        EXPECT_EQ(publisher->Counted().unacknowledged, 0u);
    }
    EXPECT_NE(broker.Retained("ds162x/lab/ttyUSB0/availability").find(" offline\n"), std::string::npos);
}

// What an earlier session left for addresses this one does not publish is
// cleared; another port's, and what is not this program's, stay.
TEST_F(MqttPublishing, WhatAnEarlierSessionLeftAndThisOneDoesNotPublishIsCleared)
{
    MqttBroker broker;
    {
        auto earlier = Started(broker.Port(), {0, 1, 2});
        ASSERT_TRUE(WaitFor([&] {
            for (std::uint8_t i : {0, 1, 2})
                earlier->Publish(kT0, {i, true, 20.0 + i, ""});
            earlier->PeriodDone();
            std::this_thread::sleep_for(100ms);
            const std::string retained = broker.Retained("#");
            return retained.find("ttyUSB0/2 {") != std::string::npos && retained.find("addr2/config") != std::string::npos;
        }));
    }
    broker.Publish("ds162x/lab/ttyUSB1/1", R"({"time":"x"})");  // another port
    broker.Publish("ds162x/lab/ttyUSB0/5", "21.5");             // not this program's
    ASSERT_NE(broker.Retained("ds162x/lab/ttyUSB0/1").find("ttyUSB0/1 {"), std::string::npos);

    auto publisher = Started(broker.Port(), {0});
    PublishUntilIn(*publisher, 21.0);
    const std::string retained = [&] {
        std::string r;
        WaitFor([&] { return (r = broker.Retained("#")).find("addr1") == std::string::npos; }, 5s);
        return r;
    }();
    for (const char* gone : {"ds162x/lab/ttyUSB0/1 ", "ds162x/lab/ttyUSB0/2 ", "addr1/config", "addr2/config"})
        EXPECT_EQ(retained.find(gone), std::string::npos) << gone << " in " << retained;
    for (const char* kept : {"ds162x/lab/ttyUSB0/0 ", "addr0/config", "ds162x/lab/ttyUSB1/1 ", "ds162x/lab/ttyUSB0/5 "})
        EXPECT_NE(retained.find(kept), std::string::npos) << kept << " in " << retained;
}

TEST_F(MqttPublishing, ABrokerThatGoesAndComesBackIsSaidOnceEachAndNothingFromMeanwhileFollows)
{
    MqttBroker broker;
    auto publisher = Started(broker.Port());
    PublishUntilIn(*publisher, 20.0);

    broker.Stop();
    EXPECT_NE(NewsOf(*publisher).find("lost the MQTT broker at 127.0.0.1:"), std::string::npos);
    const auto before = Clock::now();
    const std::uint64_t unconnected = publisher->Counted().unconnected;
    publisher->Publish(kT0 + 1s, {0, true, 30.0, ""});  // while away: not sent, then or later
    EXPECT_LT(Clock::now() - before, 500ms) << "no wait for the broker";
    EXPECT_EQ(publisher->Counted().unconnected, unconnected + 1);

    broker.Start();  // empty: no persistence
    EXPECT_NE(NewsOf(*publisher, 40s).find("is there again; publishing"), std::string::npos);
    EXPECT_EQ(publisher->News(), std::vector<std::string>{});
    const std::string again = RetainedOnceWith(broker, "#", "addr0/config");
    EXPECT_NE(again.find("availability online"), std::string::npos) << again;
    EXPECT_NE(again.find("addr0/config"), std::string::npos) << again;
    EXPECT_EQ(again.find("ds162x/lab/ttyUSB0/0 "), std::string::npos) << again;  // not the reading from meanwhile
}

TEST_F(MqttPublishing, ARefusedPasswordIsSaidOnceAndNothingIsPublished)
{
    MqttBroker broker("logger", "right");
    Probe::MqttSettings s = Settings(broker.Port());
    s.user = "logger";
    s.password = "wrong";
    s.hasPassword = true;
    Probe::MqttPublisher publisher(s, kNames, {0}, true);
    std::string why;
    ASSERT_TRUE(publisher.Start(why)) << why;
    const std::string said = NewsOf(publisher);
    EXPECT_NE(said.find("refused the connection (not authorised); trying again"), std::string::npos) << said;
    EXPECT_EQ(said.find("wrong"), std::string::npos);
    std::this_thread::sleep_for(6s);  // a retry or two, and past the time a broker not there is said
    EXPECT_EQ(publisher.News(), std::vector<std::string>{}) << "a broker that refuses is there";
    publisher.Publish(kT0, {0, true, 20.0, ""});
    publisher.Stop();
    EXPECT_EQ(publisher.Counted().published, 0u);
    EXPECT_EQ(publisher.Counted().unconnected, 1u);
}

TEST_F(MqttPublishing, ABrokerNotThereAtTheStartIsWaitedForAndAStopWhileAwayIsQuick)
{
    MqttBroker broker;
    broker.Stop();
    auto publisher = Started(broker.Port());
    EXPECT_NE(NewsOf(*publisher).find("no MQTT broker answers at 127.0.0.1:"), std::string::npos);
    broker.Start();
    EXPECT_NE(NewsOf(*publisher, 40s).find("is there; publishing"), std::string::npos);
    PublishUntilIn(*publisher, 20.0);

    broker.Stop();
    NewsOf(*publisher);
    const auto before = Clock::now();
    publisher.reset();
    EXPECT_LT(Clock::now() - before, 1s);
}

// ---- through a proxy --------------------------------------------------------------------

// A publisher through a proxy, a first reading acknowledged, nothing in flight.
class MqttThroughAProxy : public MqttPublishing {
protected:
    void SetUp() override
    {
        publisher_ = Started(proxy_.Port());
        PublishUntilIn(*publisher_, 20.0);
        Settled(proxy_);
    }

    MqttBroker broker_;
    MqttProxy proxy_{broker_.Port()};
    std::unique_ptr<Probe::MqttPublisher> publisher_;
};

// Published means acknowledged: at QoS 1, by the broker's PUBACK.
TEST_F(MqttThroughAProxy, AReadingCountsAsPublishedOnlyWhenTheBrokerAcknowledgedIt)
{
    proxy_.Set(MqttProxy::Mode::DropAcks);
    const Probe::MqttPublisher::Counts before = publisher_->Counted();
    for (int i = 1; i <= 3; ++i)
        publisher_->Publish(kT0 + std::chrono::seconds(i), {0, true, 20.0 + i, ""});
    ASSERT_TRUE(WaitFor([&] {
        const auto acks = proxy_.Seen(MqttProxy::kPuback);
        return std::count_if(acks.begin(), acks.end(), [](const auto& p) { return !p.passed; }) == 3;
    }));
    const auto stopping = Clock::now();
    publisher_->Stop();
    EXPECT_LT(Clock::now() - stopping, 2500ms) << "a broker that never acknowledges holds no stop up";
    const Probe::MqttPublisher::Counts after = publisher_->Counted();
    EXPECT_EQ(after.published, before.published);
    EXPECT_EQ(after.unacknowledged, 3u);
    for (const MqttProxy::Packet& p : Sent(proxy_))
        EXPECT_EQ(p.header & 0x06, 0x02) << "every message at QoS 1";
}

// "offline" is acknowledged before the disconnect, however slow the broker.
TEST_F(MqttThroughAProxy, AStopDisconnectsOnlyOnceTheBrokerAcknowledgedOffline)
{
    proxy_.HoldAcks(600ms);
    publisher_->Stop();
    const auto publishes = Sent(proxy_);
    ASSERT_FALSE(publishes.empty());
    EXPECT_NE(publishes.back().bytes.find("availability"), std::string::npos);
    EXPECT_TRUE(publishes.back().bytes.ends_with("offline"));
    const auto goodbye = proxy_.Seen(MqttProxy::kDisconnect);
    ASSERT_EQ(goodbye.size(), 1u);
    const int offline = MqttProxy::PacketId(publishes.back());
    const auto acks = proxy_.Seen(MqttProxy::kPuback);
    const auto ack = std::find_if(acks.begin(), acks.end(), [&](const auto& p) {
        return p.passed && MqttProxy::PacketId(p) == offline;
    });
    ASSERT_NE(ack, acks.end()) << "disconnected before the broker acknowledged offline";
    EXPECT_GT(goodbye[0].at, ack->at);
    EXPECT_NE(broker_.Retained("ds162x/lab/ttyUSB0/availability").find(" offline\n"), std::string::npos);
}

// A link dead but not yet known dead: what was sent on it and never
// acknowledged is given up with it, not delivered after the reconnect.
TEST_F(MqttThroughAProxy, ReadingsSentOnADeadLinkAreGivenUpAtTheReconnectNeverDeliveredLate)
{
    proxy_.Set(MqttProxy::Mode::Swallow);
    const std::size_t sent = Sent(proxy_).size();
    publisher_->Publish(kT0 + 1s, {0, true, 31.0, ""});
    publisher_->Publish(kT0 + 2s, {0, true, 32.0, ""});
    ASSERT_TRUE(WaitFor([&] { return Sent(proxy_).size() >= sent + 2; }));
    proxy_.Set(MqttProxy::Mode::Pass);
    proxy_.Cut();
    EXPECT_NE(NewsOf(*publisher_).find("lost the MQTT broker"), std::string::npos);
    EXPECT_NE(NewsOf(*publisher_, 20s).find("is there again"), std::string::npos);
    PublishUntilIn(*publisher_, 33.0);
    for (const char* celsius : {"\"celsius\":31", "\"celsius\":32"}) {
        const auto packets = Sent(proxy_);
        EXPECT_EQ(std::count_if(packets.begin(), packets.end(),
                                [&](const auto& p) { return p.bytes.find(celsius) != std::string::npos; }),
                  1) << celsius << ": sent once, on the dead link, never again";
    }
    EXPECT_NE(broker_.Retained("ds162x/lab/ttyUSB0/0").find("\"celsius\":33"), std::string::npos);
    publisher_->Stop();
    EXPECT_EQ(publisher_->Counted().unacknowledged, 2u);
}

TEST_F(MqttPublishing, AStopIsQuickWhateverTheBrokerDoes)
{
    MqttBroker broker;
    MqttProxy proxy(broker.Port());
    proxy.Set(MqttProxy::Mode::Silent);  // accepts and never answers
    auto publisher = Started(proxy.Port());
    ASSERT_TRUE(WaitFor([&] { return proxy.Accepted() == 1; }));
    publisher->Publish(kT0, {0, true, 20.0, ""});
    const auto before = Clock::now();
    publisher->Stop();
    EXPECT_LT(Clock::now() - before, 1s);
}

TEST_F(MqttPublishing, ABrokerThatDropsEveryConnectionIsSaidOnce)
{
    MqttBroker broker;
    MqttProxy proxy(broker.Port());
    proxy.Set(MqttProxy::Mode::CutAfterConnack);
    auto publisher = Started(proxy.Port());
    std::string said;
    ASSERT_TRUE(WaitFor([&] {
        publisher->Publish(kT0, {0, true, 20.0, ""});
        for (const std::string& line : publisher->News())
            said += line + "\n";
        std::this_thread::sleep_for(100ms);
        return proxy.Accepted() >= 4;
    }, 40s));
    EXPECT_EQ(said, "lost the MQTT broker at 127.0.0.1:" + std::to_string(proxy.Port()) +
                        "; trying again, and readings taken meanwhile are not sent\n"
                        "the MQTT broker at 127.0.0.1:" + std::to_string(proxy.Port()) +
                        " is there again; publishing\n");
}

}  // namespace

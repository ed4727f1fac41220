// The simulated adapter as a serial driver: opening by port name, exclusive
// use, the wired-AND of SDA, a port whose driver calls start failing, the
// record of line levels, and the simulation's clock.
#include <gtest/gtest.h>

#include <chrono>

#include "bus/SerialLines.h"
#include "sim/Simulation.h"

namespace {

using namespace std::chrono_literals;
using SerialLines::kInvalidHandle;

// The port names below reach simulated adapters only, never a system port.
class AdapterDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sim::Reset();
        adapter = &Sim::Attach("COM3");
    }
    void TearDown() override { Sim::Reset(); }
    Sim::Adapter* adapter = nullptr;
};

TEST_F(AdapterDriver, OpenReachesTheAdapterOnThatNameForExclusiveUse)
{
    EXPECT_EQ(SerialLines::Open("COM4"), kInvalidHandle);  // nothing plugged in there
    EXPECT_EQ(SerialLines::LastOpenFailure().fault, SerialLines::OpenFault::NoSuchPort);

    const SerialLines::Handle port = SerialLines::Open("COM3");
    ASSERT_NE(port, kInvalidHandle);
    EXPECT_EQ(SerialLines::LastOpenFailure().fault, SerialLines::OpenFault::None);
    EXPECT_TRUE(adapter->IsOpen());
    EXPECT_EQ(SerialLines::Open("COM3"), kInvalidHandle);  // in use
    EXPECT_EQ(SerialLines::LastOpenFailure().fault, SerialLines::OpenFault::InUse);

    EXPECT_TRUE(SerialLines::Close(port));
    EXPECT_FALSE(adapter->IsOpen());
    EXPECT_FALSE(SerialLines::SetRts(port, false));  // closed handle
    EXPECT_EQ(SerialLines::Open("COM3"), port);

    adapter->SetOpenFails(true);
    SerialLines::Close(port);
    EXPECT_EQ(SerialLines::Open("COM3"), kInvalidHandle);

    Sim::Attach("COM3");  // a new adapter: the old handle is dead
    EXPECT_FALSE(SerialLines::SetRts(port, false));
    EXPECT_EQ(Sim::Find("COM3")->DriverCalls(), 0u);
}

TEST_F(AdapterDriver, SdaIsTheWiredAndOfDtrAndWhatPullsItLow)
{
    const SerialLines::Handle port = SerialLines::Open("COM3");
    const struct {
        bool dtr, stuckLow, sda;
    } table[] = {{true, false, true}, {false, false, false}, {true, true, false}, {false, true, false}};
    for (const auto& row : table) {
        SCOPED_TRACE(::testing::Message() << row.dtr << row.stuckLow);
        adapter->SetSdaStuckLow(row.stuckLow);
        ASSERT_TRUE(SerialLines::SetDtr(port, row.dtr));
        bool cts = !row.sda;
        ASSERT_TRUE(SerialLines::GetCts(port, cts));
        EXPECT_EQ(cts, row.sda);
        EXPECT_EQ(adapter->Sda(), row.sda);
        EXPECT_TRUE(adapter->Scl());  // RTS untouched: SCL stays high
    }
}

TEST_F(AdapterDriver, PulledOutAfterNCallsEveryLaterCallFailsAndChangesNothing)
{
    const SerialLines::Handle port = SerialLines::Open("COM3");
    adapter->StartRecording();
    adapter->FailDriverCallsAfter(2);
    EXPECT_TRUE(SerialLines::SetRts(port, false));
    EXPECT_TRUE(SerialLines::SetDtr(port, false));

    EXPECT_FALSE(SerialLines::SetRts(port, true));
    EXPECT_FALSE(SerialLines::SetDtr(port, true));
    bool cts = true;
    EXPECT_FALSE(SerialLines::GetCts(port, cts));
    EXPECT_TRUE(cts);  // left as it was
    EXPECT_FALSE(adapter->Rts());
    EXPECT_FALSE(adapter->Dtr());
    EXPECT_EQ(adapter->DriverCalls(), 6u);  // the open, and each of these

    // Close reports the failure but gives the port up; plugged back in, the
    // port opens again.
    EXPECT_FALSE(SerialLines::Close(port));
    EXPECT_FALSE(adapter->IsOpen());
    EXPECT_EQ(SerialLines::Open("COM3"), kInvalidHandle);
    adapter->RestoreDriver();
    EXPECT_EQ(SerialLines::Open("COM3"), port);

    const auto& record = adapter->Record();
    ASSERT_EQ(record.size(), 8u);
    const Sim::Call calls[] = {Sim::Call::SetRts, Sim::Call::SetDtr, Sim::Call::SetRts, Sim::Call::SetDtr,
                               Sim::Call::GetCts, Sim::Call::Close,  Sim::Call::Open,   Sim::Call::Open};
    for (std::size_t i = 0; i < record.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(record[i].index, i + 1);
        EXPECT_EQ(record[i].call, calls[i]);
        EXPECT_EQ(record[i].ok, i < 2 || i == 7);
        EXPECT_FALSE(record[i].rts);
        EXPECT_FALSE(record[i].scl);
        EXPECT_EQ(record[i].sda, i == 0);  // DTR cleared by the second call
        EXPECT_EQ(record[i].cts, i == 0);
    }
}

// A USB-serial adapter: each call takes its round trip, on the simulation's
// clock or, following real time, for real.
TEST_F(AdapterDriver, EveryDriverCallTakesTheAdaptersCallLatency)
{
    adapter->SetCallLatency(500us);
    adapter->StartRecording();
    const SerialLines::Handle port = SerialLines::Open("COM3");
    SerialLines::SetRts(port, false);
    bool cts = false;
    SerialLines::GetCts(port, cts);
    adapter->FailDriverCallsNow();
    EXPECT_FALSE(SerialLines::SetDtr(port, false));  // a failing call takes its time too
    EXPECT_EQ(Sim::Clock::NowMicroseconds(), 2000us);
    EXPECT_EQ(Sim::Clock::Now(), 2ms);
    ASSERT_EQ(adapter->Record().size(), 4u);
    EXPECT_EQ(adapter->Record()[1].time, 1000us) << "stamped when the call is over";
    adapter->RestoreDriver();

    Sim::Clock::FollowRealTime(true);
    adapter->SetCallLatency(1ms);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i)
        SerialLines::SetRts(port, i % 2 == 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms) << "the calls really wait";
}

// Pulled out and plugged back in as a new device under the same name.
TEST_F(AdapterDriver, UnpluggedItsHandleIsGoneAndAReplugIsANewDeviceWithTheSameChips)
{
    Sim::DS1621& chip = adapter->AddDS1621(0);
    adapter->SetCallLatency(1ms);
    adapter->SetCtsAlwaysOn(true);
    const SerialLines::Handle old = SerialLines::Open("COM3");
    ASSERT_NE(old, kInvalidHandle);
    EXPECT_TRUE(SerialLines::SetRts(old, false));
    EXPECT_FALSE(SerialLines::LastCallGone());

    adapter->Unplug();
    const auto at = Sim::Clock::NowMicroseconds();
    bool cts = false;
    EXPECT_FALSE(SerialLines::SetDtr(old, false));
    EXPECT_TRUE(SerialLines::LastCallGone());
    EXPECT_FALSE(SerialLines::GetCts(old, cts));
    EXPECT_TRUE(SerialLines::LastCallGone());
    EXPECT_EQ(Sim::Clock::NowMicroseconds(), at) << "a removed device fails at once";
    EXPECT_TRUE(adapter->Dtr()) << "and changes nothing";
    EXPECT_EQ(SerialLines::Open("COM3"), kInvalidHandle);
    EXPECT_EQ(SerialLines::LastOpenFailure().fault, SerialLines::OpenFault::NoSuchPort);

    Sim::Adapter& back = Sim::Replug("COM3");
    EXPECT_EQ(Sim::Find("COM3"), &back);
    EXPECT_NE(back.Handle(), old);
    EXPECT_EQ(back.ThermometerAt(0), &chip) << "its chips carried over";
    EXPECT_EQ(adapter->ChipAt(0), nullptr);
    EXPECT_EQ(back.CallLatency(), 1ms);
    EXPECT_FALSE(SerialLines::SetRts(old, true)) << "the old handle stays dead";
    EXPECT_TRUE(SerialLines::LastCallGone());
    EXPECT_TRUE(SerialLines::Close(old)) << "and is given up as the system does";
    EXPECT_FALSE(adapter->IsOpen());

    const SerialLines::Handle fresh = SerialLines::Open("COM3");
    ASSERT_EQ(fresh, back.Handle());
    bool reported = false;
    EXPECT_TRUE(SerialLines::SetDtr(fresh, false));
    EXPECT_TRUE(SerialLines::GetCts(fresh, reported));
    EXPECT_TRUE(reported) << "the same kind of adapter: its CTS still always on";
    EXPECT_TRUE(SerialLines::SetDtr(fresh, true));
    EXPECT_FALSE(SerialLines::LastCallGone());

    // A port that fails for other reasons has not gone.
    back.FailDriverCallsNow();
    EXPECT_FALSE(SerialLines::SetRts(fresh, true));
    EXPECT_FALSE(SerialLines::LastCallGone());
}

TEST(SimClock, StandsStillUntilAdvancedOrFollowingRealTime)
{
    Sim::Reset();
    EXPECT_EQ(Sim::Clock::Now(), 0ms);
    Sim::Clock::Advance(750ms);
    Sim::Clock::Advance(-5ms);
    EXPECT_EQ(Sim::Clock::Now(), 750ms);

    Sim::Clock::FollowRealTime(true);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (Sim::Clock::Now() == 750ms && std::chrono::steady_clock::now() < deadline) {
    }
    EXPECT_GT(Sim::Clock::Now(), 750ms);

    Sim::Clock::FollowRealTime(false);
    const auto stopped = Sim::Clock::Now();
    Sim::Clock::Advance(1ms);
    EXPECT_EQ(Sim::Clock::Now(), stopped + 1ms);

    Sim::Reset();
    EXPECT_EQ(Sim::Clock::Now(), 0ms);
    EXPECT_FALSE(Sim::Clock::FollowsRealTime());
}

}  // namespace

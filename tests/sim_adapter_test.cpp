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

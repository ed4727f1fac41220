// The I2C module on a recording driver: which driver calls each line and bus
// operation makes, in which order, with which settle delays.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "bus/I2C.h"
#include "bus/LineEdge.h"
#include "tests/FakeLines.h"

namespace {

class BusMaster : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeLines::Reset();
        I2C::OpenPort("COM2");
        FakeLines::Log().clear();
    }
    void TearDown() override
    {
        I2C::SetBusDelayHook(nullptr);
        I2C::SetSettle(std::chrono::microseconds(0), nullptr);
    }

    // Driver calls only, without the delay and settle wait tokens.
    static int DriverCalls()
    {
        int n = 0;
        for (const auto& t : FakeLines::Log())
            n += (t != "d" && t != "wait");
        return n;
    }

    // The bit on SDA at each rising SCL edge, as a chip would clock it in.
    // Start and stop conditions in the log: SDA changing while SCL is high.
    static std::string Conditions()
    {
        std::string out;
        bool dtr = true, rts = true;
        for (const auto& t : FakeLines::Log()) {
            bool rtsNow = rts, dtrNow = dtr;
            if (t == "RTS+" || t == "RTS-")
                rtsNow = (t == "RTS+");
            if (t == "DTR+" || t == "DTR-")
                dtrNow = (t == "DTR+");
            const I2C::LineEdge edge = I2C::ClassifyEdge(rts, dtr, rtsNow, dtrNow);
            if (edge == I2C::LineEdge::Start) out += "S";
            if (edge == I2C::LineEdge::Stop) out += "P";
            rts = rtsNow;
            dtr = dtrNow;
        }
        return out;
    }

    static std::vector<int> ClockedBits()
    {
        std::vector<int> bits;
        bool dtr = true, rts = true;  // the fixture leaves the bus idle
        for (const auto& t : FakeLines::Log()) {
            if (t == "DTR+") dtr = true;
            if (t == "DTR-") dtr = false;
            if (t == "RTS-") rts = false;
            if (t == "RTS+") {
                if (!rts) bits.push_back(dtr ? 1 : 0);
                rts = true;
            }
        }
        return bits;
    }
};

struct Sequence {
    const char* name;
    std::function<void()> run;
    const char* calls;  // d = BusDelay
};

TEST_F(BusMaster, EachOperationMakesExactlyItsLineChangesAndDelays)
{
    const std::vector<Sequence> table = {
        {"SdaRelease", I2C::SdaRelease, "DTR+"},
        {"SdaHigh", I2C::SdaHigh, "DTR+ d"},
        {"SdaLow", I2C::SdaLow, "DTR- d"},
        {"SclHigh", I2C::SclHigh, "RTS+ d"},
        {"SclLow", I2C::SclLow, "RTS- d"},
        {"SdaRead", [] { I2C::SdaRead(); }, "CTS?"},
        {"BusDelay", I2C::BusDelay, "d"},
        {"I2CStart", I2C::I2CStart, "DTR+ DTR+ d RTS+ d DTR- d"},
        {"I2CStop", I2C::I2CStop, "DTR+ DTR- d RTS+ d DTR+ d"},
        {"SendOne", I2C::SendOne, "RTS- d DTR+ DTR+ d RTS+ d RTS- d"},
        {"SendZero", I2C::SendZero, "RTS- d DTR+ DTR- d RTS+ d RTS- d"},
        {"ReadBit", [] { I2C::ReadBit(); }, "DTR+ RTS- d RTS+ d CTS? RTS- d"},
    };
    for (const auto& op : table) {
        FakeLines::Log().clear();
        op.run();
        EXPECT_EQ(FakeLines::Joined(), op.calls) << op.name;
    }
}

// The settle wait comes after SCL rises in ReadBit and before CTS is
// sampled, there only, and costs no driver call; with none set (the
// window's) nothing waits.
TEST_F(BusMaster, TheSettleWaitComesBetweenTheClocksRiseAndTheSample)
{
    static std::vector<std::chrono::microseconds> waits;
    waits.clear();
    const I2C::SettleWait wait = [](std::chrono::microseconds t) {
        waits.push_back(t);
        FakeLines::Log().push_back("wait");
    };
    I2C::SetSettle(std::chrono::milliseconds(3), wait);
    I2C::ReadBit();
    EXPECT_EQ(FakeLines::Joined(), "DTR+ RTS- d RTS+ d wait CTS? RTS- d");
    FakeLines::Log().clear();
    I2C::WriteByte(0x5A);
    I2C::I2CStart();
    I2C::I2CStop();
    EXPECT_EQ(DriverCalls(), 45 + 8) << "the wait is no driver call";
    EXPECT_EQ(waits.size(), 2u) << "once per sample: the acknowledge above and the bit before";
    EXPECT_EQ(waits.back(), std::chrono::milliseconds(3));

    I2C::SetSettle(std::chrono::microseconds(0), wait);
    FakeLines::Log().clear();
    I2C::ReadBit();
    EXPECT_EQ(FakeLines::Joined(), "DTR+ RTS- d RTS+ d CTS? RTS- d");
}

TEST_F(BusMaster, DriverCallCosts)
{
    const std::vector<std::pair<std::function<void()>, int>> table = {
        {I2C::I2CStart, 4}, {I2C::I2CStop, 4}, {I2C::SendOne, 5}, {I2C::SendZero, 5},
        {[] { I2C::ReadBit(); }, 5}, {[] { I2C::WriteByte(0x5A); }, 45},
        {[] { I2C::ReadByte(true); }, 45}, {[] { I2C::ReadByte(false); }, 45},
    };
    for (const auto& [run, cost] : table) {
        FakeLines::Log().clear();
        run();
        EXPECT_EQ(DriverCalls(), cost);
    }
}

TEST_F(BusMaster, WriteByteClocksOutMsbFirstThenReadsTheAcknowledge)
{
    FakeLines::CtsScript() = {false};  // the chip pulls SDA low in the ninth clock
    EXPECT_EQ(I2C::WriteByte(0xAC), 0);
    // Eight data clocks, then the ninth with SDA released for the chip.
    EXPECT_EQ(ClockedBits(), (std::vector<int>{1, 0, 1, 0, 1, 1, 0, 0, 1}));
    // The acknowledge is sampled while SCL is high, after the ninth rise.
    const auto& log = FakeLines::Log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 3], "CTS?");
    EXPECT_EQ(log[log.size() - 5], "RTS+");
}

TEST_F(BusMaster, WriteByteWithNobodyPullingSdaLowIsNotAcknowledged)
{
    EXPECT_EQ(I2C::WriteByte(0x90), 1);
}

TEST_F(BusMaster, ReadByteShiftsInMsbFirst)
{
    FakeLines::CtsScript() = {true, false, false, true, false, false, false, false};
    EXPECT_EQ(I2C::ReadByte(false), 0x90);
}

TEST_F(BusMaster, ReadByteEndsWithTheAcknowledgeChoiceForOneClock)
{
    for (bool acknowledge : {true, false}) {
        FakeLines::Log().clear();
        I2C::ReadByte(acknowledge);
        const auto bits = ClockedBits();
        ASSERT_EQ(bits.size(), 9u);
        EXPECT_EQ(bits.back(), acknowledge ? 0 : 1) << "acknowledge " << acknowledge;
        EXPECT_FALSE(FakeLines::Rts()) << "SCL ends low";
    }
}

TEST_F(BusMaster, SdaGoesLowOnlyAfterBeingAssertedWithSclLow)
{
    // SendZero and I2CStop both assert DTR without a delay before pulling it low.
    FakeLines::Log().clear();
    I2C::SendZero();
    const std::vector<std::string> zero(FakeLines::Log().begin(), FakeLines::Log().begin() + 5);
    EXPECT_EQ(zero, (std::vector<std::string>{"RTS-", "d", "DTR+", "DTR-", "d"}));
}

TEST_F(BusMaster, StopOnAnIdleBusIsAStartThenAStop)
{
    // On the idle bus SDA falls while SCL is high, then rises again.
    I2C::I2CStop();
    EXPECT_EQ(Conditions(), "SP");
    EXPECT_TRUE(FakeLines::Rts());
    EXPECT_TRUE(FakeLines::Dtr());
}

TEST_F(BusMaster, StartAndRepeatedStartAreOneStartCondition)
{
    I2C::I2CStart();
    EXPECT_EQ(Conditions(), "S");
    FakeLines::Log().clear();
    I2C::WriteByte(0x90);  // SCL low, SDA released after the ninth clock
    I2C::I2CStart();
    EXPECT_EQ(Conditions(), "S") << "no stop before a repeated start";
}

TEST(Port, OpenAssertsRtsThenDtrAndCloseTouchesNoLine)
{
    FakeLines::Reset();
    I2C::OpenPort("COM2");
    EXPECT_EQ(FakeLines::Joined(), "open:COM2 RTS+ DTR+");
    EXPECT_TRUE(FakeLines::Rts());
    EXPECT_TRUE(FakeLines::Dtr());
    FakeLines::Log().clear();
    I2C::ClosePort();
    EXPECT_EQ(FakeLines::Joined(), "close");
}

TEST(Port, AFailedOpenIsSilentAndKeepsTheInvalidHandle)
{
    FakeLines::Reset();
    FakeLines::SetOpenFails(true);
    I2C::OpenPort("COM9");
    EXPECT_EQ(I2C::PortHandle, SerialLines::kInvalidHandle);
    // The lines are still asked for, and nothing changes on the wire.
    EXPECT_EQ(FakeLines::Joined(), "open:COM9 RTS+ DTR+");
    EXPECT_FALSE(FakeLines::Rts());
    EXPECT_EQ(I2C::WriteByte(0x90), 1) << "no port reads as no acknowledge";
    EXPECT_TRUE(I2C::DriverFaultSeen());
    I2C::ClosePort();
    I2C::SetBusDelayHook(nullptr);
}

TEST(Port, AnUnreadableStatusReadsAsOneAndIsRemembered)
{
    FakeLines::Reset();
    I2C::OpenPort("COM1");
    EXPECT_FALSE(I2C::DriverFaultSeen());
    FakeLines::CtsScript() = {false};
    FakeLines::SetCallsFail(true);
    EXPECT_EQ(I2C::SdaRead(), 1);
    EXPECT_TRUE(I2C::DriverFaultSeen());
    I2C::ClearDriverFault();
    EXPECT_FALSE(I2C::DriverFaultSeen());
    I2C::SetBusDelayHook(nullptr);
}

// A removed device is told apart from other failures, and forgotten with
// them.
TEST(Port, ADeviceThatHasGoneIsRememberedApartFromOtherFailures)
{
    FakeLines::Reset();
    I2C::OpenPort("ttyUSB0");
    FakeLines::SetCallsFail(true);
    I2C::SclLow();
    EXPECT_TRUE(I2C::DriverFaultSeen());
    EXPECT_FALSE(I2C::DeviceGone()) << "a call that fails on a port that is there";

    FakeLines::SetDeviceGone(true);
    EXPECT_EQ(I2C::SdaRead(), 1);
    FakeLines::SetDeviceGone(false);
    I2C::SclHigh();
    EXPECT_TRUE(I2C::DeviceGone()) << "kept until cleared";
    I2C::ClearDriverFault();
    EXPECT_FALSE(I2C::DeviceGone());
    EXPECT_FALSE(I2C::DriverFaultSeen());
    I2C::ClosePort();
    I2C::SetBusDelayHook(nullptr);
}

TEST(Port, TheRecorderSeesTheDrivenLevelsAfterEachCall)
{
    struct Recorder : I2C::LineRecorder {
        std::vector<I2C::LineSample> samples;
        void AfterDriverCall(const I2C::LineSample& s) override { samples.push_back(s); }
    } recorder;
    FakeLines::Reset();
    I2C::SetLineRecorder(&recorder);
    I2C::OpenPort("COM1");
    FakeLines::CtsScript() = {false};
    I2C::ReadBit();
    I2C::SetLineRecorder(nullptr);
    I2C::SetBusDelayHook(nullptr);

    ASSERT_EQ(recorder.samples.size(), 3u + 5u);
    EXPECT_EQ(recorder.samples[0].call, I2C::DriverCall::Open);
    EXPECT_TRUE(recorder.samples[2].rts && recorder.samples[2].dtr);
    const auto& read = recorder.samples[6];
    EXPECT_EQ(read.call, I2C::DriverCall::GetCts);
    EXPECT_EQ(read.cts, 0);
    EXPECT_TRUE(read.rts) << "sampled while SCL is high";
    EXPECT_EQ(recorder.samples[7].cts, -1);
    EXPECT_FALSE(recorder.samples[7].rts);
}

}  // namespace

// The adapter's self-test on simulated adapters built for each verdict, and
// the settle wait that makes an adapter with a late CTS read right. The
// adapters take a USB round trip per driver call on the simulated clock.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "bus/I2C.h"
#include "sensor/AdapterCheck.h"
#include "sensor/Sensor.h"
#include "sim/Simulation.h"

namespace {

using namespace std::chrono_literals;
using AdapterCheck::Verdict;

const AdapterCheck::Timebase kSimTime{Sim::Clock::NowMicroseconds,
                                      [](std::chrono::microseconds t) { Sim::Clock::Advance(t); }};

class Check : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sim::Reset();
        adapter_ = &Sim::Attach("ttyUSB0");
        adapter_->SetCallLatency(200us);
        adapter_->AddDS1621(0).SetTemperature(21.5);
        I2C::OpenPort("ttyUSB0");
    }
    void TearDown() override
    {
        I2C::ClosePort();
        I2C::SetSettle(0us, nullptr);
        Sim::Reset();
    }

    // One reading as the probe makes it: start, a second, read.
    bool ReadsRight()
    {
        Sensor::StartConversion(0);
        Sim::Clock::Advance(1s);
        double t = 0;
        return Sensor::ReadTemperature(0, t) && t == 21.5;
    }

    Sim::Adapter* adapter_ = nullptr;
};

struct Case {
    const char* name;
    std::function<void(Sim::Adapter&)> fault;
    Verdict verdict;
    std::string line;  // the verdict's line, after "ttyUSB0: "
    int changes = 2 * AdapterCheck::kCycles;  // those made: none once a call failed
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Verdicts : public Check, public ::testing::WithParamInterface<Case> {};

TEST_P(Verdicts, TellTheAdaptersApart)
{
    GetParam().fault(*adapter_);
    const AdapterCheck::Result r = AdapterCheck::Run(kSimTime);
    EXPECT_EQ(r.verdict, GetParam().verdict);
    EXPECT_EQ(r.changes, GetParam().changes);
    std::vector<std::string> lines = AdapterCheck::Lines("ttyUSB0", r);
    // What was done is said only when it was done.
    if (GetParam().verdict != Verdict::NoAnswer) {
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "ttyUSB0: SDA (DTR) driven low and released 20 times with SCL (RTS) high, "
                            "CTS read after each change");
        lines.erase(lines.begin());
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "ttyUSB0: " + GetParam().line);
    EXPECT_EQ(lines[1].rfind("ttyUSB0: RTS (SCL) cannot be checked so", 0), 0u) << lines[1];
    EXPECT_TRUE(adapter_->Rts() && adapter_->Dtr()) << "the bus is left idle";
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, Verdicts,
    ::testing::Values(
        Case{"ReadOnRequest", [](Sim::Adapter&) {}, Verdict::AtOnce,
             "CTS follows DTR at once (the driver reads it on request)"},
        Case{"CachedStatus", [](Sim::Adapter& a) { a.SetCtsLag(4ms); }, Verdict::Late,
             "CTS follows DTR only after 4.1 ms (median), 4.1 ms at most (a cached status): "
             "use --settle 7"},
        Case{"CtsAlwaysOn", [](Sim::Adapter& a) { a.SetCtsAlwaysOn(true); }, Verdict::StaysOn,
             "CTS stays on whatever DTR does (the driver does not report CTS, or SDA is not "
             "wired to CTS)"},
        Case{"SdaHeldLow", [](Sim::Adapter& a) { a.SetSdaStuckLow(true); }, Verdict::StaysOff,
             "CTS stays off (SDA held low: a short, no pull-up, or an inverted input)"},
        Case{"NoPullUp", [](Sim::Adapter& a) { a.SetNoPullUp(true); }, Verdict::StaysOff,
             "CTS stays off (SDA held low: a short, no pull-up, or an inverted input)"},
        Case{"Unplugged", [](Sim::Adapter& a) { a.FailDriverCallsNow(); }, Verdict::NoAnswer,
             "the adapter stopped answering (a line change failed)", 0},
        // Reports every 80 ms: some changes show within the check's
        // patience, others not.
        Case{"MissesSomeChanges", [](Sim::Adapter& a) { a.SetCtsCached(80ms, 0us); }, Verdict::Erratic,
             "CTS follows DTR only now and then (26 of 40 changes): check the wiring and the supply"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Check, TheLagMeasuredIsTheAdaptersAndTheChipsStayAsTheyWere)
{
    adapter_->SetCtsLag(2500us);
    adapter_->Monitor().Start();
    const AdapterCheck::Result r = AdapterCheck::Run(kSimTime);
    ASSERT_EQ(r.verdict, Verdict::Late);
    EXPECT_GE(r.medianLag, 2500us);
    EXPECT_LE(r.maxLag, 2500us + 200us + 100us) << "within one poll and one call of it";
    EXPECT_EQ(r.settleMs, 4);
    std::string empty;  // a start and a stop per cycle, and not a clock between them
    for (int i = 0; i < AdapterCheck::kCycles; ++i)
        empty += i ? " S P" : "S P";
    EXPECT_EQ(adapter_->Monitor().Text(), empty) << "no chip was addressed";
}

// The median is the middle of the lags in order: here the first half of
// the changes lag 10 ms and the second half far less (the lag drops after
// the twentieth change), so the middle lag in order is the long one.
Sim::Adapter* dropping = nullptr;
int changesSeen = 0;
void DropTheLagAfterHalf()
{
    if (++changesSeen == 1 + AdapterCheck::kCycles + 1)  // SCL raised, then twenty changes
        dropping->SetCtsLag(1ms);
}

TEST_F(Check, TheMedianIsTheMiddleLagInOrder)
{
    adapter_->SetCtsLag(10ms);
    dropping = adapter_;
    changesSeen = 0;
    I2C::SetBusDelayHook(DropTheLagAfterHalf);
    const AdapterCheck::Result r = AdapterCheck::Run(kSimTime);
    I2C::SetBusDelayHook(nullptr);
    ASSERT_EQ(r.verdict, Verdict::Late);
    EXPECT_GE(r.medianLag, 10ms);
    EXPECT_GE(r.maxLag, 10ms);
}

// A driver call that fails ends the sampling at once: the lines have
// nothing more to tell.
TEST_F(Check, SamplingEndsAtTheFirstFailedCall)
{
    const std::size_t before = adapter_->DriverCalls();
    adapter_->FailDriverCallsAfter(7);  // SCL, SDA, two changes read, a third made; its read fails
    const AdapterCheck::Result r = AdapterCheck::Run(kSimTime);
    EXPECT_EQ(r.verdict, Verdict::NoAnswer);
    EXPECT_EQ(r.changes, 3);
    EXPECT_EQ(adapter_->DriverCalls() - before, 8u) << "no sample after the failed one";
}

// A driver whose CTS is late reads the bits of a moment ago: the reading
// fails or is wrong. A settle wait as long as the check asks for puts each
// sample after the chip's bit has been reported.
TEST_F(Check, TheSettleTheCheckSuggestsMakesALateCtsReadRight)
{
    adapter_->SetCtsLag(4ms);
    EXPECT_FALSE(ReadsRight());
    const AdapterCheck::Result r = AdapterCheck::Run(kSimTime);
    ASSERT_EQ(r.verdict, Verdict::Late);
    I2C::SetSettle(std::chrono::milliseconds(r.settleMs), kSimTime.wait);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(ReadsRight()) << i;
    I2C::SetSettle(1ms, kSimTime.wait);
    EXPECT_FALSE(ReadsRight()) << "too short a wait";
}

}  // namespace

// A long run of the measurement cycle on the simulated adapter, about 28
// hours of ticks, with the faults a desk sees: chips falling off the bus and
// coming back, conversions that do not finish, SDA held low, the adapter
// pulled out in the middle of a transaction, the user changing port and
// address. Every text shown must be the selected chip's reading or the
// placeholder, never anything else, and the display must come back once a
// fault is over.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "tests/OpenHandles.h"
#include "sensor/DisplayText.h"
#include "ui/Unit1.h"
#include "tests/FakePorts.h"
#include "tests/Headless.h"
#include "tests/MainWindow.h"
#include "sim/Simulation.h"


namespace {

using namespace std::chrono_literals;
using Forms::Headless::Of;

double Room(std::chrono::milliseconds t, double offset)
{
    const double s = std::chrono::duration<double>(t).count();
    return 21.0 + offset + 3.0 * std::sin(s / 5000.0) + 0.4 * std::sin(s / 37.0);
}

class Soak : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sim::Reset();
        Sim::Adapter& com1 = Sim::Attach("COM1");
        com1.AddDS1621(0).SetTemperatureSource([](auto t) { return Room(t, 0.0); });
        com1.AddDS1624(1).SetTemperatureSource([](auto t) { return Room(t, -0.4); });
        Sim::Adapter& com2 = Sim::Attach("COM2");
        com2.AddDS1624(7).SetTemperatureSource([](auto t) { return Room(t, -30.0); });
        // COM3 and COM4: nothing plugged in.

        CreateMainWindow(app_);
    }

    std::string Shown() const { return Form1->temp->Caption(); }

    // The chip the window is looking at now, if there is one.
    Sim::DS162x* Selected() const
    {
        Sim::Adapter* adapter = Sim::Find(Form1->com_port->Text());
        return adapter ? adapter->ThermometerAt(SensorAddress) : nullptr;
    }

    // What a good reading of that chip shows: its temperature register.
    std::string Truth() const
    {
        Sim::DS162x* chip = Selected();
        if (!chip)
            return kNoReading;
        return FormatReading(static_cast<std::int16_t>(chip->TemperatureRegister()));
    }

    void Tick()
    {
        Of(*Form1->Timer1).Elapse();
        SettleBus();
        Sim::Clock::Advance(1000ms);
    }

    FakePorts ports_;  // none beyond COM1..COM4
    Forms::TApplication app_;
};

enum class Fault { None, Unplugged, NeverFinishes, SdaStuckLow, PulledOut };

TEST_F(Soak, HundredThousandTicksShowOnlyTrueReadingsOrThePlaceholder)
{
    std::mt19937 rng(20261222u);
    auto roll = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };

    long readings = 0, placeholders = 0;
    bool faultLastTick = false;
    for (int tick = 0; tick < 100000; ++tick) {
        // The user, now and then.
        if (roll(1500) == 0)
            Of(*Form1->com_port).UserSelects(roll(4) == 0 ? static_cast<int>(roll(4)) : 0);
        if (roll(700) == 0)
            Of(*Form1->ic_addr).UserSelects(static_cast<int>(roll(2)));
        SettleBus();

        // A fault for this one tick, on the adapter in use.
        Sim::Adapter* adapter = Sim::Find(Form1->com_port->Text());
        Sim::DS162x* chip = Selected();
        Fault fault = Fault::None;
        if (adapter && chip && roll(25) == 0)
            fault = static_cast<Fault>(1 + roll(4));
        switch (fault) {
        case Fault::Unplugged: chip->SetAcknowledge(false); break;
        case Fault::NeverFinishes: chip->SetConversionNeverFinishes(true); break;
        case Fault::SdaStuckLow: adapter->SetSdaStuckLow(true); break;
        case Fault::PulledOut: adapter->FailDriverCallsAfter(roll(700)); break;
        case Fault::None: break;
        }

        const std::string before = Shown();
        const std::string titleBefore = Forms::Application->Title();
        const bool reads = ConversionPending;
        const bool clean = reads && !faultLastTick && fault == Fault::None && chip;
        Of(*Form1->Timer1).Elapse();
        SettleBus();
        const std::string shown = Shown();
        const std::string title = Forms::Application->Title();
        const std::string truth = Truth();  // before the next conversion ends
        Sim::Clock::Advance(1000ms);

        switch (fault) {
        case Fault::Unplugged: chip->SetAcknowledge(true); break;
        case Fault::NeverFinishes: chip->SetConversionNeverFinishes(false); break;
        case Fault::SdaStuckLow: adapter->SetSdaStuckLow(false); break;
        case Fault::PulledOut: adapter->RestoreDriver(); break;
        case Fault::None: break;
        }

        if (!reads) {
            ASSERT_EQ(shown, before) << "a tick that only starts leaves the display alone, tick " << tick;
            ASSERT_EQ(title, titleBefore) << "tick " << tick;
        } else if (shown == kNoReading) {
            ++placeholders;
            ASSERT_EQ(title, shown) << "tick " << tick;
            ASSERT_FALSE(clean) << "no fault near tick " << tick << ", yet no reading";
        } else {
            ++readings;
            ASSERT_EQ(title, shown) << "tick " << tick;
            ASSERT_EQ(shown, truth) << "tick " << tick;
        }
        faultLastTick = fault != Fault::None;
    }
    std::printf("%ld readings, %ld placeholders, %zu driver calls\n", readings, placeholders, Sim::TotalDriverCalls());
    // The run went through both outcomes many times over.
    EXPECT_GT(readings, 50000);
    EXPECT_GT(placeholders, 2000);
}

TEST_F(Soak, TenThousandPortReopensLeaveNoHandleBehind)
{
    const long before = OpenHandles();
    for (int i = 0; i < 10000; ++i) {
        Of(*Form1->com_port).UserSelects(i % 4);
        SettleBus();
        Tick();
    }
    Of(*Form1->com_port).UserSelects(0);
    SettleBus();
    EXPECT_EQ(OpenHandles(), before);
    ASSERT_NE(Sim::Find("COM1"), nullptr);
    EXPECT_TRUE(Sim::Find("COM1")->IsOpen());
    EXPECT_FALSE(Sim::Find("COM2")->IsOpen());
    Tick();
    Of(*Form1->Timer1).Elapse();
    SettleBus();
    EXPECT_EQ(Shown(), Truth()) << "the cycle still reads after all that";
}

}  // namespace

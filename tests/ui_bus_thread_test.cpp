// The window's bus work on its own thread, on the headless widget set and
// the simulated adapters: each tick's driver calls exactly as the bus and
// sensor code make them; a tick that comes while the bus is busy dropped; a
// change of port or address, or the close of the window, in the middle of a
// tick's bus work waiting for it, and a hint made before a change not shown
// after it; a slow chip on a slow adapter left to finish its conversion; an
// adapter pulled out, and plugged back as a new device, read again with no
// user action.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bus/I2C.h"
#include "sensor/Diagnosis.h"
#include "sensor/DisplayText.h"
#include "sensor/Sensor.h"
#include "sim/Simulation.h"
#include "tests/LearntOpen.h"
#include "tests/BusGate.h"
#include "tests/Headless.h"
#include "tests/WindowFixture.h"
#include "ui/forms/Threads.h"

namespace {

using namespace std::chrono_literals;
namespace Headless = Forms::Headless;

const std::string kDeg = "\xC2\xB0" "C";
using Call = std::tuple<Sim::Call, bool, bool>;  // the call and the lines it left

std::vector<Call> CallsOf(const std::vector<Sim::Sample>& record, std::size_t from = 0)
{
    std::vector<Call> calls;
    for (std::size_t i = from; i < record.size(); ++i)
        calls.emplace_back(record[i].call, record[i].rts, record[i].dtr);
    return calls;
}

class BusThreadWindow : public WindowOnTwoPorts {
protected:
    // COM1 gets a DS1624 at ADDR1 (12.25 degC). The calls of a start and of
    // a reading, made on the test's own thread before the window exists:
    // what a tick on the bus thread must make.
    void BeforeCreation() override
    {
        com1->AddDS1624(1).SetTemperature(12.25);
        Sim::Adapter& bench = Sim::Attach("BENCH");
        bench.AddDS1621(0);
        bench.StartRecording();
        I2C::OpenPort("BENCH");
        bench.ClearRecord();
        Sensor::StartConversion(0);
        startCalls = CallsOf(bench.Record());
        Sim::Clock::Advance(1000ms);
        bench.ClearRecord();
        double t = 0;
        Sensor::ReadTemperature(0, t);
        Sensor::StartConversion(0);
        readingCalls = CallsOf(bench.Record());
        I2C::ClosePort();
        Sim::Detach("BENCH");
        Sim::Clock::Reset();
    }
    void TearDown() override
    {
        BusGate::Remove();
        Headless::ClearPosted();
        WindowOnTwoPorts::TearDown();
    }

    // A timer period, as the loop delivers it; the bus work left to itself.
    void Elapse()
    {
        Sim::Clock::Advance(1000ms);
        Headless::Of(*Form1->Timer1).Elapse();
    }
    void Tick()
    {
        Elapse();
        SettleBus();
    }
    std::string Label() { return Headless::Of(*Form1->temp).caption; }
    std::string Title() { return Headless::Of(app).Title(); }
    std::string Hint() { return Form1->temp->Hint(); }

    std::vector<Call> startCalls, readingCalls;
};

TEST_F(BusThreadWindow, EachTickMakesTheSameDriverCallsInTheSameOrder)
{
    ASSERT_EQ(startCalls.size(), 245u);
    ASSERT_EQ(readingCalls.size(), 674u);
    std::size_t from = com1->Record().size();
    Tick();
    EXPECT_EQ(CallsOf(com1->Record(), from), startCalls) << "the first tick starts a conversion";
    for (int tick = 0; tick < 3; ++tick) {
        from = com1->Record().size();
        Tick();
        EXPECT_EQ(CallsOf(com1->Record(), from), readingCalls) << "tick " << tick;
        EXPECT_EQ(Label(), "21.500" + kDeg);
    }
}

// The bus is held in the middle of a reading; the ticks that come meanwhile
// are dropped, not queued: once it goes on, nothing but that tick's own
// calls reach the bus, and the next tick reads the conversion it started.
TEST_F(BusThreadWindow, ATickThatComesWhileTheBusIsBusyIsDropped)
{
    Tick();
    const std::size_t started = com1->ThermometerAt(0)->ConversionsStarted();
    BusGate::HoldAfter(100);
    const std::size_t from = com1->Record().size();
    Elapse();
    BusGate::WaitUntilHeld();
    for (int late = 0; late < 3; ++late)
        Elapse();
    BusGate::Release();
    SettleBus();
    EXPECT_EQ(CallsOf(com1->Record(), from), readingCalls) << "one tick's work, no catch-up";
    EXPECT_EQ(com1->ThermometerAt(0)->ConversionsStarted(), started + 1);
    EXPECT_EQ(Label(), "21.500" + kDeg);

    com1->ThermometerAt(0)->SetTemperature(-1.5);  // read from the next conversion on
    Tick();
    EXPECT_EQ(CallsOf(com1->Record(), from + readingCalls.size()), readingCalls);
    Tick();
    EXPECT_EQ(Label(), "-1.500" + kDeg);
}

// A change while a tick's reading is under way: the display clears at once,
// the change waits for the tick, whose reading is not shown; the old port
// closes after the tick's last call, with the bus idle; the tick after the
// change only starts a conversion, the one after it reads.
struct MidTickChange {
    const char* name;
    bool port;
    std::string reading;  // two ticks after the change
};

void PrintTo(const MidTickChange& c, std::ostream* os) { *os << c.name; }

class ChangeMidTick : public BusThreadWindow, public ::testing::WithParamInterface<MidTickChange> {};

TEST_P(ChangeMidTick, WaitsForTheTickAndRestartsTheCycle)
{
    const MidTickChange& c = GetParam();
    Tick();
    Tick();
    ASSERT_EQ(Label(), "21.500" + kDeg);
    BusGate::HoldAfter(200);
    const std::size_t from = com1->Record().size();
    Elapse();
    BusGate::WaitUntilHeld();
    if (c.port)
        Headless::Of(*Form1->com_port).UserSelects(1);
    else
        Headless::Of(*Form1->ic_addr).UserSelects(1);
    EXPECT_EQ(Label(), kNoReading) << "at once";
    EXPECT_EQ(Title(), kNoReading);
    EXPECT_TRUE(com1->IsOpen()) << "the change waits for the tick";
    BusGate::Release();
    SettleBus();
    EXPECT_EQ(Label(), kNoReading) << "the interrupted tick's reading is not shown";

    std::vector<Call> calls = CallsOf(com1->Record(), from);
    if (c.port) {
        ASSERT_EQ(calls.size(), readingCalls.size() + 1);
        EXPECT_EQ(calls.back(), Call(Sim::Call::Close, true, true)) << "closed on an idle bus";
        calls.pop_back();
        EXPECT_FALSE(com1->IsOpen());
    }
    EXPECT_EQ(calls, readingCalls) << "the tick ran whole";

    Sim::Adapter& now = c.port ? *com2 : *com1;
    std::size_t at = now.Record().size();
    Tick();
    EXPECT_EQ(now.Record().size() - at, startCalls.size()) << "the tick after the change only starts";
    EXPECT_EQ(Label(), kNoReading);
    at = now.Record().size();
    Tick();
    EXPECT_EQ(now.Record().size() - at, readingCalls.size());
    EXPECT_EQ(Label(), c.reading);
}

INSTANTIATE_TEST_SUITE_P(Lists, ChangeMidTick,
                         ::testing::Values(MidTickChange{"Port", true, "-7.250" + kDeg},
                                           MidTickChange{"Address", false, "12.250" + kDeg}),
                         [](const auto& info) { return std::string(info.param.name); });

// A hint asked for before a change of port comes back after it: it is not
// shown under the new selection. The bus thread is held after making it, so
// that the main thread gets it between the change and the new port's hint.
TEST_F(BusThreadWindow, AHintAskedForBeforeAChangeOfPortIsNotShownAfterIt)
{
    Tick();
    Tick();
    const std::string oldPorts = Diagnosis::PortLabel("COM1") + " ADDR3 (0x4B): waiting for the first reading";
    Headless::Of(*Form1->ic_addr).UserSelects(3);  // asks for COM1's hint
    std::atomic<bool> held{false}, release{false};
    BusThread->Post([&] {
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    Headless::Of(*Form1->com_port).UserSelects(1);
    while (!held)
        std::this_thread::yield();

    Forms::CheckSynchronize();  // COM1's hint comes back now, after the change
    EXPECT_NE(Hint(), oldPorts) << "the old port's hint under " << Form1->com_port->Text();
    release = true;
    SettleBus();
    EXPECT_EQ(Hint(), Diagnosis::PortLabel("COM2") + " ADDR3 (0x4B): waiting for the first reading");
}

// On a USB-serial adapter at 1 ms a call, with the timer's ticks a second
// apart, a tick reads 1000 - 522 ms after the last one's start: a DS1621 at
// its slowest (750 ms) is still converting then. One that begins anew at
// every start would never give a reading if each tick started it again;
// left to finish, it is read at the next tick: a reading every other tick.
TEST_F(BusThreadWindow, OnASlowAdapterASlowChipIsReadAtLeastEveryOtherTick)
{
    com1->SetCallLatency(1ms);
    Sim::DS162x& chip = *com1->ThermometerAt(0);
    ASSERT_EQ(chip.ConversionTime(), 750ms);
    chip.SetStartBeginsAnew(true);

    Sim::Clock::Duration due = Sim::Clock::NowMicroseconds();
    std::vector<std::string> shown;
    for (int tick = 1; tick <= 10; ++tick) {
        due += 1000ms;  // the timer's period runs from tick to tick, not from the end of the bus work
        Sim::Clock::Advance(due - Sim::Clock::NowMicroseconds());
        const std::size_t started = chip.ConversionsStarted();
        Headless::Of(*Form1->Timer1).Elapse();
        SettleBus();
        shown.push_back(Label());
        const std::size_t starts = chip.ConversionsStarted() - started;
        if (tick == 1)
            continue;  // only starts
        if (Label() == kNoReading) {
            EXPECT_EQ(starts, 0u) << "tick " << tick << ": the conversion still running is not started again";
            EXPECT_NE(Hint().find("conversion not finished in time"), std::string::npos) << Hint();
        } else {
            EXPECT_EQ(Label(), "21.500" + kDeg) << "tick " << tick;
            EXPECT_EQ(starts, 1u) << "tick " << tick;
        }
        if (tick > 2) {
            EXPECT_TRUE(shown[tick - 1] != kNoReading || shown[tick - 2] != kNoReading)
                << "no reading at ticks " << tick - 1 << " and " << tick;
        }
    }
    EXPECT_NE(shown[1], kNoReading) << "the first start has the whole second";
}

// The close box while a tick's reading is under way: the close waits for
// the tick, then closes the port; a change asked for meanwhile is dropped,
// and nothing reaches a port afterwards.
TEST_F(BusThreadWindow, ClosingDuringATickWaitsForItThenClosesThePort)
{
    Tick();
    BusGate::HoldAfter(100);
    const std::size_t from = com1->Record().size();
    Elapse();
    BusGate::WaitUntilHeld();
    Headless::Of(*Form1->com_port).UserSelects(1);
    std::thread user([] {
        std::this_thread::sleep_for(200ms);  // the close is waiting by now, even on a busy machine
        BusGate::Release();
    });
    EXPECT_TRUE(Headless::Of(*Form1).UserCloses());
    user.join();

    std::vector<Call> calls = CallsOf(com1->Record(), from);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), Call(Sim::Call::Close, true, true));
    calls.pop_back();
    EXPECT_EQ(calls, readingCalls) << "the tick ran whole before the close";
    EXPECT_FALSE(com1->IsOpen());
    EXPECT_TRUE(com2->Record().empty()) << "the change behind the tick was dropped";

    const std::size_t total = Sim::TotalDriverCalls();
    Elapse();
    Headless::Of(*Form1->com_port).UserSelects(0);
    SettleBus();
    EXPECT_EQ(Sim::TotalDriverCalls(), total);
}

// Pulled out during a reading or during a start: the placeholder shows with
// the hint that says so, the handle is given up, and each tick tries the
// name once (an open that fails makes no line change). Plugged back as a
// new device: the first tick opens it, the second starts a conversion, the
// third reads.
struct PullOut {
    const char* name;
    int delays;  // into the tick's bus work (a reading tick has 519)
};

void PrintTo(const PullOut& p, std::ostream* os) { *os << p.name; }

class Unplugged : public BusThreadWindow, public ::testing::WithParamInterface<PullOut> {};

TEST_P(Unplugged, ReadsAgainWithinThreeTicksOfItsReturn)
{
    Tick();
    Tick();
    BusGate::HoldAfter(GetParam().delays);
    Elapse();
    BusGate::WaitUntilHeld();
    com1->Unplug();
    BusGate::Release();
    SettleBus();
    EXPECT_EQ(Label(), kNoReading);
    EXPECT_EQ(Title(), kNoReading);
    EXPECT_EQ(Hint(), "COM1: unplugged \xE2\x80\x94 reading again once it is back");
    EXPECT_FALSE(com1->IsOpen()) << "the dead handle is given up";

    for (int tick = 0; tick < 3; ++tick) {
        const std::size_t before = Sim::TotalDriverCalls();
        Tick();
        EXPECT_EQ(Sim::TotalDriverCalls() - before, 1u) << "one open, no line change";
        EXPECT_EQ(Label(), kNoReading);
        EXPECT_EQ(Hint(), Diagnosis::Unplugged("COM1"));
    }

    Sim::Adapter& back = Sim::Replug("COM1");
    back.StartRecording();
    Tick();
    // Opened and learnt, the bus left idle.
    std::vector<Sim::Call> opened;
    for (const Call& call : CallsOf(back.Record()))
        opened.push_back(std::get<0>(call));
    EXPECT_EQ(opened, OpenCalls());
    ASSERT_FALSE(back.Record().empty());
    EXPECT_EQ(CallsOf(back.Record()).back(), Call(Sim::Call::GetCts, true, true));
    EXPECT_EQ(Hint(), Diagnosis::PortLabel("COM1") + " ADDR0 (0x48): waiting for the first reading");
    Tick();
    EXPECT_EQ(Label(), kNoReading) << "the tick after the return only starts";
    Tick();
    EXPECT_EQ(Label(), "21.500" + kDeg);
}

INSTANTIATE_TEST_SUITE_P(Adapter, Unplugged,
                         ::testing::Values(PullOut{"DuringTheReading", 100}, PullOut{"DuringTheStart", 400}),
                         [](const auto& info) { return std::string(info.param.name); });

// A port whose calls fail for any other reason keeps its handle and gets the
// same calls on every tick: the reading's status phase (192, nothing
// acknowledged) and the start.
TEST_F(BusThreadWindow, APortThatFailsOtherwiseKeepsItsHandleAndItsCalls)
{
    Tick();
    com1->FailDriverCallsNow();
    for (int tick = 0; tick < 3; ++tick) {
        const std::size_t from = com1->Record().size();
        Tick();
        EXPECT_EQ(com1->Record().size() - from, 192u + startCalls.size());
        EXPECT_EQ(Label(), kNoReading);
    }
    EXPECT_TRUE(com1->IsOpen());
}

}  // namespace

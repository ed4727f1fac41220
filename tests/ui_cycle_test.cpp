// The measurement cycle, driven through the window's events on the headless
// widget set, against simulated chips: what the display and the title show
// after each tick and each change of the lists, and what the chips see.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "bus/I2C.h"
#include "sim/Simulation.h"
#include "sensor/DisplayText.h"
#include "ui/Unit1.h"
#include "tests/LearntOpen.h"
#include "tests/FakePorts.h"
#include "tests/Headless.h"
#include "tests/MainWindow.h"

namespace {

using namespace std::chrono_literals;
namespace Headless = Forms::Headless;

const std::string kTitle = "DS1621/1624";
const std::string kDeg = "\xC2\xB0" "C";

// What one tick did on the bus of an adapter, as a chip would tell it.
struct TickOnWire {
    int conversionsStarted = 0;  // Start Convert T commands (0xEE)
    int readsAttempted = 0;      // read address bytes after a repeated start
};

TickOnWire Decode(const std::vector<Sim::BusEvent>& events)
{
    TickOnWire seen;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Sim::BusEvent& e = events[i];
        if (e.kind != Sim::BusEvent::Kind::Byte)
            continue;
        if (e.byte == 0xEE)
            ++seen.conversionsStarted;
        // A status read: Sr, then the read address (R/W bit 1), then 0xAC's
        // register comes back.
        if (i > 0 && events[i - 1].kind == Sim::BusEvent::Kind::RepeatedStart && (e.byte & 1) &&
            i >= 2 && events[i - 2].byte == 0xAC)
            ++seen.readsAttempted;
    }
    return seen;
}

// COM1: a DS1621 at ADDR0 (21.5 degC) and a DS1624 at ADDR1 (-3.0625 degC);
// COM2: a DS1624 at ADDR0 (30.25 degC); COM3 and COM4: nothing plugged in.
// The window is created as the main routine creates it.
class Cycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sim::Reset();
        com1 = &Sim::Attach("COM1");
        com1->AddDS1621(0).SetTemperature(21.5);
        com1->AddDS1624(1).SetTemperature(-3.0625);
        com2 = &Sim::Attach("COM2");
        com2->AddDS1624(0).SetTemperature(30.25);
        for (Sim::Adapter* a : {com1, com2}) {
            a->Monitor().Start();
            a->StartRecording();
        }

        CreateMainWindow(app);
        ExpectLabelAndTitleAgree();
    }

    void TearDown() override
    {
        Headless::ClearPosted();
        Sim::Reset();
    }

    // One timer period: the simulated chips get their 1000 ms, then the
    // timer fires through its peer, as the message loop would deliver it.
    TickOnWire Tick()
    {
        Sim::Clock::Advance(1000ms);
        return Watch([] { Headless::Of(*Form1->Timer1).Elapse(); });
    }

    TickOnWire UserSelectsPort(int index)
    {
        return Watch([&] { Headless::Of(*Form1->com_port).UserSelects(index); });
    }
    TickOnWire UserSelectsAddress(int index)
    {
        return Watch([&] { Headless::Of(*Form1->ic_addr).UserSelects(index); });
    }

    // Runs an event and decodes what it put on every adapter's bus.
    TickOnWire Watch(const std::function<void()>& event)
    {
        for (Sim::Adapter* a : {com1, com2})
            a->Monitor().Clear();
        event();
        SettleBus();
        ExpectLabelAndTitleAgree();
        TickOnWire total;
        for (Sim::Adapter* a : {com1, com2}) {
            const TickOnWire t = Decode(a->Monitor().Events());
            total.conversionsStarted += t.conversionsStarted;
            total.readsAttempted += t.readsAttempted;
        }
        return total;
    }

    std::string Label() { return Headless::Of(*Form1->temp).caption; }
    std::string Title() { return Headless::Of(app).Title(); }

    // The label and the title show the same text, except at start-up,
    // before the first reading, when the title is still the program's name.
    void ExpectLabelAndTitleAgree()
    {
        EXPECT_EQ(Label(), Form1->temp->Caption());
        EXPECT_EQ(Title(), app.Title());
        if (Title() != kTitle)
            EXPECT_EQ(Label(), Title());
        else
            EXPECT_EQ(Label(), kNoReading);
    }

    // Starts the cycle and lets it show its first reading.
    void RunToFirstReading()
    {
        Tick();
        Tick();
    }

    FakePorts ports;  // none beyond COM1..COM4
    Forms::TApplication app;
    Sim::Adapter* com1 = nullptr;
    Sim::Adapter* com2 = nullptr;
};

TEST_F(Cycle, StartsOnComOneAtAddressZeroWithThePlaceholder)
{
    EXPECT_EQ(Form1->com_port->Text(), "COM1");
    EXPECT_EQ(Form1->ic_addr->ItemIndex(), 0);
    EXPECT_EQ(Label(), kNoReading);
    EXPECT_EQ(Title(), kTitle);
    EXPECT_TRUE(com1->IsOpen());
    EXPECT_FALSE(com2->IsOpen());

    // The port opened once, brought to idle and learnt: on the bus only
    // starts and stops with no byte between them, which no chip acts on.
    std::vector<Sim::Call> calls;
    for (const Sim::Sample& s : com1->Record())
        calls.push_back(s.call);
    EXPECT_EQ(calls, OpenCalls());
    for (const auto& event : com1->Monitor().Events())
        EXPECT_NE(event.kind, Sim::BusEvent::Kind::Byte);
}

TEST_F(Cycle, FirstReadingShowsTwoTicksAfterStartUp)
{
    const TickOnWire first = Tick();
    EXPECT_EQ(first.conversionsStarted, 1);
    EXPECT_EQ(first.readsAttempted, 0);
    EXPECT_EQ(Label(), kNoReading);
    EXPECT_EQ(Title(), kTitle);

    const TickOnWire second = Tick();
    EXPECT_EQ(second.readsAttempted, 1);
    EXPECT_EQ(second.conversionsStarted, 1);
    EXPECT_EQ(Label(), "21.500" + kDeg);

    // From then on every tick reads and starts again.
    com1->ThermometerAt(0)->SetTemperature(-0.5);
    const TickOnWire third = Tick();
    EXPECT_EQ(third.readsAttempted, 1);
    EXPECT_EQ(third.conversionsStarted, 1);
    EXPECT_EQ(Label(), "-0.500" + kDeg);
}

// A change of either list, to another item or to the same one again: the
// tick after it only starts a conversion, the one after that reads.
struct Change {
    const char* name;
    bool port;  // com_port, else ic_addr
    int index;
    bool adapterThere;    // a bus on which to see the next start
    std::string reading;  // shown two ticks after the change
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class ListChange : public Cycle, public ::testing::WithParamInterface<Change> {};

TEST_P(ListChange, RestartsTheCycle)
{
    const Change& c = GetParam();
    RunToFirstReading();
    const std::string before = Label();
    ASSERT_EQ(before, "21.500" + kDeg);

    const TickOnWire atChange = c.port ? UserSelectsPort(c.index) : UserSelectsAddress(c.index);
    EXPECT_EQ(atChange.conversionsStarted + atChange.readsAttempted, 0) << "a change holds no transaction";
    EXPECT_EQ(Label(), kNoReading) << "at once: no reading shows under a selection it did not come from";

    const TickOnWire next = Tick();
    EXPECT_EQ(next.readsAttempted, 0) << "the tick after a change only starts a conversion";
    EXPECT_EQ(next.conversionsStarted, c.adapterThere ? 1 : 0);
    EXPECT_EQ(Label(), kNoReading) << "through the first tick";

    Tick();
    EXPECT_EQ(Label(), c.reading) << "on the second tick";
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ListChange,
    ::testing::Values(
        Change{"OtherAddress", false, 1, true, "-3.063" + kDeg},
        Change{"SameAddressAgain", false, 0, true, "21.500" + kDeg},
        Change{"AddressWithNoChip", false, 5, true, kNoReading},
        Change{"OtherPort", true, 1, true, "30.250" + kDeg},
        Change{"SamePortAgain", true, 0, true, "21.500" + kDeg},
        Change{"PortWithNoAdapter", true, 2, false, kNoReading}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cycle, ChangeOfPortClosesTheOldOneFirst)
{
    RunToFirstReading();
    com1->ClearRecord();
    UserSelectsPort(1);
    EXPECT_FALSE(com1->IsOpen());
    EXPECT_TRUE(com2->IsOpen());
    ASSERT_FALSE(com1->Record().empty());
    EXPECT_EQ(com1->Record().front().call, Sim::Call::Close);

    // The same port again: closed, then opened anew, RTS and DTR raised,
    // and learnt again.
    UserSelectsPort(1);
    std::vector<Sim::Call> calls;
    for (const Sim::Sample& s : com2->Record())
        calls.push_back(s.call);
    std::vector<Sim::Call> reopen{Sim::Call::Close};
    for (const Sim::Call call : OpenCalls())
        reopen.push_back(call);
    ASSERT_GE(calls.size(), reopen.size());
    EXPECT_EQ(std::vector<Sim::Call>(calls.end() - reopen.size(), calls.end()), reopen);
    EXPECT_TRUE(com2->IsOpen());
}

TEST_F(Cycle, ReadsTheAddressSelectedAtTheTick)
{
    RunToFirstReading();
    UserSelectsAddress(1);
    Tick();
    Tick();
    EXPECT_EQ(Label(), "-3.063" + kDeg);
    EXPECT_EQ(SensorAddress, 1);
    // The DS1621 at ADDR0 got no start since the change.
    const std::size_t starts = com1->ThermometerAt(0)->ConversionsStarted();
    Tick();
    EXPECT_EQ(com1->ThermometerAt(0)->ConversionsStarted(), starts);
}

TEST_F(Cycle, UnfinishedConversionShowsThePlaceholderAndIsLeftToFinishForTheNextTick)
{
    RunToFirstReading();
    Sim::DS162x& chip = *com1->ThermometerAt(0);
    chip.SetConversionNeverFinishes(true);

    const TickOnWire stuck = Tick();
    EXPECT_EQ(Label(), kNoReading);
    EXPECT_EQ(stuck.readsAttempted, 1);
    EXPECT_EQ(stuck.conversionsStarted, 0) << "the conversion still running is not started again";

    chip.SetTemperature(19.0);
    chip.SetConversionNeverFinishes(false);
    const TickOnWire next = Tick();
    EXPECT_EQ(next.readsAttempted, 1);
    EXPECT_EQ(next.conversionsStarted, 1);
    EXPECT_EQ(Label(), "19.000" + kDeg);
}

// A conversion that never finishes (DONE stays 0) is left alone for one tick
// at a time: the tick after it starts one again, so that a hung chip is not
// left without a start for good.
TEST_F(Cycle, AConversionStillRunningATickLaterIsStartedAgain)
{
    RunToFirstReading();
    com1->ThermometerAt(0)->SetConversionNeverFinishes(true);
    std::vector<int> starts;
    for (int tick = 0; tick < 4; ++tick) {
        starts.push_back(Tick().conversionsStarted);
        EXPECT_EQ(Label(), kNoReading);
    }
    EXPECT_EQ(starts, (std::vector<int>{0, 1, 0, 1}));
}

// Faults that leave nothing to read: the display shows the placeholder on
// every tick, never a number.
struct Fault {
    const char* name;
    std::function<void(Sim::Adapter&)> apply;
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class NoReading : public Cycle, public ::testing::WithParamInterface<Fault> {};

TEST_P(NoReading, ShowsOnlyThePlaceholder)
{
    RunToFirstReading();
    GetParam().apply(*com1);
    UserSelectsPort(0);  // opens COM1 again, now with the fault
    for (int tick = 0; tick < 5; ++tick) {
        Tick();
        EXPECT_TRUE(Label() == kNoReading || Label() == "21.500" + kDeg) << Label();
        if (tick > 0) {
            EXPECT_EQ(Label(), kNoReading) << "tick " << tick;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NoReading,
    ::testing::Values(
        Fault{"ChipRemoved", [](Sim::Adapter& a) { a.Remove(0); }},
        Fault{"ChipDoesNotAcknowledge", [](Sim::Adapter& a) { a.ChipAt(0)->SetAcknowledge(false); }},
        Fault{"SdaStuckLow", [](Sim::Adapter& a) { a.SetSdaStuckLow(true); }},
        Fault{"PortCannotBeOpened", [](Sim::Adapter& a) { a.SetOpenFails(true); }},
        Fault{"AdapterPulledOut", [](Sim::Adapter& a) { a.FailDriverCallsAfter(4); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cycle, AdapterPulledOutMidRunShowsThePlaceholder)
{
    RunToFirstReading();
    com1->FailDriverCallsNow();
    Tick();
    EXPECT_EQ(Label(), kNoReading);
    com1->RestoreDriver();
    Tick();
    Tick();
    EXPECT_EQ(Label(), "21.500" + kDeg);
}

// The adapter drops out during a tick's conversion start only (after 100 of
// its 245 calls, before the Start Convert command) and is back for the next
// tick's read. The chip still holds DONE and the reading before, which the
// read gets with every acknowledge: the window shows the placeholder, not that
// old reading, and reads again on the tick after.
TEST_F(Cycle, AReadingWhoseConversionStartFailedShowsThePlaceholder)
{
    RunToFirstReading();
    ASSERT_EQ(Label(), "21.500" + kDeg);
    Sim::DS162x& chip = *com1->ThermometerAt(0);
    chip.SetTemperature(25.0);

    // This tick reads (429 calls), then starts: the start loses the adapter.
    Sim::Clock::Advance(1000ms);
    com1->FailDriverCallsAfter(429 + 100);
    const std::size_t started = chip.ConversionsStarted();
    const std::size_t before = com1->DriverCalls();
    Headless::Of(*Form1->Timer1).Elapse();
    SettleBus();
    EXPECT_EQ(com1->DriverCalls() - before, 429u + 245u) << "no call more, none less";
    EXPECT_EQ(chip.ConversionsStarted(), started) << "the chip never saw this start";
    com1->RestoreDriver();

    const std::size_t readFrom = com1->DriverCalls();
    Tick();
    EXPECT_EQ(com1->DriverCalls() - readFrom, 429u + 245u) << "the read ran both phases";
    EXPECT_EQ(Label(), kNoReading);
    Tick();
    EXPECT_EQ(Label(), "25.000" + kDeg);
}

TEST_F(Cycle, ClosingTheWindowClosesThePortAndStopsTheCycle)
{
    RunToFirstReading();
    EXPECT_TRUE(Headless::Of(*Form1).UserCloses());
    EXPECT_FALSE(com1->IsOpen());
    EXPECT_TRUE(app.Terminated());

    // Events still queued behind the close reach no handler.
    const std::size_t calls = com1->DriverCalls();
    Headless::Of(*Form1->Timer1).Elapse();
    SettleBus();
    Headless::Of(*Form1->ic_addr).UserSelects(3);
    SettleBus();
    EXPECT_EQ(com1->DriverCalls(), calls);
    EXPECT_EQ(Label(), "21.500" + kDeg);
}

}  // namespace

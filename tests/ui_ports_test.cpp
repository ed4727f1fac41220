// The port list and the reading's hint through the window's events, on the
// headless widget set: the ports the system lists after COM1..COM4 (a fake
// device tree or serial-comm map), found again each time the list opens with
// the selection kept and no change event, a port picked from them opened by
// its name, and for every cause the line temp's hint gives while the display
// shows the placeholder. The chips are simulated.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "bus/SerialLines.h"
#include "sensor/Diagnosis.h"
#include "sensor/DisplayText.h"
#include "sim/Simulation.h"
#include "tests/FakePorts.h"
#include "tests/Headless.h"
#include "tests/MainWindow.h"
#include "ui/Unit1.h"

namespace {

using namespace std::chrono_literals;
namespace Headless = Forms::Headless;

const std::string kDeg = "\xC2\xB0" "C";
const std::string kUsb = kUsbPorts[0];
const std::string kUsb2 = kUsbPorts[1];
const std::vector<std::string> kFixed = {"COM1", "COM2", "COM3", "COM4"};

std::vector<std::string> Fixed(std::vector<std::string> more)
{
    std::vector<std::string> items = kFixed;
    items.insert(items.end(), more.begin(), more.end());
    return items;
}

std::size_t Count(const Sim::Adapter& a, Sim::Call call)
{
    std::size_t n = 0;
    for (const Sim::Sample& s : a.Record())
        n += s.call == call;
    return n;
}

// COM1: a DS1621 at ADDR0 (21.5 degC); a USB-serial adapter, plugged in
// before start-up, with a DS1624 at ADDR0 (30.25 degC); COM2..COM4 have
// nothing plugged in. The window is created as the main routine creates it.
class Ports : public ::testing::Test {
public:
    void SetUp() override
    {
        Sim::Reset();
        com1 = &Sim::Attach("COM1");
        com1->AddDS1621(0).SetTemperature(21.5);
        com1->StartRecording();
        PlugIn(kUsb, 30.25);

        CreateMainWindow(app);
        Form1->com_port->OnChange = Forms::TNotifyEvent(&changes, &Changes::Run);
    }

    void TearDown() override
    {
        Headless::ClearPosted();
        Sim::Reset();
    }

    Sim::Adapter& PlugIn(const std::string& name, double temperature,
                         FakeDriver driver = FakeDriver::OnRequest)
    {
        ports.Plug(name, driver);
        Sim::Adapter& a = Sim::Attach(name);
        a.AddDS1624(0).SetTemperature(temperature);
        a.StartRecording();
        return a;
    }
    void PullOut(const std::string& name)
    {
        ports.Unplug(name);
        Sim::Detach(name);
    }

    void Tick()
    {
        Sim::Clock::Advance(1000ms);
        Headless::Of(*Form1->Timer1).Elapse();
        SettleBus();
    }
    void TwoTicks()
    {
        Tick();
        Tick();
    }
    void UserPicks(const std::string& port)
    {
        const auto& items = Form1->com_port->Items();
        const auto at = std::find(items.begin(), items.end(), port);
        ASSERT_NE(at, items.end()) << port << " is not listed";
        Headless::Of(*Form1->com_port).UserSelects(static_cast<int>(at - items.begin()));
        SettleBus();
    }
    void UserOpensTheList() { Headless::Of(*Form1->com_port).UserDropsDown(); }

    // The list as the layer and the peer hold it, and the selected item.
    std::vector<std::string> Items()
    {
        EXPECT_EQ(Headless::Of(*Form1->com_port).items, Form1->com_port->Items());
        EXPECT_EQ(Headless::Of(*Form1->com_port).itemIndex, Form1->com_port->ItemIndex());
        return Form1->com_port->Items();
    }
    std::string Selected() { return Form1->com_port->Text(); }
    std::string Shown() { return Headless::Of(*Form1->temp).caption; }
    std::string Hint()
    {
        EXPECT_EQ(Headless::Of(*Form1->temp).hint, Form1->temp->Hint());
        return Form1->temp->Hint();
    }

    // com_portChange, counted as it runs.
    struct Changes : Forms::TObject {
        void Run(Forms::TObject* sender)
        {
            ++runs;
            Form1->com_portChange(sender);
        }
        int runs = 0;
    } changes;

    FakePorts ports;
    Forms::TApplication app;
    Sim::Adapter* com1 = nullptr;
};

TEST_F(Ports, StartUpListsThePresentPortsAfterTheFixedFourWithComOneSelected)
{
    EXPECT_EQ(Items(), Fixed({kUsb}));
    EXPECT_EQ(Form1->com_port->ItemIndex(), 0);
    EXPECT_EQ(Count(*com1, Sim::Call::Open), 1u) << "opened once, by FormCreate";
    EXPECT_EQ(Count(*com1, Sim::Call::Close), 0u);
    EXPECT_FALSE(Sim::Find(kUsb)->IsOpen());
    EXPECT_EQ(Shown(), kNoReading);
    EXPECT_EQ(Hint(), Diagnosis::PortLabel("COM1") + " ADDR0 (0x48): waiting for the first reading");
}

TEST_F(Ports, APortPickedFromThePresentOnesIsOpenedByItsName)
{
    Sim::Adapter& usb = *Sim::Find(kUsb);
    UserPicks(kUsb);
    EXPECT_EQ(changes.runs, 1);
    EXPECT_FALSE(com1->IsOpen());
    EXPECT_TRUE(usb.IsOpen());
    EXPECT_EQ(Hint(), kUsb + " ADDR0 (0x48): waiting for the first reading");
    TwoTicks();
    EXPECT_EQ(Shown(), "30.250" + kDeg);
    EXPECT_EQ(Hint(), "read from " + kUsb + " at ADDR0 (0x48)");
}

TEST_F(Ports, OpeningTheListFindsNewAdaptersKeepsTheSelectionAndRaisesNoChange)
{
    UserPicks(kUsb);
    TwoTicks();
    Sim::Adapter& usb = *Sim::Find(kUsb);
    usb.ClearRecord();

    PlugIn(kUsb2, 5.0);
    EXPECT_EQ(Items(), Fixed({kUsb})) << "found only when the list opens";
    UserOpensTheList();
    EXPECT_EQ(Items(), Fixed({kUsb, kUsb2}));
    EXPECT_EQ(Selected(), kUsb);
    EXPECT_EQ(changes.runs, 1) << "the pick only, not the refresh";
    EXPECT_TRUE(usb.Record().empty()) << "the port is not touched";

    // The cycle goes on where it was: this tick reads.
    Sim::Find(kUsb)->ThermometerAt(0)->SetTemperature(31.0);
    Tick();
    EXPECT_EQ(Shown(), "31.000" + kDeg);

    // The new one is there to pick.
    UserPicks(kUsb2);
    TwoTicks();
    EXPECT_EQ(Shown(), "5.000" + kDeg);
}

#ifndef _WIN32
// A port that the bit-bang back end drives shows its chip in the list, and
// is opened by its name; while it is open its tty is gone (the kernel's
// driver detached), and it stays listed and selected as it was.
TEST_F(Ports, ABitBangPortShowsItsChipAndIsOpenedByItsName)
{
    PlugIn(kUsb2, 5.0, FakeDriver::BitBang);
    UserOpensTheList();
    const std::string item = kUsb2 + " (FTDI FT232R, bit-bang)";
    ASSERT_EQ(Items(), Fixed({kUsb, item}));
    UserPicks(item);
    EXPECT_TRUE(Sim::Find(kUsb2)->IsOpen());
    EXPECT_EQ(Hint(), kUsb2 + " ADDR0 (0x48): waiting for the first reading");
    TwoTicks();
    EXPECT_EQ(Shown(), "5.000" + kDeg);

    ports.Unplug(kUsb2);  // the tty only: the chip is still there
    UserOpensTheList();
    EXPECT_EQ(Items(), Fixed({kUsb, item}));
    EXPECT_EQ(Selected(), item);
    Tick();
    EXPECT_EQ(Hint(), "read from " + kUsb2 + " at ADDR0 (0x48)");
}
#endif

// A port that goes while it is selected stays listed, at its place, and
// selectable, showing the placeholder; once another is picked, the next
// opening of the list leaves it out. Plugged in again, it is back.
TEST_F(Ports, APortThatWentStaysListedWhileSelected)
{
    PlugIn(kUsb2, 5.0);
    UserOpensTheList();
    ASSERT_EQ(Items(), Fixed({kUsb, kUsb2}));
    UserPicks(kUsb);
    TwoTicks();
    ASSERT_EQ(Shown(), "30.250" + kDeg);

    PullOut(kUsb);
    UserOpensTheList();
    EXPECT_EQ(Items(), Fixed({kUsb, kUsb2}));
    EXPECT_EQ(Selected(), kUsb);
    Tick();
    EXPECT_EQ(Shown(), kNoReading);
    EXPECT_EQ(Hint(), kUsb + " ADDR0 (0x48): the adapter stopped answering (a line change failed)");

    UserPicks(kUsb);  // still selectable: the open fails
    EXPECT_EQ(Hint(), kUsb + ": no such device (unplugged?)");
    TwoTicks();
    EXPECT_EQ(Shown(), kNoReading);
    EXPECT_EQ(Hint(), kUsb + ": no such device (unplugged?)");

    UserPicks("COM1");
    EXPECT_EQ(Items(), Fixed({kUsb, kUsb2})) << "a pick leaves the list as it is";
    UserOpensTheList();
    EXPECT_EQ(Items(), Fixed({kUsb2}));
    EXPECT_EQ(Selected(), "COM1");

    PlugIn(kUsb, 30.25);
    UserOpensTheList();
    EXPECT_EQ(Items(), Fixed({kUsb, kUsb2}));
    EXPECT_EQ(Selected(), "COM1");
    EXPECT_EQ(changes.runs, 3);
}

// A port listed before the selected one moves it down the list: the
// selection, the hint and the readings stay with the port by its name.
TEST_F(Ports, APortAddedBeforeTheSelectedOneLeavesTheSelectionOnItsName)
{
    PullOut(kUsb);
    PlugIn(kUsb2, 5.0);
    UserOpensTheList();
    ASSERT_EQ(Items(), Fixed({kUsb2}));
    UserPicks(kUsb2);
    TwoTicks();
    ASSERT_EQ(Shown(), "5.000" + kDeg);

    Sim::Adapter& usb = PlugIn(kUsb, 30.25);
    UserOpensTheList();
    EXPECT_EQ(Items(), Fixed({kUsb, kUsb2}));
    EXPECT_EQ(Selected(), kUsb2);
    EXPECT_EQ(Form1->com_port->ItemIndex(), 5);
    EXPECT_EQ(changes.runs, 1) << "the pick only";
    Sim::Find(kUsb2)->ThermometerAt(0)->SetTemperature(6.5);
    Tick();
    EXPECT_EQ(Shown(), "6.500" + kDeg);
    EXPECT_EQ(Hint(), "read from " + kUsb2 + " at ADDR0 (0x48)");
    EXPECT_FALSE(usb.IsOpen()) << "the new port is not touched";
}

// A port whose driver never reports CTS (CDC-ACM) cannot carry the bus: the
// list does not offer it.
TEST_F(Ports, APortWhoseDriverNeverReportsCtsIsNotOffered)
{
    PlugIn(kUsb2, 5.0, FakeDriver::Never);
    UserOpensTheList();
    EXPECT_EQ(Items(), Fixed({kUsb}));
}

#ifndef _WIN32
// Where the driver is the likely reason for a failed reading, the hint
// names it and says what to do; a driver listed as late whose CTS the
// learning at the pick showed to follow SDA is no such reason.
TEST_F(Ports, TheHintNamesADriverThatReportsCtsLate)
{
    PullOut(kUsb);
    Sim::Adapter& usb = PlugIn(kUsb, 30.25, FakeDriver::Cached);
    usb.Remove(0);
    UserOpensTheList();
    UserPicks(kUsb);
    TwoTicks();
    EXPECT_EQ(Shown(), kNoReading);
    EXPECT_EQ(Hint(), kUsb + " ADDR0 (0x48): no chip answers");

    usb.AddDS1624(0).SetTemperature(30.25);  // a reading that comes through says where from
    TwoTicks();
    EXPECT_EQ(Hint(), "read from " + kUsb + " at ADDR0 (0x48)");
    usb.FailDriverCallsNow();  // a failure of its own says so
    TwoTicks();
    EXPECT_EQ(Hint(), kUsb + " ADDR0 (0x48): the adapter stopped answering (a line change failed)");

    // Its status never moves: the learning at the next pick cannot trust
    // CTS, and the driver is the likely reason.
    usb.RestoreDriver();
    usb.SetCtsAlwaysOn(true);
    UserPicks(kUsb);
    TwoTicks();
    EXPECT_EQ(Shown(), kNoReading);
    EXPECT_EQ(Hint(), kUsb + " (ch341-uart): this adapter reports CTS late \xE2\x80\x94 see the adapter guide");
}
#endif

// Why the display shows the placeholder, as temp's hint says it: each cause
// set up after a first good reading from COM1, then two ticks.
struct Cause {
    const char* name;
    std::function<void(Ports&)> apply;
    std::string hint;  // after "COM1 (...) " unless it starts with a port
};

void PrintTo(const Cause& c, std::ostream* os) { *os << c.name; }

class HintOf : public Ports, public ::testing::WithParamInterface<Cause> {};

TEST_P(HintOf, ThePlaceholderSaysWhy)
{
    TwoTicks();
    ASSERT_EQ(Shown(), "21.500" + kDeg);
    ASSERT_EQ(Hint(), "read from " + Diagnosis::PortLabel("COM1") + " at ADDR0 (0x48)");

    GetParam().apply(*this);
    TwoTicks();
    EXPECT_EQ(Shown(), kNoReading) << "the display text stays as it is";
    const std::string& hint = GetParam().hint;
    const bool ownPort = hint.rfind("COM", 0) == 0 || hint.rfind(kUsb, 0) == 0;
    EXPECT_EQ(Hint(), ownPort ? hint : Diagnosis::PortLabel("COM1") + " " + hint);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, HintOf,
    ::testing::Values(
        Cause{"NoChipAtTheAddress",
              [](Ports&) {
                  Headless::Of(*Form1->ic_addr).UserSelects(5);
                  SettleBus();
              },
              "ADDR5 (0x4D): no chip answers"},
        Cause{"ConversionNotFinished",
              [](Ports& t) { t.com1->ThermometerAt(0)->SetConversionNeverFinishes(true); },
              "ADDR0 (0x48): conversion not finished in time (configuration 0x0B)"},
        Cause{"AdapterStoppedAnswering", [](Ports& t) { t.com1->FailDriverCallsNow(); },
              "ADDR0 (0x48): the adapter stopped answering (a line change failed)"},
        Cause{"SdaHeldLow", [](Ports& t) { t.com1->SetSdaStuckLow(true); },
              "ADDR0 (0x48): SDA reads low all the time: check the wiring"},
        Cause{"NoSuchPort", [](Ports& t) { t.UserPicks("COM3"); },
              Diagnosis::PortLabel("COM3") + ": no such device (unplugged?)"},
        Cause{"PortInUse",
              [](Ports& t) {
                  // Another program has it open.
                  ASSERT_NE(SerialLines::Open(kUsb), SerialLines::kInvalidHandle);
                  t.UserPicks(kUsb);
              },
              kUsb + ": in use by another program"}),
    [](const auto& info) { return std::string(info.param.name); });

// The hint of a reading is made before the tick starts the next conversion,
// which forgets the driver calls that failed: a reading refused because its
// conversion's start lost the adapter says so.
TEST_F(Ports, ARefusedReadingAfterAFailedStartSaysTheAdapterStoppedAnswering)
{
    TwoTicks();
    Sim::Clock::Advance(1000ms);
    com1->FailDriverCallsAfter(429 + 100);  // this tick's read, then into its start
    Headless::Of(*Form1->Timer1).Elapse();
    SettleBus();
    com1->RestoreDriver();
    Tick();
    EXPECT_EQ(Shown(), kNoReading);
    EXPECT_EQ(Hint(), Diagnosis::PortLabel("COM1") +
                          " ADDR0 (0x48): the adapter stopped answering (a line change failed)");
    Tick();
    EXPECT_EQ(Shown(), "21.500" + kDeg);
}

TEST_F(Ports, AChangeOfAddressSaysTheReadingIsOnItsWay)
{
    TwoTicks();
    Headless::Of(*Form1->ic_addr).UserSelects(3);
    SettleBus();
    EXPECT_EQ(Shown(), kNoReading);
    EXPECT_EQ(Hint(), Diagnosis::PortLabel("COM1") + " ADDR3 (0x4B): waiting for the first reading");
}

TEST(PortsAtStartUp, APortThatDoesNotOpenAtCreationSaysWhyAtOnce)
{
    FakePorts ports;
    Sim::Reset();  // COM1 has no adapter
    Forms::TApplication app;
    app.Initialize();
    app.CreateForm(Form1);
    EXPECT_EQ(Form1->temp->Caption(), kNoReading);
    EXPECT_EQ(Form1->temp->Hint(), Diagnosis::PortLabel("COM1") + ": no such device (unplugged?)");
    Sim::Reset();
}

}  // namespace

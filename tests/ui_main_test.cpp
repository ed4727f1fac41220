// The main routine, run as the program runs it, on the headless widget set
// with scripted user events: the order of start-up, and that nothing runs
// after the window has closed.
#define main ThermometerMain
#include "ui/main.cpp"
#undef main

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "bus/I2C.h"
#include "sim/Simulation.h"
#include "tests/LearntOpen.h"
#include "tests/FakePorts.h"
#include "tests/Headless.h"
#include "tests/MainWindow.h"

namespace {

using namespace std::chrono_literals;

// The main routine as started with no arguments.
int RunMain()
{
    char name[] = "ds162x-thermometer";
    char* argv[] = {name, nullptr};
    return ThermometerMain(1, argv);
}
namespace Headless = Forms::Headless;

// What the program had set up when the port was opened.
struct AtOpen {
    bool formReachable = false;
    bool timerRunning = false;
    int timerInterval = 0;
    int portIndex = -2;
    int addressIndex = -2;
    bool windowShown = true;
    std::string title;
};

class OpenWatcher : public I2C::LineRecorder {
public:
    void AfterDriverCall(const I2C::LineSample& sample) override
    {
        if (sample.call != I2C::DriverCall::Open)
            return;
        AtOpen seen;
        seen.formReachable = Form1 != nullptr;
        if (Form1) {
            seen.timerRunning = Headless::Of(*Form1->Timer1).enabled;
            seen.timerInterval = Headless::Of(*Form1->Timer1).interval;
            seen.portIndex = Form1->com_port->ItemIndex();
            seen.addressIndex = Form1->ic_addr->ItemIndex();
            seen.windowShown = Headless::Of(*Form1).visible;
        }
        seen.title = Forms::Application->Title();
        opens.push_back(seen);
    }

    std::vector<AtOpen> opens;
};

class MainRoutine : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sim::Reset();
        com1 = &Sim::Attach("COM1");
        com1->AddDS1621(0).SetTemperature(21.5);
        com1->StartRecording();
        I2C::SetLineRecorder(&watcher);
    }

    void TearDown() override
    {
        I2C::SetLineRecorder(nullptr);
        Headless::ClearPosted();
        Sim::Reset();
    }

    static void PostTick()
    {
        Headless::Post([] {
            Sim::Clock::Advance(1000ms);
            Headless::Of(*Form1->Timer1).Elapse();
            SettleBus();  // as the loop would, before the next period
        });
    }

    FakePorts ports;          // none beyond COM1..COM4
    Forms::TApplication app;  // the program's Application while the test runs
    Sim::Adapter* com1 = nullptr;
    OpenWatcher watcher;
};

TEST_F(MainRoutine, OpensThePortOnceTheFormIsLoadedAndEndsWithTheWindow)
{
    bool shownInLoop = false;
    std::vector<std::string> titles;
    Headless::Post([&] { shownInLoop = Headless::Of(*Form1).visible; });
    PostTick();
    PostTick();
    Headless::Post([&] {
        titles = Headless::Of(*Forms::Application).titles;
        Headless::Of(*Form1).UserCloses();
    });
    PostTick();  // queued behind the close: must never run

    EXPECT_EQ(RunMain(), 0);

    // FormCreate opened the port once, with the resource read and the timer
    // started, the window not yet shown, the title already set.
    ASSERT_EQ(watcher.opens.size(), 1u);
    const AtOpen& open = watcher.opens.front();
    EXPECT_TRUE(open.formReachable);
    EXPECT_TRUE(open.timerRunning);
    EXPECT_EQ(open.timerInterval, 1000);
    EXPECT_EQ(open.portIndex, 0);
    EXPECT_EQ(open.addressIndex, 0);
    EXPECT_FALSE(open.windowShown);
    EXPECT_EQ(open.title, "DS1621/1624");
    EXPECT_TRUE(shownInLoop);

    // The title as the desktop saw it: the program's name, then the reading.
    EXPECT_EQ(titles, (std::vector<std::string>{"DS1621/1624", "21.500\xC2\xB0" "C"}));

    // The close closed the port, and nothing touched it after that.
    ASSERT_FALSE(com1->Record().empty());
    EXPECT_EQ(com1->Record().back().call, Sim::Call::Close);
    EXPECT_FALSE(com1->IsOpen());

    // The window and its components are gone.
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(app.MainForm(), nullptr);
}

TEST_F(MainRoutine, ClosesThePortWhenClosedBeforeAnyTick)
{
    Headless::Post([] { Headless::Of(*Form1).UserCloses(); });
    EXPECT_EQ(RunMain(), 0);

    std::vector<Sim::Call> calls;
    for (const Sim::Sample& s : com1->Record())
        calls.push_back(s.call);
    std::vector<Sim::Call> opened = OpenCalls();
    opened.push_back(Sim::Call::Close);
    EXPECT_EQ(calls, opened);
}

}  // namespace

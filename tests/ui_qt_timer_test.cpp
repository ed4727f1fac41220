// The Qt window's timer on the real clock: ticks never come before their
// period is over, against a DS1624 that needs its whole second.
#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <thread>

#include "tests/FakePorts.h"
#include "tests/QtWait.h"
#include "tests/TickWatch.h"

namespace {

using namespace std::chrono_literals;

// A coarse timer may move a tick by up to 5% of its period, to a round
// moment of the steady clock; started a tenth of a second into one of its
// seconds, a coarse 1000 ms timer comes 50 ms early.
void WaitForATenthIntoASecond()
{
    for (;;) {
        const auto into = std::chrono::duration_cast<std::chrono::milliseconds>(
                              TickWatch::Clock::now().time_since_epoch()) % 1000;
        if (into >= 100ms && into < 130ms)
            return;
        std::this_thread::sleep_for(5ms);
    }
}

TEST(QtTimer, TicksNeverComeBeforeTheirPeriodIsOver)
{
    TickWatch& chip = TickWatch::OnCom1();
    TickWatch::Clock::time_point started;
    {
        FakePorts ports;  // none beyond COM1..COM4
        Forms::TApplication app;
        started = CreateMainWindow(app, WaitForATenthIntoASecond);
        // Until the third tick (the fourth is due a period later), or 15 s.
        Within(15000, [&] { return chip.Seen() >= 3; });
    }
    ExpectTicksNeverEarly(chip.Ticks(), started, 3);
    Sim::Reset();
}

}  // namespace

int main(int argc, char** argv)
{
    // No display needed, and the application object before any widget.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

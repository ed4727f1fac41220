// The Win32 window's timer on the real clock, under Wine: ticks never come
// before their period is over, against a DS1624 that needs its whole second,
// not even when a WM_TIMER arrives early.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "tests/FakePorts.h"
#include "tests/TickWatch.h"
#include "ui/win32/Win32WidgetSet.h"

namespace {

using namespace std::chrono_literals;

// Runs the thread's messages until the chip has seen that many ticks (or
// the deadline has passed), posting each of the early messages at its moment.
void PumpUntil(const TickWatch& chip, std::size_t ticks, TickWatch::Clock::time_point end,
               std::vector<TickWatch::Clock::time_point> posts, const Win32Forms::Timer& timer)
{
    for (;;) {
        MSG m;
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&m);
            ::DispatchMessageW(&m);
        }
        const auto now = TickWatch::Clock::now();
        if (!posts.empty() && now >= posts.front()) {
            // As the system posts it: the timer's identifier and callback.
            ::PostMessageW(timer.Handle(), WM_TIMER, timer.Id(),
                           reinterpret_cast<LPARAM>(&Win32Forms::Timer::Elapsed));
            posts.erase(posts.begin());
            continue;
        }
        if (now >= end || chip.Seen() >= ticks)
            return;
        const auto next = posts.empty() ? end : std::min(end, posts.front());
        const auto wait = std::min<long long>(std::chrono::ceil<std::chrono::milliseconds>(next - now).count(), 20);
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(wait), QS_ALLINPUT);
    }
}

TEST(Win32Timer, TicksNeverComeBeforeTheirPeriodIsOverNotEvenOnAnEarlyWmTimer)
{
    TickWatch& chip = TickWatch::OnCom1();
    TickWatch::Clock::time_point started;
    {
        FakePorts ports;  // none beyond COM1..COM4
        Forms::TApplication app;
        started = CreateMainWindow(app);
        auto* timer = dynamic_cast<Win32Forms::Timer*>(&Form1->Timer1->Peer());
        ASSERT_TRUE(timer);

        // The system's own WM_TIMER comes on time under Wine; these come
        // half-way through the first two periods, as a real one may come a
        // clock tick early.
        PumpUntil(chip, 3, started + 15s, {started + 500ms, started + 1500ms}, *timer);
    }
    ExpectTicksNeverEarly(chip.Ticks(), started, 3);
    Sim::Reset();
}

}  // namespace

// Timers: a window timer on a message-only window of the timer's own. The
// system posts WM_TIMER when a period has passed and the queue is otherwise
// idle, so a tick comes through the message loop, never inside a handler,
// and one that comes due while a handler runs waits for it. DispatchMessage
// hands the WM_TIMER to Elapsed, the timer's callback: the timer's identifier
// is the Timer itself, and its window goes with it.
#include "ui/win32/Win32WidgetSet.h"

#include <algorithm>

namespace Win32Forms {

Timer::Timer(const Forms::TimerResource& resource, Forms::TimerEvents& events)
    : events_(events), interval_(resource.Interval),
      window_(CreateWindowFor(nullptr, 0, 0, L"", RECT{}, HWND_MESSAGE))
{
    SetEnabled(resource.Enabled);
}

Timer::~Timer()
{
    ::KillTimer(window_, reinterpret_cast<UINT_PTR>(this));
    DestroyWindowOf(window_);
}

// SetTimer on a running timer starts its period afresh.
void Timer::SetEnabled(bool enabled)
{
    const auto id = reinterpret_cast<UINT_PTR>(this);
    ::KillTimer(window_, id);
    const UINT period = static_cast<UINT>(std::max(interval_, int{USER_TIMER_MINIMUM}));
    running_ = enabled && interval_ > 0 && ::SetTimer(window_, id, period, &Timer::Elapsed) != 0;
}

void CALLBACK Timer::Elapsed(HWND, UINT, UINT_PTR timer, DWORD)
{
    auto* self = reinterpret_cast<Timer*>(timer);
    if (self->running_ && EventsOpen())
        self->events_.Tick();
}

}  // namespace Win32Forms

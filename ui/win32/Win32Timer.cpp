// Timers: a window timer on a message-only window of the timer's own. The
// system posts WM_TIMER when a period has passed and the queue is idle, so a
// tick comes through the message loop and one due while a handler runs waits
// for it. DispatchMessage hands it to Elapsed; the timer's identifier is the
// Timer itself.
//
// Never early: a tick reads a conversion started one period before. The
// window timer counts in clock ticks (about 15.6 ms), so its WM_TIMER can
// come up to one of them early (and anyone may post one). Ticks are due at
// start + k periods on the steady clock; an earlier WM_TIMER only re-arms
// the timer for what is left.
#include "ui/win32/Win32WidgetSet.h"

#include <algorithm>

namespace Win32Forms {

Timer::Timer(const Forms::TimerResource& resource, Forms::TTimer& events)
    : events_(events), interval_(std::chrono::milliseconds(resource.Interval)),
      window_(CreateWindowFor(nullptr, 0, 0, L"", RECT{}, HWND_MESSAGE)), due_(Clock::now() + interval_)
{
    if (resource.Enabled && interval_.count() > 0)
        Arm(interval_);
}

std::unique_ptr<Forms::TimerPeer> Application::CreateTimer(const Forms::TimerResource& r,
                                                          Forms::TTimer& events)
{
    return std::make_unique<Timer>(r, events);
}

Timer::~Timer()
{
    ::KillTimer(window_, Id());
    DestroyWindowOf(window_);
}

void Timer::Arm(Clock::duration wait)
{
    const auto ms = std::max<long long>(std::chrono::ceil<std::chrono::milliseconds>(wait).count(),
                                        USER_TIMER_MINIMUM);
    ::SetTimer(window_, Id(), static_cast<UINT>(ms), &Timer::Elapsed);
}

bool Timer::Due()
{
    const Clock::time_point now = Clock::now();
    if (now < due_) {
        Arm(due_ - now);
        return false;
    }
    due_ += interval_;
    if (due_ <= now)
        due_ = now + interval_;  // periods missed are not made up
    Arm(due_ - now);
    return true;
}

void CALLBACK Timer::Elapsed(HWND, UINT, UINT_PTR timer, DWORD)
{
    auto* self = reinterpret_cast<Timer*>(timer);
    if (self->Due())
        self->events_.Tick();
}

}  // namespace Win32Forms

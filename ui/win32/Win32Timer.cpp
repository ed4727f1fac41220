// Timers: a window timer on a message-only window of the timer's own. The
// system posts WM_TIMER when a period has passed and the queue is otherwise
// idle, so a tick comes through the message loop, never inside a handler,
// and one that comes due while a handler runs waits for it.
//
// Never early: a tick reads a conversion started one period before. The
// window timer counts in the system's clock ticks (about 15.6 ms), so its
// WM_TIMER can come up to one of them before the period is over (and anyone
// may post one). Ticks are due at start + k periods on the steady clock; a
// WM_TIMER before that only re-arms the timer for what is left.
#include "ui/win32/Win32WidgetSet.h"

#include <algorithm>

namespace Win32Forms {

Timer::Timer(Forms::TimerEvents& events) : events_(events)
{
    static const ATOM registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Timer::WindowProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = kTimerClass;
        return ::RegisterClassExW(&wc);
    }();
    (void)registered;
    window_ = ::CreateWindowExW(0, kTimerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                ::GetModuleHandleW(nullptr), this);
}

Timer::~Timer()
{
    if (!window_)
        return;
    ::KillTimer(window_, kTimerId);
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
}

// SetTimer on a running timer starts its period afresh.
void Timer::Configure(bool enabled, int intervalMs)
{
    ::KillTimer(window_, kTimerId);
    interval_ = std::chrono::milliseconds(std::max(intervalMs, int{USER_TIMER_MINIMUM}));
    due_ = Clock::now() + interval_;
    running_ = enabled && Arm(interval_);
}

bool Timer::Arm(Clock::duration wait)
{
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    return ::SetTimer(window_, kTimerId, static_cast<UINT>(std::max<long long>(ms, USER_TIMER_MINIMUM)),
                      nullptr) != 0;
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

LRESULT CALLBACK Timer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Timer*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == WM_TIMER && wParam == kTimerId) {
        if (self->running_ && self->Due() && EventsOpen())
            self->events_.Tick();
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace Win32Forms

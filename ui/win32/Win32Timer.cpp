// Timers: a window timer on a message-only window of the timer's own. The
// system posts WM_TIMER when a period has passed and the queue is otherwise
// idle, so a tick comes through the message loop, never inside a handler,
// and one that comes due while a handler runs waits for it.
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
    running_ = enabled && ::SetTimer(window_, kTimerId,
                                     static_cast<UINT>(std::max(intervalMs, int{USER_TIMER_MINIMUM})),
                                     nullptr) != 0;
}

LRESULT CALLBACK Timer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Timer*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == WM_TIMER && wParam == kTimerId) {
        if (self->running_ && EventsOpen())
            self->events_.Tick();
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace Win32Forms

// The application window (taskbar button, title, minimising, log-off) and
// the message loop.
#include "ui/win32/Win32WidgetSet.h"

#include "ui/forms/Threads.h"

namespace Win32Forms {

namespace {

// Posted to the application window when it became active: the main form
// takes over (the application window itself has nothing to show).
constexpr UINT kActivateMainForm = WM_APP + 1;
// Posted by another thread that queued work for the main thread.
constexpr UINT kSynchronize = WM_APP + 3;

}  // namespace

Application::Application()
{
    // Zero size, in the middle of the screen: only its taskbar button is
    // seen, whose menu offers what caption, system menu and minimise box do.
    const int x = ::GetSystemMetrics(SM_CXSCREEN) / 2, y = ::GetSystemMetrics(SM_CYSCREEN) / 2;
    window_ = CreateWindowFor(this, 0, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS,
                              L"", RECT{x, y, x, y}, nullptr);
    SetProgramIcons(window_);

    // The button's menu: Restore, Minimize and Close.
    if (HMENU menu = ::GetSystemMenu(window_, FALSE))
        for (UINT command : {SC_MAXIMIZE, SC_SIZE, SC_MOVE})
            ::DeleteMenu(menu, command, MF_BYCOMMAND);
}

std::unique_ptr<Forms::FormPeer> Application::CreateForm(const Forms::FormResource& r, Forms::TForm& events)
{
    return std::make_unique<Window>(*this, r, events);
}

void Application::SetMainForm(Forms::FormPeer* form)
{
    mainForm_ = dynamic_cast<Window*>(form);
}

void Application::WakeMainThread()
{
    ::PostMessageW(window_, kSynchronize, 0, 0);
}

Application::~Application()
{
    DestroyWindowOf(window_);
}

// Minimised with its taskbar button (SC_MINIMIZE, left to DefWindowProc),
// the application window hides the forms it owns and shows them again when
// restored; the timer runs on, so the button shows each new title. Active
// itself (button clicked, Alt+Tab), it hands the activation to the main form.
void Application::ActivateMainForm()
{
    if (!mainForm_ || ::GetActiveWindow() != window_ || ::IsIconic(window_))
        return;
    HWND form = mainForm_->Handle();
    if (::IsWindowVisible(form) && ::IsWindowEnabled(form))
        ::SetActiveWindow(form);
}

void Application::Run()
{
    if (quit_)
        return;
    running_ = true;
    MSG message;
    while (!quit_ && ::GetMessageW(&message, nullptr, 0, 0) > 0)
        Dispatch(message);
    running_ = false;
    // Left by Quit when the loop saw its flag first.
    ::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

// Keys that move between a form's controls (Tab, Shift+Tab) are taken by
// the form, as in a dialog box; everything else goes to its window.
void Application::Dispatch(MSG& message)
{
    HWND root = message.hwnd ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    const bool onForm = root && Window::FromHandle(root);
    // Alt+F4 closes the form whichever control has the focus. DefWindowProc
    // would do the same for the control, but a combo box may keep the system
    // keys to itself (Wine's does), so the loop does not leave it to them.
    const bool altF4 = message.message == WM_SYSKEYDOWN && message.wParam == VK_F4 &&
                       (HIWORD(message.lParam) & KF_ALTDOWN);
    if (onForm && altF4) {
        ::PostMessageW(root, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
    if (onForm && ::IsDialogMessageW(root, &message))
        return;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

LRESULT Application::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
            ::PostMessageW(window, kActivateMainForm, 0, 0);
        break;
    case kActivateMainForm:
        ActivateMainForm();
        return 0;
    case kSynchronize:
        Forms::CheckSynchronize();
        return 0;
    case WM_CLOSE:
        // Close on the taskbar button's menu: the main form's close request.
        if (mainForm_)
            ::SendMessageW(mainForm_->Handle(), WM_CLOSE, 0, 0);
        return 0;
    case WM_ENDSESSION:
        // The session ends (log-off, shut-down): so does the loop, with no
        // close request, so the form's OnClose does not run on this path.
        if (wParam)
            Quit();
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace Win32Forms

std::unique_ptr<Forms::ApplicationPeer> Forms::CreateApplication()
{
    return std::make_unique<Win32Forms::Application>();
}

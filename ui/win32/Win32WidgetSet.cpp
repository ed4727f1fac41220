// The widget set and the application window: the taskbar button, the
// application title, minimising with the taskbar button, log-off, and the
// message loop.
#include "ui/win32/Win32WidgetSet.h"

namespace Forms {

std::unique_ptr<WidgetSet> CreateWidgetSet()
{
    return std::make_unique<Win32Forms::WidgetSet>();
}

}  // namespace Forms

namespace Win32Forms {

namespace {

Application* current = nullptr;

// Posted to the application window when it became active: the main form
// takes over (the application window itself has nothing to show).
constexpr UINT kActivateMainForm = WM_APP + 1;

}  // namespace

Application* Application::Current()
{
    return current;
}

bool EventsOpen()
{
    return !current || !current->LoopEnded();
}

// ---- the application window ----------------------------------------------------

Application::Application()
{
    static const ATOM registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Application::WindowProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hIcon = ProgramIcon(::GetSystemMetrics(SM_CXICON));
        wc.hIconSm = ProgramIcon(::GetSystemMetrics(SM_CXSMICON));
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kApplicationClass;
        return ::RegisterClassExW(&wc);
    }();
    (void)registered;

    current = this;
    // Zero size, in the middle of the screen: it is never seen, only its
    // taskbar button is. Caption, system menu and minimise box are what the
    // button's menu offers.
    window_ = ::CreateWindowExW(0, kApplicationClass, L"",
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS,
                                ::GetSystemMetrics(SM_CXSCREEN) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2,
                                0, 0, nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    TrimSystemMenu();
    SetProgramIcons(window_);
}

Application::~Application()
{
    if (window_) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        ::DestroyWindow(window_);
    }
    if (current == this)
        current = nullptr;
}

// The button's menu: Restore, Minimize and Close. The window has no size to
// change and no place worth moving to.
void Application::TrimSystemMenu()
{
    HMENU menu = ::GetSystemMenu(window_, FALSE);
    if (!menu)
        return;
    ::DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
    ::DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
    ::DeleteMenu(menu, SC_MOVE, MF_BYCOMMAND);
}

// The taskbar shows the application window's text: the change is there as
// soon as the call returns, minimised or not.
void Application::SetTitle(const std::string& utf8)
{
    ::SetWindowTextW(window_, Wide(utf8).c_str());
}

void Application::SetMainForm(Forms::FormPeer* form)
{
    mainForm_ = dynamic_cast<Window*>(form);
    if (mainForm_)
        mainForm_->SetOwner(window_);
}

void Application::ShowTaskbarButton()
{
    if (!::IsWindowVisible(window_))
        ::ShowWindow(window_, SW_SHOWNORMAL);
}

// ---- activation ----------------------------------------------------------------

// Minimised with its taskbar button (SC_MINIMIZE, left to DefWindowProc),
// the application window takes the forms it owns with it: the system hides
// owned windows with their owner and shows them again when it is restored.
// The timer is not touched: the button keeps showing each new title.
//
// Active itself (the taskbar button was clicked, or Alt+Tab chose it), the
// application window hands the activation on to the main form.
void Application::ActivateMainForm()
{
    if (!mainForm_ || ::GetActiveWindow() != window_ || ::IsIconic(window_))
        return;
    HWND form = mainForm_->Handle();
    if (::IsWindowVisible(form) && ::IsWindowEnabled(form))
        ::SetActiveWindow(form);
}

// ---- the message loop ----------------------------------------------------------

void Application::Run()
{
    if (quit_)
        return;
    running_ = true;
    MSG message;
    while (!quit_ && ::GetMessageW(&message, nullptr, 0, 0) > 0)
        Dispatch(message);
    running_ = false;
    loopEnded_ = true;
    // Left by Quit when the loop saw its flag first.
    ::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

// Keys that move between a form's controls (Tab, Shift+Tab) are taken by
// the form, as in a dialog box; everything else goes to its window.
void Application::Dispatch(MSG& message)
{
    HWND root = message.hwnd ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    const bool onForm = root && Window::FromHandle(root);
    if (onForm && IsAltF4(message)) {
        ::PostMessageW(root, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
    if (onForm && ::IsDialogMessageW(root, &message))
        return;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

// Alt+F4 closes the form whichever control has the focus. DefWindowProc
// would do the same for the control, but a combo box may keep the system
// keys to itself (Wine's does), so the loop does not leave it to them.
bool Application::IsAltF4(const MSG& message)
{
    return message.message == WM_SYSKEYDOWN && message.wParam == VK_F4 &&
           (HIWORD(message.lParam) & KF_ALTDOWN);
}

void Application::Quit()
{
    quit_ = true;
    if (running_)
        ::PostQuitMessage(0);
}

// ---- messages ------------------------------------------------------------------

LRESULT CALLBACK Application::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Application*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCCREATE)
        self->window_ = window;
    return self->HandleMessage(message, wParam, lParam);
}

LRESULT Application::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
            ::PostMessageW(window_, kActivateMainForm, 0, 0);
        break;
    case kActivateMainForm:
        ActivateMainForm();
        return 0;
    case WM_CLOSE:
        // Close on the taskbar button's menu: the main form's close request.
        if (mainForm_)
            ::SendMessageW(mainForm_->Handle(), WM_CLOSE, 0, 0);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // The session ends (log-off, shut-down): so does the loop, with no
        // close request, so the form's OnClose does not run on this path.
        if (wParam)
            Quit();
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(window_, message, wParam, lParam);
}

// ---- the widget set ------------------------------------------------------------

std::unique_ptr<Forms::ApplicationPeer> WidgetSet::CreateApplication()
{
    return std::make_unique<Application>();
}

std::unique_ptr<Forms::FormPeer> WidgetSet::CreateForm(Forms::FormEvents& events)
{
    return std::make_unique<Window>(events);
}

std::unique_ptr<Forms::LabelPeer> WidgetSet::CreateLabel(Forms::FormPeer& parent)
{
    return std::make_unique<Label>(dynamic_cast<Window&>(parent));
}

std::unique_ptr<Forms::ComboBoxPeer> WidgetSet::CreateComboBox(Forms::FormPeer& parent,
                                                               Forms::ComboBoxEvents& events)
{
    return std::make_unique<ComboBox>(dynamic_cast<Window&>(parent), events);
}

std::unique_ptr<Forms::TimerPeer> WidgetSet::CreateTimer(Forms::TimerEvents& events)
{
    return std::make_unique<Timer>(events);
}

}  // namespace Win32Forms

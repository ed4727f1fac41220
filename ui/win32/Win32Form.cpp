// Forms and their labels: the frame, size, place and stacking of a form,
// its background, the labels painted over it and their hints, its close
// request, and the focus when it becomes active.
#include "ui/win32/Win32WidgetSet.h"

#include <algorithm>

namespace Win32Forms {

// Made once, with its final frame around the scaled client size, owned by
// the application window. Placed when it first shows.
Window::Window(Application& app, const Forms::FormResource& resource, Forms::TForm& events)
    : app_(app), resource_(resource), events_(events)
{
    RECT frame{0, 0, Scaled(resource_.ClientWidth), Scaled(resource_.ClientHeight)};
    ::AdjustWindowRectEx(&frame, Style(), FALSE, ExStyle());
    window_ = CreateWindowFor(this, ExStyle(), Style(), Wide(resource_.Caption), frame, app_.Handle());
    SetProgramIcons(window_);
    // A dialog frame's window menu has Move and Close alone.
    if (HMENU menu = ::GetSystemMenu(window_, FALSE))
        for (UINT command : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE})
            ::DeleteMenu(menu, command, MF_BYCOMMAND);
    // The labels' hints: one tooltip control, topmost as the form, shown
    // while it is inactive too, watching the form's mouse itself (each tool
    // is TTF_SUBCLASS). Its class comes with the manifest's common controls
    // 6, as the lists' does: the program imports no comctl32.
    tooltip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
}

RECT Window::Scaled(const Forms::TRect& r) const
{
    const int left = Scaled(r.Left), top = Scaled(r.Top);
    return RECT{left, top, left + Scaled(r.Width), top + Scaled(r.Height)};
}

// The dialog frame: caption, no sizing border, at most the close box (the
// system menu).
DWORD Window::Style() const
{
    const DWORD menu = (resource_.BorderIcons & Forms::biSystemMenu) ? WS_SYSMENU : 0;
    return WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_CAPTION | menu;
}

DWORD Window::ExStyle() const
{
    const DWORD top = resource_.FormStyle == Forms::TFormStyle::fsStayOnTop ? WS_EX_TOPMOST : 0;
    return top | WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
}

void Window::Show()
{
    // The main form shows: so does the taskbar button.
    if (app_.MainForm() == this && !::IsWindowVisible(app_.Handle()))
        ::ShowWindow(app_.Handle(), SW_SHOWNORMAL);
    PlaceOnFirstShow();
    ::ShowWindow(window_, SW_SHOW);
}

// Centred on the whole desktop, frame included, the first time only: once
// it is shown the window stays where the user puts it.
void Window::PlaceOnFirstShow()
{
    if (std::exchange(shownBefore_, true))
        return;
    RECT r{};
    ::GetWindowRect(window_, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN) + (::GetSystemMetrics(SM_CXVIRTUALSCREEN) - width) / 2;
    const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN) + (::GetSystemMetrics(SM_CYVIRTUALSCREEN) - height) / 2;
    ::SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Tab and Shift+Tab follow the window order of the children: the lists are
// put into it by their tab order, the first one on top. (Labels have no
// window and take no focus.)
void Window::Add(ComboBox* combo, int tabOrder)
{
    combos_.emplace_back(tabOrder, combo);
    std::stable_sort(combos_.begin(), combos_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    HWND after = HWND_TOP;
    for (const auto& [order, list] : combos_) {
        ::SetWindowPos(list->Handle(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = list->Handle();
    }
}

void Window::Remove(ComboBox* combo)
{
    std::erase_if(combos_, [combo](const auto& entry) { return entry.second == combo; });
}

ComboBox* Window::ComboBoxOf(HWND control) const
{
    for (const auto& [order, combo] : combos_)
        if (control && combo->Handle() == control)
            return combo;
    return nullptr;
}

void Window::Paint(HDC dc) const
{
    RECT client{};
    ::GetClientRect(window_, &client);
    ::SetDCBrushColor(dc, BackgroundColor());
    ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
    for (const Label* label : labels_)
        label->Paint(dc);
}

LRESULT Window::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT paints the background with the labels
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        Paint(::BeginPaint(window, &ps));
        ::EndPaint(window, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_COMMAND:
        // IsDialogMessage sends IDOK and IDCANCEL for Return and Escape with
        // no control behind them: a form has no default buttons.
        if (ComboBox* combo = ComboBoxOf(reinterpret_cast<HWND>(lParam)))
            combo->Notify(HIWORD(wParam));
        return 0;
    case kCheckPick:
        if (ComboBox* combo = ComboBoxOf(reinterpret_cast<HWND>(wParam)))
            combo->CheckPick();
        return 0;
    case WM_ACTIVATE:
        // Whenever the form becomes active the focus goes to its first
        // control in tab order.
        if (LOWORD(wParam) == WA_INACTIVE || HIWORD(wParam))
            break;
        [[fallthrough]];
    case WM_SETFOCUS:
        if (HWND first = ::GetNextDlgTabItem(window, nullptr, FALSE)) {
            ::SetFocus(first);
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        // The main form minimises the way its taskbar button does.
        if ((wParam & 0xFFF0) == SC_MINIMIZE && app_.MainForm() == this) {
            ::SendMessageW(app_.Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
            return 0;
        }
        break;
    case WM_CLOSE:
        // The close box, Alt+F4, the window menu's and the taskbar button's
        // Close. The form layer decides what happens; nothing is destroyed.
        events_.CloseRequest();
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

std::unique_ptr<Forms::LabelPeer> Window::CreateLabel(const Forms::LabelResource& r, const Forms::TFont& font)
{
    return std::make_unique<Label>(*this, r, font);
}

Label::Label(Window& form, const Forms::LabelResource& resource, const Forms::TFont& font)
    : form_(form), resource_(resource), bounds_(form.Scaled(resource.Bounds)), text_(Wide(resource.Caption)),
      color_(font.Color), font_(font, form.PixelsPerInch())
{
    form_.Add(this);
}

// The label's rectangle is a tool of the form's tooltip control (in the size
// every comctl32 version takes), added with the first hint, updated after.
void Label::SetHint(const std::string& utf8)
{
    std::wstring text = Wide(utf8);
    TTTOOLINFOW tool{TTTOOLINFOW_V2_SIZE, TTF_SUBCLASS, form_.Handle(), reinterpret_cast<UINT_PTR>(this),
                     bounds_, nullptr, text.data(), 0, nullptr};
    ::SendMessageW(form_.Tooltip(), hinted_ ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    hinted_ = true;
}

// Centred at the top, on one line unless it wraps. No prefix characters: an
// "&" is shown as it is.
UINT Label::DrawFlags() const
{
    return DT_NOPREFIX | DT_EXPANDTABS | DT_CENTER | DT_TOP | (resource_.WordWrap ? DT_WORDBREAK : DT_SINGLELINE);
}

// Opaque, a label fills its rectangle with the form's colour first;
// transparent, it draws its text over whatever the form painted there.
void Label::Paint(HDC dc) const
{
    if (!resource_.Transparent) {
        ::SetDCBrushColor(dc, form_.BackgroundColor());
        ::FillRect(dc, &bounds_, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
    }
    const int saved = ::SaveDC(dc);
    ::SelectObject(dc, font_.Get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, TextColor());
    RECT r = bounds_;
    ::DrawTextW(dc, text_.c_str(), static_cast<int>(text_.size()), &r, DrawFlags());
    ::RestoreDC(dc, saved);
}

}  // namespace Win32Forms

// Forms and their labels: the frame, size, place and stacking of a form,
// its background, the labels painted over it, its close request, and the
// focus when it becomes active.
#include "ui/win32/Win32WidgetSet.h"

#include <algorithm>

namespace Win32Forms {

namespace {

ATOM RegisterFormClass(WNDPROC windowProc)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hIcon = ProgramIcon(::GetSystemMetrics(SM_CXICON));
    wc.hIconSm = ProgramIcon(::GetSystemMetrics(SM_CXSMICON));
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = nullptr;  // WM_PAINT fills the background itself
    wc.lpszClassName = kFormClass;
    return ::RegisterClassExW(&wc);
}

ATOM FormClass(WNDPROC windowProc)
{
    static const ATOM atom = RegisterFormClass(windowProc);
    return atom;
}

HWND OwnerOfForms()
{
    Application* app = Application::Current();
    return app ? app->Handle() : nullptr;
}

}  // namespace

// ---- Window --------------------------------------------------------------------

Window::Window(Forms::FormEvents& events) : events_(events)
{
    FormClass(&Window::WindowProc);
    window_ = ::CreateWindowExW(ExStyle(), kFormClass, L"", Style(), 0, 0, 0, 0, OwnerOfForms(),
                                nullptr, ::GetModuleHandleW(nullptr), this);
    TrimSystemMenu();
    SetProgramIcons(window_);
}

Window::~Window()
{
    if (window_) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        ::DestroyWindow(window_);
    }
}

Window* Window::FromHandle(HWND window)
{
    if (!window || ::GetClassLongPtrW(window, GCW_ATOM) != FormClass(&Window::WindowProc))
        return nullptr;
    return reinterpret_cast<Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

int Window::Scaled(int design) const
{
    return Scale(design, pixelsPerInch_);
}

RECT Window::Scaled(const Forms::TRect& r) const
{
    const int left = Scaled(r.Left);
    const int top = Scaled(r.Top);
    return RECT{left, top, left + Scaled(r.Width), top + Scaled(r.Height)};
}

void Window::SetOwner(HWND owner)
{
    ::SetWindowLongPtrW(window_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
}

// ---- settings ------------------------------------------------------------------

void Window::SetPixelsPerInch(int ppi)
{
    pixelsPerInch_ = ppi > 0 ? ppi : 96;
    ApplySize();
}

void Window::SetCaption(const std::string& utf8)
{
    ::SetWindowTextW(window_, Wide(utf8).c_str());
}

void Window::SetDesignPosition(int left, int top)
{
    designLeft_ = left;
    designTop_ = top;
}

void Window::SetClientSize(int width, int height)
{
    designWidth_ = width;
    designHeight_ = height;
    ApplySize();
}

void Window::SetBorderStyle(Forms::TFormBorderStyle style)
{
    borderStyle_ = style;
    ApplyFrame();
}

void Window::SetBorderIcons(Forms::TBorderIcons icons)
{
    borderIcons_ = icons;
    ApplyFrame();
}

void Window::SetFormStyle(Forms::TFormStyle style)
{
    formStyle_ = style;
    ApplyStacking();
}

void Window::SetPosition(Forms::TPosition position)
{
    position_ = position;
}

void Window::SetColor(Forms::TColor color)
{
    color_ = color;
    ::InvalidateRect(window_, nullptr, FALSE);
}

// The form's own font is what its lists use unless they have one; the
// labels and lists get it from the form layer.
void Window::SetFont(const Forms::TFont& font)
{
    font_ = font;
    hfont_ = CreateFontOf(font_, pixelsPerInch_);
    ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(hfont_.Get()), FALSE);
}

void Window::Show()
{
    Application* app = Application::Current();
    if (app && app->MainForm() == this)
        app->ShowTaskbarButton();
    PlaceOnFirstShow();
    ::ShowWindow(window_, SW_SHOW);
}

void Window::Hide()
{
    ::ShowWindow(window_, SW_HIDE);
}

// ---- frame, size, place ----------------------------------------------------------

// bsDialog: caption and dialog frame, no sizing border, at most the close box
// (the system menu). bsSingle and bsSizeable take the minimise and maximise
// boxes that the border icons ask for.
DWORD Window::Style() const
{
    using Forms::TFormBorderStyle;
    DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    if (borderStyle_ == TFormBorderStyle::bsNone)
        return style;
    style |= WS_CAPTION;
    if (borderIcons_ & Forms::biSystemMenu)
        style |= WS_SYSMENU;
    if (borderStyle_ == TFormBorderStyle::bsSizeable)
        style |= WS_THICKFRAME;
    if (borderStyle_ != TFormBorderStyle::bsDialog) {
        if (borderIcons_ & Forms::biMinimize)
            style |= WS_MINIMIZEBOX;
        if (borderIcons_ & Forms::biMaximize)
            style |= WS_MAXIMIZEBOX;
    }
    return style;
}

DWORD Window::ExStyle() const
{
    using Forms::TFormBorderStyle;
    DWORD ex = 0;
    if (borderStyle_ == TFormBorderStyle::bsDialog)
        ex |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
    else if (borderStyle_ != TFormBorderStyle::bsNone)
        ex |= WS_EX_WINDOWEDGE;
    if (formStyle_ == Forms::TFormStyle::fsStayOnTop)
        ex |= WS_EX_TOPMOST;
    return ex;
}

// The styles of a window that exists: the bits that tell its state
// (visible, minimised, top-most) stay as they are.
void Window::ApplyFrame()
{
    const LONG_PTR state = ::GetWindowLongPtrW(window_, GWL_STYLE) &
                           (WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_DISABLED);
    ::SetWindowLongPtrW(window_, GWL_STYLE, static_cast<LONG_PTR>(Style()) | state);
    const LONG_PTR topmost = ::GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_TOPMOST;
    ::SetWindowLongPtrW(window_, GWL_EXSTYLE,
                        (static_cast<LONG_PTR>(ExStyle()) & ~LONG_PTR{WS_EX_TOPMOST}) | topmost);
    ::SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    TrimSystemMenu();
    ApplySize();
}

// Top-most is a place in the window order, not a style to set.
void Window::ApplyStacking()
{
    const HWND after = formStyle_ == Forms::TFormStyle::fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST;
    ::SetWindowPos(window_, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The design client size, scaled, with the frame around it.
void Window::ApplySize()
{
    RECT r{0, 0, Scaled(designWidth_), Scaled(designHeight_)};
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE));
    const auto ex = static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_EXSTYLE));
    ::AdjustWindowRectEx(&r, style, FALSE, ex);
    ::SetWindowPos(window_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A window that cannot change its size offers neither Size nor the
// minimise and maximise commands; what is left is Move and Close.
void Window::TrimSystemMenu()
{
    ::GetSystemMenu(window_, TRUE);  // back to the full menu first
    if (borderStyle_ != Forms::TFormBorderStyle::bsDialog)
        return;
    HMENU menu = ::GetSystemMenu(window_, FALSE);
    if (!menu)
        return;
    for (UINT command : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE})
        ::DeleteMenu(menu, command, MF_BYCOMMAND);
}

// Centred on the whole desktop, frame included, the first time only: once
// it is shown the window stays where the user puts it.
void Window::PlaceOnFirstShow()
{
    if (shownBefore_)
        return;
    shownBefore_ = true;

    RECT r{};
    ::GetWindowRect(window_, &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    int left = Scaled(designLeft_);
    int top = Scaled(designTop_);
    if (position_ == Forms::TPosition::poDesktopCenter) {
        left = ::GetSystemMetrics(SM_XVIRTUALSCREEN) + (::GetSystemMetrics(SM_CXVIRTUALSCREEN) - width) / 2;
        top = ::GetSystemMetrics(SM_YVIRTUALSCREEN) + (::GetSystemMetrics(SM_CYVIRTUALSCREEN) - height) / 2;
    }
    ::SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- controls ------------------------------------------------------------------

void Window::AddLabel(Label* label)
{
    labels_.push_back(label);
}

void Window::RemoveLabel(Label* label)
{
    std::erase(labels_, label);
}

void Window::AddComboBox(ComboBox* combo)
{
    combos_.push_back(combo);
}

void Window::RemoveComboBox(ComboBox* combo)
{
    std::erase(combos_, combo);
}

ComboBox* Window::ComboBoxById(int id) const
{
    for (ComboBox* combo : combos_)
        if (combo->Id() == id)
            return combo;
    return nullptr;
}

void Window::InvalidateArea(const RECT& area)
{
    ::InvalidateRect(window_, &area, FALSE);
}

// Tab and Shift+Tab follow the window order of the children: the lists are
// put into it by their tab order, the first one on top. (Labels have no
// window and take no focus.)
void Window::ArrangeTabOrder()
{
    std::vector<ComboBox*> order = combos_;
    std::stable_sort(order.begin(), order.end(),
                     [](const ComboBox* a, const ComboBox* b) { return a->TabOrder() < b->TabOrder(); });
    HWND after = HWND_TOP;
    for (const ComboBox* combo : order) {
        if (!combo->Handle())
            continue;
        ::SetWindowPos(combo->Handle(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = combo->Handle();
    }
}

HWND Window::FirstInTabOrder() const
{
    for (HWND child = ::GetWindow(window_, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const auto style = ::GetWindowLongPtrW(child, GWL_STYLE);
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED))
            return child;
    }
    return nullptr;
}

// ---- painting ------------------------------------------------------------------

void Window::Paint(HDC dc) const
{
    RECT client{};
    ::GetClientRect(window_, &client);
    ::SetDCBrushColor(dc, BackgroundColor());
    ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
    for (const Label* label : labels_)
        label->Paint(dc);
}

void Window::OnPaint()
{
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(window_, &ps);
    Paint(dc);
    ::EndPaint(window_, &ps);
}

// ---- events --------------------------------------------------------------------

void Window::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // IsDialogMessage sends IDOK and IDCANCEL for Return and Escape with no
    // control behind them: a form has no default buttons.
    const auto control = reinterpret_cast<HWND>(lParam);
    if (!control)
        return;
    for (ComboBox* combo : combos_) {
        if (combo->Handle() == control) {
            combo->OnNotify(HIWORD(wParam));
            return;
        }
    }
}

// Whenever the form becomes active the focus goes to its first control in
// tab order.
bool Window::OnActivate(WPARAM wParam)
{
    const bool activated = LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam);
    HWND first = FirstInTabOrder();
    if (!activated || !first)
        return false;
    ::SetFocus(first);
    return true;
}

// The close box, Alt+F4 and the window menu's Close all end up here, as
// does Close on the taskbar button's menu (through the application
// window). The form layer decides what happens to the window; it is never
// destroyed here.
void Window::OnClose()
{
    if (EventsOpen())
        events_.CloseRequest();
}

LRESULT CALLBACK Window::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCCREATE)
        self->window_ = window;
    return self->HandleMessage(message, wParam, lParam);
}

LRESULT Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT paints the background with the labels
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_PRINTCLIENT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_COMMAND:
        OnCommand(wParam, lParam);
        return 0;
    case kCheckPick:
        if (ComboBox* combo = ComboBoxById(static_cast<int>(wParam)))
            combo->CheckPick();
        return 0;
    case WM_ACTIVATE:
        if (OnActivate(wParam))
            return 0;
        break;
    case WM_SETFOCUS:
        if (HWND first = FirstInTabOrder()) {
            ::SetFocus(first);
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        // The main form minimises the way its taskbar button does.
        if ((wParam & 0xFFF0) == SC_MINIMIZE) {
            Application* app = Application::Current();
            if (app && app->MainForm() == this) {
                ::SendMessageW(app->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
                return 0;
            }
        }
        break;
    case WM_CLOSE:
        OnClose();
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(window_, message, wParam, lParam);
}

// ---- Label ---------------------------------------------------------------------

Label::Label(Window& form) : form_(form)
{
    form_.AddLabel(this);
}

Label::~Label()
{
    Invalidate();
    form_.RemoveLabel(this);
}

void Label::Invalidate() const
{
    form_.InvalidateArea(bounds_);
}

void Label::SetBounds(const Forms::TRect& design)
{
    Invalidate();
    design_ = design;
    bounds_ = form_.Scaled(design_);
    Invalidate();
}

void Label::SetCaption(const std::string& utf8)
{
    text_ = Wide(utf8);
    Invalidate();
}

void Label::SetFont(const Forms::TFont& font)
{
    font_ = font;
    hfont_ = CreateFontOf(font_, form_.PixelsPerInch());
    Invalidate();
}

void Label::SetAlignment(Forms::TAlignment alignment)
{
    alignment_ = alignment;
    Invalidate();
}

void Label::SetLayout(Forms::TTextLayout layout)
{
    layout_ = layout;
    Invalidate();
}

void Label::SetTransparent(bool transparent)
{
    transparent_ = transparent;
    Invalidate();
}

void Label::SetWordWrap(bool wrap)
{
    wordWrap_ = wrap;
    Invalidate();
}

// One line, placed by DrawText itself; wrapped text is placed by
// LayoutOffset, since DrawText puts several lines only at the top. No
// prefix characters: an "&" is shown as it is.
UINT Label::DrawFlags() const
{
    UINT flags = DT_NOPREFIX | DT_EXPANDTABS;
    switch (alignment_) {
    case Forms::TAlignment::taLeftJustify: flags |= DT_LEFT; break;
    case Forms::TAlignment::taCenter: flags |= DT_CENTER; break;
    case Forms::TAlignment::taRightJustify: flags |= DT_RIGHT; break;
    }
    if (wordWrap_)
        return flags | DT_WORDBREAK | DT_TOP;
    flags |= DT_SINGLELINE;
    switch (layout_) {
    case Forms::TTextLayout::tlTop: flags |= DT_TOP; break;
    case Forms::TTextLayout::tlCenter: flags |= DT_VCENTER; break;
    case Forms::TTextLayout::tlBottom: flags |= DT_BOTTOM; break;
    }
    return flags;
}

int Label::LayoutOffset(HDC dc) const
{
    if (!wordWrap_ || layout_ == Forms::TTextLayout::tlTop)
        return 0;
    RECT needed = bounds_;
    ::DrawTextW(dc, text_.c_str(), static_cast<int>(text_.size()), &needed, DrawFlags() | DT_CALCRECT);
    const int spare = (bounds_.bottom - bounds_.top) - (needed.bottom - needed.top);
    return layout_ == Forms::TTextLayout::tlCenter ? spare / 2 : spare;
}

// Opaque, a label fills its rectangle with the form's colour first;
// transparent, it draws its text over whatever the form painted there.
void Label::Paint(HDC dc) const
{
    if (!transparent_) {
        ::SetDCBrushColor(dc, form_.BackgroundColor());
        ::FillRect(dc, &bounds_, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
    }
    HGDIOBJ oldFont = ::SelectObject(dc, hfont_.Get() ? hfont_.Get() : ::GetStockObject(DEFAULT_GUI_FONT));
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = ::SetTextColor(dc, TextColor());

    RECT r = bounds_;
    r.top += LayoutOffset(dc);
    ::DrawTextW(dc, text_.c_str(), static_cast<int>(text_.size()), &r, DrawFlags());

    ::SetTextColor(dc, oldColor);
    ::SetBkMode(dc, oldMode);
    ::SelectObject(dc, oldFont);
}

}  // namespace Win32Forms

// The form layer on the Win32 API (user32, gdi32, kernel32, wide-character
// calls throughout), the way the VCL puts it on Windows:
//
//  - an application window of zero size that owns the taskbar button and
//    carries the application title and icon; every form is owned by it, so
//    no form has a button of its own;
//  - a form is a top-level window with its own class; its labels are not
//    windows but are painted by the form (they are drawn over its
//    background, as graphic controls are);
//  - a list is a "COMBOBOX" child window, its change event taken from the
//    notifications it sends to the form;
//  - a timer is a window timer on a message-only window of its own, its
//    ticks coming through the message loop as WM_TIMER.
//
// Linking thermo_forms_win32 makes it the program's widget set.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/forms/WidgetSet.h"

namespace Win32Forms {

class ComboBox;
class Label;

// ---- text, sizes, colours, fonts -------------------------------------------

std::wstring Wide(const std::string& utf8);

// The screen's resolution (LOGPIXELSY): what the desktop's font size
// setting changes.
int ScreenPixelsPerInch();

// A design size at designPpi in this screen's pixels.
int Scale(int design, int designPpi);

COLORREF ColorRefOf(Forms::TColor color);

// An owned GDI object, deleted when it goes.
template <class H>
class GdiObject {
public:
    GdiObject() = default;
    explicit GdiObject(H handle) : handle_(handle) {}
    ~GdiObject() { Reset(); }
    GdiObject(GdiObject&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    GdiObject& operator=(GdiObject&& other) noexcept
    {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    H Get() const { return handle_; }
    void Reset()
    {
        if (handle_)
            ::DeleteObject(handle_);
        handle_ = nullptr;
    }

private:
    H handle_ = nullptr;
};

// The font as the designer states it: the character height (a negative
// lfHeight) scaled from designPpi to the screen.
GdiObject<HFONT> CreateFontOf(const Forms::TFont& font, int designPpi);

// The program's icon (the resource MAINICON) at the given size; shared,
// never destroyed. Null when the program has none.
HICON ProgramIcon(int size);
// Gives a top-level window the program's icon, large and small.
void SetProgramIcons(HWND window);

// ---- the application window --------------------------------------------------

class Window;

class Application : public Forms::ApplicationPeer {
public:
    Application();
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    void SetTitle(const std::string& utf8) override;
    void SetMainForm(Forms::FormPeer* form) override;
    void Run() override;
    void Quit() override;

    HWND Handle() const { return window_; }
    Window* MainForm() const { return mainForm_; }

    // Shows the application window, and with it the taskbar button; the
    // main form calls this when it shows.
    void ShowTaskbarButton();

    // True once the message loop has ended: from then on no event of any
    // peer reaches the form layer.
    bool LoopEnded() const { return loopEnded_; }

    // The one application peer that exists, or null.
    static Application* Current();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void TrimSystemMenu();
    void ActivateMainForm();
    void Dispatch(MSG& message);
    static bool IsAltF4(const MSG& message);

    HWND window_ = nullptr;
    Window* mainForm_ = nullptr;
    bool running_ = false;
    bool quit_ = false;
    bool loopEnded_ = false;
};

// True while events may reach the form layer.
bool EventsOpen();

// ---- forms ---------------------------------------------------------------------

class Window : public Forms::FormPeer {
public:
    explicit Window(Forms::FormEvents& events);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void SetPixelsPerInch(int ppi) override;
    void SetCaption(const std::string& utf8) override;
    void SetDesignPosition(int left, int top) override;
    void SetClientSize(int width, int height) override;
    void SetBorderStyle(Forms::TFormBorderStyle style) override;
    void SetBorderIcons(Forms::TBorderIcons icons) override;
    void SetFormStyle(Forms::TFormStyle style) override;
    void SetPosition(Forms::TPosition position) override;
    void SetColor(Forms::TColor color) override;
    void SetFont(const Forms::TFont& font) override;
    void Show() override;
    void Hide() override;

    HWND Handle() const { return window_; }
    // The form behind a window handle, or null when it is none of ours.
    static Window* FromHandle(HWND window);

    // Design pixels to this screen's pixels.
    int Scaled(int design) const;
    RECT Scaled(const Forms::TRect& design) const;
    int PixelsPerInch() const { return pixelsPerInch_; }
    COLORREF BackgroundColor() const { return ColorRefOf(color_); }

    // The owner of every form: the application window.
    void SetOwner(HWND owner);

    // Controls register themselves while they live.
    void AddLabel(Label* label);
    void RemoveLabel(Label* label);
    void AddComboBox(ComboBox* combo);
    void RemoveComboBox(ComboBox* combo);
    // Repaints the part of the client area given in screen pixels.
    void InvalidateArea(const RECT& area);
    // Puts the lists into the window order that Tab follows.
    void ArrangeTabOrder();
    // The first control in tab order, or null.
    HWND FirstInTabOrder() const;
    // A new identifier for a child control (never IDOK or IDCANCEL).
    int NextControlId() { return nextControlId_++; }
    ComboBox* ComboBoxById(int id) const;

    // Paints the background and the labels into dc.
    void Paint(HDC dc) const;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCommand(WPARAM wParam, LPARAM lParam);
    bool OnActivate(WPARAM wParam);
    void OnClose();
    void OnPaint();

    DWORD Style() const;
    DWORD ExStyle() const;
    void ApplyFrame();
    void ApplyStacking();
    void ApplySize();
    void TrimSystemMenu();
    void PlaceOnFirstShow();

    Forms::FormEvents& events_;
    HWND window_ = nullptr;
    int pixelsPerInch_ = 96;
    int designLeft_ = 0, designTop_ = 0;
    int designWidth_ = 0, designHeight_ = 0;
    Forms::TFormBorderStyle borderStyle_ = Forms::TFormBorderStyle::bsSizeable;
    Forms::TBorderIcons borderIcons_ = Forms::biSystemMenu | Forms::biMinimize | Forms::biMaximize;
    Forms::TFormStyle formStyle_ = Forms::TFormStyle::fsNormal;
    Forms::TPosition position_ = Forms::TPosition::poDesigned;
    Forms::TColor color_ = Forms::clBtnFace;
    Forms::TFont font_;
    GdiObject<HFONT> hfont_;
    bool shownBefore_ = false;
    std::vector<Label*> labels_;
    std::vector<ComboBox*> combos_;
    int nextControlId_ = 100;
};

// ---- labels --------------------------------------------------------------------

// A label has no window: the form paints its text over its own background.
class Label : public Forms::LabelPeer {
public:
    explicit Label(Window& form);
    ~Label() override;
    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;

    void SetBounds(const Forms::TRect& design) override;
    void SetCaption(const std::string& utf8) override;
    void SetFont(const Forms::TFont& font) override;
    void SetAlignment(Forms::TAlignment alignment) override;
    void SetLayout(Forms::TTextLayout layout) override;
    void SetTransparent(bool transparent) override;
    void SetWordWrap(bool wrap) override;

    const std::wstring& Text() const { return text_; }
    // Where it is drawn, in the form's client pixels.
    RECT Bounds() const { return bounds_; }
    HFONT Font() const { return hfont_.Get(); }
    COLORREF TextColor() const { return ColorRefOf(font_.Color); }
    bool Transparent() const { return transparent_; }
    // The DrawText format: alignment, layout, one line unless it wraps.
    UINT DrawFlags() const;

    void Paint(HDC dc) const;

private:
    void Invalidate() const;
    int LayoutOffset(HDC dc) const;

    Window& form_;
    Forms::TRect design_;
    RECT bounds_{};
    std::wstring text_;
    Forms::TFont font_;
    GdiObject<HFONT> hfont_;
    Forms::TAlignment alignment_ = Forms::TAlignment::taLeftJustify;
    Forms::TTextLayout layout_ = Forms::TTextLayout::tlTop;
    bool transparent_ = false;
    bool wordWrap_ = false;
};

// ---- lists ---------------------------------------------------------------------

class ComboBox : public Forms::ComboBoxPeer {
public:
    ComboBox(Window& form, Forms::ComboBoxEvents& events);
    ~ComboBox() override;
    ComboBox(const ComboBox&) = delete;
    ComboBox& operator=(const ComboBox&) = delete;

    void SetBounds(const Forms::TRect& design) override;
    void SetStyle(Forms::TComboBoxStyle style) override;
    void SetItems(const std::vector<std::string>& utf8) override;
    void SetItemIndex(int index) override;
    void SetItemHeight(int designHeight) override;
    void SetTabOrder(int position) override;
    void SetFont(const Forms::TFont& font) override;

    HWND Handle() const { return window_; }
    int Id() const { return id_; }
    int TabOrder() const { return tabOrder_; }

    // A notification the control sent to the form (WM_COMMAND).
    void OnNotify(WORD code);
    // Runs from the message loop once the list has closed (kCheckPick).
    void CheckPick();

private:
    void Create();
    void Destroy();
    void ApplyFont();
    void ApplyItems();
    void ApplyItemHeight();
    void ApplyBounds();
    int CurrentSelection() const;
    void Report(int index);
    void PostCheckPick();

    Window& form_;
    Forms::ComboBoxEvents& events_;
    HWND window_ = nullptr;
    int id_ = 0;
    Forms::TComboBoxStyle style_ = Forms::TComboBoxStyle::csDropDown;
    Forms::TRect design_;
    std::vector<std::wstring> items_;
    int itemIndex_ = -1;  // the selection the form layer knows of
    int designItemHeight_ = 13;
    int tabOrder_ = 0;
    Forms::TFont font_;
    GdiObject<HFONT> hfont_;
    // Since the list last opened: whether a selection was reported, and
    // whether the user confirmed one (CBN_SELENDOK). A closed list (arrow
    // keys) confirms too, and has no pick of its own to report.
    bool reportedSinceDropDown_ = true;
    bool confirmed_ = false;
    bool checkPosted_ = false;
};

// ---- timers --------------------------------------------------------------------

class Timer : public Forms::TimerPeer {
public:
    explicit Timer(Forms::TimerEvents& events);
    ~Timer() override;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void Configure(bool enabled, int intervalMs) override;

    // The message-only window that receives the ticks.
    HWND Handle() const { return window_; }
    static constexpr UINT_PTR kTimerId = 1;

private:
    using Clock = std::chrono::steady_clock;

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool Due();  // on a WM_TIMER: whether a period is over; re-arms the timer
    bool Arm(Clock::duration wait);

    Forms::TimerEvents& events_;
    HWND window_ = nullptr;
    bool running_ = false;
    Clock::duration interval_{};
    Clock::time_point due_{};  // when the next tick may come
};

// ---- the widget set ------------------------------------------------------------

class WidgetSet : public Forms::WidgetSet {
public:
    std::unique_ptr<Forms::ApplicationPeer> CreateApplication() override;
    std::unique_ptr<Forms::FormPeer> CreateForm(Forms::FormEvents& events) override;
    std::unique_ptr<Forms::LabelPeer> CreateLabel(Forms::FormPeer& parent) override;
    std::unique_ptr<Forms::ComboBoxPeer> CreateComboBox(Forms::FormPeer& parent,
                                                        Forms::ComboBoxEvents& events) override;
    std::unique_ptr<Forms::TimerPeer> CreateTimer(Forms::TimerEvents& events) override;
};

// Posted to a form by a list that closed; wParam is the list's identifier.
inline constexpr UINT kCheckPick = WM_APP + 2;

// The module's window classes.
extern const wchar_t* const kApplicationClass;
extern const wchar_t* const kFormClass;
extern const wchar_t* const kTimerClass;

}  // namespace Win32Forms

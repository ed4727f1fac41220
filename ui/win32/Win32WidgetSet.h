// The form layer on the Win32 API (user32, gdi32, kernel32, wide-character
// calls throughout), the way the VCL puts it on Windows:
//
//  - an application window of zero size that owns the taskbar button and
//    carries the application title and icon; every form is owned by it, so
//    no form has a button of its own;
//  - a form is a top-level window; its labels are not windows but are
//    painted by the form (they are drawn over its background, as graphic
//    controls are);
//  - a list is a "COMBOBOX" child window, its change event taken from the
//    notifications it sends to the form;
//  - a timer is a window timer on a message-only window of its own, its
//    ticks coming through the message loop as WM_TIMER.
//
// The application window, the forms and the timer windows are of one window
// class, whose window procedure hands each message to the object the window
// was made for. Linking thermo_forms_win32 makes it the program's widget set.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/forms/WidgetSet.h"

namespace Win32Forms {

// ---- text, sizes, colours, fonts, icons ------------------------------------

std::wstring Wide(const std::string& utf8);

// A design size at designPpi in this screen's pixels (LOGPIXELSY: what the
// desktop's font size setting changes).
int Scale(int design, int designPpi);

COLORREF ColorRefOf(Forms::TColor color);

// An owned font, deleted when it goes.
class Font {
public:
    // The font as the designer states it: the character height (a negative
    // lfHeight) scaled from designPpi to the screen.
    Font(const Forms::TFont& font, int designPpi);
    ~Font() { ::DeleteObject(handle_); }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    HFONT Get() const { return handle_; }

private:
    HFONT handle_;
};

// Gives a top-level window the program's icon (the resource MAINICON).
void SetProgramIcons(HWND window);

// ---- the window class --------------------------------------------------------

class MessageTarget {
public:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~MessageTarget() = default;
};

// A window of the widget set's class; its messages go to target (none:
// DefWindowProc). The size is that of the whole window.
HWND CreateWindowFor(MessageTarget* target, DWORD exStyle, DWORD style, const std::wstring& text,
                     RECT place, HWND parent);
// The target a window of the class was made for, or null.
MessageTarget* TargetOf(HWND window);
// Destroys it with no message reaching its target any more.
void DestroyWindowOf(HWND window);

// ---- the application window --------------------------------------------------

class Window;

class Application : public Forms::ApplicationPeer, public MessageTarget {
public:
    Application();
    ~Application();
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
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void ActivateMainForm();
    void Dispatch(MSG& message);

    HWND window_ = nullptr;
    Window* mainForm_ = nullptr;
    bool running_ = false;
    bool quit_ = false;
    bool loopEnded_ = false;
};

// True while events may reach the form layer.
bool EventsOpen();

// ---- forms and their labels ----------------------------------------------------

class ComboBox;
class Label;

class Window : public Forms::FormPeer, public MessageTarget {
public:
    Window(const Forms::FormResource& resource, Forms::FormEvents& events);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void Show() override;
    void Hide() override;

    HWND Handle() const { return window_; }
    // The form behind a window handle, or null when it is none of ours.
    static Window* FromHandle(HWND window);

    // Design pixels to this screen's pixels.
    int Scaled(int design) const { return Scale(design, resource_.PixelsPerInch); }
    RECT Scaled(const Forms::TRect& design) const;
    int PixelsPerInch() const { return resource_.PixelsPerInch; }
    COLORREF BackgroundColor() const { return ColorRefOf(resource_.Color); }

    // Controls register themselves while they live.
    void Add(Label* label);
    void Remove(Label* label);
    // The lists take their places in the window order that Tab follows.
    void Add(ComboBox* combo, int tabOrder);
    void Remove(ComboBox* combo);
    // A new identifier for a child control (never IDOK or IDCANCEL).
    int NextControlId() { return 100 + static_cast<int>(combos_.size()); }

    // Paints the background and the labels into dc.
    void Paint(HDC dc) const;

private:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    ComboBox* ComboBoxOf(HWND control) const;
    HWND FirstInTabOrder() const;
    void OnPaint();
    DWORD Style() const;
    DWORD ExStyle() const;
    void TrimSystemMenu();
    void PlaceOnFirstShow();

    const Forms::FormResource& resource_;
    Forms::FormEvents& events_;
    Font font_;
    HWND window_ = nullptr;
    bool shownBefore_ = false;
    std::vector<Label*> labels_;
    std::vector<std::pair<int, ComboBox*>> combos_;  // by tab order
};

// A label has no window: the form paints its text over its own background.
class Label : public Forms::LabelPeer {
public:
    Label(Window& form, const Forms::LabelResource& resource, const Forms::TFont& font);
    ~Label();
    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;

    void SetCaption(const std::string& utf8) override;

    const std::wstring& Text() const { return text_; }
    // Where it is drawn, in the form's client pixels.
    RECT Bounds() const { return bounds_; }
    HFONT Font() const { return font_.Get(); }
    COLORREF TextColor() const { return ColorRefOf(color_); }
    bool Transparent() const { return resource_.Transparent; }
    // The DrawText format: alignment, layout, one line unless it wraps.
    UINT DrawFlags() const;

    void Paint(HDC dc) const;

private:
    void Invalidate() const;
    int LayoutOffset(HDC dc) const;

    Window& form_;
    const Forms::LabelResource& resource_;
    RECT bounds_;
    std::wstring text_;
    Forms::TColor color_;
    Win32Forms::Font font_;
};

// ---- lists ---------------------------------------------------------------------

class ComboBox : public Forms::ComboBoxPeer {
public:
    ComboBox(Window& form, const Forms::ComboBoxResource& resource, const Forms::TFont& font,
             Forms::ComboBoxEvents& events);
    ~ComboBox();
    ComboBox(const ComboBox&) = delete;
    ComboBox& operator=(const ComboBox&) = delete;

    void SetItems(const std::vector<std::string>& utf8) override;
    void SetItemIndex(int index) override;

    HWND Handle() const { return window_; }

    // A notification the control sent to the form (WM_COMMAND).
    void Notify(WORD code);
    // Runs from the message loop once the list has closed (kCheckPick).
    void CheckPick();

private:
    int CurrentSelection() const;
    void Report(int index);
    void PlaceAndSize();

    Window& form_;
    Forms::ComboBoxEvents& events_;
    const Forms::TRect design_;
    const int itemHeight_;
    Font font_;
    HWND window_ = nullptr;
    int items_ = 0;
    int itemIndex_ = -1;  // the selection the form layer knows of
    // Since the list last opened: whether a selection was reported, and
    // whether the user confirmed one (CBN_SELENDOK). A closed list (arrow
    // keys) confirms too, and has no pick of its own to report.
    bool reportedSinceDropDown_ = true;
    bool confirmed_ = false;
    bool checkPosted_ = false;
};

// Posted to a form by a list that closed; wParam is the list's window.
inline constexpr UINT kCheckPick = WM_APP + 2;

// ---- timers --------------------------------------------------------------------

class Timer : public Forms::TimerPeer {
public:
    Timer(const Forms::TimerResource& resource, Forms::TimerEvents& events);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void SetEnabled(bool enabled) override;

    // The message-only window that receives the ticks.
    HWND Handle() const { return window_; }

private:
    static void CALLBACK Elapsed(HWND window, UINT message, UINT_PTR timer, DWORD time);

    Forms::TimerEvents& events_;
    const int interval_;
    HWND window_ = nullptr;
    bool running_ = false;
};

}  // namespace Win32Forms

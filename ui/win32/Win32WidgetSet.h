// The form layer on the Win32 API (wide-character calls throughout), the way
// the VCL puts it on Windows: a zero-size application window owns the
// taskbar button and every form; a form's labels are painted by the form
// (graphic controls), their hints tools of its tooltip control; a list is a
// "COMBOBOX" child; a timer is a window timer on a message-only window.
// Application, form and timer windows are of one window class, whose window
// procedure hands each message to the object the window was made for.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/forms/Forms.h"

namespace Win32Forms {

std::wstring Wide(const std::string& utf8);
// A design size at designPpi in this screen's pixels (LOGPIXELSY: what the
// desktop's font size setting changes).
int Scale(int design, int designPpi);
COLORREF ColorRefOf(Forms::TColor color);
// Gives a top-level window the program's icon (the resource MAINICON).
void SetProgramIcons(HWND window);

// A font, its character height scaled from designPpi to the screen.
class Font {
public:
    Font(const Forms::TFont& font, int designPpi);
    Font(const Font&) = delete;
    ~Font() { ::DeleteObject(handle_); }
    HFONT Get() const { return handle_; }

private:
    HFONT handle_;
};

class MessageTarget {
public:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~MessageTarget() = default;
};

// A window of the class, its messages going to target (none: DefWindowProc).
HWND CreateWindowFor(MessageTarget* target, DWORD exStyle, DWORD style, const std::wstring& text,
                     RECT place, HWND parent);
// The target a window of the class was made for, or null.
MessageTarget* TargetOf(HWND window);
// Destroys it with no message reaching its target any more.
void DestroyWindowOf(HWND window);

class Window;

class Application : public Forms::ApplicationPeer, public MessageTarget {
public:
    Application();
    ~Application();

    std::unique_ptr<Forms::FormPeer> CreateForm(const Forms::FormResource& r, Forms::TForm& events) override;
    std::unique_ptr<Forms::TimerPeer> CreateTimer(const Forms::TimerResource& r, Forms::TTimer& events) override;

    // The taskbar shows the application window's text, minimised or not.
    void SetTitle(const std::string& utf8) override { ::SetWindowTextW(window_, Wide(utf8).c_str()); }
    void SetMainForm(Forms::FormPeer* form) override;
    void Run() override;
    void Quit() override
    {
        quit_ = true;
        if (running_)
            ::PostQuitMessage(0);
    }
    // Posts kSynchronize to the application window (any thread may post).
    void WakeMainThread() override;

    HWND Handle() const { return window_; }
    Window* MainForm() const { return mainForm_; }

private:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void ActivateMainForm();
    void Dispatch(MSG& message);

    HWND window_ = nullptr;
    Window* mainForm_ = nullptr;
    bool running_ = false, quit_ = false;
};

class ComboBox;
class Label;

class Window : public Forms::FormPeer, public MessageTarget {
public:
    Window(Application& app, const Forms::FormResource& resource, Forms::TForm& events);
    ~Window() { DestroyWindowOf(window_); }

    void Show() override;
    void Hide() override { ::ShowWindow(window_, SW_HIDE); }
    std::unique_ptr<Forms::LabelPeer> CreateLabel(const Forms::LabelResource& r, const Forms::TFont& font) override;
    std::unique_ptr<Forms::ComboBoxPeer> CreateComboBox(const Forms::ComboBoxResource& r, const Forms::TFont& font,
                                                        Forms::TComboBox& events) override;

    HWND Handle() const { return window_; }
    // The form behind a window handle, or null when it is none of ours.
    static Window* FromHandle(HWND window) { return dynamic_cast<Window*>(TargetOf(window)); }

    // Design pixels to this screen's pixels.
    int Scaled(int design) const { return Scale(design, resource_.PixelsPerInch); }
    RECT Scaled(const Forms::TRect& design) const;
    int PixelsPerInch() const { return resource_.PixelsPerInch; }
    COLORREF BackgroundColor() const { return ColorRefOf(resource_.Color); }

    // The controls, while they live; the lists by their tab order.
    void Add(Label* label) { labels_.push_back(label); }
    void Remove(Label* label) { std::erase(labels_, label); }
    void Add(ComboBox* combo, int tabOrder);
    void Remove(ComboBox* combo);
    // A new identifier for a child control (never IDOK or IDCANCEL).
    int NextControlId() const { return 100 + static_cast<int>(combos_.size()); }

    // Paints the background and the labels into dc.
    void Paint(HDC dc) const;
    // The tooltip control that shows the labels' hints.
    HWND Tooltip() const { return tooltip_; }

private:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    ComboBox* ComboBoxOf(HWND control) const;
    DWORD Style() const;
    DWORD ExStyle() const;
    void PlaceOnFirstShow();

    Application& app_;
    const Forms::FormResource& resource_;
    Forms::TForm& events_;
    HWND window_ = nullptr;
    HWND tooltip_ = nullptr;
    bool shownBefore_ = false;
    std::vector<Label*> labels_;
    std::vector<std::pair<int, ComboBox*>> combos_;  // by tab order
};

// A label has no window: the form paints its text over its own background.
class Label : public Forms::LabelPeer {
public:
    Label(Window& form, const Forms::LabelResource& resource, const Forms::TFont& font);
    ~Label() { form_.Remove(this); }

    void SetCaption(const std::string& utf8) override
    {
        text_ = Wide(utf8);
        Invalidate();
    }
    void SetHint(const std::string& utf8) override;

    const std::wstring& Text() const { return text_; }
    // Where it is drawn, in the form's client pixels.
    RECT Bounds() const { return bounds_; }
    HFONT Font() const { return font_.Get(); }
    COLORREF TextColor() const { return ColorRefOf(color_); }
    bool Transparent() const { return resource_.Transparent; }
    // The DrawText format.
    UINT DrawFlags() const;

    void Paint(HDC dc) const;

private:
    void Invalidate() const { ::InvalidateRect(form_.Handle(), &bounds_, FALSE); }

    Window& form_;
    const Forms::LabelResource& resource_;
    RECT bounds_;
    std::wstring text_;
    Forms::TColor color_;
    Win32Forms::Font font_;
    bool hinted_ = false;  // a tool of the form's tooltip control
};

class ComboBox : public Forms::ComboBoxPeer {
public:
    ComboBox(Window& form, const Forms::ComboBoxResource& resource, const Forms::TFont& font,
             Forms::TComboBox& events);
    ~ComboBox();

    void SetItems(const std::vector<std::string>& utf8) override;
    void SetItemIndex(int index) override { ::SendMessageW(window_, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

    HWND Handle() const { return window_; }
    // A notification the control sent to the form (WM_COMMAND).
    void Notify(WORD code);
    // Runs from the message loop once the list has closed (kCheckPick).
    void CheckPick();

private:
    int CurrentSelection() const { return static_cast<int>(::SendMessageW(window_, CB_GETCURSEL, 0, 0)); }

    Window& form_;
    Forms::TComboBox& events_;
    const RECT place_;
    const int itemHeight_;
    Font font_;
    HWND window_ = nullptr;
    // Since the list last opened: whether a selection was reported, and
    // whether the user confirmed one (CBN_SELENDOK). A closed list (arrow
    // keys) confirms too, and has no pick of its own to report.
    bool reportedSinceDropDown_ = true;
    bool confirmed_ = false;
    bool checkPosted_ = false;
};

// Posted to a form by a list that closed; wParam is the list's window.
inline constexpr UINT kCheckPick = WM_APP + 2;

class Timer : public Forms::TimerPeer {
public:
    Timer(const Forms::TimerResource& resource, Forms::TTimer& events);
    ~Timer();

    // The ticks' message-only window, the timer's id on it, its callback.
    HWND Handle() const { return window_; }
    UINT_PTR Id() const { return reinterpret_cast<UINT_PTR>(this); }
    static void CALLBACK Elapsed(HWND window, UINT message, UINT_PTR timer, DWORD time);

private:
    using Clock = std::chrono::steady_clock;

    bool Due();  // on a WM_TIMER: whether a period is over; re-arms the timer
    void Arm(Clock::duration wait);

    Forms::TTimer& events_;
    const Clock::duration interval_;
    HWND window_;
    Clock::time_point due_;  // when the next tick may come
};

}  // namespace Win32Forms

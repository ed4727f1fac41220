// The backend interface of the form layer: a "widget set" puts the layer's
// forms, labels, lists and timers on a real toolkit (Qt on Linux, the Win32
// API on Windows) or on nothing at all (the headless set the tests use).
//
// The layer's objects (Forms.h) hold all their state themselves; a peer only
// shows it and reports what the user does. What a backend must do:
//
//  - Create a peer whenever the layer asks, in the order it asks. That order
//    is the creation order of the form resource; it is also the stacking
//    order and the tab order where no tab order is set.
//  - Put every setting pushed through a peer into effect at once. Positions,
//    sizes and font heights are design pixels at the form's PixelsPerInch;
//    the backend scales them to the screen's resolution and font size.
//  - Raise events only through the sink the peer was created with, and only
//    from the message loop, never from inside a setter and never from
//    another thread:
//      ComboBoxEvents::Selected  for every selection the user makes (mouse
//                                or keyboard), also one that picks the item
//                                that was already selected; never for a
//                                selection pushed through SetItemIndex.
//      TimerEvents::Tick         once per elapsed period while enabled,
//                                dispatched by the message loop (a tick that
//                                comes due while a handler runs waits).
//      FormEvents::CloseRequest  once per close request of the user (close
//                                box, Alt+F4, the window menu's Close). Its
//                                result says whether the window may go.
//  - ApplicationPeer::Run shows the main form and runs the message loop until
//    Quit; after Run returns no event of any peer reaches a sink.
//  - ApplicationPeer::SetTitle: the application title is what the desktop
//    shows for the program (its taskbar button, icon name). Every change
//    reaches the window system at once, also while the window is minimised.
//  - A form that becomes active gives the focus to its first control in tab
//    order.
//  - Nothing a peer does may take messages from the queue: no handler is
//    ever entered while another runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/forms/Types.h"

namespace Forms {

// ---- events a backend raises ---------------------------------------------

class FormEvents {
public:
    virtual ~FormEvents() = default;
    // The user asks to close the window. True: let it close.
    virtual bool CloseRequest() = 0;
};

class ComboBoxEvents {
public:
    virtual ~ComboBoxEvents() = default;
    // The user picked item index (the peer shows it already).
    virtual void Selected(int index) = 0;
};

class TimerEvents {
public:
    virtual ~TimerEvents() = default;
    virtual void Tick() = 0;
};

// ---- peers -----------------------------------------------------------------

class FormPeer {
public:
    virtual ~FormPeer() = default;
    // Set first: the resolution the design sizes below are meant for.
    virtual void SetPixelsPerInch(int ppi) = 0;
    virtual void SetCaption(const std::string& utf8) = 0;
    virtual void SetDesignPosition(int left, int top) = 0;
    virtual void SetClientSize(int width, int height) = 0;
    virtual void SetBorderStyle(TFormBorderStyle style) = 0;
    virtual void SetBorderIcons(TBorderIcons icons) = 0;
    virtual void SetFormStyle(TFormStyle style) = 0;
    virtual void SetPosition(TPosition position) = 0;
    virtual void SetColor(TColor color) = 0;
    virtual void SetFont(const TFont& font) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

class LabelPeer {
public:
    virtual ~LabelPeer() = default;
    virtual void SetBounds(const TRect& design) = 0;
    virtual void SetCaption(const std::string& utf8) = 0;
    virtual void SetFont(const TFont& font) = 0;
    virtual void SetAlignment(TAlignment alignment) = 0;
    virtual void SetLayout(TTextLayout layout) = 0;
    virtual void SetTransparent(bool transparent) = 0;
    virtual void SetWordWrap(bool wrap) = 0;
};

class ComboBoxPeer {
public:
    virtual ~ComboBoxPeer() = default;
    virtual void SetBounds(const TRect& design) = 0;
    virtual void SetStyle(TComboBoxStyle style) = 0;
    virtual void SetItems(const std::vector<std::string>& utf8) = 0;
    // A selection made by the program: no Selected event. -1: none.
    virtual void SetItemIndex(int index) = 0;
    virtual void SetItemHeight(int designHeight) = 0;
    virtual void SetTabOrder(int position) = 0;
    virtual void SetFont(const TFont& font) = 0;
};

class TimerPeer {
public:
    virtual ~TimerPeer() = default;
    // Starts (again, with a fresh period) or stops the timer.
    virtual void Configure(bool enabled, int intervalMs) = 0;
};

class ApplicationPeer {
public:
    virtual ~ApplicationPeer() = default;
    virtual void SetTitle(const std::string& utf8) = 0;
    // The form that stands for the application on the desktop.
    virtual void SetMainForm(FormPeer* form) = 0;
    // Shows the main form and runs the message loop until Quit.
    virtual void Run() = 0;
    // Ends the message loop at its next turn.
    virtual void Quit() = 0;
};

// ---- the widget set --------------------------------------------------------

class WidgetSet {
public:
    virtual ~WidgetSet() = default;
    virtual std::unique_ptr<ApplicationPeer> CreateApplication() = 0;
    virtual std::unique_ptr<FormPeer> CreateForm(FormEvents& events) = 0;
    virtual std::unique_ptr<LabelPeer> CreateLabel(FormPeer& parent) = 0;
    virtual std::unique_ptr<ComboBoxPeer> CreateComboBox(FormPeer& parent, ComboBoxEvents& events) = 0;
    virtual std::unique_ptr<TimerPeer> CreateTimer(TimerEvents& events) = 0;
};

// The widget set of this build. Each backend library defines it (a program
// links exactly one): Qt, Win32, or the headless one.
std::unique_ptr<WidgetSet> CreateWidgetSet();

}  // namespace Forms

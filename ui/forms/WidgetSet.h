// The backend interface of the form layer: a "widget set" puts the layer's
// forms, labels, lists and timers on a real toolkit (Qt on Linux, the Win32
// API on Windows) or on nothing at all (the headless set of the tests).
//
// What a backend must do:
//
//  - Make each peer once, from its whole resource, when the layer asks and
//    in the order it asks: the creation order of the form resource, which is
//    also the stacking order. The window is made with its final frame and
//    stacking; nothing about it changes afterwards except what the setters
//    below change. Positions, sizes and font heights are design pixels at
//    the form's PixelsPerInch; the backend scales them to the screen's
//    resolution and font size.
//  - Raise events only through the sink a peer was made with, only from the
//    message loop, never from inside a setter or from another thread:
//      ComboBoxEvents::Selected  for every selection the user makes (mouse
//                                or keyboard), also one that picks the item
//                                that was already selected; never for a
//                                selection the program makes.
//      ComboBoxEvents::DroppingDown  as the user opens the list, before it
//                                shows its items.
//      TimerEvents::Tick         once per elapsed period while enabled (a
//                                tick that comes due while a handler runs
//                                waits for it).
//      FormEvents::CloseRequest  once per close request of the user (close
//                                box, Alt+F4, the window menu's Close).
//  - ApplicationPeer::Run shows the main form and runs the message loop until
//    Quit; after Run returns no event of any peer reaches a sink.
//  - The application title is what the desktop shows for the program (its
//    taskbar button, icon name); every change reaches the window system at
//    once, also while the window is minimised.
//  - A form that becomes active, every time, gives the focus to its first
//    control in tab order.
//  - Nothing a peer does may take messages from the queue: no handler is
//    ever entered while another runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/forms/FormResource.h"

namespace Forms {

// ---- events a backend raises ---------------------------------------------

class FormEvents {
public:
    virtual ~FormEvents() = default;
    // The user asks to close the window. True: it may go.
    virtual bool CloseRequest() = 0;
};

class ComboBoxEvents {
public:
    virtual ~ComboBoxEvents() = default;
    // The user picked item index (the peer shows it already).
    virtual void Selected(int index) = 0;
    virtual void DroppingDown() = 0;
};

class TimerEvents {
public:
    virtual ~TimerEvents() = default;
    virtual void Tick() = 0;
};

// ---- peers: only what changes at run time ----------------------------------

class FormPeer {
public:
    virtual ~FormPeer() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

class LabelPeer {
public:
    virtual ~LabelPeer() = default;
    virtual void SetCaption(const std::string& utf8) = 0;
};

class ComboBoxPeer {
public:
    virtual ~ComboBoxPeer() = default;
    // New items, none selected. No event.
    virtual void SetItems(const std::vector<std::string>& utf8) = 0;
    // A selection made by the program: no event. -1: none.
    virtual void SetItemIndex(int index) = 0;
};

class TimerPeer {
public:
    virtual ~TimerPeer() = default;
    // Starts the timer (again, with a fresh period) or stops it.
    virtual void SetEnabled(bool enabled) = 0;
};

class ApplicationPeer {
public:
    virtual ~ApplicationPeer() = default;
    virtual void SetTitle(const std::string& utf8) = 0;
    // The form that stands for the application on the desktop, or null.
    virtual void SetMainForm(FormPeer* form) = 0;
    virtual void Run() = 0;
    // Ends the message loop at its next turn.
    virtual void Quit() = 0;
};

// ---- the widget set ----------------------------------------------------------

class WidgetSet {
public:
    virtual ~WidgetSet() = default;
    virtual std::unique_ptr<ApplicationPeer> CreateApplication() = 0;
    virtual std::unique_ptr<FormPeer> CreateForm(const FormResource& form, FormEvents& events) = 0;
    // font: the label's own, or the form's.
    virtual std::unique_ptr<LabelPeer> CreateLabel(FormPeer& form, const LabelResource& label,
                                                   const TFont& font) = 0;
    // With its items, none selected yet (the layer selects once loading is over).
    virtual std::unique_ptr<ComboBoxPeer> CreateComboBox(FormPeer& form, const ComboBoxResource& combo,
                                                         const TFont& font, ComboBoxEvents& events) = 0;
    // Running from now on when the resource enables it.
    virtual std::unique_ptr<TimerPeer> CreateTimer(const TimerResource& timer, TimerEvents& events) = 0;
};

// The widget set of this build. Each backend library defines it (a program
// links exactly one): Qt, Win32, or the headless one.
std::unique_ptr<WidgetSet> CreateWidgetSet();

}  // namespace Forms

// The backend interface of the form layer: a "widget set" puts the layer's
// forms, labels, lists and timers on a toolkit (Qt on Linux, the Win32 API
// on Windows) or on nothing at all (the headless set of the tests).
//
// A backend makes each peer once, from its whole resource, in the creation
// order of the form resource (also the stacking order), a window with its
// final frame; after that only the setters below change anything. Sizes are
// design pixels at the form's PixelsPerInch, scaled by the backend to the
// screen's resolution and font size.
//
// Events reach the object a peer was made for only from the message loop,
// never from inside a setter or another thread. Only WakeMainThread may be
// called from another thread. Nothing a peer does takes
// messages from the queue, so no handler is entered while another runs. A
// form that becomes active gives the focus to its first control in tab
// order, every time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/forms/FormResource.h"

namespace Forms {

// The layer's objects a peer tells of the user's doings (Forms.h).
class TForm;
class TComboBox;
class TTimer;

class LabelPeer {
public:
    virtual ~LabelPeer() = default;
    virtual void SetCaption(const std::string& utf8) = 0;
    // The tooltip shown while the pointer rests on the label ("": none).
    virtual void SetHint(const std::string& utf8) = 0;
};

class ComboBoxPeer {
public:
    virtual ~ComboBoxPeer() = default;
    // New items, none selected; no event.
    virtual void SetItems(const std::vector<std::string>& utf8) = 0;
    // A selection made by the program (-1: none); no event.
    virtual void SetItemIndex(int index) = 0;
};

// Runs from its creation when its resource enables it, until it goes.
class TimerPeer {
public:
    virtual ~TimerPeer() = default;
};

class FormPeer {
public:
    virtual ~FormPeer() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Its controls. font: the label's own or the form's. A list comes with
    // its items, none selected yet.
    virtual std::unique_ptr<LabelPeer> CreateLabel(const LabelResource& label, const TFont& font) = 0;
    virtual std::unique_ptr<ComboBoxPeer> CreateComboBox(const ComboBoxResource& combo, const TFont& font,
                                                         TComboBox& events) = 0;
};

class ApplicationPeer {
public:
    virtual ~ApplicationPeer() = default;
    virtual std::unique_ptr<FormPeer> CreateForm(const FormResource& form, TForm& events) = 0;
    virtual std::unique_ptr<TimerPeer> CreateTimer(const TimerResource& timer, TTimer& events) = 0;
    // What the desktop shows for the program (taskbar button, icon name);
    // each change reaches the window system at once, minimised or not.
    virtual void SetTitle(const std::string& utf8) = 0;
    // The form that stands for the application on the desktop, or null.
    virtual void SetMainForm(FormPeer* form) = 0;
    // Runs the message loop until Quit (its next turn).
    virtual void Run() = 0;
    virtual void Quit() = 0;
    // From any thread: the message loop is to call Forms::CheckSynchronize
    // soon (Threads.h), as it would handle a posted message.
    virtual void WakeMainThread() = 0;
};

// The application peer of the widget set of this build, which makes all
// other peers. Each backend library defines it (a program links exactly
// one): Qt, Win32, or the headless one.
std::unique_ptr<ApplicationPeer> CreateApplication();

}  // namespace Forms

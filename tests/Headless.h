// A widget set with no toolkit behind it: every peer keeps what it was made
// with and what the layer set since, and tests raise the user's events by
// hand. The message loop runs the events posted with Post, in order, until
// the application quits or nothing is left.
//
// Linking thermo_forms_headless makes it the program's widget set.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/forms/Forms.h"
#include "ui/forms/WidgetSet.h"

namespace Forms::Headless {

class Form : public FormPeer {
public:
    Form(const FormResource& resource, TForm& events) : resource(resource), events_(events) {}
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    std::unique_ptr<LabelPeer> CreateLabel(const LabelResource& r, const TFont& font) override;
    std::unique_ptr<ComboBoxPeer> CreateComboBox(const ComboBoxResource& r, const TFont& font,
                                                 TComboBox& events) override;

    // The user clicks the close box. Returns whether the window went.
    bool UserCloses();

    const FormResource& resource;
    bool visible = false;

private:
    TForm& events_;
};

class Label : public LabelPeer {
public:
    Label(const LabelResource& resource, const TFont& font) : caption(resource.Caption), font(font) {}
    void SetCaption(const std::string& utf8) override { caption = utf8; }
    void SetHint(const std::string& utf8) override { hint = utf8; }

    std::string caption, hint;
    TFont font;
};

class ComboBox : public ComboBoxPeer {
public:
    ComboBox(const ComboBoxResource& resource, TComboBox& events) : items(resource.Items), events_(events) {}
    void SetItems(const std::vector<std::string>& utf8) override { items = utf8; itemIndex = -1; }
    void SetItemIndex(int i) override { itemIndex = i; }

    // The user opens the list; picks item index (the same one again, too).
    void UserDropsDown() { events_.DroppingDown(); }
    void UserSelects(int index);

    std::vector<std::string> items;
    int itemIndex = -1;

private:
    TComboBox& events_;
};

class Timer : public TimerPeer {
public:
    Timer(const TimerResource& resource, TTimer& events)
        : enabled(resource.Enabled), interval(resource.Interval), events_(events) {}

    // One period has passed: a tick when the timer runs.
    void Elapse();

    bool enabled;
    int interval;

private:
    TTimer& events_;
};

class App : public ApplicationPeer {
public:
    std::unique_ptr<FormPeer> CreateForm(const FormResource& r, TForm& events) override
    {
        return std::make_unique<Form>(r, events);
    }
    std::unique_ptr<TimerPeer> CreateTimer(const TimerResource& r, TTimer& events) override
    {
        return std::make_unique<Timer>(r, events);
    }
    void SetTitle(const std::string& utf8) override { titles.push_back(utf8); }
    void SetMainForm(FormPeer* form) override { mainForm = static_cast<Form*>(form); }
    void Run() override;
    void Quit() override { quit = true; }
    // Posts a CheckSynchronize (any thread may post).
    void WakeMainThread() override;

    const std::string& Title() const;

    std::vector<std::string> titles;  // every title pushed, in order
    Form* mainForm = nullptr;
    bool quit = false;
};

// Queues an event for the message loop of App::Run (from any thread).
void Post(std::function<void()> event);
// Drops whatever is queued.
void ClearPosted();

// The peers behind the layer's objects.
Form& Of(TForm& form);
Label& Of(TLabel& label);
ComboBox& Of(TComboBox& combo);
Timer& Of(TTimer& timer);
App& Of(TApplication& application);

}  // namespace Forms::Headless

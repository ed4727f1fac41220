// A widget set with no toolkit behind it: every peer only records what the
// layer pushed into it, and tests raise the user's events by hand. The
// message loop runs the events posted with Post, in order, until the
// application quits or nothing is left.
//
// Linking thermo_forms_headless makes it the program's widget set.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/forms/Forms.h"
#include "ui/forms/WidgetSet.h"

namespace Forms::Headless {

class Form : public FormPeer {
public:
    explicit Form(FormEvents& events) : events_(events) {}

    void SetPixelsPerInch(int ppi) override { pixelsPerInch = ppi; }
    void SetCaption(const std::string& utf8) override { caption = utf8; }
    void SetDesignPosition(int l, int t) override { left = l; top = t; }
    void SetClientSize(int w, int h) override { clientWidth = w; clientHeight = h; }
    void SetBorderStyle(TFormBorderStyle s) override { borderStyle = s; }
    void SetBorderIcons(TBorderIcons i) override { borderIcons = i; }
    void SetFormStyle(TFormStyle s) override { formStyle = s; }
    void SetPosition(TPosition p) override { position = p; }
    void SetColor(TColor c) override { color = c; }
    void SetFont(const TFont& f) override { font = f; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }

    // The user clicks the close box. Returns whether the window went.
    bool UserCloses();

    int pixelsPerInch = 0;
    std::string caption;
    int left = 0, top = 0, clientWidth = 0, clientHeight = 0;
    TFormBorderStyle borderStyle{};
    TBorderIcons borderIcons = 0;
    TFormStyle formStyle{};
    TPosition position{};
    TColor color = 0;
    TFont font;
    bool visible = false;

private:
    FormEvents& events_;
};

class Label : public LabelPeer {
public:
    void SetBounds(const TRect& r) override { bounds = r; }
    void SetCaption(const std::string& utf8) override { caption = utf8; }
    void SetFont(const TFont& f) override { font = f; }
    void SetAlignment(TAlignment a) override { alignment = a; }
    void SetLayout(TTextLayout l) override { layout = l; }
    void SetTransparent(bool t) override { transparent = t; }
    void SetWordWrap(bool w) override { wordWrap = w; }

    TRect bounds;
    std::string caption;
    TFont font;
    TAlignment alignment{};
    TTextLayout layout{};
    bool transparent = false;
    bool wordWrap = false;
};

class ComboBox : public ComboBoxPeer {
public:
    explicit ComboBox(ComboBoxEvents& events) : events_(events) {}

    void SetBounds(const TRect& r) override { bounds = r; }
    void SetStyle(TComboBoxStyle s) override { style = s; }
    void SetItems(const std::vector<std::string>& utf8) override { items = utf8; }
    void SetItemIndex(int i) override { itemIndex = i; }
    void SetItemHeight(int h) override { itemHeight = h; }
    void SetTabOrder(int p) override { tabOrder = p; }
    void SetFont(const TFont& f) override { font = f; }

    // The user picks item index from the list (the same one again, too).
    void UserSelects(int index);

    TRect bounds;
    TComboBoxStyle style{};
    std::vector<std::string> items;
    int itemIndex = -1;
    int itemHeight = 0;
    int tabOrder = -1;
    TFont font;

private:
    ComboBoxEvents& events_;
};

class Timer : public TimerPeer {
public:
    explicit Timer(TimerEvents& events) : events_(events) {}

    void Configure(bool on, int ms) override
    {
        enabled = on;
        interval = ms;
        ++starts;
    }

    // One period has passed: a tick when the timer runs.
    void Elapse();

    bool enabled = false;
    int interval = 0;
    int starts = 0;  // Configure calls

private:
    TimerEvents& events_;
};

class App : public ApplicationPeer {
public:
    void SetTitle(const std::string& utf8) override { titles.push_back(utf8); }
    void SetMainForm(FormPeer* form) override { mainForm = static_cast<Form*>(form); }
    void Run() override;
    void Quit() override { quit = true; }

    const std::string& Title() const;

    std::vector<std::string> titles;  // every title pushed, in order
    Form* mainForm = nullptr;
    bool running = false;
    bool quit = false;
};

class WidgetSet : public Forms::WidgetSet {
public:
    std::unique_ptr<ApplicationPeer> CreateApplication() override;
    std::unique_ptr<FormPeer> CreateForm(FormEvents& events) override;
    std::unique_ptr<LabelPeer> CreateLabel(FormPeer& parent) override;
    std::unique_ptr<ComboBoxPeer> CreateComboBox(FormPeer& parent, ComboBoxEvents& events) override;
    std::unique_ptr<TimerPeer> CreateTimer(TimerEvents& events) override;
};

// Queues an event for the message loop of App::Run.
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

/*
 * Supplies the widget set the form layer links against, and turns simulated user actions into
 * calls on the event interfaces handed to the form, combo box and timer peers. Those actions run
 * on the caller's stack, while posted work waits in one process-wide queue until App::Run takes
 * it. The queue has no lock, so posting and running belong on one thread.
 */
#include "ui/forms/Headless.h"

#include <utility>

namespace Forms {

std::unique_ptr<WidgetSet> CreateWidgetSet()
{
    return std::make_unique<Headless::WidgetSet>();
}

namespace Headless {

namespace {

// Outlives every App: events left after a quit reach the next loop unless ClearPosted drops them.
std::deque<std::function<void()>>& Queue()
{
    static std::deque<std::function<void()>> queue;
    return queue;
}

}  // namespace

void Post(std::function<void()> event)
{
    Queue().push_back(std::move(event));
}

void ClearPosted()
{
    Queue().clear();
}

bool Form::UserCloses()
{
    if (!events_.CloseRequest())
        return false;
    visible = false;
    return true;
}

void ComboBox::UserSelects(int index)
{
    // Recorded first, so a handler reading the peer sees the new index.
    itemIndex = index;
    events_.Selected(index);
}

void Timer::Elapse()
{
    if (enabled)
        events_.Tick();
}

void App::Run()
{
    running = true;
    while (!quit && !Queue().empty()) {
        // Moved out and popped before the call, so the event may itself post or clear. If the
        // first of three quits, two stay queued.
        std::function<void()> event = std::move(Queue().front());
        Queue().pop_front();
        event();
    }
    running = false;
}

const std::string& App::Title() const
{
    // Static, because the caller gets a reference.
    static const std::string none;
    return titles.empty() ? none : titles.back();
}

std::unique_ptr<ApplicationPeer> WidgetSet::CreateApplication()
{
    return std::make_unique<App>();
}

std::unique_ptr<FormPeer> WidgetSet::CreateForm(FormEvents& events)
{
    return std::make_unique<Form>(events);
}

std::unique_ptr<LabelPeer> WidgetSet::CreateLabel(FormPeer&)
{
    return std::make_unique<Label>();
}

std::unique_ptr<ComboBoxPeer> WidgetSet::CreateComboBox(FormPeer&, ComboBoxEvents& events)
{
    return std::make_unique<ComboBox>(events);
}

std::unique_ptr<TimerPeer> WidgetSet::CreateTimer(TimerEvents& events)
{
    return std::make_unique<Timer>(events);
}

// The reference casts throw std::bad_cast when a peer comes from another widget set.
Form& Of(TForm& form) { return dynamic_cast<Form&>(form.Peer()); }
Label& Of(TLabel& label) { return dynamic_cast<Label&>(label.Peer()); }
ComboBox& Of(TComboBox& combo) { return dynamic_cast<ComboBox&>(combo.Peer()); }
Timer& Of(TTimer& timer) { return dynamic_cast<Timer&>(timer.Peer()); }
App& Of(TApplication& application) { return dynamic_cast<App&>(application.Peer()); }

}  // namespace Headless
}  // namespace Forms

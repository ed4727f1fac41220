/*
 * Runs the forms layer without windows: the factories hand out peers that store state, and the
 * User and Elapse methods pass events to the layer's objects. Posted events from all threads share
 * one locked queue, which App::Run drains on its caller's thread. That queue outlives an App, so
 * ClearPosted keeps leftovers from the next test.
 */
#include "tests/Headless.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

#include "ui/forms/Threads.h"

namespace Forms {

namespace {

std::mutex queueLock;
std::atomic<bool> wakePosted{false};  // one CheckSynchronize queued at a time

std::deque<std::function<void()>>& Queue()
{
    static std::deque<std::function<void()>> queue;
    return queue;
}

// The next event, or none.
std::function<void()> TakeNext()
{
    const std::lock_guard<std::mutex> held(queueLock);
    if (Queue().empty())
        return nullptr;
    // Taken out under the lock but run by the caller after its release, so an event can itself
    // call Post without deadlock.
    std::function<void()> event = std::move(Queue().front());
    Queue().pop_front();
    return event;
}

}  // namespace

std::unique_ptr<ApplicationPeer> CreateApplication()
{
    return std::make_unique<Headless::App>();
}

namespace Headless {

void Post(std::function<void()> event)
{
    const std::lock_guard<std::mutex> held(queueLock);
    Queue().push_back(std::move(event));
}

void ClearPosted()
{
    const std::lock_guard<std::mutex> held(queueLock);
    Queue().clear();
    // A dropped wake can't lower its own flag; left true, it would stop later wakes from being
    // posted.
    wakePosted = false;
}

std::unique_ptr<LabelPeer> Form::CreateLabel(const LabelResource& r, const TFont& font)
{
    return std::make_unique<Label>(r, font);
}

std::unique_ptr<ComboBoxPeer> Form::CreateComboBox(const ComboBoxResource& r, const TFont&, TComboBox& events)
{
    return std::make_unique<ComboBox>(r, events);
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
    // Stored before the event, so a handler already finds the new index.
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
    // Events queued behind a quit stay queued.
    while (!quit) {
        std::function<void()> event = TakeNext();
        if (!event)
            return;
        event();
    }
}

// Tests that never run the loop let the threads' work run themselves
// (SettleBus): the queue holds one wake at most, however many came.
void App::WakeMainThread()
{
    if (wakePosted.exchange(true))
        return;
    Post([] {
        // Lowered before the work runs, so work arriving meanwhile posts another wake instead of
        // being missed.
        wakePosted = false;
        CheckSynchronize();
    });
}

const std::string& App::Title() const
{
    // Static, because the function returns a reference.
    static const std::string none;
    return titles.empty() ? none : titles.back();
}

// The reference casts throw std::bad_cast for a peer of another widget set.
Form& Of(TForm& form) { return dynamic_cast<Form&>(form.Peer()); }
Label& Of(TLabel& label) { return dynamic_cast<Label&>(label.Peer()); }
ComboBox& Of(TComboBox& combo) { return dynamic_cast<ComboBox&>(combo.Peer()); }
Timer& Of(TTimer& timer) { return dynamic_cast<Timer&>(timer.Peer()); }
App& Of(TApplication& application) { return dynamic_cast<App&>(application.Peer()); }

}  // namespace Headless
}  // namespace Forms

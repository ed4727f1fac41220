#include "ui/forms/Forms.h"

#include <mutex>
#include <stdexcept>
#include <thread>
#include <variant>

namespace Forms {

TApplication* Application = nullptr;

namespace {

// The program's own application object; a test's TApplication stands in
// for it while the test runs.
TApplication programApplication;

bool EventsStopped()
{
    return Application && Application->Terminated();
}

// The message loop that WakeMainThread wakes: the peer of the application
// that set up its widget set last, while it has one, and the thread that
// did. Under the lock a wake cannot overlap the peer's going.
struct MainLoop {
    std::mutex lock;
    ApplicationPeer* peer = nullptr;
    std::thread::id thread;
};

MainLoop& Loop()
{
    static MainLoop loop;
    return loop;
}

void SetMainLoop(ApplicationPeer* peer)
{
    MainLoop& loop = Loop();
    const std::lock_guard<std::mutex> held(loop.lock);
    loop.peer = peer;
    loop.thread = std::this_thread::get_id();
}

}  // namespace

void WakeMainThread()
{
    MainLoop& loop = Loop();
    const std::lock_guard<std::mutex> held(loop.lock);
    if (loop.peer)
        loop.peer->WakeMainThread();
}

bool IsMainThread()
{
    MainLoop& loop = Loop();
    const std::lock_guard<std::mutex> held(loop.lock);
    return std::this_thread::get_id() == loop.thread;
}

TComponent::TComponent(TComponent* Owner) : owner_(Owner)
{
    if (owner_)
        owner_->components_.push_back(this);
}

TComponent::~TComponent()
{
    DestroyComponents();
    if (owner_)
        std::erase(owner_->components_, this);
}

void TComponent::DestroyComponents()
{
    while (!components_.empty())
        delete components_.back();  // takes itself off the list
}

TLabel::TLabel(TForm* Owner, const LabelResource& resource)
    : TComponent(Owner), caption_(resource.Caption),
      peer_(Owner->Peer().CreateLabel(resource, resource.Font ? *resource.Font : Owner->Font()))
{
}

TComboBox::TComboBox(TForm* Owner, const ComboBoxResource& resource)
    : TComponent(Owner), items_(resource.Items), loadedIndex_(resource.ItemIndex),
      peer_(Owner->Peer().CreateComboBox(resource, Owner->Font(), *this))
{
}

void TComboBox::SetItemIndex(int index)
{
    if (index < -1 || index >= static_cast<int>(items_.size()))
        index = -1;
    itemIndex_ = index;
    peer_->SetItemIndex(itemIndex_);
}

void TComboBox::Selected(int index)
{
    if (EventsStopped())
        return;
    itemIndex_ = index;
    if (OnChange)
        OnChange(this);
}

void TComboBox::DroppingDown()
{
    if (!EventsStopped() && OnDropDown)
        OnDropDown(this);
}

TTimer::TTimer(TComponent* Owner, const TimerResource& resource)
    : TComponent(Owner), peer_(Application->Peer().CreateTimer(resource, *this))
{
}

void TTimer::Tick()
{
    if (!EventsStopped() && OnTimer)
        OnTimer(this);
}

namespace {

template <class Handler>
Handler Find(const std::map<std::string, Handler>& handlers, const std::string& name)
{
    if (name.empty())
        return {};
    const auto handler = handlers.find(name);
    if (handler == handlers.end())
        throw std::logic_error("form resource: no published handler " + name + " of this kind");
    return handler->second;
}

}  // namespace

TNotifyEvent TPublished::NotifyEvent(const std::string& name) const { return Find(notify_, name); }
TCloseEvent TPublished::CloseEvent(const std::string& name) const { return Find(close_, name); }

void TPublished::BindField(const std::string& name, TComponent* component) const
{
    const auto field = fields_.find(name);
    if (field == fields_.end())
        throw std::logic_error("form resource: no published field " + name);
    if (!field->second(component))
        throw std::logic_error("form resource: field " + name + " is of another kind");
}

TForm::~TForm()
{
    // The controls' peers live inside the form's: they go first.
    DestroyComponents();
}

bool TForm::Close()
{
    TCloseAction action = TCloseAction::caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == TCloseAction::caNone)
        return false;
    if (Application->MainForm() == this)
        Application->Terminate();
    else
        Hide();
    return true;
}

bool TForm::CloseRequest()
{
    if (EventsStopped())
        return true;  // on its way out already: no handler runs
    return Close();
}

void TForm::ReadForm(const FormResource& resource, const TPublished& published)
{
    resource_ = &resource;
    peer_ = Application->Peer().CreateForm(resource, *this);
    OnCreate = published.NotifyEvent(resource.OnCreate);
    OnClose = published.CloseEvent(resource.OnClose);
    for (const ComponentResource& component : resource.Components)
        ReadComponent(component, published);
    for (TComponent* component : Components())
        component->Loaded();
    Loaded();
    if (OnCreate)
        OnCreate(this);
}

void TForm::ReadComponent(const ComponentResource& resource, const TPublished& published)
{
    TComponent* created = nullptr;
    if (const auto* label = std::get_if<LabelResource>(&resource.Settings)) {
        created = new TLabel(this, *label);
    } else if (const auto* list = std::get_if<ComboBoxResource>(&resource.Settings)) {
        auto* combo = new TComboBox(this, *list);
        combo->OnChange = published.NotifyEvent(list->OnChange);
        combo->OnDropDown = published.NotifyEvent(list->OnDropDown);
        created = combo;
    } else {
        const auto& settings = std::get<TimerResource>(resource.Settings);
        auto* timer = new TTimer(this, settings);
        timer->OnTimer = published.NotifyEvent(settings.OnTimer);
        created = timer;
    }
    published.BindField(resource.Name, created);
}

TApplication::TApplication() : TComponent(nullptr), previous_(Application)
{
    Application = this;
}

TApplication::~TApplication()
{
    DestroyForms();
    ReleasePeer();
    Application = previous_;
}

ApplicationPeer& TApplication::Peer()
{
    if (!peer_) {
        peer_ = CreateApplication();
        SetMainLoop(peer_.get());
    }
    return *peer_;
}

void TApplication::ReleasePeer()
{
    if (peer_)
        SetMainLoop(nullptr);  // before the peer goes
    peer_.reset();
}

void TApplication::SetTitle(const std::string& title)
{
    title_ = title;
    Peer().SetTitle(title_);
}

void TApplication::FormCreated(TForm* form, std::function<void()> forget)
{
    references_.push_back(std::move(forget));
    if (!mainForm_) {
        mainForm_ = form;
        Peer().SetMainForm(&form->Peer());
    }
}

void TApplication::Run()
{
    if (mainForm_ && !terminated_) {
        mainForm_->Show();
        Peer().Run();
        terminated_ = true;  // also where the loop ended by itself (log-off): no event runs a handler now
        mainForm_->Hide();
    }
    DestroyForms();

    // The toolkit goes with the last window, here and not at static
    // destruction, when the toolkit's own globals may be gone already.
    ReleasePeer();
}

void TApplication::DestroyForms()
{
    if (peer_)
        peer_->SetMainForm(nullptr);
    mainForm_ = nullptr;
    DestroyComponents();
    for (auto& forget : references_)
        forget();
    references_.clear();
}

}  // namespace Forms

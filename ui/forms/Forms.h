// The form layer: the handful of VCL-style classes the thermometer window is
// written against. A form and its components are made from the form
// resource, each with a peer of the linked widget set (WidgetSet.h); after
// that only what changes at run time goes through them (a label's caption
// and hint, a list's items and selection, the application title). The
// window's code never sees the toolkit. Strings are UTF-8 throughout.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ui/forms/FormResource.h"
#include "ui/forms/WidgetSet.h"

namespace Forms {

class TObject {
public:
    virtual ~TObject() = default;
};

// An event handler: a method bound to its object, as the form designer's
// events are. Calling it calls the method, nothing in between.
template <class... Args>
class TMethod {
public:
    TMethod() = default;
    template <class C>
    TMethod(C* object, void (C::*code)(Args...))
        : object_(object), code_(static_cast<void (TObject::*)(Args...)>(code)) {}
    explicit operator bool() const { return object_ && code_; }
    void operator()(Args... args) const { (object_->*code_)(args...); }

private:
    TObject* object_ = nullptr;
    void (TObject::*code_)(Args...) = nullptr;
};

using TNotifyEvent = TMethod<TObject*>;
using TCloseEvent = TMethod<TObject*, TCloseAction&>;

// A component belongs to its owner, which destroys it (last created first).
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* Owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    // Called once the owner's whole resource has been read.
    virtual void Loaded() {}

protected:
    void DestroyComponents();
    const std::vector<TComponent*>& Components() const { return components_; }

private:
    TComponent* owner_;
    std::vector<TComponent*> components_;
};

class TForm;

class TLabel : public TComponent {
public:
    TLabel(TForm* Owner, const LabelResource& resource);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption) { peer_->SetCaption(caption_ = caption); }
    // Shown as a tooltip over the label; "" for none.
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint)
    {
        if (hint != hint_)
            peer_->SetHint(hint_ = hint);
    }
    LabelPeer& Peer() { return *peer_; }

private:
    std::string caption_, hint_;
    std::unique_ptr<LabelPeer> peer_;
};

class TComboBox : public TComponent {
public:
    TComboBox(TForm* Owner, const ComboBoxResource& resource);

    const std::vector<std::string>& Items() const { return items_; }
    // New items, none selected; no event.
    void SetItems(const std::vector<std::string>& items) { peer_->SetItems(items_ = items), itemIndex_ = -1; }
    // The selected item, -1 for none. Setting it is a selection made by the
    // program: OnChange does not run.
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    // The selected item's text ("" when none is selected).
    std::string Text() const { return itemIndex_ < 0 ? std::string() : items_[itemIndex_]; }
    // Selects the resource's item.
    void Loaded() override { SetItemIndex(loadedIndex_); }

    // Runs for every selection the user makes, also one that picks the item
    // already selected.
    TNotifyEvent OnChange;
    // Runs as the user opens the list.
    TNotifyEvent OnDropDown;

    ComboBoxPeer& Peer() { return *peer_; }
    // From the peer: every selection the user makes (mouse or keyboard),
    // also one of the item already selected, never one the program makes;
    // and the user opening the list, before it shows its items.
    void Selected(int index);
    void DroppingDown();

private:
    std::vector<std::string> items_;
    int itemIndex_ = -1;
    int loadedIndex_;
    std::unique_ptr<ComboBoxPeer> peer_;
};

// A periodic timer whose ticks come through the message loop; it runs from
// its creation when its resource enables it.
class TTimer : public TComponent {
public:
    TTimer(TComponent* Owner, const TimerResource& resource);
    TNotifyEvent OnTimer;
    TimerPeer& Peer() { return *peer_; }
    // From the peer, once per period; a tick due while a handler runs waits.
    void Tick();

private:
    std::unique_ptr<TimerPeer> peer_;
};

// The published part of a form class: the fields that receive its components
// and the handlers its resource names, looked up by name while the resource
// is read. Each lookup throws std::logic_error when the resource names
// something the form does not publish, or a field of another kind; no name,
// no handler.
class TPublished {
public:
    template <class C>
    TPublished& Field(const std::string& name, C*& field)
    {
        fields_[name] = [&field](TComponent* c) { return (field = dynamic_cast<C*>(c)) != nullptr; };
        return *this;
    }
    template <class F>
    TPublished& Method(const std::string& name, F* form, void (F::*handler)(TObject*))
    {
        notify_[name] = TNotifyEvent(form, handler);
        return *this;
    }
    template <class F>
    TPublished& Method(const std::string& name, F* form, void (F::*handler)(TObject*, TCloseAction&))
    {
        close_[name] = TCloseEvent(form, handler);
        return *this;
    }

    void BindField(const std::string& name, TComponent* component) const;
    TNotifyEvent NotifyEvent(const std::string& name) const;
    TCloseEvent CloseEvent(const std::string& name) const;

private:
    std::map<std::string, std::function<bool(TComponent*)>> fields_;
    std::map<std::string, TNotifyEvent> notify_;
    std::map<std::string, TCloseEvent> close_;
};

class TForm : public TComponent {
public:
    explicit TForm(TComponent* Owner) : TComponent(Owner) {}
    ~TForm() override;

    // The form's own font, which its controls use unless they have one.
    const TFont& Font() const { return resource_->Font; }

    void Show() { peer_->Show(); }
    void Hide() { peer_->Hide(); }
    // Asks to close, as the close box does: OnClose with caHide; unless the
    // handler made it caNone the form goes (true), and the main form ends
    // the application.
    bool Close();

    TNotifyEvent OnCreate;
    TCloseEvent OnClose;

    FormPeer& Peer() { return *peer_; }
    // From the peer, once per close request of the user (close box, Alt+F4,
    // the window menu's Close). True: the window may go.
    bool CloseRequest();

protected:
    // Reads the resource in its order: the form's settings (the window is
    // made here), each component (made, named, bound to its field and
    // handlers), Loaded for each, then OnCreate.
    void ReadForm(const FormResource& resource, const TPublished& published);

private:
    void ReadComponent(const ComponentResource& resource, const TPublished& published);

    const FormResource* resource_ = nullptr;
    std::unique_ptr<FormPeer> peer_;
};

class TApplication : public TComponent {
public:
    // The new object becomes Application; the one before it comes back when
    // it goes (tests make one of their own each).
    TApplication();
    ~TApplication() override;

    // Sets up the widget set. No visible effect.
    void Initialize() { Peer(); }

    // What the desktop shows for the program (taskbar button, icon name).
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title);

    // Allocates an F, stores it in reference, then constructs it: the form is
    // reachable through reference while its resource is read and OnCreate
    // runs. The first form created becomes the main form.
    template <class F>
    void CreateForm(F*& reference)
    {
        void* memory = ::operator new(sizeof(F));
        reference = static_cast<F*>(memory);
        ::new (memory) F(this);
        FormCreated(reference, [&reference] { reference = nullptr; });
    }

    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and runs the message loop until the main form
    // closes; then hides and destroys the forms and lets the toolkit go. No
    // handler runs once the loop has ended.
    void Run();

    // Ends the message loop; events that are still queued are dropped.
    void Terminate()
    {
        terminated_ = true;
        if (peer_)
            peer_->Quit();
    }
    bool Terminated() const { return terminated_; }

    // The application's peer, made when first asked for.
    ApplicationPeer& Peer();

private:
    void FormCreated(TForm* form, std::function<void()> forget);
    void DestroyForms();
    void ReleasePeer();

    TApplication* previous_;
    std::unique_ptr<ApplicationPeer> peer_;
    std::string title_;
    TForm* mainForm_ = nullptr;
    std::vector<std::function<void()>> references_;
    bool terminated_ = false;
};

// The program's application object.
extern TApplication* Application;

// For the threads of Threads.h, from any thread: has the message loop of the
// widget set call CheckSynchronize soon (nothing while there is none); and
// whether this is the thread that set the widget set up, the main thread.
void WakeMainThread();
bool IsMainThread();

}  // namespace Forms

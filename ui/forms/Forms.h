// The form layer: the handful of VCL-style classes the thermometer window is
// written against (TApplication, TForm, TLabel, TComboBox, TTimer). Each
// object keeps its own state (caption, items, selection, title) and shows it
// through a peer of the linked widget set (WidgetSet.h); the window's code and
// layout never see the toolkit.
//
// Strings are UTF-8 throughout.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ui/forms/FormResource.h"
#include "ui/forms/Types.h"
#include "ui/forms/WidgetSet.h"

namespace Forms {

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

// ---- components --------------------------------------------------------------

// A component belongs to its owner, which destroys it (last created first).
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* Owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(index); }
    TComponent* FindComponent(const std::string& name) const;

    // True while the owner's form resource is being read.
    bool Loading() const { return loading_; }
    void BeginLoading() { loading_ = true; }
    // Called once the whole resource has been read.
    virtual void Loaded() { loading_ = false; }

protected:
    // Destroys the owned components, last created first.
    void DestroyComponents();

private:
    TComponent* owner_;
    std::string name_;
    std::vector<TComponent*> components_;
    bool loading_ = false;
};

class TForm;

class TLabel : public TComponent {
public:
    explicit TLabel(TForm* Owner);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

    const TRect& BoundsRect() const { return bounds_; }
    void SetBounds(const TRect& bounds);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize) { autoSize_ = autoSize; }
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout layout);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wrap);

    // The label's own font; until one is set it uses the form's (ParentFont).
    const TFont& Font() const;
    void SetFont(const TFont& font);
    bool ParentFont() const { return parentFont_; }

    LabelPeer& Peer() { return *peer_; }

private:
    friend class TForm;
    void ParentFontChanged();

    TForm& form_;
    std::unique_ptr<LabelPeer> peer_;
    std::string caption_;
    TRect bounds_;
    bool autoSize_ = true;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    TTextLayout layout_ = TTextLayout::tlTop;
    bool transparent_ = false;
    bool wordWrap_ = false;
    bool parentFont_ = true;
    TFont font_;
};

class TComboBox : public TComponent, private ComboBoxEvents {
public:
    explicit TComboBox(TForm* Owner);

    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle style);
    const std::vector<std::string>& Items() const { return items_; }
    void SetItems(const std::vector<std::string>& items);

    // The selected item, -1 for none. Setting it is a selection made by the
    // program: OnChange does not run. While the form is loading the index is
    // kept and selected in Loaded.
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    // The selected item's text ("" when none is selected).
    std::string Text() const;

    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int position);
    const TRect& BoundsRect() const { return bounds_; }
    void SetBounds(const TRect& bounds);
    const TFont& Font() const;

    void Loaded() override;

    // Runs for every selection the user makes, also one that picks the
    // item already selected.
    TNotifyEvent OnChange;

    ComboBoxPeer& Peer() { return *peer_; }

private:
    friend class TForm;
    void Selected(int index) override;
    void ParentFontChanged();

    TForm& form_;
    std::unique_ptr<ComboBoxPeer> peer_;
    TComboBoxStyle style_ = TComboBoxStyle::csDropDown;
    std::vector<std::string> items_;
    int itemIndex_ = -1;
    int loadedIndex_ = -1;
    int itemHeight_ = 13;
    int tabOrder_ = 0;
    TRect bounds_;
};

// A periodic timer whose ticks come through the message loop. It runs while
// it is enabled, has an interval and has an OnTimer handler.
class TTimer : public TComponent, private TimerEvents {
public:
    explicit TTimer(TComponent* Owner);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    void SetInterval(int ms);
    const TNotifyEvent& OnTimer() const { return onTimer_; }
    void SetOnTimer(TNotifyEvent handler);

    TimerPeer& Peer() { return *peer_; }

private:
    void Tick() override;
    void UpdateTimer();

    std::unique_ptr<TimerPeer> peer_;
    bool enabled_ = true;
    int interval_ = 1000;
    TNotifyEvent onTimer_;
};

// ---- forms -------------------------------------------------------------------

// The published part of a form class: the fields that receive its components
// and the handlers its resource names, looked up by name while the resource
// is read.
class TPublished {
public:
    template <class C>
    TPublished& Field(const std::string& name, C*& field)
    {
        fields_[name] = [&field](TComponent* c) {
            field = dynamic_cast<C*>(c);
            return field != nullptr;
        };
        return *this;
    }

    template <class F>
    TPublished& Method(const std::string& name, F* form, void (F::*handler)(TObject*))
    {
        notify_[name] = [form, handler](TObject* sender) { (form->*handler)(sender); };
        return *this;
    }

    template <class F>
    TPublished& Method(const std::string& name, F* form, void (F::*handler)(TObject*, TCloseAction&))
    {
        close_[name] = [form, handler](TObject* sender, TCloseAction& action) {
            (form->*handler)(sender, action);
        };
        return *this;
    }

    // Each throws std::logic_error when the resource names something the
    // form does not publish, or a field of another kind.
    void BindField(const std::string& name, TComponent* component) const;
    TNotifyEvent NotifyEvent(const std::string& name) const;
    TCloseEvent CloseEvent(const std::string& name) const;

private:
    std::map<std::string, std::function<bool(TComponent*)>> fields_;
    std::map<std::string, TNotifyEvent> notify_;
    std::map<std::string, TCloseEvent> close_;
};

class TForm : public TComponent, private FormEvents {
public:
    explicit TForm(TComponent* Owner);
    ~TForm() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    int Left() const { return left_; }
    int Top() const { return top_; }
    void SetDesignPosition(int left, int top);
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }
    void SetClientSize(int width, int height);
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons icons);
    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle style);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);
    int PixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(int ppi);
    int TextHeight() const { return textHeight_; }
    void SetTextHeight(int height) { textHeight_ = height; }

    bool Visible() const { return visible_; }
    void Show();
    void Hide();
    // Asks to close, as the close box does: OnClose with caHide; unless the
    // handler made it caNone the form goes (true), and the main form ends
    // the application.
    bool Close();

    TNotifyEvent OnCreate;
    TCloseEvent OnClose;

    FormPeer& Peer() { return *peer_; }

protected:
    // Applies the resource in its order: the form's settings, each component
    // (created, named, set up, bound to its field and handler), Loaded for
    // each, then OnCreate.
    void ReadForm(const FormResource& resource, const TPublished& published);

private:
    bool CloseRequest() override;
    void ReadSettings(const FormResource& resource, const TPublished& published);
    TComponent* ReadComponent(const ComponentResource& resource, const TPublished& published);
    void NotifyLoaded();

    std::unique_ptr<FormPeer> peer_;
    std::string caption_;
    int left_ = 0;
    int top_ = 0;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TFormStyle formStyle_ = TFormStyle::fsNormal;
    TPosition position_ = TPosition::poDesigned;
    TColor color_ = clBtnFace;
    TFont font_;
    int pixelsPerInch_ = 96;
    int textHeight_ = 13;
    bool visible_ = false;
    bool closed_ = false;
};

// ---- the application -----------------------------------------------------------

class TApplication : public TComponent {
public:
    // The new object becomes Application; the one before it comes back when
    // it goes (tests make one of their own each).
    TApplication();
    ~TApplication() override;

    // Sets up the widget set. No visible effect.
    void Initialize();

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
        try {
            ::new (memory) F(this);
        } catch (...) {
            reference = nullptr;
            ::operator delete(memory);
            throw;
        }
        FormCreated(reference, [&reference] { reference = nullptr; });
    }

    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and runs the message loop until the main form
    // closes; then hides and destroys the forms and lets the widget set go.
    // No handler runs after it.
    void Run();

    // Ends the message loop; events that are still queued are dropped.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // The widget set and the application's peer; Initialize makes them when
    // nothing asked before.
    WidgetSet& Widgets();
    ApplicationPeer& Peer();

private:
    void FormCreated(TForm* form, std::function<void()> forget);
    void DestroyForms();

    TApplication* previous_;
    std::unique_ptr<WidgetSet> widgets_;
    std::unique_ptr<ApplicationPeer> peer_;
    std::string title_;
    TForm* mainForm_ = nullptr;
    std::vector<std::function<void()>> references_;
    bool terminated_ = false;
};

// The program's application object.
extern TApplication* Application;

}  // namespace Forms

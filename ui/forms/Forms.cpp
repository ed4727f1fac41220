#include "ui/forms/Forms.h"

#include <stdexcept>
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

}  // namespace

// ---- TComponent ----------------------------------------------------------------

TComponent::TComponent(TComponent* Owner) : owner_(Owner)
{
    if (owner_)
        owner_->components_.push_back(this);
}

TComponent::~TComponent()
{
    DestroyComponents();
    if (owner_) {
        auto& siblings = owner_->components_;
        std::erase(siblings, this);
    }
}

void TComponent::DestroyComponents()
{
    while (!components_.empty()) {
        TComponent* last = components_.back();
        delete last;  // takes itself off the list
    }
}

TComponent* TComponent::FindComponent(const std::string& name) const
{
    for (TComponent* c : components_)
        if (c->Name() == name)
            return c;
    return nullptr;
}

// ---- TLabel --------------------------------------------------------------------

TLabel::TLabel(TForm* Owner)
    : TComponent(Owner), form_(*Owner), peer_(Application->Widgets().CreateLabel(Owner->Peer()))
{
    peer_->SetFont(Font());
}

void TLabel::SetCaption(const std::string& caption)
{
    caption_ = caption;
    peer_->SetCaption(caption_);
}

void TLabel::SetBounds(const TRect& bounds)
{
    bounds_ = bounds;
    peer_->SetBounds(bounds_);
}

void TLabel::SetAlignment(TAlignment alignment)
{
    alignment_ = alignment;
    peer_->SetAlignment(alignment_);
}

void TLabel::SetLayout(TTextLayout layout)
{
    layout_ = layout;
    peer_->SetLayout(layout_);
}

void TLabel::SetTransparent(bool transparent)
{
    transparent_ = transparent;
    peer_->SetTransparent(transparent_);
}

void TLabel::SetWordWrap(bool wrap)
{
    wordWrap_ = wrap;
    peer_->SetWordWrap(wordWrap_);
}

const TFont& TLabel::Font() const
{
    return parentFont_ ? form_.Font() : font_;
}

void TLabel::SetFont(const TFont& font)
{
    parentFont_ = false;
    font_ = font;
    peer_->SetFont(font_);
}

void TLabel::ParentFontChanged()
{
    if (parentFont_)
        peer_->SetFont(form_.Font());
}

// ---- TComboBox -----------------------------------------------------------------

TComboBox::TComboBox(TForm* Owner)
    : TComponent(Owner), form_(*Owner),
      peer_(Application->Widgets().CreateComboBox(Owner->Peer(), *this))
{
    peer_->SetFont(Font());
}

void TComboBox::SetStyle(TComboBoxStyle style)
{
    style_ = style;
    peer_->SetStyle(style_);
}

void TComboBox::SetItems(const std::vector<std::string>& items)
{
    items_ = items;
    itemIndex_ = -1;
    peer_->SetItems(items_);
}

void TComboBox::SetItemIndex(int index)
{
    if (Loading()) {
        loadedIndex_ = index;  // the items may not all be there yet
        return;
    }
    if (index < -1 || index >= static_cast<int>(items_.size()))
        index = -1;
    itemIndex_ = index;
    peer_->SetItemIndex(itemIndex_);
}

std::string TComboBox::Text() const
{
    if (itemIndex_ < 0 || itemIndex_ >= static_cast<int>(items_.size()))
        return {};
    return items_[itemIndex_];
}

void TComboBox::SetItemHeight(int height)
{
    itemHeight_ = height;
    peer_->SetItemHeight(itemHeight_);
}

void TComboBox::SetTabOrder(int position)
{
    tabOrder_ = position;
    peer_->SetTabOrder(tabOrder_);
}

void TComboBox::SetBounds(const TRect& bounds)
{
    bounds_ = bounds;
    peer_->SetBounds(bounds_);
}

const TFont& TComboBox::Font() const
{
    return form_.Font();
}

void TComboBox::Loaded()
{
    TComponent::Loaded();
    SetItemIndex(loadedIndex_);
}

void TComboBox::Selected(int index)
{
    if (EventsStopped())
        return;
    itemIndex_ = index;
    if (OnChange)
        OnChange(this);
}

void TComboBox::ParentFontChanged()
{
    peer_->SetFont(form_.Font());
}

// ---- TTimer --------------------------------------------------------------------

TTimer::TTimer(TComponent* Owner)
    : TComponent(Owner), peer_(Application->Widgets().CreateTimer(*this))
{
}

void TTimer::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    UpdateTimer();
}

void TTimer::SetInterval(int ms)
{
    interval_ = ms;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler)
{
    onTimer_ = std::move(handler);
    UpdateTimer();
}

// Every change of a setting starts the period afresh; the timer runs only
// when there is something to run.
void TTimer::UpdateTimer()
{
    peer_->Configure(enabled_ && interval_ > 0 && onTimer_, interval_);
}

void TTimer::Tick()
{
    if (EventsStopped() || !enabled_ || !onTimer_)
        return;
    onTimer_(this);
}

// ---- TPublished ----------------------------------------------------------------

void TPublished::BindField(const std::string& name, TComponent* component) const
{
    const auto field = fields_.find(name);
    if (field == fields_.end())
        throw std::logic_error("form resource: no published field " + name);
    if (!field->second(component))
        throw std::logic_error("form resource: field " + name + " is of another kind");
}

TNotifyEvent TPublished::NotifyEvent(const std::string& name) const
{
    if (name.empty())
        return {};
    const auto handler = notify_.find(name);
    if (handler == notify_.end())
        throw std::logic_error("form resource: no published handler " + name);
    return handler->second;
}

TCloseEvent TPublished::CloseEvent(const std::string& name) const
{
    if (name.empty())
        return {};
    const auto handler = close_.find(name);
    if (handler == close_.end())
        throw std::logic_error("form resource: no published close handler " + name);
    return handler->second;
}

// ---- TForm ---------------------------------------------------------------------

TForm::TForm(TComponent* Owner)
    : TComponent(Owner), peer_(Application->Widgets().CreateForm(*this))
{
}

TForm::~TForm()
{
    // The controls' peers live inside the form's: they go first.
    DestroyComponents();
}

void TForm::SetCaption(const std::string& caption)
{
    caption_ = caption;
    peer_->SetCaption(caption_);
}

void TForm::SetDesignPosition(int left, int top)
{
    left_ = left;
    top_ = top;
    peer_->SetDesignPosition(left_, top_);
}

void TForm::SetClientSize(int width, int height)
{
    clientWidth_ = width;
    clientHeight_ = height;
    peer_->SetClientSize(clientWidth_, clientHeight_);
}

void TForm::SetBorderStyle(TFormBorderStyle style)
{
    borderStyle_ = style;
    peer_->SetBorderStyle(borderStyle_);
}

void TForm::SetBorderIcons(TBorderIcons icons)
{
    borderIcons_ = icons;
    peer_->SetBorderIcons(borderIcons_);
}

void TForm::SetFormStyle(TFormStyle style)
{
    formStyle_ = style;
    peer_->SetFormStyle(formStyle_);
}

void TForm::SetPosition(TPosition position)
{
    position_ = position;
    peer_->SetPosition(position_);
}

void TForm::SetColor(TColor color)
{
    color_ = color;
    peer_->SetColor(color_);
}

void TForm::SetFont(const TFont& font)
{
    font_ = font;
    peer_->SetFont(font_);
    for (int i = 0; i < ComponentCount(); ++i) {
        if (auto* label = dynamic_cast<TLabel*>(Components(i)))
            label->ParentFontChanged();
        else if (auto* combo = dynamic_cast<TComboBox*>(Components(i)))
            combo->ParentFontChanged();
    }
}

void TForm::SetPixelsPerInch(int ppi)
{
    pixelsPerInch_ = ppi;
    peer_->SetPixelsPerInch(pixelsPerInch_);
}

void TForm::Show()
{
    visible_ = true;
    peer_->Show();
}

void TForm::Hide()
{
    visible_ = false;
    peer_->Hide();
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
    visible_ = false;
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
    BeginLoading();
    ReadSettings(resource, published);
    for (const ComponentResource& component : resource.Components)
        ReadComponent(component, published);
    NotifyLoaded();
    if (OnCreate)
        OnCreate(this);
}

void TForm::ReadSettings(const FormResource& r, const TPublished& published)
{
    SetName(r.Name);
    SetPixelsPerInch(r.PixelsPerInch);  // first: the sizes below are meant for it
    SetTextHeight(r.TextHeight);
    SetDesignPosition(r.Left, r.Top);
    SetCaption(r.Caption);
    SetClientSize(r.ClientWidth, r.ClientHeight);
    SetBorderStyle(r.BorderStyle);
    SetBorderIcons(r.BorderIcons);
    SetColor(r.Color);
    SetFont(r.Font);
    SetFormStyle(r.FormStyle);
    SetPosition(r.Position);
    OnCreate = published.NotifyEvent(r.OnCreate);
    OnClose = published.CloseEvent(r.OnClose);
}

TComponent* TForm::ReadComponent(const ComponentResource& resource, const TPublished& published)
{
    TComponent* created = std::visit(
        [&](const auto& s) -> TComponent* {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, LabelResource>) {
                auto* label = new TLabel(this);
                label->BeginLoading();
                label->SetBounds(s.Bounds);
                label->SetAutoSize(s.AutoSize);
                label->SetAlignment(s.Alignment);
                label->SetLayout(s.Layout);
                label->SetTransparent(s.Transparent);
                label->SetWordWrap(s.WordWrap);
                if (s.Font)
                    label->SetFont(*s.Font);
                label->SetCaption(s.Caption);
                return label;
            } else if constexpr (std::is_same_v<S, ComboBoxResource>) {
                auto* combo = new TComboBox(this);
                combo->BeginLoading();
                combo->SetBounds(s.Bounds);
                combo->SetStyle(s.Style);
                combo->SetItemHeight(s.ItemHeight);
                combo->SetTabOrder(s.TabOrder);
                combo->SetItems(s.Items);
                combo->SetItemIndex(s.ItemIndex);
                combo->OnChange = published.NotifyEvent(s.OnChange);
                return combo;
            } else {
                auto* timer = new TTimer(this);
                timer->BeginLoading();
                timer->SetEnabled(s.Enabled);
                timer->SetInterval(s.Interval);
                timer->SetOnTimer(published.NotifyEvent(s.OnTimer));
                return timer;
            }
        },
        resource.Settings);
    created->SetName(resource.Name);
    published.BindField(resource.Name, created);
    return created;
}

void TForm::NotifyLoaded()
{
    for (int i = 0; i < ComponentCount(); ++i)
        Components(i)->Loaded();
    Loaded();
}

// ---- TApplication --------------------------------------------------------------

TApplication::TApplication() : TComponent(nullptr), previous_(Application)
{
    Application = this;
}

TApplication::~TApplication()
{
    DestroyForms();
    peer_.reset();
    widgets_.reset();
    Application = previous_;
}

void TApplication::Initialize()
{
    Peer();
}

WidgetSet& TApplication::Widgets()
{
    Peer();
    return *widgets_;
}

ApplicationPeer& TApplication::Peer()
{
    if (!widgets_)
        widgets_ = CreateWidgetSet();
    if (!peer_) {
        peer_ = widgets_->CreateApplication();
        if (!title_.empty())
            peer_->SetTitle(title_);
    }
    return *peer_;
}

void TApplication::SetTitle(const std::string& title)
{
    title_ = title;
    if (peer_)
        peer_->SetTitle(title_);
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
        mainForm_->Hide();
    }
    DestroyForms();

    // The toolkit goes with the last window, here and not at static
    // destruction, when the toolkit's own globals may be gone already.
    peer_.reset();
    widgets_.reset();
}

void TApplication::Terminate()
{
    terminated_ = true;
    if (peer_)
        peer_->Quit();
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

#include "ui/qt/QtWidgetSet.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace {

// The program's icon, 32 x 32 in 16 colours. An XPM file is C source.
#include "packaging/ds162x-thermometer.xpm"

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

namespace Forms {

std::unique_ptr<WidgetSet> CreateWidgetSet()
{
    return std::make_unique<QtForms::WidgetSet>();
}

}  // namespace Forms

namespace QtForms {

using namespace Forms;

// ---- Window ------------------------------------------------------------------

Window::Window(FormEvents& events) : QWidget(nullptr), events_(events)
{
    setAutoFillBackground(true);
    UpdateFlags();
}

void Window::SetPixelsPerInch(int ppi)
{
    pixelsPerInch_ = ppi > 0 ? ppi : 96;
    UpdateSize();
}

// The design resolution against the screen's logical one: Qt already maps
// device pixels to logical ones, and the logical resolution is where the
// desktop's font size setting (Xft.dpi) shows.
int Window::Scaled(int design) const
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const double dpi = s ? s->logicalDotsPerInchY() : 96.0;
    return static_cast<int>(std::lround(design * dpi / pixelsPerInch_));
}

QRect Window::Scaled(const TRect& r) const
{
    return QRect(Scaled(r.Left), Scaled(r.Top), Scaled(r.Width), Scaled(r.Height));
}

QFont Window::FontOf(const TFont& font) const
{
    // A family the machine lacks goes to fontconfig's choice for a sans
    // face (DejaVu Sans on a bare Debian).
    QFont f(FromUtf8(font.Name));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(std::max(1, Scaled(font.Height)));
    f.setBold(font.Bold);
    return f;
}

QColor Window::ColorOf(TColor color) const
{
    if (IsSystemColor(color)) {
        switch (SystemColorIndex(color)) {
        case SystemColorIndex(clBtnFace): return QGuiApplication::palette().color(QPalette::Button);
        case SystemColorIndex(clWindowText): return QGuiApplication::palette().color(QPalette::WindowText);
        default: return QGuiApplication::palette().color(QPalette::Window);
        }
    }
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

void Window::SetCaption(const std::string& utf8)
{
    setWindowTitle(FromUtf8(utf8));
}

void Window::SetDesignPosition(int left, int top)
{
    designLeft_ = left;
    designTop_ = top;
}

void Window::SetClientSize(int width, int height)
{
    designWidth_ = width;
    designHeight_ = height;
    UpdateSize();
}

void Window::SetBorderStyle(TFormBorderStyle style)
{
    borderStyle_ = style;
    UpdateFlags();
    UpdateSize();
}

void Window::SetBorderIcons(TBorderIcons icons)
{
    borderIcons_ = icons;
    UpdateFlags();
}

void Window::SetFormStyle(TFormStyle style)
{
    formStyle_ = style;
    UpdateFlags();
}

void Window::SetPosition(TPosition position)
{
    position_ = position;
}

void Window::SetColor(TColor color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, ColorOf(color));
    setPalette(p);
}

void Window::SetFont(const TFont& font)
{
    setFont(FontOf(font));
}

void Window::Show()
{
    PlaceOnFirstShow();
    AllowMinimiseFromTaskbar();
    show();
}

void Window::Hide()
{
    hide();
}

void Window::PlaceInTabOrder(QWidget* control, int position)
{
    std::erase_if(tabOrder_, [control](const auto& entry) { return entry.second == control; });
    tabOrder_.emplace_back(position, control);
    std::stable_sort(tabOrder_.begin(), tabOrder_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The chain is a ring: Qt leaves it alone where the order already holds
    // going round it, so which control comes first after the window is set
    // by the focus on first show.
    for (std::size_t i = 1; i < tabOrder_.size(); ++i)
        QWidget::setTabOrder(tabOrder_[i - 1].second, tabOrder_[i].second);
}

void Window::closeEvent(QCloseEvent* event)
{
    if (events_.CloseRequest())
        event->accept();
    else
        event->ignore();
}

// The frame: a dialog frame has a title bar with the close box alone; the
// flags also keep the window manager from offering min/max where they are
// not wanted.
void Window::UpdateFlags()
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (borderIcons_ & biSystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (borderStyle_ != TFormBorderStyle::bsDialog) {
        if (borderIcons_ & biMinimize)
            flags |= Qt::WindowMinimizeButtonHint;
        if (borderIcons_ & biMaximize)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    if (borderStyle_ == TFormBorderStyle::bsNone)
        flags = Qt::Window | Qt::FramelessWindowHint;
    if (formStyle_ == TFormStyle::fsStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;

    const bool wasVisible = isVisible();
    setWindowFlags(flags);
    if (wasVisible)
        show();
}

void Window::UpdateSize()
{
    const QSize client(Scaled(designWidth_), Scaled(designHeight_));
    if (borderStyle_ == TFormBorderStyle::bsSizeable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(client);
    } else {
        setFixedSize(client);
    }
}

void Window::PlaceOnFirstShow()
{
    if (shownBefore_)
        return;
    shownBefore_ = true;

    if (position_ == TPosition::poDesktopCenter) {
        // The frame is what goes in the middle; where the platform cannot
        // tell its size before the window is mapped, the client area does.
        winId();
        const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (s) {
            const QRect desktop = s->virtualGeometry();
            const QSize frame = frameGeometry().size();
            move(desktop.x() + (desktop.width() - frame.width()) / 2,
                 desktop.y() + (desktop.height() - frame.height()) / 2);
        }
    } else {
        move(Scaled(designLeft_), Scaled(designTop_));
    }

    // The first control in tab order has the focus when the window
    // becomes active.
    if (!tabOrder_.empty())
        tabOrder_.front().second->setFocus(Qt::OtherFocusReason);
}

// ---- Label -------------------------------------------------------------------

Label::Label(Window& parent) : QLabel(&parent), window_(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    UpdateAlignment();
}

void Label::SetBounds(const TRect& design)
{
    setGeometry(window_.Scaled(design));
}

void Label::SetCaption(const std::string& utf8)
{
    setText(FromUtf8(utf8));
}

void Label::SetFont(const TFont& font)
{
    setFont(window_.FontOf(font));
    QPalette p = palette();
    p.setColor(QPalette::WindowText, window_.ColorOf(font.Color));
    setPalette(p);
}

void Label::SetAlignment(TAlignment alignment)
{
    alignment_ = alignment;
    UpdateAlignment();
}

void Label::SetLayout(TTextLayout layout)
{
    layout_ = layout;
    UpdateAlignment();
}

void Label::SetTransparent(bool transparent)
{
    // A QLabel draws nothing behind its text unless asked to.
    setAutoFillBackground(!transparent);
}

void Label::SetWordWrap(bool wrap)
{
    setWordWrap(wrap);
}

void Label::UpdateAlignment()
{
    Qt::Alignment a = Qt::AlignLeft;
    if (alignment_ == TAlignment::taCenter)
        a = Qt::AlignHCenter;
    else if (alignment_ == TAlignment::taRightJustify)
        a = Qt::AlignRight;
    if (layout_ == TTextLayout::tlTop)
        a |= Qt::AlignTop;
    else if (layout_ == TTextLayout::tlCenter)
        a |= Qt::AlignVCenter;
    else
        a |= Qt::AlignBottom;
    setAlignment(a);
}

// ---- ComboBox ----------------------------------------------------------------

ComboBox::ComboBox(Window& parent, ComboBoxEvents& events) : QComboBox(&parent), window_(parent)
{
    setEditable(false);
    setFocusPolicy(Qt::StrongFocus);
    // activated: every selection the user makes, the current item again
    // included; never one made by setCurrentIndex.
    connect(this, &QComboBox::activated, this, [&events](int index) { events.Selected(index); });
}

void ComboBox::SetBounds(const TRect& design)
{
    setGeometry(window_.Scaled(design));
}

void ComboBox::SetStyle(TComboBoxStyle style)
{
    setEditable(style == TComboBoxStyle::csDropDown);
}

void ComboBox::SetItems(const std::vector<std::string>& utf8)
{
    clear();
    for (const std::string& item : utf8)
        addItem(FromUtf8(item));
    setCurrentIndex(-1);
}

void ComboBox::SetItemIndex(int index)
{
    setCurrentIndex(index);
}

void ComboBox::SetItemHeight(int)
{
    // The rows of the list are as high as the style draws them.
}

void ComboBox::SetTabOrder(int position)
{
    window_.PlaceInTabOrder(this, position);
}

void ComboBox::SetFont(const TFont& font)
{
    setFont(window_.FontOf(font));
}

// ---- Timer -------------------------------------------------------------------

Timer::Timer(TimerEvents& events)
{
    // Never early: a tick reads a conversion started one period before.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [&events] { events.Tick(); });
}

void Timer::Configure(bool enabled, int intervalMs)
{
    timer_.stop();
    if (enabled)
        timer_.start(intervalMs);
}

// ---- Application -------------------------------------------------------------

namespace {

// The program takes nothing from its command line; Qt gets a bare one.
int qtArgc = 1;
char qtProgramName[] = "ds162x-thermometer";
char* qtArgv[] = {qtProgramName, nullptr};

}  // namespace

Application::Application()
{
    if (!QCoreApplication::instance())
        app_ = std::make_unique<QApplication>(qtArgc, qtArgv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QPixmap(ds162x_thermometer_xpm)));
}

Application::~Application() = default;

void Application::SetTitle(const std::string& utf8)
{
    title_ = FromUtf8(utf8);
    ShowTitle();
}

void Application::SetMainForm(FormPeer* form)
{
    mainForm_ = dynamic_cast<Window*>(form);
    ShowTitle();
}

// The desktop shows the program by its main window's icon name (taskbars,
// icon boxes), while the window keeps its caption. The change goes out to
// the window system now, not when the message loop next waits: the window
// may be minimised and no repaint would carry it.
void Application::ShowTitle()
{
    if (!mainForm_)
        return;
    mainForm_->setWindowIconText(title_);
    FlushWindowSystem();
}

void Application::Run()
{
    if (quit_)
        return;
    QApplication::exec();
}

void Application::Quit()
{
    quit_ = true;
    QCoreApplication::quit();
}

// ---- WidgetSet ---------------------------------------------------------------

std::unique_ptr<ApplicationPeer> WidgetSet::CreateApplication()
{
    return std::make_unique<Application>();
}

std::unique_ptr<FormPeer> WidgetSet::CreateForm(FormEvents& events)
{
    return std::make_unique<Window>(events);
}

std::unique_ptr<LabelPeer> WidgetSet::CreateLabel(FormPeer& parent)
{
    return std::make_unique<Label>(dynamic_cast<Window&>(parent));
}

std::unique_ptr<ComboBoxPeer> WidgetSet::CreateComboBox(FormPeer& parent, ComboBoxEvents& events)
{
    return std::make_unique<ComboBox>(dynamic_cast<Window&>(parent), events);
}

std::unique_ptr<TimerPeer> WidgetSet::CreateTimer(TimerEvents& events)
{
    return std::make_unique<Timer>(events);
}

// ---- the window system -------------------------------------------------------

#if defined(__linux__)
namespace {

// The few libxcb entry points used here, taken from the libxcb that Qt's
// platform plugin has loaded already, so the program links nothing more.
struct XcbCookie {
    unsigned int sequence;
};
struct XcbAtomReply {
    std::uint8_t responseType, pad;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint32_t atom;
};
struct Xcb {
    int (*flush)(xcb_connection_t*) = nullptr;
    XcbCookie (*internAtom)(xcb_connection_t*, std::uint8_t, std::uint16_t, const char*) = nullptr;
    XcbAtomReply* (*internAtomReply)(xcb_connection_t*, XcbCookie, void**) = nullptr;
    XcbCookie (*changeProperty)(xcb_connection_t*, std::uint8_t, std::uint32_t, std::uint32_t,
                                std::uint32_t, std::uint8_t, std::uint32_t, const void*) = nullptr;
};

template <class F>
void Find(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
}

const Xcb& XcbCalls()
{
    static const Xcb xcb = [] {
        Xcb calls;
        if (void* library = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD)) {
            Find(library, "xcb_flush", calls.flush);
            Find(library, "xcb_intern_atom", calls.internAtom);
            Find(library, "xcb_intern_atom_reply", calls.internAtomReply);
            Find(library, "xcb_change_property", calls.changeProperty);
        }
        return calls;
    }();
    return xcb;
}

xcb_connection_t* X11Connection()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;  // null: not on X11
}

}  // namespace
#endif

// The frame's buttons are one thing, what the window manager may do with the
// window another: a dialog frame shows no minimise box, yet the program is
// minimised from its taskbar entry. Qt ties the two together in the Motif
// hints, so they are written again here, before the window is first mapped.
void Window::AllowMinimiseFromTaskbar()
{
#if defined(__linux__)
    const Xcb& xcb = XcbCalls();
    xcb_connection_t* connection = X11Connection();
    if (!connection || !xcb.internAtom || !xcb.internAtomReply || !xcb.changeProperty)
        return;
    if (borderStyle_ == TFormBorderStyle::bsNone)
        return;  // no frame: Qt's hints say so already

    // _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
    enum : std::uint32_t { kFunctions = 1, kDecorations = 2 };
    enum : std::uint32_t { kResize = 2, kMove = 4, kMinimise = 8, kMaximise = 16, kClose = 32 };
    enum : std::uint32_t { kBorder = 2, kResizeHandle = 4, kTitle = 8, kMenu = 16,
                           kMinimiseBox = 32, kMaximiseBox = 64 };
    const bool sizeable = borderStyle_ == TFormBorderStyle::bsSizeable;
    const bool dialog = borderStyle_ == TFormBorderStyle::bsDialog;
    std::uint32_t functions = kMove | kMinimise;
    std::uint32_t decorations = kBorder | kTitle;
    if (borderIcons_ & biSystemMenu) {
        functions |= kClose;
        decorations |= kMenu;
    }
    if (sizeable) {
        functions |= kResize;
        decorations |= kResizeHandle;
    }
    if (!dialog && (borderIcons_ & biMinimize))
        decorations |= kMinimiseBox;
    if (!dialog && (borderIcons_ & biMaximize)) {
        functions |= kMaximise;
        decorations |= kMaximiseBox;
    }
    const std::uint32_t hints[5] = {kFunctions | kDecorations, functions, decorations, 0, 0};

    static const char name[] = "_MOTIF_WM_HINTS";
    XcbAtomReply* atom = xcb.internAtomReply(
        connection, xcb.internAtom(connection, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return;
    constexpr std::uint8_t kReplace = 0;
    xcb.changeProperty(connection, kReplace, static_cast<std::uint32_t>(winId()), atom->atom,
                       atom->atom, 32, 5, hints);
    std::free(atom);
#endif
}

// On X11 Qt buffers requests in its xcb connection until the event loop
// waits. xcb_flush sends them; it is looked up in the libxcb that Qt's
// platform plugin has loaded already, so the program links nothing more.
void FlushWindowSystem()
{
#if defined(__linux__)
    const Xcb& xcb = XcbCalls();
    if (xcb_connection_t* connection = X11Connection(); connection && xcb.flush)
        xcb.flush(connection);
#endif
}

}  // namespace QtForms

#include "ui/qt/QtWidgetSet.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "ui/qt/X11Hints.h"

namespace QtForms {

using namespace Forms;

namespace {

QColor ColorOf(TColor color)
{
    const QPalette desktop = QGuiApplication::palette();
    if (!IsSystemColor(color))
        return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    switch (SystemColorIndex(color)) {
    case SystemColorIndex(clBtnFace): return desktop.color(QPalette::Button);
    case SystemColorIndex(clWindowText): return desktop.color(QPalette::WindowText);
    default: return desktop.color(QPalette::Window);
    }
}

void SetColor(QWidget& widget, QPalette::ColorRole role, TColor color)
{
    QPalette p = widget.palette();
    p.setColor(role, ColorOf(color));
    widget.setPalette(p);
}

// A dialog frame: a title bar with the close box alone, no min/max boxes.
Qt::WindowFlags FlagsOf(const FormResource& r)
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    flags.setFlag(Qt::WindowSystemMenuHint, r.BorderIcons & biSystemMenu);
    flags.setFlag(Qt::WindowCloseButtonHint, r.BorderIcons & biSystemMenu);
    return flags.setFlag(Qt::WindowStaysOnTopHint, r.FormStyle == TFormStyle::fsStayOnTop);
}

// A list's rows as high as the design has them, drawn as the style has them.
class RowHeight : public QAbstractItemDelegate {
public:
    RowHeight(QAbstractItemDelegate* style, int height, QObject* parent)
        : QAbstractItemDelegate(parent), style_(style), height_(height) {}
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        style_->paint(p, o, i);
    }
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        return QSize(style_->sizeHint(o, i).width(), height_);
    }
    bool editorEvent(QEvent* e, QAbstractItemModel* m, const QStyleOptionViewItem& o,
                     const QModelIndex& i) override
    {
        return style_->editorEvent(e, m, o, i);
    }

private:
    QAbstractItemDelegate* style_;
    int height_;
};

}  // namespace

void RetipOpenToolTip(const QString& before, const QString& after, QWidget* widget)
{
    if (QToolTip::isVisible() && QToolTip::text() == before)
        QToolTip::showText(QCursor::pos(), after, widget);
}

Window::Window(const FormResource& resource, TForm& events) : resource_(resource), events_(events)
{
    setWindowFlags(FlagsOf(resource_));
    setAttribute(Qt::WA_AlwaysShowToolTips);  // hints also while another window is active
    setWindowTitle(QString::fromStdString(resource_.Caption));
    setAutoFillBackground(true);
    SetColor(*this, QPalette::Window, resource_.Color);
    setFont(FontOf(resource_.Font));
    setFixedSize(Scaled(resource_.ClientWidth), Scaled(resource_.ClientHeight));
}

// Against the screen's logical resolution: Qt maps device pixels to logical
// ones, and the desktop's font size setting (Xft.dpi) shows there.
int Window::Scaled(int design) const
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const double dpi = s ? s->logicalDotsPerInchY() : 96.0;
    const int ppi = resource_.PixelsPerInch > 0 ? resource_.PixelsPerInch : 96;
    return static_cast<int>(std::lround(design * dpi / ppi));
}

QRect Window::Scaled(const TRect& r) const
{
    return QRect(Scaled(r.Left), Scaled(r.Top), Scaled(r.Width), Scaled(r.Height));
}

QFont Window::FontOf(const TFont& font) const
{
    // A family the machine lacks goes to fontconfig's sans (DejaVu Sans).
    QFont f(QString::fromStdString(font.Name));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(std::max(1, Scaled(font.Height)));
    f.setBold(font.Bold);
    return f;
}

// The first show puts the frame in the middle of the desktop.
void Window::Show()
{
    if (!std::exchange(shownBefore_, true)) {
        FocusFirstInTabOrder();
        winId();  // the platform window: where it can tell its frame already, it does
        windowHandle()->installEventFilter(this);
        centreChecks_ = kCentreChecks;
        CentreUntilCentred();
    }
    X11::AllowMinimiseFromTaskbar(*this, resource_.BorderIcons);
    show();
}

void Window::PlaceInTabOrder(QWidget* control, int position)
{
    tabOrder_.emplace_back(position, control);
    std::stable_sort(tabOrder_.begin(), tabOrder_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The chain is a ring (Qt leaves it alone where the order holds going
    // round it): the focus on activation decides which control is first.
    for (std::size_t i = 1; i < tabOrder_.size(); ++i)
        QWidget::setTabOrder(tabOrder_[i - 1].second, tabOrder_[i].second);
}

void Window::FocusFirstInTabOrder()
{
    if (!tabOrder_.empty())
        tabOrder_.front().second->setFocus(Qt::ActiveWindowFocusReason);
}

// The frame goes in the middle of the desktop (move places the frame). On
// X11 its size is known only once the window manager has framed the window:
// until then the client area stands in. The window manager may also place
// the window where it likes while it frames it. So the window is centred
// again, from where it really stands, until its frame stands in the middle,
// a bounded number of times. Once the user has minimised the window it is
// left alone: a window manager takes a move of a minimised window as a
// request to bring it back.
void Window::CentreFrame()
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (isMinimized())
        centreChecks_ = 0;
    if (!s || centreChecks_ <= 0)
        return;
    --centreChecks_;
    const QMargins margins = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize frame = size().grownBy(margins);
    const QRect desktop = s->virtualGeometry();
    const QPoint centred(desktop.x() + (desktop.width() - frame.width()) / 2,
                         desktop.y() + (desktop.height() - frame.height()) / 2);
    // Where the client area stands is told by the window system; the
    // frame's place is worked out from it, and may lag behind.
    const QPoint client = centred + QPoint(margins.left(), margins.top());
    if (!margins.isNull() && geometry().topLeft() == client)
        centreChecks_ = 0;  // framed, and in the middle: done
    else
        move(centred);
}

// On a busy machine the window manager may tell the frame, or place the
// window, only after it was exposed: look again, every 50 ms.
void Window::CentreUntilCentred()
{
    CentreFrame();
    if (centreChecks_ > 0)
        QTimer::singleShot(50, this, [this] { CentreUntilCentred(); });
}

bool Window::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FocusFirstInTabOrder();  // every time, not only at first
    return QWidget::event(event);
}

// The window is exposed once the window manager has mapped it, and moved
// once it has framed and placed it: it is centred again then.
bool Window::eventFilter(QObject* watched, QEvent* event)
{
    const bool placed = event->type() == QEvent::Expose || event->type() == QEvent::Move;
    if (placed && centreChecks_ > 0)
        QMetaObject::invokeMethod(this, [this] { CentreFrame(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void Window::closeEvent(QCloseEvent* event)
{
    if (events_.CloseRequest())
        event->accept();
    else
        event->ignore();
}

class Label : public QLabel, public LabelPeer {
public:
    Label(Window& form, const LabelResource& r, const TFont& font) : QLabel(&form)
    {
        setTextFormat(Qt::PlainText);
        setGeometry(form.Scaled(r.Bounds));
        setFont(form.FontOf(font));
        SetColor(*this, QPalette::WindowText, font.Color);
        setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        setAutoFillBackground(!r.Transparent);  // a QLabel draws nothing behind its text unless asked
        setWordWrap(r.WordWrap);
        SetCaption(r.Caption);
    }
    void SetCaption(const std::string& utf8) override { setText(QString::fromStdString(utf8)); }
    void SetHint(const std::string& utf8) override
    {
        const QString hint = QString::fromStdString(utf8);
        RetipOpenToolTip(toolTip(), hint, this);
        setToolTip(hint);
    }
};

std::unique_ptr<LabelPeer> Window::CreateLabel(const LabelResource& r, const TFont& font)
{
    return std::make_unique<Label>(*this, r, font);
}

class ComboBox : public QComboBox, public ComboBoxPeer {
public:
    ComboBox(Window& form, const ComboBoxResource& r, const TFont& font, TComboBox& events)
        : QComboBox(&form), events_(events)
    {
        setFocusPolicy(Qt::StrongFocus);
        setGeometry(form.Scaled(r.Bounds));
        setFont(form.FontOf(font));
        setItemDelegate(new RowHeight(itemDelegate(), form.Scaled(r.ItemHeight), this));
        SetItems(r.Items);
        form.PlaceInTabOrder(this, r.TabOrder);
        // activated: every selection the user makes, the current item again
        // included; never one made by setCurrentIndex.
        connect(this, &QComboBox::activated, this, [this](int index) { events_.Selected(index); });
    }
    void SetItems(const std::vector<std::string>& utf8) override
    {
        clear();
        for (const std::string& item : utf8)
            addItem(QString::fromStdString(item));
        setCurrentIndex(-1);
    }
    void SetItemIndex(int index) override { setCurrentIndex(index); }
    void showPopup() override
    {
        events_.DroppingDown();
        QComboBox::showPopup();
    }

private:
    TComboBox& events_;
};

std::unique_ptr<ComboBoxPeer> Window::CreateComboBox(const ComboBoxResource& r, const TFont& font,
                                                     TComboBox& events)
{
    return std::make_unique<ComboBox>(*this, r, font, events);
}

}  // namespace QtForms

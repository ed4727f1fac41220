// The window on Qt, on the offscreen platform: its frame, size and flags, the
// components as the form resource lays them out, the tab order and focus,
// the lists' change events as a user raises them, and the title as the icon
// name. The chips are simulated.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

#include <chrono>
#include <string>
#include <vector>

#include "sensor/Diagnosis.h"
#include "sim/Simulation.h"
#include "tests/LearntOpen.h"
#include "tests/QtWait.h"
#include "tests/WindowFixture.h"
#include "sensor/DisplayText.h"
#include "ui/Unit1.h"
#include "ui/qt/QtWidgetSet.h"

namespace {

using namespace std::chrono_literals;

const QString kCaption = QStringLiteral("DS1621/1624");
const QString kPlaceholder = QString::fromUtf8(kNoReading);

QString Degrees(const char* number)
{
    return QString::fromUtf8(number) + QString::fromUtf8("\xC2\xB0" "C");
}

QStringList ItemsOf(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

class QtWindow : public WindowOnTwoPorts {
protected:
    void SetUp() override
    {
        WindowOnTwoPorts::SetUp();
        window = dynamic_cast<QtForms::Window*>(&Form1->Peer());
        temp = dynamic_cast<QLabel*>(&Form1->temp->Peer());
        label1 = dynamic_cast<QLabel*>(&Form1->Label1->Peer());
        ic_addr = dynamic_cast<QComboBox*>(&Form1->ic_addr->Peer());
        com_port = dynamic_cast<QComboBox*>(&Form1->com_port->Peer());
        ASSERT_TRUE(window && temp && label1 && ic_addr && com_port);
    }

    // Design pixels on this screen (the offscreen screen is 96 dpi, where
    // this is the identity).
    int Px(int design) const { return window->Scaled(design); }
    QRect Px(int l, int t, int w, int h) const { return window->Scaled(Forms::TRect{l, t, w, h}); }

    static void Key(QWidget* target, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
        SettleBus();  // what a key asked of the bus is over
    }

    // The user opens the list and presses Return on the highlighted item:
    // the one selected already, unless they move first.
    static void PickInPopup(QComboBox* combo, int index)
    {
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        view->setCurrentIndex(view->model()->index(index, 0));
        Key(view, Qt::Key_Return);
    }

    static std::vector<Sim::Call> Calls(const Sim::Adapter& a)
    {
        std::vector<Sim::Call> calls;
        for (const Sim::Sample& s : a.Record())
            calls.push_back(s.call);
        return calls;
    }

    void Tick()
    {
        Sim::Clock::Advance(1000ms);
        Form1->Timer1Timer(Form1->Timer1);
        SettleBus();
    }

    QtForms::Window* window = nullptr;
    QLabel* temp = nullptr;
    QLabel* label1 = nullptr;
    QComboBox* ic_addr = nullptr;
    QComboBox* com_port = nullptr;
};

TEST_F(QtWindow, IsAFixedDialogThatStaysOnTop)
{
    EXPECT_EQ(window->windowTitle(), kCaption);
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->minimumSize(), QSize(Px(169), Px(96)));
    EXPECT_EQ(window->maximumSize(), QSize(Px(169), Px(96)));

    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

    // The button face, not the window background of the desktop's theme.
    EXPECT_TRUE(window->autoFillBackground());
    EXPECT_EQ(window->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
}

TEST_F(QtWindow, IsCentredOnTheDesktopWhenFirstShown)
{
    Form1->Show();
    const QRect desktop = window->screen()->virtualGeometry();
    EXPECT_LE((window->frameGeometry().center() - desktop.center()).manhattanLength(), 1);

    // Moved by the user, it stays where it was put.
    window->move(10, 10);
    Form1->Hide();
    Form1->Show();
    EXPECT_EQ(window->pos(), QPoint(10, 10));
}

TEST_F(QtWindow, LaysOutTheComponentsInCreationOrder)
{
    std::vector<QWidget*> children;
    for (QObject* child : window->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            children.push_back(w);
    EXPECT_EQ(children, (std::vector<QWidget*>{temp, label1, ic_addr, com_port}));

    EXPECT_EQ(temp->geometry(), Px(8, 16, 153, 33));
    EXPECT_EQ(label1->geometry(), Px(40, 80, 86, 13));
    EXPECT_EQ(ic_addr->geometry(), Px(88, 56, 73, 21));
    EXPECT_EQ(com_port->geometry(), Px(8, 56, 73, 21));

    EXPECT_EQ(temp->text(), kPlaceholder);
    EXPECT_EQ(temp->alignment(), Qt::AlignHCenter | Qt::AlignTop);
    EXPECT_FALSE(temp->wordWrap());
    EXPECT_FALSE(temp->autoFillBackground()) << "drawn over the window's background";
    EXPECT_EQ(temp->font().family(), "Verdana");
    EXPECT_EQ(temp->font().pixelSize(), Px(21));
    EXPECT_TRUE(temp->font().bold());

    EXPECT_FALSE(label1->text().isEmpty());
    EXPECT_EQ(label1->font().family(), "MS Sans Serif");
    EXPECT_EQ(label1->font().pixelSize(), Px(11));
    EXPECT_FALSE(label1->font().bold());
    EXPECT_EQ(com_port->font().pixelSize(), Px(11));
}

TEST_F(QtWindow, ListsArePickOnlyWithTheFirstItemSelected)
{
    EXPECT_EQ(ItemsOf(com_port), QStringList({"COM1", "COM2", "COM3", "COM4"}));
    EXPECT_EQ(ItemsOf(ic_addr),
              QStringList({"ADDR0", "ADDR1", "ADDR2", "ADDR3", "ADDR4", "ADDR5", "ADDR6", "ADDR7"}));
    EXPECT_EQ(com_port->currentIndex(), 0);
    EXPECT_EQ(ic_addr->currentIndex(), 0);
    EXPECT_FALSE(com_port->isEditable());
    EXPECT_FALSE(ic_addr->isEditable());
}

TEST_F(QtWindow, PortListComesFirstInTabOrderAndHasTheFocus)
{
    // The focus chain is a ring; the labels take no focus.
    std::vector<QWidget*> ring;
    QWidget* w = com_port;
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            ring.push_back(w);
        w = w->nextInFocusChain();
    } while (w != com_port);
    EXPECT_EQ(ring, (std::vector<QWidget*>{com_port, ic_addr}));

    Form1->Show();
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), com_port);

    Key(com_port, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), ic_addr);
}

// Not only at first show: whenever the window becomes active again.
TEST_F(QtWindow, FocusGoesToThePortListWheneverTheWindowBecomesActive)
{
    Form1->Show();
    QApplication::setActiveWindow(window);
    ic_addr->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), ic_addr);

    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QApplication::setActiveWindow(window);
    EXPECT_EQ(QApplication::focusWidget(), com_port);
}

TEST_F(QtWindow, ListRowsAreTheItemHeightOfTheDesign)
{
    for (QComboBox* combo : {com_port, ic_addr}) {
        EXPECT_EQ(combo->view()->sizeHintForRow(0), Px(13));
        combo->showPopup();
        EXPECT_EQ(combo->view()->visualRect(combo->model()->index(1, 0)).height(), Px(13));
        combo->hidePopup();
    }
}

TEST_F(QtWindow, CreationRaisesNoChangeEvent)
{
    // The port was opened (and learnt) once, by FormCreate; the address
    // list left the title alone.
    EXPECT_EQ(Calls(*com1), OpenCalls());
    EXPECT_EQ(window->windowIconText(), kCaption);

    // Nor does a selection made by the program.
    Form1->com_port->SetItemIndex(1);
    Form1->ic_addr->SetItemIndex(4);
    EXPECT_EQ(com_port->currentText(), "COM2");
    EXPECT_EQ(ic_addr->currentText(), "ADDR4");
    EXPECT_EQ(Calls(*com1).size(), OpenCalls().size());
    EXPECT_FALSE(com2->IsOpen());
    EXPECT_EQ(window->windowIconText(), kCaption);
}

TEST_F(QtWindow, PortListChangesOnEveryUserSelection)
{
    // The arrow key on the closed list: the next port.
    Key(com_port, Qt::Key_Down);
    EXPECT_EQ(Form1->com_port->Text(), "COM2");
    EXPECT_FALSE(com1->IsOpen());
    EXPECT_TRUE(com2->IsOpen());

    // The same port picked again from the open list: closed and reopened.
    com2->ClearRecord();
    PickInPopup(com_port, 1);
    std::vector<Sim::Call> reopened{Sim::Call::Close};
    for (const Sim::Call call : OpenCalls())
        reopened.push_back(call);
    EXPECT_EQ(Calls(*com2), reopened);
}

// The bus works beside the event loop: a tick's handler returns at once,
// and its reading comes through the loop (the bus thread posts to the
// application object).
TEST_F(QtWindow, TheBusWorksBesideTheEventLoopAndItsReadingComesThroughIt)
{
    Tick();
    Tick();
    ASSERT_EQ(temp->text(), Degrees("21.500"));
    StartSlowTick();
    EXPECT_TRUE(BusThread->Busy()) << "the handler does not wait for the bus";

    Within(10000, [&] { return temp->text() == Degrees("19.000"); });
    EXPECT_EQ(temp->text(), Degrees("19.000"));
    EXPECT_EQ(window->windowIconText(), Degrees("19.000"));
    SettleBus();
}

// A USB-serial adapter plugged in before start-up.
class QtWindowWithUsbAdapter : public QtWindow {
protected:
    void BeforeCreation() override { usb = &PlugInUsbAdapter(); }
    Sim::Adapter* usb = nullptr;
};

const QString kUsb = QString::fromStdString(kUsbPorts[0]);
const QString kUsb2 = QString::fromStdString(kUsbPorts[1]);

TEST_F(QtWindowWithUsbAdapter, PortListShowsThePresentPortsAfterTheFixedFour)
{
    EXPECT_EQ(ItemsOf(com_port), QStringList({"COM1", "COM2", "COM3", "COM4", kUsb}));
    EXPECT_EQ(com_port->currentIndex(), 0);
    EXPECT_EQ(Calls(*com1), OpenCalls());
    EXPECT_FALSE(usb->IsOpen());

    // Picked from the open list, it is opened by its name.
    PickInPopup(com_port, 4);
    EXPECT_EQ(com_port->currentText(), kUsb);
    EXPECT_FALSE(com1->IsOpen());
    EXPECT_TRUE(usb->IsOpen());
    Tick();
    Tick();
    EXPECT_EQ(temp->text(), Degrees("33.500"));
}

TEST_F(QtWindowWithUsbAdapter, OpeningTheListFindsNewPortsKeepsTheSelectionAndRaisesNoChange)
{
    PickInPopup(com_port, 4);
    ASSERT_TRUE(usb->IsOpen());
    usb->ClearRecord();

    PlugInUsbAdapter(kUsbPorts[1]);
    com_port->showPopup();
    EXPECT_EQ(ItemsOf(com_port), QStringList({"COM1", "COM2", "COM3", "COM4", kUsb, kUsb2}));
    EXPECT_EQ(com_port->currentText(), kUsb);
    EXPECT_EQ(com_port->view()->model()->rowCount(), 6) << "the open list shows them";
    com_port->hidePopup();
    QApplication::processEvents();
    EXPECT_TRUE(usb->Record().empty()) << "no change event: the port was not reopened";
    EXPECT_EQ(Form1->com_port->Text(), kUsbPorts[0]);
}

TEST_F(QtWindow, TheHintIsTheReadingLabelsToolTip)
{
    const QString port = QString::fromStdString(Diagnosis::PortLabel("COM1"));
    EXPECT_EQ(temp->toolTip(), port + " ADDR0 (0x48): waiting for the first reading");
    Tick();
    Tick();
    EXPECT_EQ(temp->toolTip(), "read from " + port + " at ADDR0 (0x48)");
    com1->ThermometerAt(0)->SetConversionNeverFinishes(true);
    Tick();
    EXPECT_EQ(temp->text(), kPlaceholder);
    EXPECT_EQ(temp->toolTip(), port + " ADDR0 (0x48): conversion not finished in time (configuration 0x0B)");
    EXPECT_TRUE(label1->toolTip().isEmpty());
    EXPECT_TRUE(window->testAttribute(Qt::WA_AlwaysShowToolTips)) << "also while another window is active";
}

// A tooltip open over the reading shows the new hint at once, as the
// Windows one does, not the one it opened with.
TEST_F(QtWindow, AnOpenHintFollowsTheReading)
{
    Form1->Show();
    Tick();
    Tick();
    const QPoint at = temp->rect().center();
    QHelpEvent hover(QEvent::ToolTip, at, temp->mapToGlobal(at));
    QApplication::sendEvent(temp, &hover);
    ASSERT_TRUE(QToolTip::isVisible());
    ASSERT_TRUE(QToolTip::text().startsWith("read from ")) << QToolTip::text().toStdString();

    com1->ThermometerAt(0)->SetConversionNeverFinishes(true);
    Tick();
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text().toStdString(), temp->toolTip().toStdString());
    EXPECT_TRUE(QToolTip::text().contains("conversion not finished")) << QToolTip::text().toStdString();
    QToolTip::hideText();
}

TEST_F(QtWindow, IconNameFollowsTheDisplayWhileTheCaptionStays)
{
    Tick();
    EXPECT_EQ(window->windowIconText(), kCaption);
    Tick();
    EXPECT_EQ(temp->text(), Degrees("21.500"));
    EXPECT_EQ(window->windowIconText(), Degrees("21.500"));

    // The address list, by keyboard and by picking the same item again:
    // the placeholder at once, both times.
    Key(ic_addr, Qt::Key_End);
    EXPECT_EQ(Form1->ic_addr->ItemIndex(), 7);
    EXPECT_EQ(temp->text(), kPlaceholder);
    EXPECT_EQ(window->windowIconText(), kPlaceholder);

    Key(ic_addr, Qt::Key_Home);
    Tick();
    Tick();
    ASSERT_EQ(window->windowIconText(), Degrees("21.500"));
    PickInPopup(ic_addr, 0);
    EXPECT_EQ(temp->text(), kPlaceholder);
    EXPECT_EQ(window->windowIconText(), kPlaceholder);

    EXPECT_EQ(window->windowTitle(), kCaption);
}

// The real timer, through the message loop, with the chips in real time.
TEST_F(QtWindow, TimerTicksThroughTheMessageLoop)
{
    Sim::Clock::FollowRealTime(true);
    Form1->Show();
    const Sim::DS162x& chip = *com1->ThermometerAt(0);
    const std::size_t before = chip.ConversionsStarted();
    // 15 s at the latest: a busy machine may be late with a tick, never that late.
    Within(15000, [&] { return chip.ConversionsStarted() > before; });
    SettleBus();
    EXPECT_EQ(temp->text(), kPlaceholder) << "one tick: a conversion started, nothing read";
    Within(15000, [&] { return temp->text() != kPlaceholder; });
    EXPECT_EQ(temp->text(), Degrees("21.500"));
    EXPECT_EQ(window->windowIconText(), Degrees("21.500"));
}

}  // namespace

int main(int argc, char** argv)
{
    // No display needed, and the application object before any widget.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

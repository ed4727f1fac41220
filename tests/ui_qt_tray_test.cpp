// The Qt window's status icon, on a real X server with the real widget set:
// tests/ui_qt_tray.sh runs the Tray cases on a display with an X11 system
// tray and a window manager, and the NoTray cases on one with neither. The
// chips are simulated.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <chrono>

#include "sim/Simulation.h"
#include "sensor/DisplayText.h"
#include "tests/QtWait.h"
#include "tests/WindowFixture.h"
#include "ui/Unit1.h"
#include "ui/qt/QtWidgetSet.h"

namespace {

using namespace std::chrono_literals;

class QtStatusIcon : public WindowOnTwoPorts {
protected:
    void SetUp() override
    {
        WindowOnTwoPorts::SetUp();
        window = dynamic_cast<QtForms::Window*>(&Form1->Peer());
        ASSERT_TRUE(window);
        tray = window->findChild<QSystemTrayIcon*>();
    }

    void ShowAndWait()
    {
        Form1->Show();
        ASSERT_TRUE(Within(5000, [&] { return window->windowHandle()->isExposed(); }));
    }

    // A key on a closed list, as the user presses it.
    static void Key(Forms::ComboBoxPeer& list, int key)
    {
        auto* target = dynamic_cast<QWidget*>(&list);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
        SettleBus();  // what a key asked of the bus is over
    }

    void Tick()
    {
        Sim::Clock::Advance(1000ms);
        Form1->Timer1Timer(Form1->Timer1);
        SettleBus();
    }

    void ExpectTitleEverywhere(const QString& text)
    {
        EXPECT_EQ(QString::fromStdString(Forms::Application->Title()), text);
        EXPECT_EQ(window->windowIconText(), text);
        EXPECT_EQ(tray->toolTip(), text);
    }

    QAction* Quit() const
    {
        const QList<QAction*> actions = tray->contextMenu()->actions();
        const auto quit = std::find_if(actions.begin(), actions.end(),
                                       [](const QAction* a) { return a->text() == "Quit"; });
        return quit == actions.end() ? nullptr : *quit;
    }

    QtForms::Window* window = nullptr;
    QSystemTrayIcon* tray = nullptr;
};

using Tray = QtStatusIcon;
using NoTray = QtStatusIcon;

TEST_F(Tray, ShowsTheProgramsIconInTheTray)
{
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "the test runs beside a tray";
    ASSERT_TRUE(tray);
    EXPECT_TRUE(tray->isVisible());
    EXPECT_FALSE(tray->icon().isNull());
    EXPECT_EQ(tray->icon().pixmap(32).toImage(), window->windowIcon().pixmap(32).toImage());

    // Docked: Qt's embedded icon window is a native window of ours.
    ShowAndWait();
    EXPECT_TRUE(Within(5000, [] { return QGuiApplication::allWindows().size() > 1; }));
}

TEST_F(Tray, TooltipIsTheTitleAtEveryStep)
{
    ASSERT_TRUE(tray);
    ShowAndWait();
    const QString placeholder = QString::fromUtf8(kNoReading);
    const QString reading = QString::fromUtf8("21.500\xC2\xB0" "C");

    ExpectTitleEverywhere("DS1621/1624");
    Tick();
    ExpectTitleEverywhere("DS1621/1624");  // a conversion started, nothing read yet
    Tick();
    ExpectTitleEverywhere(reading);

    Key(Form1->ic_addr->Peer(), Qt::Key_End);  // ADDR7: no chip there
    ExpectTitleEverywhere(placeholder);
    Tick();
    Tick();
    ExpectTitleEverywhere(placeholder);

    // COM2, its DS1624 at ADDR0; a minimised window's icon still follows.
    window->showMinimized();
    Key(Form1->ic_addr->Peer(), Qt::Key_Home);
    Key(Form1->com_port->Peer(), Qt::Key_Down);
    ASSERT_EQ(Form1->com_port->Text(), "COM2");
    Tick();
    Tick();
    ExpectTitleEverywhere(QString::fromUtf8("-7.250\xC2\xB0" "C"));
}

TEST_F(Tray, ClickBringsTheMinimisedWindowBack)
{
    ASSERT_TRUE(tray);
    ShowAndWait();
    window->showMinimized();
    ASSERT_TRUE(Within(5000, [&] { return !window->windowHandle()->isExposed(); }))
        << "the window manager did not minimise the window";

    // The menu's button is no click on the icon: the window stays down.
    emit tray->activated(QSystemTrayIcon::Context);
    Within(300, [] { return false; });
    EXPECT_TRUE(window->isMinimized());
    EXPECT_FALSE(window->windowHandle()->isExposed());

    emit tray->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(Within(5000, [&] { return window->windowHandle()->isExposed(); }));
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(Within(5000, [&] { return window->isActiveWindow(); })) << "raised and active";
}

// Minimised the moment it is shown, while it is still being centred: it
// stays down (nothing of the centring brings it back), and a click on the
// icon brings it back.
TEST_F(Tray, MinimisedAtOnceStaysDown)
{
    ASSERT_TRUE(tray);
    Form1->Show();
    window->showMinimized();
    Within(2500, [] { return false; });  // longer than the centring goes on
    EXPECT_TRUE(window->isMinimized());
    EXPECT_FALSE(window->windowHandle()->isExposed());

    emit tray->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(Within(5000, [&] { return window->windowHandle()->isExposed(); }));
}

// Behind another window that stays on top and has the focus: a click puts
// the thermometer in front and gives it the focus.
TEST_F(Tray, ClickRaisesTheWindow)
{
    ASSERT_TRUE(tray);
    ShowAndWait();
    QWidget other(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    other.setGeometry(window->geometry().adjusted(-20, -20, 20, 20));
    other.show();
    other.activateWindow();
    ASSERT_TRUE(Within(5000, [&] { return other.isActiveWindow(); }));

    emit tray->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(Within(5000, [&] { return window->isActiveWindow(); }));
}

// The pointer rests on the icon: its tooltip opens, and takes each new
// title while it shows.
TEST_F(Tray, OpenTooltipFollowsTheReading)
{
    ASSERT_TRUE(tray);
    ShowAndWait();
    QWidget* icon = nullptr;
    ASSERT_TRUE(Within(5000, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QSystemTrayIconSys") && w->isVisible())
                icon = w;
        return icon != nullptr;
    })) << "docked in the tray";
    const QPoint at = icon->rect().center();
    QHelpEvent hover(QEvent::ToolTip, at, icon->mapToGlobal(at));
    QApplication::sendEvent(icon, &hover);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "DS1621/1624");
    Tick();
    Tick();
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QString::fromUtf8("21.500\xC2\xB0" "C"));
    QToolTip::hideText();
}

// Quit, picked twice before the loop turns, is one close request: FormClose
// closes the port once, and the loop ends as for the close box.
TEST_F(Tray, QuitClosesTheWindowAsTheCloseBoxDoes)
{
    ASSERT_TRUE(tray);
    QAction* quit = Quit();
    ASSERT_TRUE(quit);
    com1->ClearRecord();
    bool picked = false;
    QTimer::singleShot(300, [&] {
        picked = true;
        quit->trigger();
        quit->trigger();
    });
    // A safety net only: exit ends the loop without closing any window
    // (quit would close them, as a close box does).
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    app.Run();

    EXPECT_TRUE(picked);
    EXPECT_TRUE(app.Terminated()) << "the loop ended on its own";
    EXPECT_EQ(Form1, nullptr);
    int closes = 0;
    for (const Sim::Sample& s : com1->Record())
        closes += s.call == Sim::Call::Close;
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(com1->IsOpen());
}

// With no tray nothing is added: the window is the program's one native
// window, and its icon name follows the display as before.
TEST_F(NoTray, NothingChanges)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the test runs where no tray is";
    ShowAndWait();
    Within(500, [] { return false; });
    EXPECT_EQ(QGuiApplication::allWindows(), QWindowList{window->windowHandle()});
    Tick();
    Tick();
    EXPECT_EQ(window->windowIconText(), QString::fromUtf8("21.500\xC2\xB0" "C"));
    EXPECT_EQ(window->windowTitle(), "DS1621/1624");
}

}  // namespace

int main(int argc, char** argv)
{
    // The application object before any widget; the display comes from the
    // script.
    QApplication qt(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

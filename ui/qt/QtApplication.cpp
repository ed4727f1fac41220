// The application on Qt 6 Widgets: the QApplication, the program's icon, the
// timers and the status icon of the main window, and the waking of the main
// thread for the form layer's threads.
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <string>

#include "ui/forms/Threads.h"
#include "ui/qt/Platform.h"
#include "ui/qt/QtWidgetSet.h"
#include "ui/qt/X11Hints.h"

namespace QtForms {

using namespace Forms;

namespace {

// The program's icon, 32 x 32 in 16 colours. An XPM file is C source.
#include "packaging/ds162x-thermometer.xpm"

class Timer : public TimerPeer {
public:
    Timer(const TimerResource& r, TTimer& events)
    {
        // Never early: a tick reads a conversion started one period before.
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(r.Interval);
        QObject::connect(&timer_, &QTimer::timeout, [&events] { events.Tick(); });
        if (r.Enabled && r.Interval > 0)
            timer_.start();
    }

private:
    QTimer timer_;
};

// The status icon, for panels that show status icons rather than window icon
// names, owned by its window: a click brings the window back and raises it;
// its menu's Quit asks the window to close, as the close box does.
QSystemTrayIcon* MakeTrayIcon(QWidget& window)
{
    // On X11 Qt watches for a system tray and docks the icon in one that
    // starts later; elsewhere there is one now or none.
    if (!QSystemTrayIcon::isSystemTrayAvailable() && QApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* tray = new QSystemTrayIcon(QApplication::windowIcon(), &window);
    auto* menu = new QMenu(&window);
    menu->addAction(QStringLiteral("Quit"), &window, &QWidget::close);
    tray->setContextMenu(menu);
    QObject::connect(tray, &QSystemTrayIcon::activated, &window, [&window](QSystemTrayIcon::ActivationReason why) {
        if (why != QSystemTrayIcon::Trigger)
            return;
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.raise();
        window.activateWindow();
    });
    tray->show();
    return tray;
}

// The program takes nothing from its command line; Qt gets one of its own,
// which names the platform where the program chooses it. It must outlive
// the QApplication made from it, which may take arguments out of it.
struct QtCommandLine {
    QtCommandLine() = default;
    QtCommandLine(const QtCommandLine&) = delete;  // argv points into it
    QtCommandLine& operator=(const QtCommandLine&) = delete;

    char name[19] = "ds162x-thermometer";
    char option[10] = "-platform";
    std::string platform = PlatformFor(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"));
    int argc = platform.empty() ? 1 : 3;
    char* argv[4] = {name, argc > 1 ? option : nullptr, argc > 1 ? platform.data() : nullptr, nullptr};
};

}  // namespace

// The desktop shows the title as the main window's icon name (taskbars, icon
// boxes) and the status icon's tooltip; the window keeps its caption.
class Application : public ApplicationPeer {
public:
    Application()
    {
        if (!QCoreApplication::instance())
            app_ = std::make_unique<QApplication>(commandLine_.argc, commandLine_.argv);
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::setWindowIcon(QIcon(QPixmap(ds162x_thermometer_xpm)));
    }
    std::unique_ptr<FormPeer> CreateForm(const FormResource& r, TForm& events) override
    {
        return std::make_unique<Window>(r, events);
    }
    std::unique_ptr<TimerPeer> CreateTimer(const TimerResource& r, TTimer& events) override
    {
        return std::make_unique<Timer>(r, events);
    }
    void SetTitle(const std::string& utf8) override
    {
        title_ = QString::fromStdString(utf8);
        ShowTitle();
    }
    void SetMainForm(FormPeer* form) override
    {
        delete tray_;
        mainForm_ = dynamic_cast<Window*>(form);
        tray_ = mainForm_ ? MakeTrayIcon(*mainForm_) : nullptr;
        ShowTitle();
    }
    void Run() override
    {
        if (!quit_)
            QApplication::exec();
    }
    void Quit() override
    {
        quit_ = true;
        QCoreApplication::quit();
    }
    // A queued call to the application object, which lives on the main
    // thread: posting one is safe from any thread.
    void WakeMainThread() override
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { CheckSynchronize(); }, Qt::QueuedConnection);
    }

private:
    void ShowTitle()
    {
        if (mainForm_)
            X11::ShowIconName(*mainForm_, title_);
        if (tray_) {
            RetipOpenToolTip(tray_->toolTip(), title_);
            tray_->setToolTip(title_);
        }
    }

    QtCommandLine commandLine_;
    std::unique_ptr<QApplication> app_;
    Window* mainForm_ = nullptr;
    QPointer<QSystemTrayIcon> tray_;  // the window's: goes with it
    QString title_;
    bool quit_ = false;
};

}  // namespace QtForms

std::unique_ptr<Forms::ApplicationPeer> Forms::CreateApplication()
{
    return std::make_unique<QtForms::Application>();
}

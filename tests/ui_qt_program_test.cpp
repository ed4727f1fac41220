// The whole program on Qt (offscreen), started by its own main routine: one
// DS1621 on COM1; when the port opens, a timer is set that closes the window
// the way the window manager's close box does, once the first reading is
// shown. The program must then have shown the reading, closed the port, let go
// of its window and ended with status 0; a crash on the way out fails too.
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bus/I2C.h"
#include "bus/PortList.h"
#include "sim/Simulation.h"
#include "ui/Unit1.h"

namespace {

const std::string kReading = "21.500\xC2\xB0" "C";
std::string shownAtClose;

void CheckAtExit()
{
    const Sim::Adapter* com1 = Sim::Find("COM1");
    const char* fault = nullptr;
    if (shownAtClose != kReading)
        fault = "the first reading was not shown two ticks after start-up";
    else if (!com1 || com1->IsOpen())
        fault = "the port was left open";
    else if (Form1 != nullptr)
        fault = "the window outlived the message loop";
    if (fault) {
        std::fprintf(stderr, "FAIL: %s (shown: '%s')\n", fault, shownAtClose.c_str());
        std::_Exit(1);
    }
    std::fprintf(stderr, "PASS\n");
}

// The user, as far as this test needs one.
class User : public I2C::LineRecorder {
public:
    void AfterDriverCall(const I2C::LineSample& sample) override
    {
        if (sample.call != I2C::DriverCall::Open || closeSet_)
            return;
        closeSet_ = true;
        // The open runs on the bus thread: the timer is set on the main one.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {
            auto* look = new QTimer(QCoreApplication::instance());
            QObject::connect(look, &QTimer::timeout, [look] { LookAndClose(look); });
            look->start(50);
        }, Qt::QueuedConnection);
    }

private:
    // Closes the window once the reading is shown, or at the latest after
    // 15 s (a busy machine may be late with a tick, never this late).
    static void LookAndClose(QTimer* look)
    {
        static int looks = 0;
        shownAtClose = Form1->temp->Caption();
        if (shownAtClose != kReading && ++looks < 300)
            return;
        look->stop();
        dynamic_cast<QWidget&>(Form1->Peer()).close();
    }

    bool closeSet_ = false;
};

User user;

struct Setup {
    Setup()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        Sim::Reset();
        Sim::Attach("COM1").AddDS1621(0).SetTemperature(21.5);
        Sim::Clock::FollowRealTime(true);
        // The list shows no port of this machine: none beyond COM1..COM4.
        PortList::UseFinder([] { return std::vector<PortList::Port>{}; });
        I2C::SetLineRecorder(&user);
        std::atexit(CheckAtExit);  // after the simulation's own statics: runs before they go
    }
} setup;

}  // namespace

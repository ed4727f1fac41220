// How long the window's event loop is kept from running while the cycle
// runs on a slow adapter: the thermometer window on Qt (offscreen), COM1 a
// simulated adapter with a DS1621 whose every driver call takes 0 or 1 ms
// (a USB round trip), the simulated time following real time, for 20 ticks
// of the window's own timer. A probe timer due every millisecond notes the
// longest gap between two of its runs: the longest time the loop could not
// run. Next to it the same on the loop with the bus work made on the main
// thread itself, as a window without a bus thread makes it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "bus/I2C.h"
#include "sensor/DisplayText.h"
#include "sensor/Sensor.h"
#include "sim/Simulation.h"
#include "ui/Unit1.h"

namespace {

constexpr int kTicks = 20;
const std::string kReading = "21.500\xC2\xB0" "C";

// Runs the loop for kTicks periods of 1000 ms (and half a period more, for
// the last tick's work), calling look at every probe run; returns the
// longest gap between probe runs, in ms.
double LongestWait(const std::function<void()>& look = [] {})
{
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        look();
    });
    QTimer::singleShot(kTicks * 1000 + 500, &loop, &QEventLoop::quit);
    clock.start();
    probe.start(1);
    loop.exec();
    return static_cast<double>(longest) / 1e6;
}

void Report(benchmark::State& state, double longest, bool readsRight)
{
    state.counters["longest_wait_ms"] = longest;
    state.counters["ticks"] = kTicks;
    if (!readsRight)
        state.SkipWithError("the window did not show the chip's reading");
}

// The chip converts in 400 ms: at 1 ms per call a tick's bus work takes
// 674 ms, and a conversion started at the end of one tick's work is read
// about 516 ms later, early in the next one's (a DS1621 may take 750 ms).
void FreshCom1(long latencyUs)
{
    Sim::Reset();
    Sim::Adapter& com1 = Sim::Attach("COM1");
    Sim::DS1621& chip = com1.AddDS1621(0);
    chip.SetTemperature(21.5);
    chip.SetConversionTime(std::chrono::milliseconds(400));
    com1.SetCallLatency(std::chrono::microseconds(latencyUs));
    Sim::Clock::FollowRealTime(true);
}

// The window itself, its bus work on its bus thread.
void WindowWithBusThread(benchmark::State& state)
{
    for (auto _ : state) {
        FreshCom1(state.range(0));
        Forms::TApplication app;
        app.Initialize();
        app.SetTitle("DS1621/1624");
        app.CreateForm(Form1);
        Form1->Show();
        // Every text the label shows: the placeholder until the first
        // reading, then the chip's reading and nothing else.
        bool read = false, readsRight = true;
        const double longest = LongestWait([&] {
            const std::string shown = Form1->temp->Caption();
            read = read || shown == kReading;
            readsRight = readsRight && (shown == kReading || (!read && shown == kNoReading));
        });
        readsRight = readsRight && read;
        Form1->Close();
        Report(state, longest, readsRight);
    }
}
BENCHMARK(WindowWithBusThread)->Arg(0)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same cycle with the bus work on the main thread: a tick's start and
// reading run inside the timer's handler.
void BusWorkOnTheMainThread(benchmark::State& state)
{
    for (auto _ : state) {
        FreshCom1(state.range(0));
        I2C::OpenPort("COM1");
        bool pending = false, readsRight = true;
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            double t = 0;
            if (pending) {
                const bool ok = Sensor::ReadTemperature(0, t);
                readsRight = DisplayText(ok, t) == kReading && readsRight;
            }
            pending = true;
            Sensor::StartConversion(0);
        });
        ticks.start(1000);
        const double longest = LongestWait();
        I2C::ClosePort();
        Report(state, longest, readsRight);
    }
}
BENCHMARK(BusWorkOnTheMainThread)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);  // the window's widget set uses the one there is
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

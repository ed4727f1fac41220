// A whole tick of the thermometer (start a conversion, read the previous one)
// on the POSIX driver against a pseudo-terminal, next to a bare loop of the
// same ioctls on the same descriptor: how close the bus gets to the kernel's
// own cost; and the same tick as the window has it made, a job of its bus
// thread whose end is queued back to the main thread. A pseudo-terminal has no modem lines, so every ioctl fails with
// the kernel's full round trip and the reading stops after its status phase.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "bench/Ratio.h"
#include "bus/I2C.h"
#include "sensor/Sensor.h"
#include "ui/forms/Threads.h"

namespace {

struct Pty {
    Pty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        path = ptsname(master);
    }
    ~Pty() { close(master); }
    int master = -1;
    std::string path;
};

// The driver calls of one tick, counted once with a recorder.
struct Counter : I2C::LineRecorder {
    int sets = 0, gets = 0;
    void AfterDriverCall(const I2C::LineSample& s) override
    {
        if (s.call == I2C::DriverCall::GetCts) ++gets;
        if (s.call == I2C::DriverCall::SetRts || s.call == I2C::DriverCall::SetDtr) ++sets;
    }
};

void Tick()
{
    Sensor::StartConversion(0);
    double t = 0;
    benchmark::DoNotOptimize(Sensor::ReadTemperature(0, t));
}

// Opens the port and counts the driver calls of one tick on it.
Counter OpenAndCount(const std::string& path)
{
    I2C::OpenPort(path);
    Counter counter;
    I2C::SetLineRecorder(&counter);
    Tick();
    I2C::SetLineRecorder(nullptr);
    return counter;
}

void ThermometerTick(benchmark::State& state)
{
    Pty pty;
    const Counter counter = OpenAndCount(pty.path);
    for (auto _ : state)
        Tick();
    I2C::ClosePort();
    state.counters["driver_calls"] = counter.sets + counter.gets;
}
BENCHMARK(ThermometerTick);

// The CPU of both threads, and the real time the main thread waits: a job
// of the bus thread, then the main thread woken once it is over, as the
// window's loop is woken for the tick's end.
void TickOnTheBusThread(benchmark::State& state)
{
    Pty pty;
    const Counter counter = OpenAndCount(pty.path);
    Forms::TWorkerThread bus(nullptr);
    for (auto _ : state) {
        bus.Post(Tick);
        bus.WaitForIdle();
    }
    I2C::ClosePort();
    state.counters["driver_calls"] = counter.sets + counter.gets;
}
BENCHMARK(TickOnTheBusThread)->MeasureProcessCPUTime()->UseRealTime();

// The same mix of line changes and status queries as a tick.
void BareLoop(int fd, const Counter& counter)
{
    int bits = TIOCM_RTS, status = 0;
    for (int i = 0; i < counter.sets; ++i)
        ioctl(fd, (i & 1) ? TIOCMBIS : TIOCMBIC, &bits);
    for (int i = 0; i < counter.gets; ++i)
        ioctl(fd, TIOCMGET, &status);
    benchmark::DoNotOptimize(status);
}

void BareIoctls(benchmark::State& state)
{
    Pty pty;
    const Counter counter = OpenAndCount(pty.path);
    const int fd = static_cast<int>(I2C::PortHandle);
    for (auto _ : state)
        BareLoop(fd, counter);
    I2C::ClosePort();
    state.counters["driver_calls"] = counter.sets + counter.gets;
}
BENCHMARK(BareIoctls);

// The bare loop as a job of the bus thread, handed over as a tick is: what
// the handing over itself costs, a thread woken for each job.
void BareIoctlsOnTheBusThread(benchmark::State& state)
{
    Pty pty;
    const Counter counter = OpenAndCount(pty.path);
    const int fd = static_cast<int>(I2C::PortHandle);
    Forms::TWorkerThread bus(nullptr);
    for (auto _ : state) {
        bus.Post([fd, &counter] { BareLoop(fd, counter); });
        bus.WaitForIdle();
    }
    I2C::ClosePort();
    state.counters["driver_calls"] = counter.sets + counter.gets;
}
BENCHMARK(BareIoctlsOnTheBusThread)->MeasureProcessCPUTime()->UseRealTime();

void PrintRatios(const RatioReporter& r)
{
    r.PrintRatio("tick on the POSIX driver / the same ioctls bare", "ThermometerTick", "BareIoctls");
    const std::string onBusThread = "TickOnTheBusThread/process_time/real_time";
    r.PrintRatio("tick on the bus thread (CPU of both) / the same ioctls bare", onBusThread, "BareIoctls");
    r.PrintRealTimeRatio("tick on the bus thread / the same ioctls bare (real time)", onBusThread, "BareIoctls");
    const std::string bareOnBusThread = "BareIoctlsOnTheBusThread/process_time/real_time";
    r.PrintRatio("the bare ioctls on the bus thread / bare (CPU of both)", bareOnBusThread, "BareIoctls");
    r.PrintRatio("tick on the bus thread / the bare ioctls on it (CPU of both)", onBusThread, bareOnBusThread);
}

}  // namespace

RATIO_BENCHMARK_MAIN(PrintRatios)

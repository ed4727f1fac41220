// A whole tick of the thermometer (start a conversion, read the previous one)
// on the POSIX driver against a pseudo-terminal, next to a bare loop of the
// same ioctls on the same descriptor: how close the bus gets to the kernel's
// own cost; and the same tick as the window has it made, a job of its bus
// thread whose end is queued back to the main thread. A pseudo-terminal has
// no modem lines, so every ioctl fails with the kernel's full round trip and
// the reading stops after its status phase.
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

enum class Work { Tick, BareIoctls };
enum class On { CallingThread, BusThread };

// One of the works per iteration on a fresh pseudo-terminal, made on the
// calling thread, or as a job of a bus thread, handed over and waited for
// as the window does a tick (the main thread woken once it is over).
void Run(benchmark::State& state, Work work, On on)
{
    Pty pty;
    const Counter counter = OpenAndCount(pty.path);
    const int fd = static_cast<int>(I2C::PortHandle);
    const auto once = [&] { work == Work::Tick ? Tick() : BareLoop(fd, counter); };
    Forms::TWorkerThread bus(nullptr);
    for (auto _ : state) {
        if (on == On::CallingThread) {
            once();
            continue;
        }
        bus.Post(once);
        bus.WaitForIdle();
    }
    I2C::ClosePort();
    state.counters["driver_calls"] = counter.sets + counter.gets;
}

void ThermometerTick(benchmark::State& state) { Run(state, Work::Tick, On::CallingThread); }
void BareIoctls(benchmark::State& state) { Run(state, Work::BareIoctls, On::CallingThread); }
// The CPU of both threads, and the real time the main thread waits.
void TickOnTheBusThread(benchmark::State& state) { Run(state, Work::Tick, On::BusThread); }
// What the handing over itself costs, a thread woken for each job.
void BareIoctlsOnTheBusThread(benchmark::State& state) { Run(state, Work::BareIoctls, On::BusThread); }
BENCHMARK(ThermometerTick);
BENCHMARK(TickOnTheBusThread)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BareIoctls);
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

// What waiting for a lagging CTS costs, on the simulated adapter and clock
// (the schedule, not the CPU): the learning at the open (driver calls and
// time, at 1 ms a call), a window tick's bus work (a reading and the next
// start) with the wait it learnt, and the chips the logger keeps at
// --interval 1, on adapters whose CTS follows at once, lags 3.5 ms, or comes
// from a status the driver caches from the device's reports (every 4 ms,
// seen 1 ms late: a CH340 on ch341; every 16 ms: one on a busy hub).
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "bench/WatchMinute.h"
#include "bus/I2C.h"
#include "sensor/CtsLearning.h"
#include "sim/Simulation.h"
#include "ui/BusWork.h"

namespace {

using us = std::chrono::microseconds;

// The adapter models, by number (a benchmark argument).
void Model(Sim::Adapter& a, long model)
{
    switch (model) {
    case 1: a.SetCtsLag(us(3500)); break;
    case 2: a.SetCtsCached(us(4000), us(1000)); break;
    case 3: a.SetCtsCached(us(16000), us(1000)); break;
    default: break;  // at once
    }
}

Sim::Adapter& Plug(long model, us perCall, int chips)
{
    Sim::Reset();
    CtsLearning::LearnEachOpen();
    Sim::Adapter& a = Sim::Attach("COM1");
    a.SetCallLatency(perCall);
    for (int pins = 0; pins < chips; ++pins)
        a.AddDS1621(static_cast<std::uint8_t>(pins)).SetConversionTime(std::chrono::milliseconds(400));
    Model(a, model);
    return a;
}

double Ms(us t) { return static_cast<double>(t.count()) / 1000.0; }

// The window's open of a port (BusWork::Open: the open and the learning).
// Arguments: model, microseconds per call.
void LearningAtOpen(benchmark::State& state)
{
    std::size_t calls = 0;
    us took{0};
    for (auto _ : state) {
        Sim::Adapter& a = Plug(state.range(0), us(state.range(1)), 1);
        const us start = Sim::Clock::NowMicroseconds();
        BusWork::Open({"COM1", 0, {"COM1", "", "", "", PortList::Cts::Unknown}});
        took = Sim::Clock::NowMicroseconds() - start;
        calls = a.DriverCalls();
        BusWork::Close();
    }
    state.counters["open_calls"] = static_cast<double>(calls);
    state.counters["open_ms"] = Ms(took);
    state.counters["wait_ms"] = Ms(CtsLearning::Wait());
}
BENCHMARK(LearningAtOpen)->ArgsProduct({{0, 1, 2, 3}, {1000}})->Iterations(1);

// A window tick that reads and starts again, after the open and a first
// tick. Arguments: model, microseconds per call.
void TickWithItsWait(benchmark::State& state)
{
    us took{0};
    bool right = true;
    for (auto _ : state) {
        Plug(state.range(0), us(state.range(1)), 1).ThermometerAt(0)->SetTemperature(21.5);
        const BusWork::Selection at{"COM1", 0, {"COM1", "", "", "", PortList::Cts::Unknown}};
        BusWork::Open(at);
        BusWork::Tick(at, false, [](const BusWork::Reading&) {});
        Sim::Clock::Advance(std::chrono::seconds(1));
        const us start = Sim::Clock::NowMicroseconds();
        BusWork::Tick(at, true, [&](const BusWork::Reading& r) { right = right && r.text.rfind("21.500", 0) == 0; });
        took = Sim::Clock::NowMicroseconds() - start;
        BusWork::Close();
    }
    if (!right)
        state.SkipWithError("the reading was not right");
    state.counters["tick_ms"] = Ms(took);
    state.counters["wait_ms"] = Ms(CtsLearning::Wait());
}
BENCHMARK(TickWithItsWait)->ArgsProduct({{0, 1, 2, 3}, {250, 500, 1000}})->Iterations(1);

// A minute of --watch --interval 1 on chips converting in 400 ms: the
// readings that came back and the slots skipped. Arguments: model,
// microseconds per call, chips.
void LoggerMinute(benchmark::State& state)
{
    const int chips = static_cast<int>(state.range(2));
    Bench::WatchMinute minute;
    for (auto _ : state) {
        Plug(state.range(0), us(state.range(1)), chips);
        minute = Bench::RunWatchMinute("COM1", chips);
    }
    state.counters["readings_ok_pct"] = 100.0 * minute.readingsOk / (Bench::WatchMinute::kPeriods * chips);
    state.counters["slots_skipped"] = static_cast<double>(minute.slotsSkipped);
}
BENCHMARK(LoggerMinute)->ArgsProduct({{0, 2}, {250, 500, 1000}, {1, 2, 3, 4}})->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

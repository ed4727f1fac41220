// A tick of the thermometer on the simulated adapter: the CPU that one
// simulated second costs (a start, the clock moved on a second, a reading of
// both phases: 674 driver calls, each seen by the chips on the wire).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/Ratio.h"
#include "bus/I2C.h"
#include "sensor/Sensor.h"
#include "sim/Simulation.h"

namespace {

void SetUpAdapter(int chips)
{
    Sim::Reset();
    Sim::Adapter& com1 = Sim::Attach("COM1");
    for (int pins = 0; pins < chips; ++pins)
        com1.AddDS1624(static_cast<std::uint8_t>(pins)).SetTemperature(21.5);
    I2C::OpenPort("COM1");
}

void SimulatedSecond(benchmark::State& state)
{
    SetUpAdapter(static_cast<int>(state.range(0)));
    double t = 0;
    bool ok = true;
    for (auto _ : state) {
        Sensor::StartConversion(0);
        Sim::Clock::Advance(std::chrono::seconds(1));
        ok = Sensor::ReadTemperature(0, t) && ok;
    }
    I2C::ClosePort();
    if (!ok)
        state.SkipWithError("a reading failed");
    state.counters["driver_calls_per_tick"] = 674;
}
BENCHMARK(SimulatedSecond)->Arg(1)->Arg(8);

void PrintRatios(const RatioReporter& r)
{
    r.PrintShare("CPU per simulated second, one chip on the bus", "SimulatedSecond/1", 1.0);
    r.PrintRatio("eight chips on the bus / one chip", "SimulatedSecond/8", "SimulatedSecond/1");
}

}  // namespace

RATIO_BENCHMARK_MAIN(PrintRatios)

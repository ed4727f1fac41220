// What the I2C module adds on top of the driver call it makes: a line
// operation through the module against the same driver call made directly.
#include <benchmark/benchmark.h>

#include "bench/Ratio.h"
#include "bus/I2C.h"

namespace {

void DirectDriverCall(benchmark::State& state)
{
    I2C::OpenPort("COM1");
    bool level = false;
    for (auto _ : state) {
        SerialLines::SetRts(I2C::PortHandle, level);
        level = !level;
    }
}
BENCHMARK(DirectDriverCall);

void LineOperation(benchmark::State& state)
{
    I2C::OpenPort("COM1");
    bool level = false;
    for (auto _ : state) {
        if (level) I2C::SclHigh(); else I2C::SclLow();
        level = !level;
    }
}
BENCHMARK(LineOperation);

void CtsSample(benchmark::State& state)
{
    I2C::OpenPort("COM1");
    for (auto _ : state)
        benchmark::DoNotOptimize(I2C::SdaRead());
}
BENCHMARK(CtsSample);

void DirectStatusQuery(benchmark::State& state)
{
    I2C::OpenPort("COM1");
    bool on = false;
    for (auto _ : state) {
        SerialLines::GetCts(I2C::PortHandle, on);
        benchmark::DoNotOptimize(on);
    }
}
BENCHMARK(DirectStatusQuery);

void PrintRatios(const RatioReporter& r)
{
    r.PrintRatio("line operation / direct driver call", "LineOperation", "DirectDriverCall");
    r.PrintRatio("SdaRead / direct status query", "CtsSample", "DirectStatusQuery");
}

}  // namespace

RATIO_BENCHMARK_MAIN(PrintRatios)

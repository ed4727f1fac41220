// The bit-bang back end on the simulated FT232R, on the simulated clock (the
// schedule, not the CPU): a window tick's bus work (a reading and the next
// start) in USB transfers, bytes and time, at 1 ms a transfer and at the
// 16 ms of a latency timer left at its default, against the serial-line back
// end's 674 driver calls at 1 ms a call; and the chips the logger keeps at
// --interval 1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bus/FtdiChoice.h"
#include "bench/WatchMinute.h"
#include "bus/I2C.h"
#include "sensor/CtsLearning.h"
#include "sim/FT232R.h"
#include "sim/Simulation.h"
#include "ui/BusWork.h"

namespace {

using us = std::chrono::microseconds;
constexpr char kPort[] = "ttyUSB0";

// The port with chips converting in 400 ms: behind an FT232R at cost a USB
// transfer (bitBang), or on the serial lines at cost a driver call.
Sim::Adapter& Plug(bool bitBang, us cost, int chips)
{
    Sim::Reset();
    Sim::ResetFT232R();
    CtsLearning::LearnEachOpen();
    I2C::SetChooser(FtdiBitBang::ChooseSystemPort);
    Sim::Adapter* a = nullptr;
    if (bitBang) {
        Sim::FT232R& chip = Sim::AttachFT232R(kPort);
        chip.SetTransferCost(cost);
        a = &chip.Bus();
    } else {
        a = &Sim::Attach(kPort);
        a->SetCallLatency(cost);
    }
    for (int pins = 0; pins < chips; ++pins)
        a->AddDS1621(static_cast<std::uint8_t>(pins)).SetConversionTime(std::chrono::milliseconds(400));
    return *a;
}

double Ms(us t) { return static_cast<double>(t.count()) / 1000.0; }

// A window tick that reads and starts again, after the open and a first
// tick. Arguments: bit-bang (1) or serial lines (0), microseconds a transfer
// or a call.
void Tick(benchmark::State& state)
{
    const bool bitBang = state.range(0) != 0;
    us took{0};
    std::size_t transfers = 0, bytes = 0, calls = 0;
    bool right = true;
    for (auto _ : state) {
        Sim::Adapter& a = Plug(bitBang, us(state.range(1)), 1);
        a.ThermometerAt(0)->SetTemperature(21.5);
        const BusWork::Selection at{kPort, 0, {kPort, "", "", "", PortList::Cts::Unknown}};
        BusWork::Open(at);
        BusWork::Tick(at, false, [](const BusWork::Reading&) {});
        Sim::Clock::Advance(std::chrono::seconds(1));
        const Sim::FT232R* chip = Sim::FindFT232R(kPort);
        const std::size_t transfersBefore = chip ? chip->Transfers() : 0, bytesBefore = chip ? chip->BytesWritten() : 0;
        const std::size_t callsBefore = a.DriverCalls();
        const us start = Sim::Clock::NowMicroseconds();
        BusWork::Tick(at, true, [&](const BusWork::Reading& r) { right = right && r.text.rfind("21.500", 0) == 0; });
        took = Sim::Clock::NowMicroseconds() - start;
        transfers = chip ? chip->Transfers() - transfersBefore : 0;
        bytes = chip ? chip->BytesWritten() - bytesBefore : 0;
        calls = a.DriverCalls() - callsBefore;
        BusWork::Close();
    }
    if (!right)
        state.SkipWithError("the reading was not right");
    state.counters["tick_ms"] = Ms(took);
    state.counters["usb_transfers"] = static_cast<double>(transfers);
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["line_ops"] = static_cast<double>(calls);
}
BENCHMARK(Tick)->Args({0, 1000})->Args({1, 1000})->Args({1, 16000})->Iterations(1);

// A minute of --watch --interval 1: the readings that came back and the
// slots skipped. Arguments: bit-bang or serial lines, microseconds a
// transfer or a call, chips.
void LoggerMinute(benchmark::State& state)
{
    const int chips = static_cast<int>(state.range(2));
    Bench::WatchMinute minute;
    for (auto _ : state) {
        Plug(state.range(0) != 0, us(state.range(1)), chips);
        minute = Bench::RunWatchMinute(kPort, chips);
    }
    state.counters["readings_ok_pct"] = 100.0 * minute.readingsOk / (Bench::WatchMinute::kPeriods * chips);
    state.counters["slots_skipped"] = static_cast<double>(minute.slotsSkipped);
}
BENCHMARK(LoggerMinute)->ArgsProduct({{1}, {1000, 16000}, {1, 4, 8}})->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

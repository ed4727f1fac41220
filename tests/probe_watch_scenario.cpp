// A logging session on the simulated adapter and clock, written to files for
// tests/probe_watch_check.py to read as other programs would:
//
//   probe_watch_scenario CSV SVG
//
// The port has a name that needs quoting in CSV; ADDR1's chip is unplugged
// for a while and plugged in again, and the adapter is pulled out for a
// moment.
#include <iostream>
#include <string>

#include "probe/Program.h"
#include "probe/cli/CommandLine.h"
#include "probe/oneshot/OneShot.h"
#include "probe/logger/Watch.h"
#include "tests/SimWatchClock.h"

int main(int argc, char** argv)
{
    using namespace std::chrono_literals;
    if (argc != 3) {
        std::cerr << "usage: probe_watch_scenario CSV SVG\n";
        return 2;
    }
    const std::string port = "/dev/serial/by-id/usb-Lab \"A\",rig";
    Sim::Reset();
    Sim::Adapter& adapter = Sim::Attach(port);
    adapter.AddDS1621(0).SetTemperatureSource([](std::chrono::milliseconds t) { return 18.0 + t.count() / 2000.0; });
    adapter.AddDS1624(1).SetTemperatureSource([](std::chrono::milliseconds t) { return 24.0 - t.count() / 4000.0; });

    Testing::SimWatchClock clock;
    clock.At(3500ms, [&] { adapter.Remove(1); });
    clock.At(6500ms, [&] { adapter.AddDS1624(1).SetTemperature(21.59); });
    clock.At(9500ms, [&] { adapter.FailDriverCallsNow(); });
    clock.At(10500ms, [&] { adapter.RestoreDriver(); });

    std::string error;
    const auto options = Probe::ParseArguments(
        {"--watch", "--count", "14", "-a", "0", "-a", "1", "--output", argv[1], "--svg", argv[2], port}, error);
    if (!options) {
        std::cerr << error << "\n";
        return 2;
    }
    return Probe::RunWatch(*options, clock, std::cout, std::cerr);
}

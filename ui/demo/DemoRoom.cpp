// The demo's hardware: on COM1 an adapter with a DS1621 (address pins 0) and
// a DS1624 (address pins 1) in a room whose air drifts slowly; COM2..COM4
// have nothing plugged in. Set up by a static initialiser, so it is there
// before the main routine opens COM1; the simulated time follows the real
// one, as the chips' conversions do on the desk.
#include <chrono>

#include "sim/Room.h"
#include "sim/Simulation.h"

namespace {

struct DemoRoom {
    DemoRoom()
    {
        Sim::Reset();
        Sim::Adapter& com1 = Sim::Attach("COM1");
        com1.AddDS1621(0).SetTemperatureSource(
            [](std::chrono::milliseconds t) { return Sim::RoomTemperature(t, 0.0); });
        Sim::DS1624& ds1624 = com1.AddDS1624(1);
        ds1624.SetTemperatureSource(
            [](std::chrono::milliseconds t) { return Sim::RoomTemperature(t, -0.35); });
        // The datasheet's 1 s is the worst case, and the program reads one
        // tick, 1000 ms, after it starts: a chip that slow would miss every
        // other reading by a hair. This one converts as parts on the desk do.
        ds1624.SetConversionTime(std::chrono::milliseconds(800));
        Sim::Clock::FollowRealTime(true);
    }
};

const DemoRoom demoRoom;

}  // namespace

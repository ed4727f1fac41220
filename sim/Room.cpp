#include "sim/Room.h"

#include <cmath>

#include "sim/Adapter.h"

namespace Sim {

double RoomTemperature(std::chrono::milliseconds t, double offset)
{
    // A slow swing of the heating and a shorter one of the air.
    constexpr double kTwoPi = 6.283185307179586;
    const double s = std::chrono::duration<double>(t).count();
    return 21.4 + offset
         + 0.9 * std::sin(kTwoPi * s / 600.0)
         + 0.12 * std::sin(kTwoPi * s / 47.0);
}

void FurnishDemoRoom(Adapter& adapter)
{
    adapter.AddDS1621(0).SetTemperatureSource([](std::chrono::milliseconds t) { return RoomTemperature(t, 0.0); });
    DS1624& ds1624 = adapter.AddDS1624(1);
    ds1624.SetTemperatureSource([](std::chrono::milliseconds t) { return RoomTemperature(t, -0.35); });
    // The datasheet's 1 s is the worst case, and the programs read 1000 ms
    // after they start: a chip that slow would miss every other reading by a
    // hair. This one converts as parts on the desk do.
    ds1624.SetConversionTime(std::chrono::milliseconds(800));
}

}  // namespace Sim

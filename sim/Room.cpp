#include "sim/Room.h"

#include <cmath>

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

}  // namespace Sim

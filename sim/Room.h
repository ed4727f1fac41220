// The demos' room: air whose temperature drifts slowly, as a heated room's
// does, for chips whose readings should move.
#pragma once

#include <chrono>

namespace Sim {

// Degrees C in the room at simulated time t, for a chip that reads offset
// degrees off the air (where it sits on the board, its own tolerance).
double RoomTemperature(std::chrono::milliseconds t, double offset);

}  // namespace Sim

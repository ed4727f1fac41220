// The demos' room: air whose temperature drifts slowly, as a heated room's
// does, for chips whose readings should move.
#pragma once

#include <chrono>

namespace Sim {

class Adapter;

// Degrees C in the room at simulated time t, for a chip that reads offset
// degrees off the air (where it sits on the board, its own tolerance).
double RoomTemperature(std::chrono::milliseconds t, double offset);

// Plugs the demos' pair into the adapter, in the room: a DS1621 at address
// pins 0 reading the air, a DS1624 at pins 1 reading 0.35 degC under it and
// converting in 800 ms. Chips already at those pins are replaced.
void FurnishDemoRoom(Adapter& adapter);

}  // namespace Sim

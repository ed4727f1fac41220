// A passive listener on a simulated bus that decodes the wire into what any
// slave would see: START, repeated START, STOP, and each byte with the level
// of SDA in its ninth clock (the acknowledge, from whoever gave it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/WireEdge.h"

namespace Sim {

struct BusEvent {
    enum class Kind : std::uint8_t { Start, RepeatedStart, Stop, Byte };
    Kind kind;
    std::uint8_t byte = 0;  // Byte only
    bool acked = false;     // Byte only: SDA was low in the ninth clock
    std::size_t call = 0;   // index of the driver call that completed it

    bool operator==(const BusEvent&) const = default;
};

// Compact text: "S 90+ AC+ 03+ P", "Sr" for a repeated start, "+" after an
// acknowledged byte, "-" after one that was not.
std::string ToString(const std::vector<BusEvent>& events);

class BusMonitor {
public:
    // Decoding always runs; events are kept only while started.
    void Start() { keeping_ = true; }
    void Stop() { keeping_ = false; }
    void Clear() { events_.clear(); }
    bool Keeping() const { return keeping_; }

    const std::vector<BusEvent>& Events() const { return events_; }
    std::string Text() const { return ToString(events_); }

    // The wire levels after a change, and the driver call that made it.
    void See(bool scl, bool sda, std::size_t call);

private:
    void Emit(BusEvent::Kind kind, std::size_t call, std::uint8_t byte = 0, bool acked = false);

    bool keeping_ = false;
    std::vector<BusEvent> events_;

    WireEdges edges_;
    bool inTransfer_ = false;  // between a START and its STOP
    int clocks_ = 0;
    std::uint8_t shift_ = 0;
};

}  // namespace Sim

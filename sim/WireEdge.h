// What a change on the two bus lines means to anything listening on them:
// a START (SDA falls while SCL is high), a STOP (SDA rises while SCL is
// high), a clock edge, or nothing of note (SDA moving while SCL is low).
#pragma once

#include <cstdint>

namespace Sim {

enum class WireEdge : std::uint8_t { None, Start, Stop, ClockRose, ClockFell };

// Remembers the last levels seen. The first levels only set it up: whatever
// the lines do when a listener is plugged in is no edge.
class WireEdges {
public:
    WireEdge See(bool scl, bool sda)
    {
        if (!seen_) {
            seen_ = true;
            scl_ = scl;
            sda_ = sda;
            return WireEdge::None;
        }
        const bool sclWas = scl_, sdaWas = sda_;
        scl_ = scl;
        sda_ = sda;
        if (scl && sclWas && sda != sdaWas)
            return sda ? WireEdge::Stop : WireEdge::Start;
        if (scl != sclWas)
            return scl ? WireEdge::ClockRose : WireEdge::ClockFell;
        return WireEdge::None;
    }

private:
    bool seen_ = false;
    bool scl_ = true;
    bool sda_ = true;
};

}  // namespace Sim

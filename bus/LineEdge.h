// What a change on the two bus lines means to anything listening on them (a
// chip, a bus monitor, a logic trace): a START (SDA falls while SCL is high),
// a STOP (SDA rises while SCL is high), a clock edge, or nothing of note
// (SDA moving while SCL is low: the next data bit being set up).
#pragma once

#include <cstdint>

namespace I2C {

enum class LineEdge : std::uint8_t { None, Start, Stop, ClockRose, ClockFell };

// The lines were at sclWas/sdaWas and are now at scl/sda.
constexpr LineEdge ClassifyEdge(bool sclWas, bool sdaWas, bool scl, bool sda)
{
    if (scl && sclWas && sda != sdaWas)
        return sda ? LineEdge::Stop : LineEdge::Start;
    if (scl != sclWas)
        return scl ? LineEdge::ClockRose : LineEdge::ClockFell;
    return LineEdge::None;
}

}  // namespace I2C

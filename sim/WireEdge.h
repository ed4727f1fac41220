// The edges a listener on the simulated wire sees, one change at a time
// (bus/LineEdge.h tells what each one means).
#pragma once

#include "bus/LineEdge.h"

namespace Sim {

using WireEdge = I2C::LineEdge;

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
        const WireEdge edge = I2C::ClassifyEdge(scl_, sda_, scl, sda);
        scl_ = scl;
        sda_ = sda;
        return edge;
    }

private:
    bool seen_ = false;
    bool scl_ = true;
    bool sda_ = true;
};

}  // namespace Sim

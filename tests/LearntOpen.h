// The driver calls of a port's open, on an adapter whose CTS follows SDA at
// once: the open, RTS and DTR raised (the bus idle); then the learning of
// how CTS follows SDA: SCL and SDA raised again, SDA driven low and
// released three times with SCL high, CTS read after each change.
#pragma once

#include <vector>

#include "sim/Adapter.h"

inline constexpr std::size_t kLearningCalls = 14;

inline std::vector<Sim::Call> LearningCalls()
{
    std::vector<Sim::Call> calls{Sim::Call::SetRts, Sim::Call::SetDtr};
    for (int change = 0; change < 6; ++change) {
        calls.push_back(Sim::Call::SetDtr);
        calls.push_back(Sim::Call::GetCts);
    }
    return calls;
}

inline std::vector<Sim::Call> OpenCalls()
{
    std::vector<Sim::Call> calls{Sim::Call::Open, Sim::Call::SetRts, Sim::Call::SetDtr};
    for (const Sim::Call call : LearningCalls())
        calls.push_back(call);
    return calls;
}

// The trace of a session on a real port: the bus as the master sees it, and
// the raw lines beside it. The trace is the I2C module's line recorder from
// its construction to its destruction.
//
//   scl  RTS as driven
//   sda  the data line as the master knows it: low while DTR pulls it low;
//        while DTR releases it, the level CTS showed in that clock (the
//        slave's bit or acknowledge), or high in a clock that read no CTS
//   dtr  DTR as driven
//   cts  each CTS sample
//
// A released clock's level is known only once CTS is read in its high
// phase, so the changes of one clock (from one falling SCL edge to the next)
// are held back until then. Stamps are nanoseconds since the trace started,
// one per driver call and strictly rising: a call that comes no later than
// the one before is stamped a nanosecond after it, so no two changes of one
// signal ever share a stamp.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "bus/I2C.h"
#include "probe/Flavour.h"
#include "probe/files/Vcd.h"

namespace Probe {

class PortTrace : public Trace, public I2C::LineRecorder {
public:
    // Nanoseconds on a clock that never runs back.
    using Clock = std::uint64_t (*)();
    static std::uint64_t SteadyNanoseconds();

    explicit PortTrace(std::ostream& out, Clock clock = SteadyNanoseconds);
    ~PortTrace() override;
    PortTrace(const PortTrace&) = delete;
    PortTrace& operator=(const PortTrace&) = delete;

    void Finish() override;
    void AfterDriverCall(const I2C::LineSample& s) override;

private:
    struct Change {
        std::uint64_t time;
        bool rts;
        bool dtr;
        int cts;  // the sample, -1 when the call read none
    };

    std::uint64_t Stamp();
    void Settle(bool releasedLevel);  // the clock's level is known: write out
    void Write(const Change& c);

    Vcd::Writer writer_;
    Clock clock_;
    std::uint64_t start_;
    std::uint64_t last_ = 0;  // time 0 is the idle bus

    bool rts_ = true;              // as last seen
    bool settled_ = false;         // this clock's released level is known (not the first's)
    bool released_ = true;         // ... and is this
    std::vector<Change> pending_;  // this clock's changes, until settled
};

}  // namespace Probe

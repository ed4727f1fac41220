// The logger's schedule and periods. Period k begins at start + k x
// interval, whatever the earlier periods took: it starts a one-shot
// conversion at every selected address, waits the chips' slowest
// conversion (1 s) from its beginning, then reads each address in turn and
// writes a row for it. A period that cannot begin in time (the one before
// ran into it by more than a little) gives up its slot and the next free one
// is taken; that is said once on stderr. A stop request (Signals) ends the
// session after the current row.
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "probe/Period.h"
#include "probe/cli/Options.h"
#include "probe/files/Rows.h"
#include "probe/logger/Clock.h"

namespace Probe {

class Session {
public:
    // The rows go to rows, and those written on to every sink.
    Session(const Options& options, WatchClock& clock, RowSink& rows, std::vector<PeriodSink*> sinks,
            std::ostream& err);

    // The periods, until --count or a stop. False when the rows could not be
    // written (and that has been said).
    bool Run();

    std::uint64_t Skipped() const { return skipped_; }

private:
    struct Address {
        std::uint8_t index = 0;
        std::string startFailure;  // of this period's conversion
    };

    std::chrono::milliseconds FirstSlot();
    void Skip(std::uint64_t& slot, std::chrono::milliseconds start, std::chrono::milliseconds late);
    bool Period(std::chrono::milliseconds begin);  // false: stop here
    void StartAll();
    bool Row(Address& address, std::vector<Probe::Row>& rows);
    void Failed();

    const Options& options_;
    WatchClock& clock_;
    RowSink& rows_;
    std::vector<PeriodSink*> sinks_;
    std::ostream& err_;
    std::vector<Address> addresses_;
    std::uint64_t periods_ = 0, skipped_ = 0;
    bool rowsFailed_ = false;
};

}  // namespace Probe

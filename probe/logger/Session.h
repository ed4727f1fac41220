// The logger's periods, on the schedule of logger/Schedule. Each period is
// the thermometer window's tick at every selected address in turn: it reads
// the conversion that the period before started there, then starts the
// next one; so there is no wait of its own, one reading and one start per
// address, and the first period only starts. A conversion that the status
// shows still running is not started again but read at the next period (a
// chip that begins anew at each start would otherwise never finish). The
// configuration is written with a start only when the status just read did
// not show it already. A stop request (Signals) ends the session after the
// current row. While the adapter is gone (logger/Port), each address's row
// is a gap; once it is back, its first period only starts again.
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "probe/Period.h"
#include "probe/cli/Options.h"
#include "probe/files/Rows.h"
#include "probe/logger/Clock.h"
#include "probe/logger/Port.h"
#include "probe/logger/Schedule.h"
#include "probe/logger/Summary.h"

namespace Probe {

class Session {
public:
    // The session on port, open; the rows go to rows, and those written on
    // to every sink.
    Session(const Options& options, WatchClock& clock, LoggerPort& port, RowSink& rows,
            std::vector<PeriodSink*> sinks, std::ostream& err);

    // The periods, until --count or a stop. False when the rows could not be
    // written (and that has been said).
    bool Run();

    // What the summary says besides the readings.
    SessionCounts Counts() const { return {skipped_, port_.Departures(), port_.Away(clock_.Now())}; }

private:
    struct Address {
        std::uint8_t index = 0;
        bool pending = false;                    // the last period started a conversion here
        std::chrono::milliseconds startedAt{};   // when
        std::uint64_t startCalls = 0;            // the driver calls made by then
        std::string startFailure;                // why that start cannot be trusted, if it cannot
        bool holdsOneShot = false;               // the last status read showed the configuration
        bool running = false;                    // and its conversion still running: left to finish
    };

    std::chrono::milliseconds FirstSlot();
    bool Period();  // false: stop here
    std::optional<Probe::Row> Read(Address& address);
    std::optional<Probe::Row> Write(Result result);
    bool Lost();
    void Forget();  // the device went: nothing started on it counts
    void Start(Address& address);
    std::string TooOld(const Address& address);
    void TooSoon(const Address& address, std::chrono::milliseconds age);
    bool Record(const std::vector<Probe::Row>& rows);
    void RowsFailed();

    const Options& options_;
    WatchClock& clock_;
    LoggerPort& port_;
    RowSink& rows_;
    std::vector<PeriodSink*> sinks_;
    std::ostream& err_;
    std::vector<Address> addresses_;
    std::uint64_t periods_ = 0, skipped_ = 0;
    std::optional<Schedule> schedule_;      // while Run runs
    // When this period began and the last one ended, and the driver calls
    // made by then.
    std::chrono::milliseconds begin_{}, lastEnd_{};
    std::uint64_t beginCalls_ = 0, lastEndCalls_ = 0;
    bool rowsFailed_ = false;
    bool notFinishedSaid_ = false;
};

}  // namespace Probe

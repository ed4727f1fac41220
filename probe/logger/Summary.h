// The summary that a logging session ends with, on stderr: the periods and
// their span, and per address the readings, the gaps, min, max and mean.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "probe/Period.h"

namespace Probe {

// What a session went through besides its readings.
struct SessionCounts {
    std::uint64_t skipped = 0;             // slots the schedule gave up
    unsigned departures = 0;               // times the adapter went away
    std::chrono::milliseconds away{};      // and for how long in all
};

class Summary : public PeriodSink {
public:
    Summary(const std::string& port, const std::vector<std::uint8_t>& addresses);

    void Take(const std::vector<Row>& rows) override;
    bool Finish(std::ostream&) override { return true; }

    void Print(std::ostream& err, const SessionCounts& counts) const;
    bool AnyReading() const;

private:
    struct Address {
        std::uint8_t index = 0;
        std::uint64_t readings = 0, gaps = 0;
        double min = 0, max = 0, sum = 0;
    };
    void Count(Address& a, const Result& r);

    std::string port_;
    std::vector<Address> addresses_;
    std::uint64_t periods_ = 0;
    UtcTime first_{}, last_{};
};

}  // namespace Probe

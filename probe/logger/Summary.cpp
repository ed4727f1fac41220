#include "probe/logger/Summary.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "sensor/Diagnosis.h"
#include "sensor/DisplayText.h"

namespace Probe {

Summary::Summary(const std::string& port, const std::vector<std::uint8_t>& addresses) : port_(port)
{
    for (const std::uint8_t index : addresses) {
        addresses_.emplace_back();
        addresses_.back().index = index;
    }
}

void Summary::Take(const std::vector<Row>& rows)
{
    if (periods_++ == 0)
        first_ = rows.front().time;
    last_ = rows.back().time;
    for (const Row& row : rows)
        for (Address& a : addresses_)
            if (a.index == row.result.index)
                Count(a, row.result);
}

void Summary::Count(Address& a, const Result& r)
{
    if (!r.valid) {
        ++a.gaps;
        return;
    }
    a.min = a.readings ? std::min(a.min, r.temperature) : r.temperature;
    a.max = a.readings ? std::max(a.max, r.temperature) : r.temperature;
    a.sum += r.temperature;
    ++a.readings;
}

bool Summary::AnyReading() const
{
    return std::any_of(addresses_.begin(), addresses_.end(), [](const Address& a) { return a.readings > 0; });
}

void Summary::Print(std::ostream& err, const SessionCounts& counts) const
{
    if (periods_ == 0) {
        err << "ds162x-probe: no period was read on " << port_ << "\n";
        return;
    }
    err << "ds162x-probe: " << periods_ << (periods_ == 1 ? " period" : " periods") << " on " << port_ << " from "
        << IsoTime(first_) << " to " << IsoTime(last_);
    if (counts.skipped)
        err << ", " << counts.skipped << " skipped";
    if (counts.departures) {
        char away[64];
        std::snprintf(away, sizeof away, ", the adapter away %u %s for %.3f s", counts.departures,
                      counts.departures == 1 ? "time" : "times", static_cast<double>(counts.away.count()) / 1000.0);
        err << away;
    }
    err << "\n";
    for (const Address& a : addresses_) {
        err << "  " << Diagnosis::AddressLabel(a.index) << ": " << a.readings
            << (a.readings == 1 ? " reading, " : " readings, ") << a.gaps << (a.gaps == 1 ? " gap" : " gaps");
        if (a.readings)
            err << ", min " << CelsiusText(a.min) << ", max " << CelsiusText(a.max) << ", mean "
                << CelsiusText(a.sum / static_cast<double>(a.readings));
        err << "\n";
    }
}

}  // namespace Probe

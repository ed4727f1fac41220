#include "probe/logger/Session.h"

#include <ostream>

#include "bus/I2C.h"
#include "probe/files/Csv.h"
#include "probe/system/Signals.h"
#include "sensor/Diagnosis.h"
#include "sensor/Sensor.h"

namespace Probe {
namespace {

using std::chrono::milliseconds;

// The chips' slowest conversion (the DS1624's): every address is read this
// long after its period began.
constexpr milliseconds kConversionWait{1000};

// How late a period may begin and still keep its slot. Its readings stay at
// their time, so its conversions get up to this much less than a second: at
// the limit 750 ms, just a DS1621's slowest conversion. A DS1624 at its
// slowest (1 s) misses in any late period; parts on the desk convert faster.
constexpr milliseconds kLateness{250};

// Why the conversion just started at an address cannot be trusted: empty
// when the chip took every byte. A chip plugged in after the start would
// otherwise give its power-up register, 0.000, as a valid reading.
std::string StartFailure()
{
    if (!I2C::BusAnswers().nacked && !I2C::DriverFaultSeen())
        return {};
    return "conversion not started: " + Diagnosis::ReadingFailed();
}

}  // namespace

Session::Session(const Options& options, WatchClock& clock, RowSink& rows, std::vector<PeriodSink*> sinks,
                 std::ostream& err)
    : options_(options), clock_(clock), rows_(rows), sinks_(std::move(sinks)), err_(err)
{
    for (const std::uint8_t index : SelectedAddresses(options)) {
        addresses_.emplace_back();
        addresses_.back().index = index;
    }
}

// The first period begins on a whole second of the clock, so that the rows'
// times read evenly.
milliseconds Session::FirstSlot()
{
    const milliseconds past = clock_.Utc().time_since_epoch() % std::chrono::seconds(1);
    return clock_.Now() + (past.count() ? std::chrono::seconds(1) - past : past);
}

bool Session::Run()
{
    const WatchOptions& w = options_.watch;
    const milliseconds start = FirstSlot();
    for (std::uint64_t slot = 0; w.count == 0 || periods_ < w.count;) {
        const milliseconds begin = start + w.interval * slot;
        clock_.SleepUntil(begin);
        if (Signals::StopRequested())
            break;
        const milliseconds late = clock_.Now() - begin;
        if (late > kLateness) {
            Skip(slot, start, late);
            continue;
        }
        if (!Period(begin))
            break;
        ++slot;
    }
    return !rowsFailed_;
}

void Session::Skip(std::uint64_t& slot, milliseconds start, milliseconds late)
{
    const milliseconds interval = options_.watch.interval;
    const std::uint64_t next = static_cast<std::uint64_t>((clock_.Now() - start + interval - milliseconds(1)) / interval);
    if (skipped_ == 0)
        err_ << "ds162x-probe: a period began " << late.count() << " ms late (the readings take longer than "
             << "--interval allows); going on at the next period's time. Said once; the summary counts them.\n";
    skipped_ += next - slot;
    slot = next;
}

void Session::StartAll()
{
    for (Address& a : addresses_) {
        I2C::ClearAnswers();  // so that a refused start is explained by itself
        Sensor::StartConversion(a.index);
        a.startFailure = StartFailure();
    }
}

bool Session::Period(milliseconds begin)
{
    StartAll();
    clock_.SleepUntil(begin + kConversionWait);
    std::vector<Probe::Row> rows;
    for (Address& a : addresses_)
        if (Signals::StopRequested() || !Row(a, rows))
            break;
    if (!rows.empty()) {
        ++periods_;
        for (PeriodSink* sink : sinks_)
            sink->Take(rows);
    }
    if (!rowsFailed_ && !rows_.EndPeriod())
        Failed();
    return !Signals::StopRequested() && !rowsFailed_;
}

bool Session::Row(Address& a, std::vector<Probe::Row>& rows)
{
    I2C::ClearDriverFault();  // the starts' faults are in startFailure, each address's own
    Result r = ReadResult(a.index);
    if (r.valid && !a.startFailure.empty()) {
        r.valid = false;
        r.why = a.startFailure;
    }
    const UtcTime time = clock_.Utc();
    if (!rows_.Write(CsvRow(time, options_.port, r))) {
        Failed();
        return false;
    }
    rows.push_back({time, r});
    return true;
}

void Session::Failed()
{
    rowsFailed_ = true;
    err_ << "ds162x-probe: cannot write " << rows_.Failure() << "\n";
}

}  // namespace Probe

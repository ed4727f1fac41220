#include "probe/logger/Session.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "bus/I2C.h"
#include "probe/files/Csv.h"
#include "probe/system/Signals.h"
#include "sensor/Diagnosis.h"
#include "sensor/Sensor.h"

namespace Probe {
namespace {

using std::chrono::milliseconds;

// Why the conversion just started at an address cannot be trusted: empty
// when the chip took every byte. A chip plugged in after the start would
// otherwise give its power-up register, 0.000, as a valid reading.
std::string StartFailure()
{
    if (!I2C::BusAnswers().nacked && !I2C::DriverFaultSeen())
        return {};
    return "conversion not started: " + Diagnosis::ReadingFailed();
}

// Whether the status was just read from a chip that answered every byte.
bool StatusRead()
{
    const I2C::Answers& a = I2C::BusAnswers();
    return !a.nacked && !I2C::DriverFaultSeen() && a.bytesRead > 0;
}

// Whether the status just read showed the configuration that a start writes.
bool StatusHoldsOneShot() { return StatusRead() && Sensor::HoldsOneShot(I2C::BusAnswers().firstRead); }

}  // namespace

Session::Session(const Options& options, WatchClock& clock, LoggerPort& port, RowSink& rows,
                 std::vector<PeriodSink*> sinks, std::ostream& err)
    : options_(options), clock_(clock), port_(port), rows_(rows), sinks_(std::move(sinks)), err_(err)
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
    Schedule& schedule = schedule_.emplace(FirstSlot(), w.interval, addresses_.size());
    while (w.count == 0 || periods_ < w.count) {
        clock_.SleepUntil(schedule.Begin());
        if (Signals::StopRequested())
            break;
        if (!schedule.InTime(clock_.Now())) {
            err_ << schedule.Skip(clock_.Now());
            continue;
        }
        begin_ = clock_.Now();
        beginCalls_ = I2C::DriverCalls();
        const std::uint64_t periods = periods_;
        const bool goOn = Period();
        lastEnd_ = clock_.Now();
        lastEndCalls_ = I2C::DriverCalls();
        schedule.Done(lastEnd_, lastEndCalls_ - beginCalls_, periods_ > periods);
        if (!goOn)
            break;
    }
    skipped_ = schedule.Skipped();
    schedule_.reset();
    return !rowsFailed_;
}

bool Session::Period()
{
    if (!port_.IsOpen() && port_.Back(clock_.Now()))
        Forget();  // a new device: its first period only starts
    std::vector<Probe::Row> rows;
    for (Address& a : addresses_) {
        if (Signals::StopRequested())
            break;
        if (!port_.IsOpen() || a.pending) {
            const auto row = port_.IsOpen() ? Read(a) : Write({a.index, false, 0, port_.WhyGone()});
            if (!row)
                return false;
            rows.push_back(*row);
        }
        if (port_.IsOpen() && !Lost() && !a.running)
            Start(a);
        Lost();
    }
    return Record(rows) && !Signals::StopRequested();
}

// Whether the device went away in the bus work just done; what was started
// on it is forgotten then.
bool Session::Lost()
{
    if (!port_.Lost(clock_.Now()))
        return false;
    Forget();
    return true;
}

void Session::Forget()
{
    for (Address& a : addresses_) {
        a.pending = false;
        a.holdsOneShot = false;
        a.running = false;
    }
}

// Reads the conversion started at a, and writes its row.
std::optional<Probe::Row> Session::Read(Address& a)
{
    I2C::ClearDriverFault();  // the start's faults are in startFailure, each address's own
    const milliseconds age = clock_.Now() - a.startedAt;
    Result r = ReadResult(a.index);
    a.holdsOneShot = StatusHoldsOneShot();
    a.running = !a.running && Sensor::ConversionRunning();  // left to finish once, not for good
    if (a.running)
        TooSoon(a, age);
    const std::string old = TooOld(a);
    if (r.valid && (!a.startFailure.empty() || !old.empty())) {
        r.valid = false;
        r.why = a.startFailure.empty() ? old : a.startFailure;
    }
    return Write(r);
}

std::optional<Probe::Row> Session::Write(Result r)
{
    const UtcTime time = clock_.Utc();
    if (!rows_.Write(CsvRow(time, options_.port, r))) {
        RowsFailed();
        return std::nullopt;
    }
    return Probe::Row{time, r};
}

void Session::Start(Address& a)
{
    I2C::ClearAnswers();  // so that a refused start is explained by itself
    if (a.holdsOneShot)
        Sensor::StartConvert(a.index);
    else
        Sensor::StartConversion(a.index);
    a.startFailure = StartFailure();
    a.startedAt = clock_.Now();
    a.startCalls = I2C::DriverCalls();
    a.pending = true;
}

// A conversion read much later than the schedule reads it (the logger was
// stopped, or the system slept) holds the temperature of back then: said,
// not logged as a reading. Between its start and its read there is the bus
// work after the start in its own period, the wait for the next, and this
// period's bus work before the read. The wait is an interval at most (the
// next slot, or a later one after a period that ran over), and bus work
// takes what its driver calls take at the pace seen: anything beyond is
// time the logger was held up.
std::string Session::TooOld(const Address& a)
{
    const milliseconds now = clock_.Now();
    const milliseconds age = now - a.startedAt, wait = begin_ - lastEnd_;
    const std::uint64_t calls = (lastEndCalls_ - a.startCalls) + (I2C::DriverCalls() - beginCalls_);
    if (wait <= options_.watch.interval + Schedule::kLateness && age - wait <= schedule_->MostBusWork(calls))
        return {};
    return "conversion too old: started " + SecondsText(age) + " before (the logger was held up)";
}

// A conversion read before it finished, because the bus work at each
// address (its reading and its start) leaves it less than a second of the
// interval: said once, with the interval that gives it a full second.
void Session::TooSoon(const Address& a, milliseconds age)
{
    constexpr milliseconds kSlowest{1000};  // a DS1624's conversion; a DS1621 takes up to 750 ms
    if (notFinishedSaid_ || age >= kSlowest)
        return;
    notFinishedSaid_ = true;
    const milliseconds enough = options_.watch.interval + kSlowest - age;
    char text[400];
    std::snprintf(text, sizeof text,
                  "ds162x-probe: %s: the conversion was read %.3f s after its start, before it finished (a DS1621 "
                  "takes up to 0.75 s, a DS1624 up to 1 s): the bus work at each address leaves a conversion no "
                  "more of the interval. An --interval of %.1f gives every conversion a full second. Said once.\n",
                  Diagnosis::AddressLabel(a.index).c_str(), static_cast<double>(age.count()) / 1000.0,
                  static_cast<double>((enough.count() + 99) / 100) / 10.0);
    err_ << text;
}

// The period's rows are on their way: to the disk, then to the sinks.
bool Session::Record(const std::vector<Probe::Row>& rows)
{
    if (!rows_.EndPeriod()) {
        RowsFailed();
        return false;
    }
    if (rows.empty())
        return true;
    ++periods_;
    for (PeriodSink* sink : sinks_)
        sink->Take(rows);
    return true;
}

// The rows could not be written: the session ends, saying why.
void Session::RowsFailed()
{
    rowsFailed_ = true;
    err_ << rows_.Failure();
}

}  // namespace Probe

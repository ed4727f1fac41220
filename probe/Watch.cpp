#include "probe/Watch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <thread>

#include "bus/I2C.h"
#include "probe/AtomicFile.h"
#include "probe/Signals.h"
#include "probe/SvgChart.h"
#include "sensor/Diagnosis.h"
#include "sensor/Sensor.h"
#include "sensor/DisplayText.h"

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

// ---- the session --------------------------------------------------------------

// Three decimals, halves away from zero, with the thermometer's unit.
std::string MeanText(double celsius)
{
    const long long q = std::llround(celsius * 1000);
    const long long m = q < 0 ? -q : q;
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld.%03lld", q < 0 ? "-" : "", m / 1000, m % 1000);
    return text + std::string("\xC2\xB0" "C");
}

// Why the conversion just started at an address cannot be trusted: empty
// when the chip took every byte. A chip plugged in after the start would
// otherwise give its power-up register, 0.000, as a valid reading.
std::string StartFailure()
{
    if (!I2C::BusAnswers().nacked && !I2C::DriverFaultSeen())
        return {};
    return "conversion not started: " + Diagnosis::ReadingFailed();
}

struct AddressLog {
    std::uint8_t index = 0;
    std::string startFailure;  // of this period's conversion
    std::uint64_t readings = 0, gaps = 0;
    double min = 0, max = 0, sum = 0;
    std::vector<ChartSample> samples;  // only when a chart is wanted
};

class Session {
public:
    Session(const Options& options, WatchClock& clock, RowSink& rows, std::ostream& err)
        : options_(options), clock_(clock), rows_(rows), err_(err)
    {
        for (const std::uint8_t index : SelectedAddresses(options)) {
            addresses_.emplace_back();
            addresses_.back().index = index;
        }
    }

    // The periods, until --count or a stop. False when the rows could not be
    // written (and that has been said).
    bool Run();

    void Summary() const;
    std::vector<ChartLine> Chart() const;
    bool AnyReading() const
    {
        return std::any_of(addresses_.begin(), addresses_.end(), [](const AddressLog& a) { return a.readings > 0; });
    }
    bool AnyRow() const { return anyRow_; }
    UtcTime First() const { return first_; }  // of the rows, when AnyRow
    UtcTime Last() const { return last_; }

private:
    bool Period(milliseconds begin);  // false: stop here
    bool Row(AddressLog& address);
    void Skip(std::uint64_t& slot, milliseconds start, milliseconds late);
    void Failed()
    {
        rowsFailed_ = true;
        err_ << "ds162x-probe: cannot write " << rows_.Failure() << "\n";
    }

    const Options& options_;
    WatchClock& clock_;
    RowSink& rows_;
    std::ostream& err_;
    std::vector<AddressLog> addresses_;
    std::uint64_t periods_ = 0, skipped_ = 0;
    UtcTime first_{}, last_{};
    bool anyRow_ = false;
    bool rowsFailed_ = false;
};

bool Session::Run()
{
    const WatchOptions& w = options_.watch;
    // The first period begins on a whole second of the clock, so that the
    // rows' times read evenly.
    const milliseconds past = clock_.Utc().time_since_epoch() % std::chrono::seconds(1);
    const milliseconds start = clock_.Now() + (past.count() ? std::chrono::seconds(1) - past : past);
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

bool Session::Period(milliseconds begin)
{
    for (AddressLog& a : addresses_) {
        I2C::ClearAnswers();  // so that a refused start is explained by itself
        Sensor::StartConversion(a.index);
        a.startFailure = StartFailure();
    }
    clock_.SleepUntil(begin + kConversionWait);
    bool wrote = false;
    for (AddressLog& a : addresses_) {
        if (Signals::StopRequested() || !Row(a))
            break;
        wrote = true;
    }
    if (wrote)
        ++periods_;
    if (!rowsFailed_ && !rows_.EndPeriod())
        Failed();
    return !Signals::StopRequested() && !rowsFailed_;
}

bool Session::Row(AddressLog& a)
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
    if (!anyRow_)
        first_ = time;
    anyRow_ = true;
    last_ = time;
    if (r.valid) {
        a.min = a.readings ? std::min(a.min, r.temperature) : r.temperature;
        a.max = a.readings ? std::max(a.max, r.temperature) : r.temperature;
        a.sum += r.temperature;
        ++a.readings;
    } else {
        ++a.gaps;
    }
    if (!options_.watch.svgPath.empty())
        a.samples.push_back({time, r.valid, r.temperature});
    return true;
}

void Session::Summary() const
{
    if (periods_ == 0) {
        err_ << "ds162x-probe: no period was read on " << options_.port << "\n";
        return;
    }
    err_ << "ds162x-probe: " << periods_ << (periods_ == 1 ? " period" : " periods") << " on " << options_.port
         << " from " << IsoTime(first_) << " to " << IsoTime(last_);
    if (skipped_)
        err_ << ", " << skipped_ << " skipped";
    err_ << "\n";
    for (const AddressLog& a : addresses_) {
        err_ << "  " << Diagnosis::AddressLabel(a.index) << ": " << a.readings << (a.readings == 1 ? " reading, " : " readings, ")
             << a.gaps << (a.gaps == 1 ? " gap" : " gaps");
        if (a.readings)
            err_ << ", min " << DisplayText(true, a.min) << ", max " << DisplayText(true, a.max) << ", mean "
                 << MeanText(a.sum / static_cast<double>(a.readings));
        err_ << "\n";
    }
}

std::vector<ChartLine> Session::Chart() const
{
    std::vector<ChartLine> lines;
    for (const AddressLog& a : addresses_)
        lines.push_back({Diagnosis::AddressLabel(a.index), a.samples});
    return lines;
}

std::string ChartTitle(const std::string& port, UtcTime first, UtcTime last)
{
    const std::string from = IsoTime(first), to = IsoTime(last);
    return port + ", " + from.substr(0, 10) + ' ' + from.substr(11, 8) + " to " +
           (to.substr(0, 10) == from.substr(0, 10) ? "" : to.substr(0, 10) + ' ') + to.substr(11, 8) + " UTC";
}

}  // namespace

UtcTime WatchClock::Utc() { return std::chrono::floor<milliseconds>(std::chrono::system_clock::now()); }

void WatchClock::SleepUntil(milliseconds when)
{
    // In slices, so that a stop request ends the wait within a tenth of a second.
    for (milliseconds left; !Signals::StopRequested() && (left = when - Now()) > milliseconds::zero();)
        std::this_thread::sleep_for(std::min(left, milliseconds(100)));
}

int RunWatch(const Options& options, WatchClock& clock, std::ostream& out, std::ostream& err)
{
    // The files first: nothing goes on the bus unless they can be written.
    StreamRows standardOutput(out);
    AppendedRows file;
    RowSink* rows = &standardOutput;
    std::string why;
    if (!options.watch.outputPath.empty()) {
        if (!file.Open(options.watch.outputPath, why)) {
            err << "ds162x-probe: cannot write " << options.watch.outputPath << ": " << why << "\n";
            return kUsageOrPortError;
        }
        rows = &file;
    }
    std::unique_ptr<AtomicFile> chart;
    if (!options.watch.svgPath.empty()) {
        chart = std::make_unique<AtomicFile>(options.watch.svgPath);
        if (!chart->IsOpen()) {
            err << "ds162x-probe: cannot write " << options.watch.svgPath << ": " << chart->Error() << "\n";
            file.Discard();
            return kUsageOrPortError;
        }
    }

    if (!OpenPort(options.port, err)) {
        file.Discard();
        return kUsageOrPortError;
    }

    clock.Start();
    Session session(options, clock, *rows, err);
    // From here to the end a signal ends the session, not the program: the
    // current row is finished, and the summary and the chart still come.
    const Signals::GracefulStop graceful;
    bool ok = !rows->NeedsHeader() || (rows->Write(kCsvHeader) && rows->EndPeriod());
    if (!ok)
        err << "ds162x-probe: cannot write " << rows->Failure() << "\n";
    else
        ok = session.Run();
    I2C::ClosePort();
    session.Summary();

    if (chart) {
        // With no row there are no times to name: the port alone.
        const std::string title =
            session.AnyRow() ? ChartTitle(options.port, session.First(), session.Last()) : options.port;
        chart->Stream() << SvgChart(title, session.Chart());
        if (!chart->Commit()) {
            err << "ds162x-probe: cannot write " << options.watch.svgPath << ": " << chart->Error() << "\n";
            ok = false;
        }
    }
    if (!ok)
        return kUsageOrPortError;
    return session.AnyReading() ? kChipAnswered : kNoChipAnswered;
}

}  // namespace Probe

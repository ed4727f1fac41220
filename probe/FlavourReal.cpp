// The probe on the system's serial driver.
#include <chrono>
#include <thread>

#include "bus/SerialLines.h"
#include "probe/Flavour.h"
#include "probe/Watch.h"

namespace Probe {

void SetUpPorts() {}

const char* PortsNote() { return ""; }

void WaitForConversion() { std::this_thread::sleep_for(std::chrono::seconds(1)); }

namespace {

class SteadyClock : public WatchClock {
public:
    std::chrono::milliseconds Now() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
};

}  // namespace

std::unique_ptr<WatchClock> MakeWatchClock() { return std::make_unique<SteadyClock>(); }

namespace {

// The levels the program drives (scl = RTS, sda = DTR) and, as a signal of
// its own, each CTS sample, stamped in microseconds since the port opened.
class DrivenTrace : public Trace {
public:
    DrivenTrace(std::ostream& out, BusLog& log)
        : writer_(out, "1us", {"scl", "sda", "cts"}), log_(log), start_(Clock::now())
    {
        log_.forward = [this](const I2C::LineSample& s) { Sample(s); };
    }
    ~DrivenTrace() override { log_.forward = nullptr; }

    void Finish() override { writer_.Finish(Now() + 1); }

private:
    using Clock = std::chrono::steady_clock;

    std::uint64_t Now() const
    {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count());
    }

    void Sample(const I2C::LineSample& s)
    {
        const std::uint64_t t = Now();
        writer_.Set(t, 0, s.rts);
        writer_.Set(t, 1, s.dtr);
        if (s.cts >= 0)
            writer_.Set(t, 2, s.cts != 0);
    }

    Vcd::Writer writer_;
    BusLog& log_;
    Clock::time_point start_;
};

}  // namespace

std::unique_ptr<Trace> StartTrace(std::ostream& out, BusLog& log, const std::string&)
{
    return std::make_unique<DrivenTrace>(out, log);
}

}  // namespace Probe

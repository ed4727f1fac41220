// The probe's trace of a real port, made through a fake serial driver that
// is as fast as a driver can be: the POSIX driver's call table handed to a
// simulated adapter with chips on it, so that a line change takes a few
// nanoseconds. sigrok's decode of the trace must be exactly what the wire
// carried, as the adapter's own bus monitor saw it, and its lines must change
// as the wire's did.
#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "bus/I2C.h"
#include "bus/SerialLinesPosix.h"
#include "probe/files/PortTrace.h"
#include "probe/Program.h"
#include "probe/cli/CommandLine.h"
#include "probe/oneshot/OneShot.h"
#include "sensor/Sensor.h"
#include "sim/Adapter.h"
#include "sim/Clock.h"
#include "tests/FakeSerialDevice.h"
#include "tests/ScratchDir.h"
#include "tests/SigrokDecode.h"

namespace {

namespace Posix = SerialLines::Posix;

const char* const kPort = "/dev/ds162x-fake";  // never reaches the system
constexpr int kFd = 4242;
Sim::Adapter* adapter = nullptr;

int FakeOpen(const char* path, int)
{
    std::string why;
    if (std::string(path) != kPort || !adapter->DriverOpen(why)) {
        errno = ENOENT;
        return -1;
    }
    return kFd;
}

int FakeIoctl(int fd, unsigned long request, int* arg)
{
    bool ok = fd == kFd;
    if (ok && (request == TIOCMBIS || request == TIOCMBIC)) {
        if (*arg & TIOCM_RTS)
            ok = adapter->DriverSetRts(request == TIOCMBIS);
        if (*arg & TIOCM_DTR)
            ok = adapter->DriverSetDtr(request == TIOCMBIS);
    } else if (ok && request == TIOCMGET) {
        bool cts = false;
        ok = adapter->DriverGetCts(cts);
        *arg = cts ? TIOCM_CTS : 0;
    }
    if (!ok)
        errno = EIO;
    return ok ? 0 : -1;
}

int FakeClose(int fd) { return fd == kFd && adapter->DriverClose() ? 0 : -1; }

// The wire as sigrok tells it: its decoder takes the empty start and stop
// with which every conversion begins as part of the start that follows.
std::string AsSigrokTellsIt(std::string monitor)
{
    for (std::size_t at; (at = monitor.find("S P ")) != std::string::npos;)
        monitor.erase(at, 4);
    return monitor;
}

// The stamps of a VCD after time 0. Says in fault where one does not rise,
// or a signal changes twice under one stamp.
std::vector<std::uint64_t> Stamps(const std::string& vcd, std::string& fault)
{
    std::vector<std::uint64_t> stamps;
    std::set<std::string> changed;
    std::istringstream lines(vcd.substr(vcd.find("$end\n", vcd.find("$dumpvars")) + 5));
    for (std::string line; fault.empty() && std::getline(lines, line);) {
        if (line.empty())
            continue;
        if (line[0] == '#') {
            const std::uint64_t t = std::stoull(line.substr(1));
            if (!stamps.empty() && t <= stamps.back())
                fault = line + " after #" + std::to_string(stamps.back());
            stamps.push_back(t);
            changed.clear();
        } else if (stamps.empty() || !changed.insert(line.substr(1)).second) {
            fault = "signal " + line.substr(1) + " changes twice at #" +
                    std::to_string(stamps.empty() ? 0 : stamps.back());
        }
    }
    return stamps;
}

// Clocks for the trace: one that stands still, one that takes 300 ns a call.
std::uint64_t StoppedClock() { return 12345; }
std::uint64_t now = 0;
std::uint64_t FastClock() { return now += 300; }

class FastPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sim::Clock::Reset();
        adapter_ = std::make_unique<Sim::Adapter>("fake", 1);
        adapter = adapter_.get();
        adapter->AddDS1621(0).SetTemperature(-0.5);       // FF 80
        adapter->AddDS1624(1).SetTemperature(21.59);      // 15 90
        adapter->Monitor().Start();
        saved_ = Posix::Use(FakeSerialDevice::With(FakeOpen, FakeIoctl, FakeClose));
    }
    void TearDown() override
    {
        Posix::Use(saved_);
        I2C::SetLineRecorder(nullptr);
        adapter = nullptr;
        Sim::Clock::Reset();
    }

    std::unique_ptr<Sim::Adapter> adapter_;
    Posix::Calls saved_{};
    ScratchDir dir_;
    const std::string vcd_ = dir_.At("trace.vcd");
};

TEST_F(FastPort, TheProbesTraceDecodesIntoExactlyWhatWasOnTheWire)
{
    Sim::Clock::FollowRealTime(true);  // the probe really waits for the conversion
    std::ostringstream out, err;
    ASSERT_EQ(Probe::Run({"--vcd", vcd_, "-a", "1", kPort}, out, err), Probe::kChipAnswered) << err.str();
    EXPECT_EQ(out.str(), std::string(kPort) + " ADDR1 (0x49): 21.563°C\n");

    const std::string vcd = Slurp(vcd_);
    EXPECT_NE(vcd.find("$timescale 1ns $end"), std::string::npos);
    for (const char* signal : {" scl $end", " sda $end", " dtr $end", " cts $end"})
        EXPECT_NE(vcd.find(signal), std::string::npos) << signal;
    std::string fault;
    EXPECT_FALSE(Stamps(vcd, fault).empty());
    EXPECT_EQ(fault, "");

    SIGROK_DECODE_OR_SKIP(decoded, vcd_);
    EXPECT_EQ(decoded, AsSigrokTellsIt(adapter->Monitor().Text()));
    EXPECT_EQ(decoded, "S 92+ AC+ 03+ P S 92+ EE+ P "
                       "S 92+ AC+ Sr 93+ 8B- P S 92+ AA+ Sr 93+ 15+ 90- P");
}

// The levels a signal of a VCD takes, one per change, from its first.
std::string Levels(const std::string& vcd, const std::string& name)
{
    const std::size_t var = vcd.find(" " + name + " $end");
    const std::size_t idAt = vcd.rfind(' ', var - 1) + 1;
    const std::string id = vcd.substr(idAt, var - idAt);
    std::string levels;
    std::istringstream lines(vcd.substr(vcd.find("$dumpvars")));
    for (std::string line; std::getline(lines, line);)
        if (line.size() == 1 + id.size() && (line[0] == '0' || line[0] == '1') && line.substr(1) == id)
            levels += line[0];
    return levels;
}

// The levels a line took on the wire, one per change, from the idle bus.
std::string Wire(const std::vector<Sim::Sample>& record, bool Sim::Sample::*line)
{
    std::string levels = "1";
    for (const Sim::Sample& s : record)
        if ((s.*line ? '1' : '0') != levels.back())
            levels += s.*line ? '1' : '0';
    return levels;
}

// The trace's data line changes as the wire's did, each change once: line
// changes between two clocks (the master setting up its next bit, taking
// its hand off the line for an acknowledge) are no clock of their own.
TEST_F(FastPort, TheTracesDataLineChangesAsTheWiresDid)
{
    adapter->StartRecording();
    std::ostringstream vcd;
    {
        Probe::PortTrace trace(vcd, FastClock);
        I2C::OpenPort(kPort);
        Sensor::StartConversion(1);
        Sim::Clock::Advance(std::chrono::seconds(1));
        double t = 0;
        EXPECT_TRUE(Sensor::ReadTemperature(1, t));
        I2C::ClosePort();
        trace.Finish();
    }
    const std::string sda = Wire(adapter->Record(), &Sim::Sample::sda);
    ASSERT_GT(sda.size(), 100u);
    EXPECT_EQ(Levels(vcd.str(), "sda"), sda);
    EXPECT_EQ(Levels(vcd.str(), "scl"), Wire(adapter->Record(), &Sim::Sample::scl));
}

// Clocks of drivers faster than any a trace could stamp in microseconds:
// one whose calls all come within one tick, one that takes 300 ns a call.
// Every change still gets a stamp of its own, in order. Chips that answer
// and one that does not; bytes read with and without the acknowledge.

TEST_F(FastPort, ChangesFasterThanTheClockKeepTheirOrder)
{
    for (const auto clock : {StoppedClock, FastClock}) {
        adapter->Monitor().Clear();
        std::ofstream file(vcd_);
        {
            Probe::PortTrace trace(file, clock);
            I2C::OpenPort(kPort);
            for (std::uint8_t index : {0, 3}) {
                Sensor::StartConversion(index);
                Sim::Clock::Advance(std::chrono::seconds(1));
                double t = 0;
                Sensor::ReadTemperature(index, t);
            }
            I2C::ClosePort();
            trace.Finish();
        }
        file.close();

        std::string fault;
        EXPECT_FALSE(Stamps(Slurp(vcd_), fault).empty());
        EXPECT_EQ(fault, "");

        SIGROK_DECODE_OR_SKIP(decoded, vcd_);
        EXPECT_EQ(decoded, AsSigrokTellsIt(adapter->Monitor().Text()));
        EXPECT_EQ(decoded, "S 90+ AC+ 03+ P S 90+ EE+ P "
                           "S 90+ AC+ Sr 91+ 8B- P S 90+ AA+ Sr 91+ FF+ 80- P "
                           "S 96- AC- 03- P S 96- EE- P S 96- AC- Sr 97- FF- P");
    }
}

}  // namespace

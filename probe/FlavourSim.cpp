// The probe on the simulated adapter: COM1 carries a DS1621 at ADDR0 and a
// DS1624 at ADDR1; COM2 a DS1621 at ADDR0 behind a USB-serial adapter whose
// driver answers from a modem status the device reports every 4 ms, seen
// 1 ms after it was sent (as a CH340's on ch341: --check tells, the probe
// learns it at the open and waits for it); COM3 and COM4 have no adapter;
// on Linux COM9 a DS1621 at ADDR0 behind an FTDI FT232R, which the bit-bang
// back end drives (sim/FT232R.h).
// The simulated clock stands still but for the probe's own waits, so a run
// takes no real time.
// A --watch session is the window's demo instead: the clock follows real
// time, and the chips sit in its slowly drifting room. --list shows these
// ports, as simulated, not the machine's.
#include <chrono>
#include <thread>
#include <vector>

#include "bus/BusTime.h"
#include "bus/PortList.h"
#include "probe/Flavour.h"
#include "probe/files/Vcd.h"
#include "probe/logger/Clock.h"
#include "bus/FtdiChoice.h"
#include "bus/I2C.h"
#include "sim/FT232R.h"
#include "sim/Room.h"
#include "sim/Simulation.h"

namespace Probe {

namespace {

// The ports as --list shows them: what SetUpPorts plugs in.
std::vector<PortList::Port> SimulatedPorts()
{
    using PortList::Cts;
    const char* const device = "(simulated)";
    return {{"COM1", device, "a DS1621 at ADDR0 and a DS1624 at ADDR1", "simulated", Cts::OnRequest},
            {"COM2", device, "a DS1621 at ADDR0, behind an adapter whose CTS status comes every 4 ms", "simulated",
             Cts::Cached},
            {"COM3", device, "no adapter", "", Cts::Unknown},
            {"COM4", device, "no adapter", "", Cts::Unknown},
#ifndef _WIN32
            {"COM9", device, "a DS1621 at ADDR0, behind an FTDI FT232R read in bit-bang mode", "simulated",
             Cts::OnRequest, "FTDI FT232R", true},
#endif
    };
}

}  // namespace

const char* ProgramName() { return "ds162x-probe-demo"; }

void SetUpPorts()
{
    PortList::UseFinder(SimulatedPorts);
    Sim::Reset();
    Sim::Adapter& com1 = Sim::Attach("COM1");
    com1.AddDS1621(0).SetTemperature(21.3);
    com1.AddDS1624(1).SetTemperature(21.59);
    // A USB-serial adapter whose driver reports CTS from a cached status,
    // as ch341 does a CH340's.
    Sim::Adapter& com2 = Sim::Attach("COM2");
    com2.SetCallLatency(std::chrono::microseconds(200));
    com2.SetCtsCached(std::chrono::milliseconds(4), std::chrono::milliseconds(1));
    com2.AddDS1621(0).SetTemperature(19.5);
#ifndef _WIN32
    // An FTDI FT232R, driven in synchronous bit-bang mode: a USB transfer
    // of 1 ms for each chunk of a phase, not a round trip per line change.
    Sim::ResetFT232R();
    Sim::FT232R& com9 = Sim::AttachFT232R("COM9");
    com9.SetTransferCost(std::chrono::milliseconds(1));
    com9.Bus().AddDS1621(0).SetTemperature(20.5);
    I2C::SetChooser(FtdiBitBang::ChooseSystemPort);  // the simulated FT232Rs
#endif
}

const char* PortsNote()
{
    return "(simulated: COM1 has a DS1621 at ADDR0 and a DS1624\n"
           "at ADDR1; COM2 a DS1621 at ADDR0 behind an adapter\n"
           "that reports CTS late; COM3 and COM4 have none"
#ifndef _WIN32
           ";\nCOM9 a DS1621 at ADDR0 behind an FTDI FT232R, read\nin bit-bang mode"
#endif
           ")";
}

void WaitForConversion() { Sim::Clock::Advance(std::chrono::seconds(1)); }

// The simulated clock stands still but for the waits; while it follows real
// time (--watch), a wait is a real one (BusTime on the simulation).
AdapterCheck::Timebase Time() { return {BusTime::Now, BusTime::Wait}; }

namespace {

class DemoClock : public WatchClock {
public:
    void Start() override
    {
        if (Sim::Adapter* com1 = Sim::Find("COM1"))
            Sim::FurnishDemoRoom(*com1);  // its two chips, as in the window's demo room
        Sim::Clock::FollowRealTime(true);
    }
    std::chrono::milliseconds Now() override { return Sim::Clock::Now(); }
};

}  // namespace

std::unique_ptr<WatchClock> MakeWatchClock() { return std::make_unique<DemoClock>(); }

namespace {

// The bus as it is on the wire: scl, and sda as the wired-AND of the master
// and the chips, one time step per driver call.
class WireTrace : public Trace {
public:
    WireTrace(std::ostream& out, const std::string& port)
        : writer_(out, "1us", {"scl", "sda"}), port_(port)
    {
    }

    void Finish() override
    {
        Sim::Adapter* adapter = Sim::Find(port_);
        std::uint64_t end = 1;
        if (adapter) {
            for (const Sim::Sample& s : adapter->Record()) {
                const std::uint64_t t = s.index + 1;  // time 0 is the idle bus
                writer_.Set(t, 0, s.scl);
                writer_.Set(t, 1, s.sda);
                end = t + 1;
            }
            adapter->StopRecording();
        }
        writer_.Finish(end);
    }

    void Start()
    {
        if (Sim::Adapter* adapter = Sim::Find(port_)) {
            adapter->ClearRecord();
            adapter->StartRecording();
        }
    }

private:
    Vcd::Writer writer_;
    std::string port_;
};

}  // namespace

std::unique_ptr<Trace> StartTrace(std::ostream& out, const std::string& port)
{
    auto trace = std::make_unique<WireTrace>(out, port);
    trace->Start();
    return trace;
}

}  // namespace Probe

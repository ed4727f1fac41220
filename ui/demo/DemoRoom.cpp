// The demo's hardware: on COM1 an adapter with a DS1621 (address pins 0) and
// a DS1624 (address pins 1) in a room whose air drifts slowly; a USB-serial
// adapter (ttyUSB0 on Linux, COM5 on Windows) with a DS1621 at ADDR0 on a
// warmer desk, whose every driver call takes a USB round trip of 0.5 ms, as
// on an FTDI or CP210x adapter (a tick's bus work takes a third of a second
// there, on the window's bus thread); a second one (ttyUSB1, COM6) with a
// DS1624 at ADDR0 behind a CH340 whose ch341 driver answers from the modem
// status the device reports every 4 ms, seen 1 ms after it was sent (its
// CTS lags: the window learns it at the open and waits for it); COM2..COM4
// have nothing plugged in; on Linux an FTDI FT232R (ttyUSB2) with a DS1621
// at ADDR0, which the bit-bang back end drives: a tick in a few USB
// transfers of 1 ms (sim/FT232R.h).
// The port list shows these simulated ports, not the machine's. Set up by a
// static initialiser, so it is there before the main routine opens COM1;
// the simulated time follows the real one, as the chips' conversions do on
// the desk, and the USB adapter's calls really take their time.
#include <chrono>
#include <vector>

#include "bus/PortList.h"
#include "bus/SerialLines.h"
#include "sim/FT232R.h"
#include "sim/Room.h"
#include "sim/Simulation.h"

namespace {

#ifdef _WIN32
constexpr char kUsbPort[] = "COM5";
constexpr char kLatePort[] = "COM6";
constexpr char kLateDriver[] = "simulated CH340";
#else
constexpr char kUsbPort[] = "ttyUSB0";
constexpr char kLatePort[] = "ttyUSB1";
constexpr char kLateDriver[] = "ch341-uart";
constexpr char kFtdiPort[] = "ttyUSB2";
#endif

std::vector<PortList::Port> DemoPorts()
{
    using PortList::Cts;
    return {{"COM1", SerialLines::DeviceOf("COM1"), "simulated adapter", "simulated", Cts::OnRequest},
            {kUsbPort, SerialLines::DeviceOf(kUsbPort), "simulated USB-serial adapter", "simulated",
             Cts::OnRequest},
            {kLatePort, SerialLines::DeviceOf(kLatePort), "simulated USB-serial adapter (CH340)", kLateDriver,
             Cts::Cached},
#ifndef _WIN32
            {kFtdiPort, SerialLines::DeviceOf(kFtdiPort), "simulated FTDI FT232R", "simulated",
             Cts::OnRequest, "FTDI FT232R", true},
#endif
    };
}

struct DemoRoom {
    DemoRoom()
    {
        Sim::Reset();
        Sim::FurnishDemoRoom(Sim::Attach("COM1"));
        Sim::Adapter& usb = Sim::Attach(kUsbPort);
        usb.SetCallLatency(std::chrono::microseconds(500));
        Sim::DS1621& desk = usb.AddDS1621(0);
        desk.SetTemperatureSource([](std::chrono::milliseconds t) { return Sim::RoomTemperature(t, 2.5); });
        // A conversion started at the end of one tick's bus work is read
        // early in the next one's: on this adapter some 760 ms later, too
        // close to a DS1621's slowest 750 ms. This one is a quicker part.
        desk.SetConversionTime(std::chrono::milliseconds(500));
        Sim::Adapter& late = Sim::Attach(kLatePort);
        late.SetCallLatency(std::chrono::microseconds(250));
        late.SetCtsCached(std::chrono::milliseconds(4), std::chrono::milliseconds(1));
        late.AddDS1624(0).SetTemperatureSource([](std::chrono::milliseconds t) { return Sim::RoomTemperature(t, -1.5); });
#ifndef _WIN32
        Sim::ResetFT232R();
        Sim::FT232R& ftdi = Sim::AttachFT232R(kFtdiPort);
        ftdi.SetTransferCost(std::chrono::milliseconds(1));
        ftdi.Bus().AddDS1621(0).SetTemperatureSource(
            [](std::chrono::milliseconds t) { return Sim::RoomTemperature(t, 0.5); });
#endif
        PortList::UseFinder(DemoPorts);
        Sim::Clock::FollowRealTime(true);
    }
};

const DemoRoom demoRoom;

}  // namespace

// The thermometer window's bus work: what the handlers of Unit1 have the bus
// thread carry out. It runs on that thread alone, which owns the I2C
// module's port and this module's state; what it returns are plain values
// for the main thread to show.
//
// A port whose device has gone (a USB adapter pulled out: I2C::DeviceGone)
// is closed, and its name is tried again at each tick until it opens; then
// the cycle starts afresh, as after a change.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bus/PortList.h"

namespace BusWork {

// The port and address selected when the work was asked for, and the
// driver of the port as the port list last showed it.
struct Selection {
    std::string port;
    std::uint8_t address = 0;
    PortList::Port listed;
};

// What temp and the application title show, and temp's hint.
struct Reading {
    std::string text;
    std::string hint;
};

// Opens the port (FormCreate), or closes the port and opens the selected
// one (a change of port). Both return the hint until the first reading.
std::string Open(const Selection& at);
std::string Reopen(const Selection& at);
// The hint after a change of address.
std::string Waiting(const Selection& at);
// Closes the port (FormClose).
void Close();

// How a tick's bus work ended.
struct TickEnd {
    bool restarted = false;  // the port came back: the next tick only starts a conversion
    std::string hint;        // a new hint for temp ("" for none)
};

// One tick: when read, reads the conversion the tick before started and
// hands the reading to shown at once; then starts the next conversion, unless
// the one read is still running (Sensor::ConversionRunning): that one is read
// again at the next tick. While the port's device has gone, only tries to
// open the port again.
TickEnd Tick(const Selection& at, bool read, const std::function<void(const Reading&)>& shown);

}  // namespace BusWork

// The lines under the I2C module: one port's RTS (SCL), DTR (SDA out) and
// CTS (SDA in), through one of two back ends chosen when the port opens.
//
//   the serial lines  every operation one driver call (SerialLines: the
//                     system's serial driver, or the simulated adapter)
//   a bit-bang chip   an FTDI chip in synchronous bit-bang mode
//                     (FtdiBitBang): every operation one output byte; a
//                     phase of a transaction goes out in a few USB transfers
//
// A bit-bang back end batches: within a phase of a transaction (the bus
// operations up to a stop) no output depends on what is read, so the phase
// runs once recording (line states queued, every sample provisionally 1),
// the batch goes out, and the phase runs again on the samples that came back
// (I2C::Phase), making exactly the line changes it recorded.
#pragma once

#include <memory>
#include <string>

#include "bus/SerialLines.h"

namespace I2C {

class Lines {
public:
    virtual ~Lines() = default;

    virtual bool SetRts(bool asserted) = 0;
    virtual bool SetDtr(bool asserted) = 0;
    virtual bool GetCts(bool& ctsOn) = 0;
    virtual bool Close() = 0;
    // As SerialLines::LastCallGone: the device behind the lines has gone.
    virtual bool LastCallGone() = 0;

    // ---- batching (a back end that does not batch keeps these) ----------
    virtual bool Batches() const { return false; }
    // From now on line changes are queued, not sent; GetCts says on.
    virtual void Record() {}
    // Sends what was queued and gets its samples back; from now on the same
    // changes are taken again in order without line traffic, and GetCts
    // gives the samples in order.
    virtual void Send() {}
    // The replay is over: false when it did not make exactly the recorded
    // changes (the samples would not be where the phase asked for them).
    virtual bool EndReplay() { return true; }
};

// The serial-line back end on the module's PortHandle: each call exactly the
// SerialLines call of the same name.
std::unique_ptr<Lines> SerialPortLines();

// What a back-end chooser says of a port about to open: not taken (the
// serial lines open it), or taken, with its lines when the open went through
// and why it did not otherwise.
struct Chosen {
    bool taken = false;
    std::unique_ptr<Lines> lines;
    SerialLines::OpenFailure failure;
};
using Chooser = Chosen (*)(const std::string& portName);

// Set by a program that has a second back end (the bit-bang chips); null,
// the default, leaves every port on the serial lines.
void SetChooser(Chooser chooser);

}  // namespace I2C

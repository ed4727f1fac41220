// The I2C module: an I2C bus master bit-banged on a serial port's
// modem-control lines.
//
//   RTS  -> SCL  (asserted = clock high)
//   DTR  -> SDA  (asserted = data high/released, cleared = pulled low)
//   CTS  <- SDA  (on = bit 1)
//
// The lower half (OpenPort .. SdaRead) are single line operations, each one
// driver call. The upper half builds the bus conditions, bits and bytes out of
// them. There is no waiting but the settle wait before each CTS sample (none
// by default, and none on an adapter whose CTS follows at once): BusDelay is
// an empty hook and the clock runs as fast as the driver carries out the
// line changes.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "bus/SerialLines.h"

namespace I2C {

// ---- the port ------------------------------------------------------------

// The one open port. OpenPort stores whatever the open returned, the invalid
// handle included; ClosePort leaves the stale value in place.
extern SerialLines::Handle PortHandle;

// Opens the named port ("COM1".."COM4" or a device name) and brings the bus
// to idle: RTS asserted, then DTR asserted. Failures are silent.
void OpenPort(const std::string& name);

// As OpenPort when the open goes through (true); when it does not, no line
// call follows it (false): trying again and again a name whose device has
// gone costs one driver call a time.
bool TryOpenPort(const std::string& name);

// Closes PortHandle without touching RTS or DTR first.
void ClosePort();

// Closes the port of a device that has gone and forgets its handle, so that
// no later ClosePort can close the number again (by then the system may
// have given it to another file).
void DropPort();

// ---- line operations -----------------------------------------------------

void BusDelay();    // settle delay after a line change: returns at once
void SdaRelease();  // DTR asserted, no delay
void SdaHigh();     // DTR asserted, then BusDelay
void SdaLow();      // DTR cleared, then BusDelay
void SclHigh();     // RTS asserted, then BusDelay
void SclLow();      // RTS cleared, then BusDelay

// Samples CTS: 1 when on, 0 when off. When the modem status cannot be read
// (no port, or the query fails) it returns 1, the level of a released line:
// a written byte then reads as not acknowledged.
int SdaRead();

// ---- bus master ----------------------------------------------------------

void I2CStart();  // start, or repeated start: SDA falls while SCL is high
void I2CStop();   // SDA rises while SCL is high; the bus is idle after it
void SendOne();
void SendZero();
int ReadBit();

// Clocks out value, most significant bit first, then reads the acknowledge
// bit: 0 = acknowledged, 1 = not acknowledged.
int WriteByte(std::uint8_t value);

// Clocks in eight bits, first bit as bit 7, then acknowledges the byte
// (acknowledge true: more bytes follow) or not (false: it was the last).
std::uint8_t ReadByte(bool acknowledge);

// ---- driver faults -------------------------------------------------------

// Every line operation stays silent, but the module remembers whether any
// driver call failed since the last ClearDriverFault, so that a caller can
// refuse a reading whose bits came off a dead port; and whether one of them
// failed because the device has gone (SerialLines::LastCallGone: a USB
// adapter pulled out), so that a caller can close that handle and open the
// name anew once the device is back.
bool DriverFaultSeen();
bool DeviceGone();
void ClearDriverFault();

// Driver calls made so far (line changes, status queries, opens, closes):
// what the time a transaction takes is made of.
std::uint64_t DriverCalls();

// ---- what the bus answered ------------------------------------------------

// The slave's side of the bus since the last ClearAnswers, summed up as the
// master goes, at no cost in driver calls: enough to say why a reading
// failed without keeping a log.
struct Answers {
    int samples = 0;               // CTS samples taken
    bool sdaSeenHigh = false;      // one of them read 1 (an unreadable one does)
    bool nacked = false;           // a written byte was not acknowledged
    std::uint8_t firstNacked = 0;  // the first such byte
    std::uint8_t lastRead = 0;     // the last byte ReadByte returned
    int bytesRead = 0;             // bytes ReadByte returned
    std::uint8_t firstRead = 0;    // the first of them
    std::uint8_t secondRead = 0;   // and the second
};
const Answers& BusAnswers();
void ClearAnswers();
// Puts back an account kept from before line operations that were no part
// of the reading it describes (a measurement of the adapter after it).
void RestoreAnswers(const Answers& kept);

// ---- phases -------------------------------------------------------------

// Runs one phase of a transaction: bus operations whose line changes do not
// depend on what they read (up to a stop, before the next step looks at the
// answers). The serial lines run it once. A back end that batches
// (Lines::Batches, the bit-bang chips) runs it once recording, with no line
// traffic and nothing counted, sends the batch, and runs it again on the
// samples that came back: phase must set everything it computes anew on
// each run. A replay that does not make the changes recorded counts as a
// failed driver call.
bool LinesBatch();
void RecordPhase();
void SendPhase();
void EndPhase();
template <class F>
void Phase(F&& phase)
{
    if (!LinesBatch()) {
        phase();
        return;
    }
    RecordPhase();
    phase();
    SendPhase();
    phase();
    EndPhase();
}

// Why the last open failed, from the back end that tried it; the chosen
// back end's account alone, null when the serial lines tried it.
SerialLines::OpenFailure LastOpenFailure();
const SerialLines::OpenFailure* ChosenOpenFailure();

// ---- settle wait ---------------------------------------------------------

// A wait in ReadBit after SCL rises and before CTS is sampled, for adapters
// whose driver answers from a modem status cached from the adapter's last
// report (ch341, pl2303): the chip's bit must have been reported by then.
// Set by the learning at each open (CtsLearning) or by --settle. Zero, the
// default, waits not at all and costs nothing. wait does the waiting: the
// system's sleep, or a step of a simulated clock.
using SettleWait = void (*)(std::chrono::microseconds);
void SetSettle(std::chrono::microseconds settle, SettleWait wait);

// ---- observation (tests, traces) -----------------------------------------

// Called on every BusDelay. Null (the default) costs one test per delay.
using DelayHook = void (*)();
void SetBusDelayHook(DelayHook hook);

// The levels the master drives and samples, reported after each driver call.
enum class DriverCall : std::uint8_t { Open, SetRts, SetDtr, GetCts, Close };
struct LineSample {
    DriverCall call;
    bool ok;       // the driver call went through
    bool rts;      // as last driven
    bool dtr;      // as last driven
    int cts;       // the value SdaRead returned, -1 when this call was no read
};
class LineRecorder {
public:
    virtual ~LineRecorder() = default;
    virtual void AfterDriverCall(const LineSample& sample) = 0;
};
// Null (the default) records nothing.
void SetLineRecorder(LineRecorder* recorder);

}  // namespace I2C

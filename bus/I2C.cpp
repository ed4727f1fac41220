#include "bus/I2C.h"

#include <memory>

#include "bus/Lines.h"

namespace I2C {

SerialLines::Handle PortHandle = SerialLines::kInvalidHandle;

namespace {

bool driverFault = false;
bool deviceGone = false;
std::uint64_t driverCalls = 0;
Answers answers;
DelayHook delayHook = nullptr;
std::chrono::microseconds settle{0};
SettleWait settleWait = nullptr;
LineRecorder* recorder = nullptr;

// The port's back end: the serial lines, or what the chooser opened.
std::unique_ptr<Lines> chosenLines;
Chooser chooser = nullptr;
bool openChosen = false;  // the last open went to the chooser
SerialLines::OpenFailure chosenFailure;
Lines& L()
{
    static const std::unique_ptr<Lines> serialLines = SerialPortLines();  // there for a static initialiser too
    return chosenLines ? *chosenLines : *serialLines;
}

// A chosen back end's port has no handle of the serial driver's; this stands
// for it where callers ask whether a port is open.
constexpr SerialLines::Handle kChosenHandle = 0x7FFF0000;

// Levels as last driven, for the recorder only; before the first open
// drives them, those of an idle bus, to which the open raises them.
bool rtsDriven = true;
bool dtrDriven = true;

void Note(DriverCall call, bool ok, int cts = -1)
{
    ++driverCalls;
    if (!ok) {
        driverFault = true;
        deviceGone = deviceGone || (call != DriverCall::Open && L().LastCallGone());
    }
    if (recorder)
        recorder->AfterDriverCall({call, ok, rtsDriven, dtrDriven, cts});
}

void DriveRts(bool asserted)
{
    rtsDriven = asserted;
    Note(DriverCall::SetRts, L().SetRts(asserted));
}

void DriveDtr(bool asserted)
{
    dtrDriven = asserted;
    Note(DriverCall::SetDtr, L().SetDtr(asserted));
}

}  // namespace

// ---- the port ------------------------------------------------------------

bool TryOpenPort(const std::string& name)
{
    Chosen chosen = chooser ? chooser(name) : Chosen{};
    openChosen = chosen.taken;
    chosenFailure = chosen.failure;
    chosenLines = std::move(chosen.lines);
    if (openChosen)
        PortHandle = chosenLines ? kChosenHandle : SerialLines::kInvalidHandle;
    else
        PortHandle = SerialLines::Open(name);
    const bool opened = PortHandle != SerialLines::kInvalidHandle;
    Note(DriverCall::Open, opened);
    if (opened) {
        DriveRts(true);  // SCL high
        DriveDtr(true);  // SDA high: the bus is idle
    }
    return opened;
}

void OpenPort(const std::string& name)
{
    if (!TryOpenPort(name)) {
        DriveRts(true);  // on the invalid handle: fail, as every later call does
        DriveDtr(true);
    }
}

void ClosePort()
{
    Note(DriverCall::Close, L().Close());
}

void DropPort()
{
    ClosePort();
    PortHandle = SerialLines::kInvalidHandle;
    chosenLines.reset();
}

// ---- line operations -----------------------------------------------------

void BusDelay()
{
    // No time-based wait: the serial driver's own pace is the bus clock.
    if (delayHook)
        delayHook();
}

void SdaRelease() { DriveDtr(true); }
void SdaHigh() { DriveDtr(true); BusDelay(); }
void SdaLow() { DriveDtr(false); BusDelay(); }
void SclHigh() { DriveRts(true); BusDelay(); }
void SclLow() { DriveRts(false); BusDelay(); }

int SdaRead()
{
    bool cts = true;  // unreadable status reads as a released line
    const bool ok = L().GetCts(cts);
    const int bit = (!ok || cts) ? 1 : 0;
    Note(DriverCall::GetCts, ok, bit);
    ++answers.samples;
    answers.sdaSeenHigh = answers.sdaSeenHigh || bit;
    return bit;
}

// ---- bus master ----------------------------------------------------------

void I2CStart()
{
    SdaRelease();
    SdaHigh();
    SclHigh();
    SdaLow();  // SDA falls while SCL is high: (repeated) start
}

void I2CStop()
{
    SdaRelease();
    SdaLow();   // on an idle bus this is a start condition of its own
    SclHigh();
    SdaHigh();  // SDA rises while SCL is high: stop, the bus is idle
}

void SendOne()
{
    SclLow();      // SDA may change only while SCL is low
    SdaRelease();
    SdaHigh();
    SclHigh();     // the bit is valid while SCL is high
    SclLow();
}

void SendZero()
{
    SclLow();
    SdaRelease();  // DTR is asserted first, then pulled low, both with SCL low
    SdaLow();
    SclHigh();
    SclLow();
}

int ReadBit()
{
    SdaRelease();  // let the slave drive SDA
    SclLow();
    SclHigh();
    if (settle.count() > 0 && settleWait && !L().Batches())  // a chip sampling its own pins needs none
        settleWait(settle);  // a cached CTS catches up with the chip's bit
    const int bit = SdaRead();  // sampled while SCL is high
    SclLow();
    return bit;
}

int WriteByte(std::uint8_t value)
{
    for (int bit = 7; bit >= 0; --bit) {
        if ((value >> bit) & 1)
            SendOne();
        else
            SendZero();
    }
    const int ack = ReadBit();  // ninth clock: 0 = acknowledged
    if (ack && !answers.nacked) {
        answers.nacked = true;
        answers.firstNacked = value;
    }
    return ack;
}

std::uint8_t ReadByte(bool acknowledge)
{
    std::uint8_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = static_cast<std::uint8_t>((value << 1) | ReadBit());
    if (acknowledge)
        SendZero();  // more bytes wanted
    else
        SendOne();   // that was the last one
    if (answers.bytesRead == 0)
        answers.firstRead = value;
    else if (answers.bytesRead == 1)
        answers.secondRead = value;
    ++answers.bytesRead;
    answers.lastRead = value;
    return value;
}

// ---- driver faults, answers and observation ------------------------------

bool DriverFaultSeen() { return driverFault; }
bool DeviceGone() { return deviceGone; }
std::uint64_t DriverCalls() { return driverCalls; }
void ClearDriverFault() { driverFault = deviceGone = false; }
const Answers& BusAnswers() { return answers; }
void ClearAnswers() { answers = {}; }
void RestoreAnswers(const Answers& kept) { answers = kept; }
void SetBusDelayHook(DelayHook hook) { delayHook = hook; }

void SetSettle(std::chrono::microseconds wait, SettleWait waiter)
{
    settle = wait;
    settleWait = waiter;
}

void SetLineRecorder(LineRecorder* r) { recorder = r; }

// ---- back ends -------------------------------------------------------------

void SetChooser(Chooser c) { chooser = c; }
bool LinesBatch() { return L().Batches(); }

const SerialLines::OpenFailure* ChosenOpenFailure() { return openChosen ? &chosenFailure : nullptr; }

namespace {

// What a phase's recording run must leave as it found: it is no part of
// what the bus did.
struct Kept {
    Answers answers;
    bool driverFault, deviceGone, rts, dtr;
    std::uint64_t driverCalls;
    LineRecorder* recorder;
};
Kept kept;

}  // namespace

void RecordPhase()
{
    kept = {answers, driverFault, deviceGone, rtsDriven, dtrDriven, driverCalls, recorder};
    recorder = nullptr;
    L().Record();
}

void SendPhase()
{
    answers = kept.answers;
    driverFault = kept.driverFault;
    deviceGone = kept.deviceGone;
    rtsDriven = kept.rts;
    dtrDriven = kept.dtr;
    driverCalls = kept.driverCalls;
    recorder = kept.recorder;
    L().Send();
}

void EndPhase()
{
    if (!L().EndReplay())
        driverFault = true;  // the samples were not those of this phase
}

}  // namespace I2C

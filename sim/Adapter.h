// A simulated serial-port adapter: the modem lines of one port wired up as an
// I2C bus, with chips on it and faults a test can switch on.
//
//   SCL = RTS
//   SDA = DTR AND (no chip pulls it low) AND (not stuck low) AND (pulled up)
//   CTS = SDA, as the driver reports it (CtsReport)
//
// Each driver call changes at most one line. After the change every chip and
// the bus monitor see the new levels; chips may then change what they drive,
// and the wire is shown again until it no longer changes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bus/SerialLines.h"
#include "sim/BusMonitor.h"
#include "sim/Chip.h"
#include "sim/Clock.h"
#include "sim/CtsReport.h"
#include "sim/DS162x.h"

namespace Sim {

enum class Call : std::uint8_t { Open, SetRts, SetDtr, GetCts, Close };

// The lines after one driver call.
struct Sample {
    std::size_t index;               // the adapter's count of driver calls before this one
    Clock::Duration time;  // simulated time of the call, once it is over
    Call call;
    bool ok;   // the call went through
    bool rts;  // as the adapter holds it
    bool dtr;
    bool scl;
    bool sda;  // the wired-AND
    bool cts;  // the input line, which reads SDA, as the driver reports it
};

class Adapter {
public:
    Adapter(std::string portName, SerialLines::Handle handle);
    Adapter(const Adapter&) = delete;
    Adapter& operator=(const Adapter&) = delete;

    const std::string& PortName() const { return portName_; }
    SerialLines::Handle Handle() const { return handle_; }

    // ---- chips -----------------------------------------------------------

    // Plugs a chip in with these address pins (0..7), replacing one at its
    // address. The chip takes in the wire as it is now.
    template <class C>
    C& Add(std::uint8_t addressPins)
    {
        auto chip = std::make_unique<C>(addressPins);
        C& added = *chip;
        Add(std::move(chip));
        return added;
    }
    DS1621& AddDS1621(std::uint8_t addressPins) { return Add<DS1621>(addressPins); }
    DS1624& AddDS1624(std::uint8_t addressPins) { return Add<DS1624>(addressPins); }
    Chip& Add(std::unique_ptr<Chip> chip);  // any slave, at its own address

    void Remove(std::uint8_t addressPins);        // no chip there afterwards
    Chip* ChipAt(std::uint8_t addressPins);       // null when none
    DS162x* ThermometerAt(std::uint8_t addressPins);

    // ---- faults ----------------------------------------------------------

    void SetOpenFails(bool fails) { openFails_ = fails; }

    // The adapter pulled out: the next n driver calls still go through, every
    // later one fails and changes nothing (GetCts reports nothing). Close
    // fails too, but the port is given up all the same, as the system does
    // with the handle of a device that has gone.
    void FailDriverCallsAfter(std::size_t n);
    void FailDriverCallsNow() { FailDriverCallsAfter(0); }
    void RestoreDriver() { failing_ = false; }
    bool DriverFailing() const { return failing_ && calls_ >= failFrom_; }

    // Something on the bus holds SDA low, whatever DTR and the chips do.
    void SetSdaStuckLow(bool stuck);

    // No pull-up resistor on SDA: nothing raises the released line, which
    // reads low whatever DTR and the chips do.
    void SetNoPullUp(bool none);

    // The driver reports CTS as SDA was lag ago, as one answering from the
    // status the adapter last sent does (ch341, pl2303); 0 (the default):
    // as it is.
    void SetCtsLag(std::chrono::microseconds lag) { cts_.SetLag(lag, Sda()); }

    // The driver keeps the modem status the device reports every period and
    // answers each query from that copy, which shows a report late after
    // the device sent it; a query then costs no round trip (no call time).
    // This is the ch341 and pl2303 drivers' way, fed by the adapter's
    // interrupt reports (a CH340 every 1 to 16 ms, depending on the hub).
    void SetCtsCached(std::chrono::microseconds period, std::chrono::microseconds late)
    {
        cts_.SetCached(period, late, Sda());
    }

    // The driver reports CTS on whatever SDA does, as cdc_acm does, or an
    // adapter whose CTS is not wired to SDA.
    void SetCtsAlwaysOn(bool on) { cts_.SetAlwaysOn(on); }

    // The time every driver call on this adapter takes (a USB-serial
    // adapter's round trip: 0.1 to 1 ms). On the simulation's clock the call
    // moves it on by that much; while the clock follows real time the call
    // really waits (a run of calls keeps the pace on average, a late wake-up
    // made good by the calls after it). 0, the default, costs nothing.
    void SetCallLatency(std::chrono::microseconds latency) { latency_ = latency; }
    std::chrono::microseconds CallLatency() const { return latency_; }

    // Pulled out, as a USB device goes: every later call on its handle fails
    // at once as a removed device's does (SerialLines::LastCallGone), except
    // Close, which gives the handle up as the system's does; opens of its
    // name fail with "no such device". Sim::Replug brings a new device.
    void Unplug() { unplugged_ = true; }
    bool Unplugged() const { return unplugged_; }

    // ---- observation -----------------------------------------------------

    bool IsOpen() const { return open_; }
    std::size_t DriverCalls() const { return calls_; }  // every call, failed ones too

    bool Rts() const { return rts_; }
    bool Dtr() const { return dtr_; }
    bool Scl() const { return rts_; }
    bool Sda() const;

    // A sample per driver call while recording (kept until cleared).
    void StartRecording() { recording_ = true; }
    void StopRecording() { recording_ = false; }
    void ClearRecord() { record_.clear(); }
    const std::vector<Sample>& Record() const { return record_; }

    BusMonitor& Monitor() { return monitor_; }

    // ---- the pins, for a chip that drives them itself --------------------

    // One output state of a bit-bang chip (FT232R): RTS, then DTR, set as
    // given, each change shown to the chips and the monitor and recorded as
    // one more call, at no call time (the chip's own clock paces it).
    void DrivePins(bool rts, bool dtr);

    // ---- the driver's side (SerialLines on this adapter) -----------------

    // On failure, why says so in words (as a system's error text would).
    bool DriverOpen(std::string& why);
    bool DriverSetRts(bool asserted);
    bool DriverSetDtr(bool asserted);
    bool DriverGetCts(bool& ctsOn);
    bool DriverClose();

    // A new device under this one's name (Sim::Replug) takes over its chips
    // and its call latency; this one keeps nothing on its bus.
    void HandOverTo(Adapter& successor);

private:
    bool BeginCall(bool timed = true);  // counts the call; false when it is to fail
    void EndCall(Call call, bool ok);  // records the levels it left
    void DriveLine(bool& line, bool asserted);
    void Settle();
    void TakeCallTime();

    std::string portName_;
    SerialLines::Handle handle_;
    std::vector<std::unique_ptr<Chip>> chips_;

    // Lines start asserted: a bus at rest.
    bool open_ = false;
    bool rts_ = true;
    bool dtr_ = true;
    bool sdaStuckLow_ = false;
    bool noPullUp_ = false;
    CtsReport cts_;

    bool openFails_ = false;
    bool unplugged_ = false;
    std::chrono::microseconds latency_{0};
    std::chrono::steady_clock::time_point due_{};  // when the last call was to end, in real time
    bool failing_ = false;
    std::size_t failFrom_ = 0;

    std::size_t calls_ = 0;
    bool recording_ = false;
    std::vector<Sample> record_;
    BusMonitor monitor_;

    bool wireShown_ = false;
    bool sclShown_ = true;
    bool sdaShown_ = true;
};

}  // namespace Sim

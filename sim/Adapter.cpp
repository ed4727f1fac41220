#include "sim/Adapter.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "sim/Clock.h"

namespace Sim {

Adapter::Adapter(std::string portName, SerialLines::Handle handle)
    : portName_(std::move(portName)), handle_(handle)
{
    Settle();  // the monitor takes in the resting bus
}

// ---- chips ---------------------------------------------------------------

Chip& Adapter::Add(std::unique_ptr<Chip> chip)
{
    Chip& added = *chip;
    const std::uint8_t address = chip->Address();
    auto same = std::find_if(chips_.begin(), chips_.end(),
                             [address](const auto& c) { return c->Address() == address; });
    if (same != chips_.end())
        *same = std::move(chip);
    else
        chips_.push_back(std::move(chip));
    added.SeeWire(sclShown_, sdaShown_);
    Settle();  // a replaced chip may have been holding SDA low
    return added;
}

void Adapter::Remove(std::uint8_t addressPins)
{
    const std::uint8_t address = AddressOf(addressPins);
    std::erase_if(chips_, [address](const auto& c) { return c->Address() == address; });
    Settle();
}

Chip* Adapter::ChipAt(std::uint8_t addressPins)
{
    const std::uint8_t address = AddressOf(addressPins);
    for (const auto& c : chips_)
        if (c->Address() == address)
            return c.get();
    return nullptr;
}

DS162x* Adapter::ThermometerAt(std::uint8_t addressPins)
{
    return dynamic_cast<DS162x*>(ChipAt(addressPins));
}

// ---- faults --------------------------------------------------------------

void Adapter::FailDriverCallsAfter(std::size_t n)
{
    failing_ = true;
    failFrom_ = calls_ + n;
}

void Adapter::SetSdaStuckLow(bool stuck)
{
    sdaStuckLow_ = stuck;
    Settle();
}

void Adapter::SetNoPullUp(bool none)
{
    noPullUp_ = none;
    Settle();
}

void Adapter::HandOverTo(Adapter& successor)
{
    successor.latency_ = latency_;
    for (auto& chip : chips_)
        successor.Add(std::move(chip));
    chips_.clear();
    successor.cts_.SameKindAs(cts_, successor.Sda());
    Settle();
}

// ---- the wire ------------------------------------------------------------

bool Adapter::Sda() const
{
    // Open drain: any one device pulling low wins.
    if (!dtr_ || sdaStuckLow_ || noPullUp_)
        return false;
    return std::none_of(chips_.begin(), chips_.end(),
                        [](const auto& c) { return c->HoldsSdaLow(); });
}

void Adapter::Settle()
{
    // Show every change to the monitor and the chips, until the chips stop
    // answering with changes of their own. They drive SDA only while SCL is
    // low and only on its edges, so this ends after a round or two; the
    // bound only guards against a chip model gone wrong.
    for (int round = 0; round < 8; ++round) {
        const bool scl = Scl();
        const bool sda = Sda();
        if (wireShown_ && scl == sclShown_ && sda == sdaShown_)
            return;
        wireShown_ = true;
        sclShown_ = scl;
        if (sda != sdaShown_)
            cts_.See(sda);
        sdaShown_ = sda;
        monitor_.See(scl, sda, calls_ == 0 ? 0 : calls_ - 1);
        for (const auto& c : chips_)
            c->SeeWire(scl, sda);
    }
}

// ---- the driver's side ---------------------------------------------------

bool Adapter::BeginCall(bool timed)
{
    const bool goesThrough = !unplugged_ && !(failing_ && calls_ >= failFrom_);
    ++calls_;
    if (!unplugged_ && timed)
        TakeCallTime();  // a removed device fails at once
    return goesThrough;
}

void Adapter::TakeCallTime()
{
    using Steady = std::chrono::steady_clock;
    if (latency_ <= std::chrono::microseconds::zero())
        return;
    if (!Clock::FollowsRealTime()) {
        Clock::Advance(latency_);
        return;
    }
    // Each call ends one latency after the one before it ended, as long as
    // they come back to back; after a pause a new run starts from now.
    const Steady::time_point now = Steady::now();
    if (now - due_ > std::chrono::milliseconds(50))
        due_ = now;
    due_ += latency_;
    while (Steady::now() < due_)  // some systems' sleeps end a little early
        std::this_thread::sleep_until(due_);
}

void Adapter::EndCall(Call call, bool ok)
{
    if (recording_)
        record_.push_back({calls_ - 1, Clock::NowMicroseconds(), call, ok, rts_, dtr_, Scl(), Sda(),
                           cts_.Reported(Sda())});
}

void Adapter::DriveLine(bool& line, bool asserted)
{
    line = asserted;
    Settle();
}

void Adapter::DrivePins(bool rts, bool dtr)
{
    const Call call = rts != rts_ ? Call::SetRts : Call::SetDtr;
    ++calls_;
    DriveLine(rts_, rts);
    DriveLine(dtr_, dtr);
    EndCall(call, true);
}

bool Adapter::DriverOpen(std::string& why)
{
    const bool through = BeginCall();
    if (!through)
        why = "the adapter does not respond";
    else if (openFails_)
        why = "the port cannot be opened";
    else if (open_)
        why = "the port is in use";  // exclusive use, as a real port
    const bool ok = through && !openFails_ && !open_;
    if (ok)
        open_ = true;
    EndCall(Call::Open, ok);
    return ok;
}

bool Adapter::DriverSetRts(bool asserted)
{
    const bool ok = BeginCall() && open_;
    if (ok)
        DriveLine(rts_, asserted);
    EndCall(Call::SetRts, ok);
    return ok;
}

bool Adapter::DriverSetDtr(bool asserted)
{
    const bool ok = BeginCall() && open_;
    if (ok)
        DriveLine(dtr_, asserted);
    EndCall(Call::SetDtr, ok);
    return ok;
}

bool Adapter::DriverGetCts(bool& ctsOn)
{
    const bool ok = BeginCall(!cts_.Cached()) && open_;  // a cached status is at hand
    if (ok)
        ctsOn = cts_.Reported(Sda());  // CTS is wired to SDA
    EndCall(Call::GetCts, ok);
    return ok;
}

bool Adapter::DriverClose()
{
    const bool ok = (BeginCall() || unplugged_) && open_;
    open_ = false;  // given up even when the device has gone
    EndCall(Call::Close, ok);
    return ok;
}

}  // namespace Sim

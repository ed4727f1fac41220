#include "sim/Chip.h"

namespace Sim {

Chip::Chip(std::uint8_t address) : address_(address) {}

void Chip::SeeWire(bool scl, bool sda)
{
    switch (edges_.See(scl, sda)) {
    case WireEdge::Start: StartSeen(); break;  // SDA moved while SCL is high:
    case WireEdge::Stop: StopSeen(); break;    // a bus condition, not data
    case WireEdge::ClockRose: ClockRose(sda); break;
    case WireEdge::ClockFell: ClockFell(); break;
    case WireEdge::None: break;
    }
}

void Chip::StartSeen()
{
    // SDA has just fallen, so this chip was not holding it low.
    mode_ = Mode::Address;
    clocks_ = 0;
    shift_ = 0;
    holdsSdaLow_ = false;
}

void Chip::StopSeen()
{
    mode_ = Mode::Idle;
    holdsSdaLow_ = false;
    Stopped();
}

void Chip::ClockRose(bool sda)
{
    // SCL high: data is valid, nobody may change SDA now.
    switch (mode_) {
    case Mode::Idle:
        return;
    case Mode::Address:
    case Mode::Receive:
        if (clocks_ < 8)
            shift_ = static_cast<std::uint8_t>((shift_ << 1) | (sda ? 1 : 0));
        break;  // ninth clock: the master samples our acknowledge
    case Mode::Transmit:
        if (clocks_ == 8)
            masterAcked_ = !sda;  // ninth clock: the master's acknowledge
        break;  // otherwise the master samples the bit we set up
    }
    if (clocks_ < 9)
        ++clocks_;
}

void Chip::ClockFell()
{
    // SCL low: the moment to change what we drive.
    switch (mode_) {
    case Mode::Idle:
        return;
    case Mode::Address:
        if (clocks_ == 8)
            AddressByteDone();
        else if (clocks_ == 9)
            AckClockDone();
        return;
    case Mode::Receive:
        if (clocks_ == 8) {
            holdsSdaLow_ = Received(shift_) && acknowledge_ && !Refuses(shift_);
        } else if (clocks_ == 9) {
            holdsSdaLow_ = false;  // release the acknowledge
            clocks_ = 0;
            shift_ = 0;
        }
        return;
    case Mode::Transmit:
        if (clocks_ < 8) {
            SetUpBit();
        } else if (clocks_ == 8) {
            holdsSdaLow_ = false;  // let the master acknowledge
        } else if (masterAcked_) {
            shift_ = Transmit();  // more wanted: next byte, first bit now
            clocks_ = 0;
            SetUpBit();
        } else {
            mode_ = Mode::Idle;  // not acknowledged: the read is over
        }
        return;
    }
}

void Chip::AddressByteDone()
{
    // Eight address bits in, SCL low: acknowledge by pulling SDA low for the
    // ninth clock, or drop out of this transfer.
    if ((shift_ >> 1) != address_ || !acknowledge_) {
        mode_ = Mode::Idle;
        return;
    }
    readRequested_ = (shift_ & 1) != 0;
    holdsSdaLow_ = !Refuses(shift_);
    Addressed(readRequested_);
}

void Chip::AckClockDone()
{
    holdsSdaLow_ = false;
    clocks_ = 0;
    shift_ = 0;
    if (readRequested_) {
        // Reading: the first bit goes on SDA as the acknowledge clock ends.
        mode_ = Mode::Transmit;
        shift_ = Transmit();
        SetUpBit();
    } else {
        mode_ = Mode::Receive;
    }
}

bool Chip::Refuses(std::uint8_t byte)
{
    bool refused = false;
    if (refuseAt_ && (*refuseAt_)-- == 0) {
        refuseAt_.reset();
        refused = true;
    }
    if (refuseValue_ == byte) {
        refuseValue_.reset();
        refused = true;
    }
    return refused;
}

void Chip::SetUpBit()
{
    // Bit 7 - clocks_ of the byte going out; a 1 leaves SDA released.
    holdsSdaLow_ = ((shift_ >> (7 - clocks_)) & 1) == 0;
}

}  // namespace Sim

// An I2C slave on a simulated adapter, driven only by the levels of SCL and
// SDA that the adapter shows it after every change on the wire.
//
// The base class does the bus protocol the way a slave's input stage does:
// START / repeated START (SDA falls while SCL is high), STOP (SDA rises while
// SCL is high), eight bits per byte sampled on the rising edge of SCL, most
// significant first, the acknowledge in the ninth clock. It changes what it
// drives only while SCL is low. Derived chips see whole bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/WireEdge.h"

namespace Sim {

class Chip {
public:
    explicit Chip(std::uint8_t address);  // the 7-bit bus address
    virtual ~Chip() = default;
    Chip(const Chip&) = delete;
    Chip& operator=(const Chip&) = delete;

    std::uint8_t Address() const { return address_; }

    // Fault: a chip that does not acknowledge its address ignores the whole
    // transfer, as if it were not there. Takes effect at the next address.
    void SetAcknowledge(bool acknowledge) { acknowledge_ = acknowledge; }
    bool Acknowledges() const { return acknowledge_; }

    // Fault: the acknowledge of one byte goes missing. The chip takes the
    // byte as ever (its address still selects it, a command still acts) but
    // leaves SDA released in the ninth clock, as if the acknowledge had been
    // lost on the wire; then it acknowledges as before. The byte is chosen
    // among those the chip would acknowledge from now on (its address bytes
    // and the bytes written to it): by position, 0 being the next one, or by
    // value, the next one of that value.
    void RefuseAcknowledgeAt(std::size_t position) { refuseAt_ = position; }
    void RefuseAcknowledgeOf(std::uint8_t value) { refuseValue_ = value; }

    // ---- the chip's pins (the adapter calls these) -----------------------

    // The wire levels now. The first call only takes them in; later calls
    // act on what changed since the one before.
    void SeeWire(bool scl, bool sda);

    // Whether the chip pulls SDA low at the moment.
    bool HoldsSdaLow() const { return holdsSdaLow_; }

protected:
    // Called once the chip has acknowledged its address; read is the R/W bit.
    virtual void Addressed(bool read) = 0;

    // A byte the master wrote to the chip; returns whether to acknowledge it.
    virtual bool Received(std::uint8_t byte) = 0;

    // The next byte to clock out to the master.
    virtual std::uint8_t Transmit() = 0;

    // A STOP condition on the bus, addressed or not.
    virtual void Stopped() {}

private:
    enum class Mode : std::uint8_t {
        Idle,      // waiting for a START (not addressed, or the read has ended)
        Address,   // clocking in the address byte
        Receive,   // clocking in bytes from the master
        Transmit,  // clocking out bytes to the master
    };

    void StartSeen();
    void StopSeen();
    void ClockRose(bool sda);
    void ClockFell();
    void AddressByteDone();
    void AckClockDone();
    void SetUpBit();
    bool Refuses(std::uint8_t byte);  // counts a byte the chip acknowledges

    std::uint8_t address_;
    bool acknowledge_ = true;
    std::optional<std::size_t> refuseAt_;  // bytes still to acknowledge before it
    std::optional<std::uint8_t> refuseValue_;
    bool holdsSdaLow_ = false;

    WireEdges edges_;

    Mode mode_ = Mode::Idle;
    int clocks_ = 0;            // SCL pulses of this byte so far, 9 with the ack
    std::uint8_t shift_ = 0;    // bits clocked in, or the byte being clocked out
    bool readRequested_ = false;
    bool masterAcked_ = false;
};

}  // namespace Sim

#include "sim/BusMonitor.h"

namespace Sim {

std::string ToString(const std::vector<BusEvent>& events)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (const BusEvent& e : events) {
        if (!text.empty())
            text += ' ';
        switch (e.kind) {
        case BusEvent::Kind::Start: text += "S"; break;
        case BusEvent::Kind::RepeatedStart: text += "Sr"; break;
        case BusEvent::Kind::Stop: text += "P"; break;
        case BusEvent::Kind::Byte:
            text += hex[e.byte >> 4];
            text += hex[e.byte & 0xF];
            text += e.acked ? '+' : '-';
            break;
        }
    }
    return text;
}

void BusMonitor::See(bool scl, bool sda, std::size_t call)
{
    if (!wireSeen_) {
        wireSeen_ = true;
        scl_ = scl;
        sda_ = sda;
        return;
    }
    const bool sclWas = scl_;
    const bool sdaWas = sda_;
    scl_ = scl;
    sda_ = sda;

    if (scl && sclWas && sda != sdaWas) {
        // SDA moved while SCL is high: START (falling) or STOP (rising). A
        // byte cut short by either is dropped.
        if (sda) {
            Emit(BusEvent::Kind::Stop, call);
            inTransfer_ = false;
        } else {
            Emit(inTransfer_ ? BusEvent::Kind::RepeatedStart : BusEvent::Kind::Start, call);
            inTransfer_ = true;
        }
        clocks_ = 0;
        shift_ = 0;
    } else if (scl && !sclWas && inTransfer_) {
        // Rising SCL: eight data bits, then the acknowledge.
        if (clocks_ < 8) {
            shift_ = static_cast<std::uint8_t>((shift_ << 1) | (sda ? 1 : 0));
            ++clocks_;
        } else {
            Emit(BusEvent::Kind::Byte, call, shift_, !sda);
            clocks_ = 0;
            shift_ = 0;
        }
    }
}

void BusMonitor::Emit(BusEvent::Kind kind, std::size_t call, std::uint8_t byte, bool acked)
{
    if (keeping_)
        events_.push_back({kind, byte, acked, call});
}

}  // namespace Sim

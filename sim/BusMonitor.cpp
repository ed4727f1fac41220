/*
 * Feeds each change of SCL and SDA through the edge detector, gathers bits into bytes between
 * START and STOP, and hands finished events to a filter that stores them for printing as text.
 */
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
    switch (edges_.See(scl, sda)) {
    case WireEdge::Stop:
    case WireEdge::Start:
        // A byte cut short by either is dropped.
        if (sda) {
            Emit(BusEvent::Kind::Stop, call);
            inTransfer_ = false;
        } else {
            Emit(inTransfer_ ? BusEvent::Kind::RepeatedStart : BusEvent::Kind::Start, call);
            inTransfer_ = true;
        }
        // The clock rise leading into a STOP or repeated START was already counted as a data bit;
        // without this reset the next byte would come out shifted.
        clocks_ = 0;
        shift_ = 0;
        break;
    case WireEdge::ClockRose:
        if (!inTransfer_)
            break;
        // Eight data bits, then the acknowledge.
        if (clocks_ < 8) {
            shift_ = static_cast<std::uint8_t>((shift_ << 1) | (sda ? 1 : 0));
            ++clocks_;
        } else {
            // Ninth rise: shift_ holds the byte, first bit on top. 0x90 with SDA low here prints
            // as "90+".
            Emit(BusEvent::Kind::Byte, call, shift_, !sda);
            clocks_ = 0;
            shift_ = 0;
        }
        break;
    case WireEdge::ClockFell:
    case WireEdge::None:
        break;
    }
}

void BusMonitor::Emit(BusEvent::Kind kind, std::size_t call, std::uint8_t byte, bool acked)
{
    // Filtering only here keeps inTransfer_ current, so keeping begun mid-transfer still labels a
    // repeated START correctly.
    if (keeping_)
        events_.push_back({kind, byte, acked, call});
}

}  // namespace Sim

#include "probe/BusLog.h"

#include "bus/LineEdge.h"

namespace Probe {

void BusLog::Clear()
{
    events_.clear();
    frame_.clear();
    reading_ = false;
    firstByte_ = false;
}

void BusLog::AfterDriverCall(const I2C::LineSample& s)
{
    if (s.call == I2C::DriverCall::SetRts || s.call == I2C::DriverCall::SetDtr) {
        switch (I2C::ClassifyEdge(rts_, dtr_, s.rts, s.dtr)) {
        case I2C::LineEdge::ClockRose: frame_.push_back({s.dtr ? 1 : 0, -1}); break;
        case I2C::LineEdge::ClockFell:
            if (frame_.size() == 9)
                EndFrame();  // the ninth clock is over
            break;
        case I2C::LineEdge::Start: Condition(BusEvent::Start); break;
        case I2C::LineEdge::Stop: Condition(BusEvent::Stop); break;
        case I2C::LineEdge::None: break;
        }
    }
    if (s.call == I2C::DriverCall::GetCts && s.rts && !frame_.empty())
        frame_.back().sampled = s.cts;
    rts_ = s.rts;
    dtr_ = s.dtr;
    if (forward)
        forward(s);
}

void BusLog::Condition(BusEvent::Kind kind)
{
    frame_.clear();
    events_.push_back({kind});
    firstByte_ = (kind == BusEvent::Start);
    if (kind == BusEvent::Stop)
        reading_ = false;
}

void BusLog::EndFrame()
{
    // A byte the master reads has its eight bits sampled from CTS and the
    // master's acknowledge driven in the ninth clock; a byte it writes is
    // the other way round.
    const bool read = reading_ && !firstByte_;
    std::uint8_t value = 0;
    for (int i = 0; i < 8; ++i) {
        const int bit = read ? frame_[i].sampled : frame_[i].driven;
        value = static_cast<std::uint8_t>((value << 1) | (bit == 0 ? 0 : 1));
    }
    const int ack = read ? frame_[8].driven : (frame_[8].sampled == 0 ? 0 : 1);
    events_.push_back({read ? BusEvent::Read : BusEvent::Written, value, ack});
    if (firstByte_)
        reading_ = (value & 1) != 0;
    firstByte_ = false;
    frame_.clear();
}

}  // namespace Probe

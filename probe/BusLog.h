// The bus as the master sees it: decodes the levels the I2C module drives and
// the CTS samples it takes into starts, stops and bytes with their
// acknowledge bits, and hands every driver call on to a trace writer. Why a
// reading failed is I2C::BusAnswers' and Diagnosis' job, not this log's.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "bus/I2C.h"

namespace Probe {

struct BusEvent {
    enum Kind : std::uint8_t { Start, Stop, Written, Read } kind;
    std::uint8_t value = 0;  // Written / Read: the byte
    int ack = 1;             // Written: the chip's bit; Read: the master's (0 = acknowledged)
};

class BusLog : public I2C::LineRecorder {
public:
    void AfterDriverCall(const I2C::LineSample& sample) override;

    const std::vector<BusEvent>& Events() const { return events_; }
    void Clear();

    // Also told of every driver call, after decoding (a trace writer).
    std::function<void(const I2C::LineSample&)> forward;

private:
    struct Clock {
        int driven;   // SDA as driven at the rising edge
        int sampled;  // CTS as read during the high phase, -1 if not read
    };
    void Condition(BusEvent::Kind kind);
    void EndFrame();

    std::vector<BusEvent> events_;
    std::vector<Clock> frame_;
    bool rts_ = true, dtr_ = true;  // the idle bus after opening
    bool reading_ = false;          // the address byte asked for a read
    bool firstByte_ = false;        // the next byte follows a start
};

}  // namespace Probe

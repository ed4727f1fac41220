#include "bus/FtdiBitBang.h"

#include <algorithm>
#include <vector>

namespace FtdiBitBang {
namespace {

// The chip's bus, one output byte per line operation.
class BitBangLines : public I2C::Lines {
public:
    BitBangLines(const Calls& calls, ftdi_context* context) : calls_(calls), context_(context) {}
    ~BitBangLines() override
    {
        if (context_)
            Close();
    }

    bool SetRts(bool asserted) override { return Change(Op::Rts, asserted); }
    bool SetDtr(bool asserted) override { return Change(Op::Dtr, asserted); }
    bool GetCts(bool& ctsOn) override;
    bool Close() override;
    bool LastCallGone() override { return gone_; }

    bool Batches() const override { return true; }
    void Record() override;
    void Send() override;
    bool EndReplay() override;

    // Sends bytes in chunks and returns a sample for each; false (and the
    // samples cleared) when any of them did not come back.
    bool Transfer(const std::vector<unsigned char>& bytes, std::vector<unsigned char>& samples);

private:
    enum class Op : std::uint8_t { Rts, Dtr, Cts };
    struct Step {
        Op op;
        bool level;
        bool operator==(const Step&) const = default;
    };
    enum class Mode : std::uint8_t { Direct, Recording, Replaying };

    unsigned char Pins() const { return PinsFor(rts_, dtr_); }
    bool Change(Op op, bool asserted);
    bool Replayed(Step step);
    bool Chunk(const unsigned char* bytes, int size, unsigned char* samples);

    Calls calls_;
    ftdi_context* context_;
    bool gone_ = false;
    bool rts_ = true;  // the open leaves the bus idle
    bool dtr_ = true;

    Mode mode_ = Mode::Direct;
    std::vector<unsigned char> queue_;   // the batch being recorded
    std::vector<Step> steps_;            // what it does, in order
    std::vector<std::size_t> sampleAt_;  // the bytes whose samples GetCts takes
    std::vector<unsigned char> samples_;
    bool batchOk_ = false;
    bool startRts_ = true, startDtr_ = true;
    std::size_t nextStep_ = 0, nextSample_ = 0;
    bool mismatch_ = false;
};

bool BitBangLines::Change(Op op, bool asserted)
{
    if (mode_ == Mode::Replaying)
        return Replayed({op, asserted});
    (op == Op::Rts ? rts_ : dtr_) = asserted;
    if (mode_ == Mode::Recording) {
        queue_.push_back(Pins());
        steps_.push_back({op, asserted});
        return true;
    }
    std::vector<unsigned char> samples;
    return Transfer({Pins()}, samples);
}

bool BitBangLines::Replayed(Step step)
{
    if (nextStep_ >= steps_.size() || !(steps_[nextStep_] == step)) {
        mismatch_ = true;  // not the phase that was sent: no sample of it can be trusted
        return false;
    }
    ++nextStep_;
    if (step.op != Op::Cts)
        (step.op == Op::Rts ? rts_ : dtr_) = step.level;
    return batchOk_;
}

bool BitBangLines::GetCts(bool& ctsOn)
{
    ctsOn = true;  // what an unreadable sample reads as: a released line
    if (mode_ == Mode::Recording) {
        sampleAt_.push_back(queue_.size());
        queue_.push_back(Pins());  // its sample is the state the byte before left
        steps_.push_back({Op::Cts, true});
        return true;
    }
    if (mode_ == Mode::Replaying) {
        if (!Replayed({Op::Cts, true}))
            return false;
        ctsOn = CtsOn(samples_[sampleAt_[nextSample_++]]);
        return true;
    }
    std::vector<unsigned char> samples;
    if (!Transfer({Pins()}, samples))
        return false;
    ctsOn = CtsOn(samples[0]);
    return true;
}

void BitBangLines::Record()
{
    mode_ = Mode::Recording;
    queue_.clear();
    steps_.clear();
    sampleAt_.clear();
    startRts_ = rts_;
    startDtr_ = dtr_;
}

void BitBangLines::Send()
{
    batchOk_ = Transfer(queue_, samples_);
    mode_ = Mode::Replaying;
    rts_ = startRts_;  // the replay makes the same changes from the same state
    dtr_ = startDtr_;
    nextStep_ = nextSample_ = 0;
    mismatch_ = false;
}

bool BitBangLines::EndReplay()
{
    mode_ = Mode::Direct;
    return !mismatch_ && nextStep_ == steps_.size();
}

bool BitBangLines::Transfer(const std::vector<unsigned char>& bytes, std::vector<unsigned char>& samples)
{
    samples.assign(bytes.size(), 0);
    if (!context_)
        return false;
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
        const int size = static_cast<int>(std::min<std::size_t>(kChunk, bytes.size() - at));
        if (!Chunk(bytes.data() + at, size, samples.data() + at)) {
            samples.clear();
            return false;
        }
    }
    gone_ = false;
    return true;
}

bool BitBangLines::Chunk(const unsigned char* bytes, int size, unsigned char* samples)
{
    const int written = calls_.writeData(context_, bytes, size);
    if (written != size) {
        gone_ = written < 0;  // the transfer failed: the device is no longer usable
        if (!gone_)
            calls_.flush(context_);
        return false;
    }
    const auto deadline = calls_.now() + kReadDeadline;
    int got = 0;
    while (got < size) {
        const int n = calls_.readData(context_, samples + got, size - got);
        if (n < 0) {
            gone_ = true;
            return false;
        }
        got += n;
        if (got < size && calls_.now() >= deadline) {
            // Short: what did come back cannot be matched to its bytes for
            // sure, and the rest may still come; drop both.
            calls_.flush(context_);
            gone_ = false;
            return false;
        }
    }
    return true;
}

bool BitBangLines::Close()
{
    if (!context_)
        return false;
    const bool reset = calls_.setBitmode(context_, 0, kBitmodeReset) >= 0;
    const bool closed = calls_.close(context_) >= 0;  // ftdi_sio is attached again
    calls_.freeContext(context_);
    context_ = nullptr;
    gone_ = !reset && !closed;
    return reset && closed;
}

SerialLines::OpenFailure OpenFailureOf(int result, const std::string& words)
{
    using SerialLines::OpenFault;
    switch (result) {
    case -3: return {OpenFault::NoSuchPort, words};  // no such USB device
    case -4: return {OpenFault::NoAccess, words};    // libusb could not open it
    case -5: return {OpenFault::InUse, words};       // another program has claimed it
    default: return {OpenFault::Other, words};
    }
}

// The reason the bus is not as it must be at the open, "" when it is.
std::string BusCheck(BitBangLines& lines)
{
    // Idle, SDA driven low for one state while SCL stays high, idle again:
    // a START and a STOP, which no chip answers. Each sample is the state
    // before its byte, so 1 and 4 see the idle bus and 3 the low SDA; a
    // sample one byte early or late sees idle at 3 and refuses the chip.
    const unsigned char idle = PinsFor(true, true), low = PinsFor(true, false);
    std::vector<unsigned char> samples;
    if (!lines.Transfer({idle, idle, low, idle, idle}, samples))
        return "the chip does not answer in bit-bang mode";
    if (!CtsOn(samples[1]) || !CtsOn(samples[4]))
        return "SDA does not read high when released (no pull-up, a line held low, or CTS# not wired to SDA)";
    if (CtsOn(samples[3]))
        return "CTS does not follow DTR (SDA driven low still reads high)";
    return "";
}

// Why the EEPROM's settings rule the bit-bang mode out, "" when they do not.
std::string InvertCheck(const Calls& calls, ftdi_context* context)
{
    int bits = 0;
    if (calls.readEeprom(context) < 0 || calls.decodeEeprom(context) < 0 || calls.invertBits(context, &bits) < 0)
        return "";  // no inversion known of: the bus check still sees SDA's
    if (bits & (kInvertRts | kInvertCts | kInvertDtr))
        return "its EEPROM inverts RTS#, CTS# or DTR#, which the serial driver undoes but the bit-bang "
               "mode does not (keep the serial lines for this port)";
    return "";
}

}  // namespace

std::unique_ptr<I2C::Lines> Open(const PortList::FtdiChip& chip, const Calls& calls,
                                 SerialLines::OpenFailure& failure)
{
    failure = {};
    ftdi_context* context = calls.newContext();
    if (!context) {
        failure = {SerialLines::OpenFault::Other, "libftdi cannot start"};
        return nullptr;
    }
    calls.setInterface(context, chip.interfaceNumber + 1);
    calls.setModuleDetachMode(context);
    const int opened = chip.busNumber > 0 ? calls.openBusAddress(context, chip.busNumber, chip.deviceAddress)
                                          : calls.openSerial(context, chip.productId, chip.serial.c_str());
    if (opened < 0) {
        failure = OpenFailureOf(opened, calls.errorString(context));
        calls.freeContext(context);
        return nullptr;
    }
    auto lines = std::make_unique<BitBangLines>(calls, context);
    std::string why = InvertCheck(calls, context);
    if (why.empty()) {
        const bool set = calls.setBitmode(context, kOutputs, kBitmodeSyncBB) >= 0 &&  // before the rate
                         calls.setBaudrate(context, kBaud) >= 0 &&
                         calls.setLatencyTimer(context, kLatencyMs) >= 0 && calls.flush(context) >= 0;
        why = set ? BusCheck(*lines) : std::string("the chip refuses bit-bang mode: ") + calls.errorString(context);
    }
    if (!why.empty()) {
        failure = {SerialLines::OpenFault::Other, why};
        return nullptr;  // closed on the way out: bit mode reset, ftdi_sio back
    }
    return lines;
}

}  // namespace FtdiBitBang

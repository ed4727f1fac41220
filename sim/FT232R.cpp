#include "sim/FT232R.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "bus/BusTime.h"
#include "bus/FtdiChoice.h"
#include "sim/Simulation.h"

namespace Sim {

using namespace FtdiBitBang;

FT232R::FT232R(std::string portName, int deviceAddress)
    : portName_(std::move(portName)), address_(deviceAddress), serial_("SIM" + std::to_string(deviceAddress))
{
}

Adapter& FT232R::Bus() { return *Find(portName_); }

PortList::FtdiChip FT232R::Chip() const
{
    PortList::FtdiChip chip;
    chip.model = "FT232R";
    chip.syncBitBang = true;
    chip.busNumber = 1;
    chip.deviceAddress = address_;
    chip.serial = serial_;
    chip.vendorId = 0x0403;
    chip.productId = 0x6001;
    chip.release = 0x0600;
    return chip;
}

void FT232R::Take(std::chrono::microseconds time)
{
    if (time > std::chrono::microseconds::zero())
        BusTime::Wait(time);
}

unsigned char FT232R::Pins() const
{
    const Adapter* bus = Find(portName_);
    if (!bus)
        return PinsFor(true, false);  // no bus: SDA reads low
    // The outputs as driven; CTS# through the guide's inverting level
    // shifter: 0 while SDA is high.
    const unsigned char out = PinsFor(bus->Rts() != bool(inverted_ & kRts), bus->Dtr() != bool(inverted_ & kDtr));
    const unsigned char cts = static_cast<unsigned char>((bus->Sda() ? 0 : kCts) ^ (inverted_ & kCts));
    return static_cast<unsigned char>((out & kOutputs) | cts);
}

void FT232R::Apply(unsigned char byte)
{
    const unsigned char before = Pins();
    const bool rts = ((byte & kRts) == 0) != bool(inverted_ & kRts);
    const bool dtr = ((byte & kDtr) == 0) != bool(inverted_ & kDtr);
    if (Adapter* bus = Find(portName_))
        bus->DrivePins(rts, dtr);
    samples_.push_back(shift_ > 0 ? Pins() : before);
}

int FT232R::OpenUsb(bool detachMode)
{
    if (unplugged_ || open_ || (kernelDriver_ && !detachMode))
        return unplugged_ ? -3 : -5;
    open_ = true;
    kernelDriver_ = false;
    return 0;
}

int FT232R::SetBitmode(unsigned char mask, unsigned char mode)
{
    if (unplugged_ || !open_)
        return -1;
    bitmode_ = (mask == kOutputs) ? mode : kBitmodeReset;
    return 0;
}

int FT232R::SetBaudrate(int baud)
{
    if (unplugged_ || !open_ || baud <= 0)
        return -1;
    stateTime_ = std::chrono::nanoseconds(1'000'000'000LL / (16LL * baud));
    return 0;
}

int FT232R::Write(const unsigned char* data, int size)
{
    if (unplugged_ || !open_)
        return -1;
    ++transfers_;
    // What the buffers take: 128 bytes on their way, 256 samples unread.
    const int room = static_cast<int>(256 - std::min<std::size_t>(256, samples_.size()));
    const int taken = std::min({size, 128, room});
    Take(transferCost_ + std::chrono::duration_cast<std::chrono::microseconds>(stateTime_ * taken));
    if (shift_ < 0 && bitmode_ == kBitmodeSyncBB) {
        samples_.push_back(Pins());
        shift_ = 0;
    }
    if (bitmode_ == kBitmodeSyncBB)
        for (int i = 0; i < taken; ++i)
            Apply(data[i]);
    bytesWritten_ += static_cast<std::size_t>(taken);
    if (loseAt_ == 0 && !samples_.empty())
        samples_.pop_back();
    if (loseAt_ >= 0)
        --loseAt_;
    return taken;
}

int FT232R::Read(unsigned char* data, int size)
{
    if (unplugged_ || !open_)
        return kNoDevice;
    ++transfers_;
    int n = silent_ ? 0 : std::min(size, static_cast<int>(samples_.size()));
    if (splitReads_ && n > 1)
        n /= 2;
    // Nothing to send: the chip answers when its latency timer runs out.
    Take(n > 0 ? transferCost_ : std::max(transferCost_, std::chrono::microseconds(1000)));
    for (int i = 0; i < n; ++i) {
        data[i] = samples_.front();
        samples_.pop_front();
    }
    return n;
}

int FT232R::Flush()
{
    if (unplugged_ || !open_)
        return -1;
    samples_.clear();
    return 0;
}

int FT232R::CloseUsb(bool reattach)
{
    const bool was = open_ && !unplugged_;
    open_ = false;
    bitmode_ = kBitmodeReset;
    if (reattach && !unplugged_)
        kernelDriver_ = true;  // ftdi_sio takes the chip again: /dev/ttyUSB0 is back
    return was ? 0 : -1;
}

// ---- the chips plugged in --------------------------------------------------

namespace {

struct Chips {
    std::map<std::string, std::unique_ptr<FT232R>> plugged;
    std::vector<std::unique_ptr<FT232R>> unplugged;  // a context may still reach one
    int nextAddress = 5;
    std::vector<std::string> log;
};

// Never destroyed: a port still open at the program's end is closed after
// every other static is gone.
Chips& C()
{
    static Chips* chips = new Chips;
    return *chips;
}

}  // namespace

FT232R& AttachFT232R(const std::string& portName)
{
    Chips& c = C();
    Attach(portName);
    auto& slot = c.plugged[portName];
    if (slot)
        c.unplugged.push_back(std::move(slot));
    slot = std::make_unique<FT232R>(portName, c.nextAddress++);
    return *slot;
}

FT232R& ReplugFT232R(const std::string& portName)
{
    Chips& c = C();
    auto& slot = c.plugged[portName];
    if (slot) {
        slot->Unplug();
        c.unplugged.push_back(std::move(slot));
    }
    Replug(portName);
    slot = std::make_unique<FT232R>(portName, c.nextAddress++);
    return *slot;
}

FT232R* FindFT232R(const std::string& portName)
{
    const auto it = C().plugged.find(portName);
    return it == C().plugged.end() ? nullptr : it->second.get();
}

FT232R* FindFT232RWhere(const std::function<bool(const FT232R&)>& match)
{
    for (const auto& [name, chip] : C().plugged)
        if (match(*chip))
            return chip.get();
    return nullptr;
}

void ResetFT232R()
{
    C().plugged.clear();
    C().unplugged.clear();
    C().log.clear();
    C().nextAddress = 5;
}

std::vector<std::string>& FT232RCallLog() { return C().log; }

I2C::Chosen ChooseFT232R(const std::string& portName)
{
    return FtdiBitBang::Choose(
        portName,
        [](const std::string& name) -> std::optional<PortList::FtdiChip> {
            const FT232R* chip = FindFT232R(name);
            return chip ? std::optional(chip->Chip()) : std::nullopt;
        },
        FT232RCalls());
}

}  // namespace Sim

// The simulation's system ports: those with a simulated FT232R.
I2C::Chosen FtdiBitBang::ChooseSystemPort(const std::string& portName) { return Sim::ChooseFT232R(portName); }

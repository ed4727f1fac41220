// A simulated FTDI FT232R (USB 0403:6001, bcdDevice 0x0600) as libftdi1
// drives it, wired as the adapter guide wires the serial lines: RTS# to
// SCL, DTR# to SDA, CTS# from SDA, through the guide's inverting level
// shifter. It stands in for the chip behind an ftdi_sio port (ttyUSB0)
// when the bit-bang back end (bus/FtdiBitBang.h) takes it over:
//
//   - synchronous bit-bang: each byte written is applied to the outputs
//     (mask 0x15), and the byte returned for it holds the pins as they were
//     just before (the chip samples, then outputs);
//   - its buffers: at most 128 bytes in flight to the chip and 256 samples
//     waiting to be read; more stalls it (a write then takes fewer bytes);
//   - the time: a cost per USB transfer and one state of the bit-bang clock
//     per byte (1 / (16 x the rate set)), on the simulation's clock;
//   - faults: short reads, reads that bring nothing (a timeout), a device
//     pulled out, pins wired the other way, EEPROM invert bits.
//
// The pins drive the lines of a simulated serial adapter (sim/Adapter.h)
// under the same port name, so its chips, its bus monitor and every wire
// decode see what they see from the serial back end.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "bus/FtdiBitBang.h"
#include "bus/Lines.h"
#include "sim/Adapter.h"

namespace Sim {

class FT232R {
public:
    FT232R(std::string portName, int deviceAddress);

    Adapter& Bus();  // the adapter under this port's name
    PortList::FtdiChip Chip() const;  // as the port list finds it in sysfs

    // ---- faults ------------------------------------------------------------
    void SetTransferCost(std::chrono::microseconds cost) { transferCost_ = cost; }
    // Reads give at most half of what they ask for (the rest comes with the
    // next): a transfer the latency timer cut short.
    void SetSplitReads(bool split) { splitReads_ = split; }
    // The last sample of the write-th write from now (0: the next) never comes.
    void LoseSampleAtWrite(int write) { loseAt_ = write; }
    void SetSilent(bool silent) { silent_ = silent; }  // reads give nothing: a timeout
    void Unplug() { unplugged_ = true; }
    bool Unplugged() const { return unplugged_; }
    // The pins in mask (kRts, kDtr, kCts) reach their lines inverted.
    void SetPinsInverted(unsigned char mask) { inverted_ = mask; }
    void SetEepromInvert(int bits) { eepromInvert_ = bits; }
    // Samples out of step with their bytes: +1, the pins after each byte
    // (every sample one byte late); -1, a stale sample ahead of the next
    // write's (every later sample one byte early); 0, in step.
    void ShiftSamples(int shift) { shift_ = shift; }

    // ---- observation -------------------------------------------------------
    std::size_t Transfers() const { return transfers_; }
    std::size_t BytesWritten() const { return bytesWritten_; }
    bool Open() const { return open_; }
    bool KernelDriverAttached() const { return kernelDriver_; }  // /dev/ttyUSB0 there
    unsigned char Bitmode() const { return bitmode_; }

    // ---- the chip's side of libftdi (FT232RCalls) --------------------------
    int OpenUsb(bool detachMode);
    int SetBitmode(unsigned char mask, unsigned char mode);
    int SetBaudrate(int baud);
    int Write(const unsigned char* data, int size);
    int Read(unsigned char* data, int size);
    int Flush();
    int CloseUsb(bool reattach);
    int InvertBits() const { return eepromInvert_; }
    bool Usable() const { return !unplugged_; }
    int Address() const { return address_; }
    const std::string& Serial() const { return serial_; }

private:
    void Take(std::chrono::microseconds time);
    unsigned char Pins() const;  // what the input bits read now
    void Apply(unsigned char byte);

    std::string portName_;
    int address_;
    std::chrono::microseconds transferCost_{0};
    bool splitReads_ = false;
    int loseAt_ = -1;
    bool silent_ = false;
    bool unplugged_ = false;
    unsigned char inverted_ = 0;
    int eepromInvert_ = 0;
    int shift_ = 0;

    bool open_ = false;
    bool kernelDriver_ = true;
    unsigned char bitmode_ = 0;
    std::chrono::nanoseconds stateTime_{0};
    std::deque<unsigned char> samples_;
    std::size_t transfers_ = 0;
    std::size_t bytesWritten_ = 0;
    std::string serial_;
};

// Plugs a simulated FT232R into the port: a simulated adapter under that
// name (Sim::Attach) whose lines the chip's pins drive. USB device numbers
// count up from 5 on bus 1, as the system's do.
FT232R& AttachFT232R(const std::string& portName);
// Pulled out and plugged back: the old chip unplugged, a new one (a new
// device number) under the name, with the adapter's chips (Sim::Replug).
FT232R& ReplugFT232R(const std::string& portName);
FT232R* FindFT232R(const std::string& portName);
FT232R* FindFT232RWhere(const std::function<bool(const FT232R&)>& match);  // among those plugged in
void ResetFT232R();  // none plugged in, the call log cleared

// The libftdi calls made on the simulated chips, in order, with their
// arguments ("ftdi_set_bitmode 0x15 0x04").
std::vector<std::string>& FT232RCallLog();

// libftdi1 on the simulated chips.
const FtdiBitBang::Calls& FT232RCalls();

// The bit-bang back end for a port with a simulated FT232R, unless the
// port is kept on the serial lines (FtdiBitBang::KeepOnSerialLines).
I2C::Chosen ChooseFT232R(const std::string& portName);

}  // namespace Sim

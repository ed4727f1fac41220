// The bit-bang back end: the bus on an FTDI chip (FT232R, FT2232C/D/H,
// FT4232H, FT232H) in synchronous bit-bang mode, through libftdi1, on the
// pins the adapter guide already wires:
//
//   D0  TXD    output, held high
//   D2  RTS#   output: 0 = SCL high (RTS asserted)
//   D3  CTS#   input:  0 = SDA high (CTS on)
//   D4  DTR#   output: 0 = SDA released (DTR asserted)
//
// Every line operation is one output byte, one state of the pins. For each
// byte written the chip returns the inputs as they were just before it
// applied that byte, so a CTS sample is one more byte of the current state,
// and the byte returned for it is the sample. A phase of a transaction goes
// out in chunks of kChunk bytes, each written and read back in full before
// the next, so that neither of the chip's buffers (FT232R: 128 bytes out,
// 256 in) can fill and stall it.
//
// The libftdi calls are behind a table, as the POSIX driver's system calls
// are, so that a simulated FT232R (sim/FT232R.h) can stand in for the chip.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "bus/FtdiChip.h"
#include "bus/Lines.h"

struct ftdi_context;  // libftdi's, never looked into here

namespace FtdiBitBang {

// The libftdi1 calls the back end makes, with libftdi's return values
// (negative on failure). Interfaces count from 1 (INTERFACE_A), as libftdi's.
struct Calls {
    ftdi_context* (*newContext)();                                  // ftdi_new
    void (*freeContext)(ftdi_context*);                             // ftdi_free
    int (*setInterface)(ftdi_context*, int interface);              // ftdi_set_interface
    // ftdi_sio is detached at the open and attached again at the close
    // (AUTO_DETACH_REATACH_SIO_MODULE).
    void (*setModuleDetachMode)(ftdi_context*);
    int (*openBusAddress)(ftdi_context*, int bus, int address);     // ftdi_usb_open_bus_addr
    int (*openSerial)(ftdi_context*, int product, const char* serial);  // ftdi_usb_open_desc
    int (*readEeprom)(ftdi_context*);                               // ftdi_read_eeprom
    int (*decodeEeprom)(ftdi_context*);                             // ftdi_eeprom_decode
    int (*invertBits)(ftdi_context*, int* bits);                    // ftdi_get_eeprom_value(INVERT)
    int (*setBitmode)(ftdi_context*, unsigned char mask, unsigned char mode);
    int (*setBaudrate)(ftdi_context*, int baud);
    int (*setLatencyTimer)(ftdi_context*, unsigned char ms);
    int (*writeData)(ftdi_context*, const unsigned char* data, int size);
    int (*readData)(ftdi_context*, unsigned char* data, int size);  // 0: nothing yet
    int (*flush)(ftdi_context*);                                    // ftdi_tcioflush
    int (*close)(ftdi_context*);                                    // ftdi_usb_close
    const char* (*errorString)(ftdi_context*);                      // ftdi_get_error_string
    // The bus's time, for the read deadline.
    std::chrono::microseconds (*now)();
};

// libftdi's values, checked against its header where it is built.
inline constexpr unsigned char kBitmodeReset = 0x00;
inline constexpr unsigned char kBitmodeSyncBB = 0x04;
inline constexpr int kInvertRts = 0x04, kInvertCts = 0x08, kInvertDtr = 0x10;
inline constexpr int kNoDevice = -4;  // libusb's LIBUSB_ERROR_NO_DEVICE, as reads pass it on

// The pins.
inline constexpr unsigned char kTxd = 0x01, kRts = 0x04, kCts = 0x08, kDtr = 0x10;
inline constexpr unsigned char kOutputs = kTxd | kRts | kDtr;  // 0x15

// One state of the pins for the line levels (asserted = the pin at 0).
constexpr unsigned char PinsFor(bool rtsAsserted, bool dtrAsserted)
{
    return static_cast<unsigned char>(kTxd | (rtsAsserted ? 0 : kRts) | (dtrAsserted ? 0 : kDtr));
}
constexpr bool CtsOn(unsigned char sample) { return (sample & kCts) == 0; }

// The bit-bang clock. libftdi multiplies the rate by 4 in bit-bang mode, and
// FTDI gives the bit-bang clock as 16 times the rate the chip is set to, so
// one state lasts at least 1 / (64 * kBaud) = 7.8 us (1.66 times the I2C
// standard mode's tLOW of 4.7 us, 1.95 times its tHIGH of 4.0 us), and
// 1 / (16 * kBaud) = 31.25 us where only the 16 applies. Every SCL low and
// high lasts at least one state; SCL and SDA change in separate states.
inline constexpr int kBaud = 2000;
inline constexpr int kChunk = 128;       // bytes written, then read back, at a time
inline constexpr unsigned char kLatencyMs = 1;
inline constexpr std::chrono::milliseconds kReadDeadline{250};  // for one chunk

// Opens the chip in bit-bang mode and checks the bus: SDA released reads
// high, and CTS follows DTR (SDA driven low reads low, released high). Null
// when it does not open, with why in failure (the chip closed again and
// ftdi_sio attached again).
std::unique_ptr<I2C::Lines> Open(const PortList::FtdiChip& chip, const Calls& calls,
                                 SerialLines::OpenFailure& failure);

}  // namespace FtdiBitBang

// The bit-bang back end on the system's FTDI chips: libftdi1's own calls,
// and the chip behind a port as the port list finds it in sysfs.
#include <libftdi1/ftdi.h>

#include "bus/BusTime.h"
#include "bus/FtdiChoice.h"

namespace FtdiBitBang {
namespace {

static_assert(kBitmodeReset == BITMODE_RESET && kBitmodeSyncBB == BITMODE_SYNCBB);
static_assert(kInvertRts == INVERT_RTS && kInvertCts == INVERT_CTS && kInvertDtr == INVERT_DTR);

ftdi_context* New()
{
    ftdi_context* context = ftdi_new();
    if (context) {
        // No USB transfer waits longer than a chunk's deadline (libftdi's
        // default is 5 s).
        const int ms = static_cast<int>(kReadDeadline.count());
        context->usb_read_timeout = ms;
        context->usb_write_timeout = ms;
    }
    return context;
}

int SetInterface(ftdi_context* c, int interface)
{
    return ftdi_set_interface(c, static_cast<ftdi_interface>(interface));
}

// libftdi 1.5 has no setter: the mode is the context's field.
void SetModuleDetachMode(ftdi_context* c) { c->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE; }

int OpenBusAddress(ftdi_context* c, int bus, int address)
{
    return ftdi_usb_open_bus_addr(c, static_cast<uint8_t>(bus), static_cast<uint8_t>(address));
}

int OpenSerial(ftdi_context* c, int product, const char* serial)
{
    return ftdi_usb_open_desc(c, 0x0403, product, nullptr, serial);
}

int DecodeEeprom(ftdi_context* c) { return ftdi_eeprom_decode(c, 0); }
int InvertBits(ftdi_context* c, int* bits) { return ftdi_get_eeprom_value(c, INVERT, bits); }

const Calls kLibftdi{New,         ftdi_free,          SetInterface,    SetModuleDetachMode,
                     OpenBusAddress, OpenSerial,      ftdi_read_eeprom, DecodeEeprom,
                     InvertBits,  ftdi_set_bitmode,   ftdi_set_baudrate, ftdi_set_latency_timer,
                     ftdi_write_data, ftdi_read_data, ftdi_tcioflush,  ftdi_usb_close,
                     ftdi_get_error_string, BusTime::Now};

}  // namespace

I2C::Chosen ChooseSystemPort(const std::string& portName)
{
    return Choose(portName, PortList::FtdiOf, kLibftdi);
}

}  // namespace FtdiBitBang

// libftdi1's calls on the simulated FT232R chips: a context is bound to a
// chip when it opens one by its USB bus and device number (or its serial),
// as libftdi's is; every call is logged in order with its arguments.
#include <cstdio>
#include <map>
#include <string>

#include "bus/BusTime.h"
#include "sim/FT232R.h"

namespace Sim {
namespace {

using namespace FtdiBitBang;

struct Context {
    FT232R* chip = nullptr;
    bool detach = false;
    int interface = 0;
    std::string error;
};

Context* Of(ftdi_context* context) { return reinterpret_cast<Context*>(context); }

void Log(const std::string& call) { FT232RCallLog().push_back(call); }

std::string Hex(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", value & 0xFF);
    return text;
}

// The result of a call on the bound chip, with libftdi's words on failure.
int On(ftdi_context* context, int result, const char* error)
{
    if (result < 0)
        Of(context)->error = error;
    return result;
}

ftdi_context* New()
{
    Log("ftdi_new");
    return reinterpret_cast<ftdi_context*>(new Context);
}

void Free(ftdi_context* context)
{
    Log("ftdi_free");
    delete Of(context);
}

int SetInterface(ftdi_context* context, int interface)
{
    Log("ftdi_set_interface " + std::to_string(interface));
    Of(context)->interface = interface;
    return 0;
}

void SetModuleDetachMode(ftdi_context* context)
{
    Log("module_detach_mode AUTO_DETACH_REATACH_SIO_MODULE");
    Of(context)->detach = true;
}

int Bind(ftdi_context* context, FT232R* chip)
{
    Context& c = *Of(context);
    if (!chip) {
        c.error = "device not found";
        return -3;
    }
    const int result = chip->OpenUsb(c.detach);
    if (result < 0) {
        c.error = result == -3 ? "device not found"
                               : "unable to claim usb device. Make sure the default FTDI driver is not in use";
        return result;
    }
    c.chip = chip;
    return 0;
}

int OpenBusAddress(ftdi_context* context, int bus, int address)
{
    Log("ftdi_usb_open_bus_addr " + std::to_string(bus) + " " + std::to_string(address));
    if (bus != 1)
        return Bind(context, nullptr);
    return Bind(context, FindFT232RWhere([address](const FT232R& chip) { return chip.Address() == address; }));
}

int OpenSerial(ftdi_context* context, int product, const char* serial)
{
    Log("ftdi_usb_open_desc " + Hex(product >> 8) + Hex(product).substr(2) + " " + serial);
    const std::string wanted = serial;
    return Bind(context, FindFT232RWhere([&wanted](const FT232R& chip) { return chip.Serial() == wanted; }));
}

FT232R* Chip(ftdi_context* context) { return Of(context)->chip; }

int ReadEeprom(ftdi_context* context)
{
    Log("ftdi_read_eeprom");
    return On(context, Chip(context) && Chip(context)->Usable() ? 0 : -1, "reading eeprom failed");
}

int DecodeEeprom(ftdi_context*)
{
    Log("ftdi_eeprom_decode");
    return 0;
}

int InvertBits(ftdi_context* context, int* bits)
{
    Log("ftdi_get_eeprom_value INVERT");
    *bits = Chip(context) ? Chip(context)->InvertBits() : 0;
    return 0;
}

int SetBitmode(ftdi_context* context, unsigned char mask, unsigned char mode)
{
    Log("ftdi_set_bitmode " + Hex(mask) + " " + Hex(mode));
    return On(context, Chip(context) ? Chip(context)->SetBitmode(mask, mode) : -2, "USB device unavailable");
}

int SetBaudrate(ftdi_context* context, int baud)
{
    Log("ftdi_set_baudrate " + std::to_string(baud));
    return On(context, Chip(context) ? Chip(context)->SetBaudrate(baud) : -3, "USB device unavailable");
}

int SetLatencyTimer(ftdi_context* context, unsigned char ms)
{
    Log("ftdi_set_latency_timer " + std::to_string(ms));
    return On(context, Chip(context) && Chip(context)->Usable() ? 0 : -2, "unable to set latency timer");
}

int WriteData(ftdi_context* context, const unsigned char* data, int size)
{
    Log("ftdi_write_data " + std::to_string(size));
    return On(context, Chip(context) ? Chip(context)->Write(data, size) : -666, "usb bulk write failed");
}

int ReadData(ftdi_context* context, unsigned char* data, int size)
{
    Log("ftdi_read_data " + std::to_string(size));
    return On(context, Chip(context) ? Chip(context)->Read(data, size) : -666, "usb bulk read failed");
}

int Flush(ftdi_context* context)
{
    Log("ftdi_tcioflush");
    return On(context, Chip(context) ? Chip(context)->Flush() : -3, "USB device unavailable");
}

int Close(ftdi_context* context)
{
    Log("ftdi_usb_close");
    Context& c = *Of(context);
    const int result = c.chip ? c.chip->CloseUsb(c.detach) : -3;
    c.chip = nullptr;
    return On(context, result, "usb_release failed");
}

const char* ErrorString(ftdi_context* context) { return Of(context)->error.c_str(); }

const Calls kCalls{New,         Free,        SetInterface, SetModuleDetachMode, OpenBusAddress, OpenSerial,
                   ReadEeprom,  DecodeEeprom, InvertBits,  SetBitmode,          SetBaudrate,    SetLatencyTimer,
                   WriteData,   ReadData,    Flush,        Close,               ErrorString,    BusTime::Now};

}  // namespace

const Calls& FT232RCalls() { return kCalls; }

}  // namespace Sim

// The Linux port list, read from sysfs: every tty the kernel registers has a
// directory under /sys/class/tty, and those with hardware behind them have a
// `device` link. Nothing under /dev is opened or even looked at.
#include "bus/PortList.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "bus/FtdiChipPosix.h"
#include "bus/Sysfs.h"

namespace fs = std::filesystem;

namespace PortList {
namespace {

// The kinds of tty in the list, in list order.
const char* const kKinds[] = {"ttyUSB", "ttyACM", "ttyS"};
constexpr int kSerial8250 = 2;  // index of "ttyS"

// "ttyUSB12" to kind 0, number 12; false for a name the list does not take.
bool Parse(const std::string& name, int& kind, long& number)
{
    for (int k = 0; k < 3; ++k) {
        const std::string prefix = kKinds[k];
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.size() > 6 || (digits.size() > 1 && digits[0] == '0') ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        kind = k;
        number = std::strtol(digits.c_str(), nullptr, 10);
        return true;
    }
    return false;
}

// ttyS0..ttyS3 are COM1..COM4, which head the list anyway.
bool FixedFour(int kind, long number) { return kind == kSerial8250 && number < 4; }

std::string Hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// The kernel sets up a fixed number of 8250-type ports (often 32), most of
// them placeholders with no UART behind them, and each has a device. The
// serial core shows the port's UART type as `type` (TIOCGSERIAL's type:
// 0, PORT_UNKNOWN, for a placeholder) and its address as `port` (I/O) or
// `iomem_base` (memory-mapped). A real port has a type and an address; an
// attribute that is missing or does not parse counts as none.
bool HasUart(const fs::path& tty, std::string& about)
{
    const auto type = Sysfs::Number(tty / "type");
    const auto port = Sysfs::Number(tty / "port");
    const auto memory = Sysfs::Number(tty / "iomem_base");
    if (!type || *type == 0)
        return false;
    if (port && *port > 0)
        about = "UART at I/O port " + Hex(*port);
    else if (memory && *memory > 0)
        about = "UART at memory " + Hex(*memory);
    return !about.empty();
}

// What is known of the drivers that serve USB serial adapters on Linux,
// read from their sources: tiocmget either asks the adapter over USB, or
// answers from the status its interrupt endpoint last sent.
const KnownDriver kDrivers[] = {
    {"8250", Cts::OnRequest},        // ttyS: reads the UART's modem status register
    {"ftdi_sio", Cts::OnRequest},    // FTDI: a control request per query
    {"cp210x", Cts::OnRequest},      // Silicon Labs: a control request per query
    {"ch341-uart", Cts::Cached},     // WCH CH340/CH341: the last interrupt's status
    {"pl2303", Cts::Cached},         // Prolific: the last interrupt's status
    {"cdc_acm", Cts::Never},         // USB modem class: CTS always set
};

Cts CtsOf(const std::string& driver)
{
    for (const KnownDriver& known : kDrivers)
        if (driver == known.name)
            return known.cts;
    return Cts::Unknown;
}

// What a USB serial device says of itself, its product string (from the USB
// device, a few levels up), and the kernel driver that serves it.
std::string UsbAbout(const fs::path& tty, std::string& driver)
{
    std::error_code ec;
    std::string product;
    const fs::path link = fs::read_symlink(tty / "device" / "driver", ec);
    if (!ec)
        driver = Printable(link.filename().string());
    fs::path dir = fs::canonical(tty / "device", ec);
    for (int up = 0; !ec && up < 4 && product.empty() && dir.has_relative_path(); ++up) {
        product = Printable(Sysfs::FirstLine(dir / "product"));
        dir = dir.parent_path();
    }
    return product;
}

// The port of the tty in the list, or false when it is no port the list
// takes.
bool Describe(const fs::path& tty, int kind, long number, Port& port)
{
    const std::string name = tty.filename().string();
    std::error_code linkError;
    if (!fs::exists(tty / "device", linkError))
        return false;
    const std::string listed = FixedFour(kind, number) ? "COM" + std::to_string(number + 1) : name;
    port = {listed, "/dev/" + name, "", "", Cts::Unknown};
    if (kind == kSerial8250) {
        if (!HasUart(tty, port.about))
            return false;
        port.driver = "8250";
    } else {
        port.about = UsbAbout(tty, port.driver);
    }
    port.cts = CtsOf(port.driver);
    if (port.driver != "ftdi_sio")
        return true;  // no FTDI chip to name: its tty is read no further
    if (const auto ftdi = Posix::FtdiOfTty(tty)) {
        port.chip = "FTDI " + ftdi->model;
        port.bitBang = ftdi->syncBitBang;
    }
    return true;
}

}  // namespace

std::vector<Port> Found()
{
    struct Entry {
        int kind;
        long number;
        Port port;
    };
    std::vector<Entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(Sysfs::Root() / "class" / "tty", ec), end; !ec && it != end;
         it.increment(ec)) {
        int kind = 0;
        long number = 0;
        Port port;
        if (!Parse(it->path().filename().string(), kind, number) ||
            !Describe(it->path(), kind, number, port))
            continue;
        entries.push_back({FixedFour(kind, number) ? -1 : kind, number, std::move(port)});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.number < b.number;
    });
    std::vector<Port> ports;
    for (Entry& e : entries)
        ports.push_back(std::move(e.port));
    return ports;
}

namespace {

bool IsShortTtyName(const std::string& name)
{
    return name.size() > 3 && name.compare(0, 3, "tty") == 0 && name.find('/') == std::string::npos;
}

}  // namespace

std::string DevicePath(const std::string& name)
{
    if (const int n = ComNumber(name))
        return "/dev/ttyS" + std::to_string(n - 1);
    if (IsShortTtyName(name))
        return "/dev/" + name;
    return name;
}

bool IsPortName(const std::string& name)
{
    return ComNumber(name) > 0 || IsShortTtyName(name) || (name.size() > 1 && name[0] == '/');
}

}  // namespace PortList

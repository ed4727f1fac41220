// The Linux port list, read from sysfs: every tty the kernel registers has a
// directory under /sys/class/tty, and those with hardware behind them have a
// `device` link. Nothing under /dev is opened or even looked at.
#include "bus/PortList.h"
#include "bus/PortListPosix.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

namespace fs = std::filesystem;

namespace PortList {
namespace {

std::string sysfsRoot = "/sys";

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

std::string FirstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// A number attribute ("4", "0x3F8"); -1 when there is none.
long Number(const fs::path& file)
{
    const std::string text = FirstLine(file);
    if (text.empty())
        return -1;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    return *end == '\0' ? value : -1;
}

std::string Hex(long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%lX", value);
    return text;
}

// The kernel sets up a fixed number of 8250-type ports (often 32), most of
// them placeholders with no UART behind them, and each has a device. The
// serial core shows the port's UART type as `type` (TIOCGSERIAL's type:
// 0, PORT_UNKNOWN, for a placeholder) and its address as `port` (I/O) or
// `iomem_base` (memory-mapped). A real port has a type and an address.
bool HasUart(const fs::path& tty, std::string& about)
{
    const long type = Number(tty / "type");
    const long port = Number(tty / "port");
    const long memory = Number(tty / "iomem_base");
    if (type == 0)
        return false;
    if (port <= 0 && memory <= 0 && (port == 0 || memory == 0))
        return false;  // an address of 0: nothing there
    if (port > 0)
        about = "UART at I/O port " + Hex(port);
    else if (memory > 0)
        about = "UART at memory " + Hex(memory);
    return true;
}

// What a USB serial device says of itself: its product string (from the USB
// device, a few levels up) and the kernel driver that serves it.
std::string UsbAbout(const fs::path& tty)
{
    std::error_code ec;
    std::string product, driver;
    const fs::path link = fs::read_symlink(tty / "device" / "driver", ec);
    if (!ec)
        driver = link.filename().string();
    fs::path dir = fs::canonical(tty / "device", ec);
    for (int up = 0; !ec && up < 4 && product.empty() && dir.has_relative_path(); ++up) {
        product = FirstLine(dir / "product");
        dir = dir.parent_path();
    }
    if (!product.empty() && !driver.empty())
        return product + ", " + driver;
    return product.empty() ? driver : product;
}

}  // namespace

namespace Posix {

std::string UseSysfsRoot(const std::string& root)
{
    return std::exchange(sysfsRoot, root);
}

}  // namespace Posix

std::vector<Port> Found()
{
    struct Entry {
        int kind;
        long number;
        Port port;
    };
    std::vector<Entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(sysfsRoot) / "class" / "tty", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        int kind = 0;
        long number = 0;
        std::error_code linkError;
        if (!Parse(name, kind, number) || !fs::exists(it->path() / "device", linkError))
            continue;
        std::string about;
        if (kind == kSerial8250) {
            if (!HasUart(it->path(), about))
                continue;
        } else {
            about = UsbAbout(it->path());
        }
        // ttyS0..ttyS3 are COM1..COM4, which head the list anyway.
        const bool fixed = kind == kSerial8250 && number < 4;
        const std::string listed = fixed ? "COM" + std::to_string(number + 1) : name;
        entries.push_back({fixed ? -1 : kind, number, {listed, "/dev/" + name, about}});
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

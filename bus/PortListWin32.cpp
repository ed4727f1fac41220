// The Windows port list, read from the registry's serial-comm device map,
// where every serial port driver enters the ports it has (USB adapters while
// they are plugged in). No port is opened.
#define WIN32_LEAN_AND_MEAN
#include "bus/PortList.h"
#include "bus/PortListWin32.h"

#include <algorithm>
#include <utility>

namespace PortList {
namespace Win32 {
namespace {

const Calls kSystem{::RegOpenKeyExA, ::RegEnumValueA, ::RegCloseKey};
Calls calls = kSystem;

// The drivers that name their devices in the serial-comm map after
// themselves, by the device name's stem (\Device\VCP0: FTDI's). CDC-ACM
// has no way to carry CTS from the device at all; of the others Windows
// says nothing that tells how fresh their CTS is.
struct NamedDriver {
    const char* stem;
    KnownDriver driver;
};
const NamedDriver kDrivers[] = {
    {"\\Device\\Serial", {"serial", Cts::OnRequest}},      // the system's UART driver
    {"\\Device\\VCP", {"FTDI", Cts::Unknown}},
    {"\\Device\\Silabser", {"Silicon Labs", Cts::Unknown}},
    {"\\Device\\ProlificSerial", {"Prolific", Cts::Unknown}},
    {"\\Device\\USBSER", {"usbser (CDC-ACM)", Cts::Never}},  // the system's CDC-ACM driver
};

// The known driver whose stem the device name is, followed by digits only.
const KnownDriver* DriverOf(const std::string& device)
{
    for (const NamedDriver& named : kDrivers) {
        const std::string stem = named.stem;
        if (device.size() > stem.size() && device.compare(0, stem.size(), stem) == 0 &&
            device.find_first_not_of("0123456789", stem.size()) == std::string::npos)
            return &named.driver;
    }
    return nullptr;
}

}  // namespace

const Calls& SystemCalls() { return kSystem; }

Calls Use(const Calls& replacement)
{
    return std::exchange(calls, replacement);
}

}  // namespace Win32

std::vector<Port> Found()
{
    using Win32::calls;
    HKEY key = nullptr;
    if (calls.RegOpenKeyExA(HKEY_LOCAL_MACHINE, Win32::kSerialCommKey, 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return {};

    std::vector<std::pair<int, Port>> found;
    for (DWORD index = 0; index < 4096; ++index) {
        char device[256];
        DWORD deviceLength = sizeof device;
        BYTE data[32];
        DWORD dataLength = sizeof data;
        DWORD type = REG_NONE;
        const LSTATUS status = calls.RegEnumValueA(key, index, device, &deviceLength, nullptr, &type,
                                                   data, &dataLength);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        // Anything else that fails (a value too long to be a COM name) is
        // skipped, as is a value that is no string.
        if (status != ERROR_SUCCESS || type != REG_SZ || dataLength > sizeof data)
            continue;
        std::string name(reinterpret_cast<const char*>(data), dataLength);
        name.erase(std::find(name.begin(), name.end(), '\0'), name.end());
        const int n = ComNumber(name);
        const bool seen = std::any_of(found.begin(), found.end(),
                                      [n](const auto& entry) { return entry.first == n; });
        if (n == 0 || seen)
            continue;
        const std::string about(device, std::min<DWORD>(deviceLength, sizeof device));
        const KnownDriver* driver = Win32::DriverOf(about);
        found.push_back({n, {name, DevicePath(name), Printable(about), driver ? driver->name : "",
                             driver ? driver->cts : Cts::Unknown}});
    }
    calls.RegCloseKey(key);

    // By number: COM5 before COM10.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Port> ports;
    for (auto& entry : found)
        ports.push_back(std::move(entry.second));
    return ports;
}

std::string DevicePath(const std::string& name)
{
    return ComNumber(name) >= 5 ? "\\\\.\\" + name : name;
}

bool IsPortName(const std::string& name)
{
    const bool deviceNamespace = name.size() > 4 && name.compare(0, 4, "\\\\.\\") == 0;
    return ComNumber(deviceNamespace ? name.substr(4) : name) > 0;
}

}  // namespace PortList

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
        found.push_back({n, {name, DevicePath(name), std::string(device, std::min<DWORD>(deviceLength, sizeof device))}});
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
    return ComNumber(name) > 0 || (name.size() > 4 && name.compare(0, 4, "\\\\.\\") == 0);
}

}  // namespace PortList

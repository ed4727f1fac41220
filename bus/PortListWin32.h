// The seam of the Windows port list: the registry calls it makes, behind a
// table, so that tests under Wine can put a fake serial-comm map in place.
#pragma once

#include <windows.h>

namespace PortList::Win32 {

// One member per advapi32 function, named and typed as the function itself.
struct Calls {
    LSTATUS(WINAPI* RegOpenKeyExA)(HKEY key, LPCSTR subKey, DWORD options, REGSAM access,
                                   PHKEY result);
    LSTATUS(WINAPI* RegEnumValueA)(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength,
                                   LPDWORD reserved, LPDWORD type, LPBYTE data,
                                   LPDWORD dataLength);
    LSTATUS(WINAPI* RegCloseKey)(HKEY key);
};

// The real advapi32 functions.
const Calls& SystemCalls();

// Replaces the table; returns the one in force before.
Calls Use(const Calls& calls);

// Where the system lists its serial ports: one value per port, named after
// the device (\Device\Serial0, \Device\VCP0), holding its COM name.
inline constexpr char kSerialCommKey[] = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

}  // namespace PortList::Win32

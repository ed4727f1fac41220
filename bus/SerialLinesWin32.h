// The Win32 serial driver's kernel32 calls, behind a table so that tests can
// see exactly which calls are made, in which order, with which arguments.
#pragma once

#include <windows.h>

#include <cstdint>

namespace SerialLines::Win32 {

// One member per kernel32 function, named and typed as the function itself.
struct Calls {
    HANDLE(WINAPI* CreateFileA)(LPCSTR name, DWORD access, DWORD shareMode,
                                LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                DWORD flagsAndAttributes, HANDLE templateFile);
    BOOL(WINAPI* EscapeCommFunction)(HANDLE port, DWORD function);
    BOOL(WINAPI* GetCommModemStatus)(HANDLE port, LPDWORD status);
    BOOL(WINAPI* CloseHandle)(HANDLE object);
};

// The real kernel32 functions.
const Calls& SystemCalls();

// Replaces the table; returns the one in force before.
Calls Use(const Calls& calls);

// The handle widened to the driver interface's integer, and back.
// INVALID_HANDLE_VALUE and kInvalidHandle are the same value, -1.
inline std::intptr_t FromHandle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }
inline HANDLE ToHandle(std::intptr_t port) { return reinterpret_cast<HANDLE>(port); }

}  // namespace SerialLines::Win32

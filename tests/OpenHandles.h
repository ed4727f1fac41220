// How many descriptors (POSIX) or handles (Windows) this process holds open.
#pragma once

#ifdef _WIN32
// Only kernel32 is needed here. NOGDI keeps wingdi.h's macros (such as
// DEFAULT_CHARSET) out of the way of the form layer's own names.
#ifndef NOGDI
#define NOGDI
#endif
#include <windows.h>
#else
#include <dirent.h>
#endif

inline long OpenHandles()
{
#ifdef _WIN32
    DWORD count = 0;
    GetProcessHandleCount(GetCurrentProcess(), &count);
    return static_cast<long>(count);
#else
    long n = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++n;
        closedir(dir);
    }
    return n;
#endif
}

// A fake serial-comm device map in place of the registry's, for the Windows
// port list: the values are (device, data, type) rows, enumerated in the
// order given, while the object lives.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "bus/PortListWin32.h"

class FakeSerialComm {
public:
    struct Value {
        std::string device;  // the value's name, e.g. "\\Device\\VCP0"
        std::string data;    // its string, e.g. "COM10"
        DWORD type = REG_SZ;
    };

    FakeSerialComm(std::initializer_list<Value> values)
    {
        values_ = values;
        present_ = true;
        opened_ = closed_ = 0;
        before_ = PortList::Win32::Use({Open, Enum, Close});
    }
    ~FakeSerialComm() { PortList::Win32::Use(before_); }
    FakeSerialComm(const FakeSerialComm&) = delete;
    FakeSerialComm& operator=(const FakeSerialComm&) = delete;

    // No serial-comm key at all (a machine without serial ports).
    void RemoveKey() { present_ = false; }
    // Other values from now on (adapters plugged in or pulled out).
    void SetValues(std::vector<Value> values) { values_ = std::move(values); }
    static int Opened() { return opened_; }
    static int Closed() { return closed_; }

private:
    static inline const HKEY kKey = reinterpret_cast<HKEY>(static_cast<std::intptr_t>(0x5E41));

    static LSTATUS WINAPI Open(HKEY root, LPCSTR subKey, DWORD, REGSAM access, PHKEY result)
    {
        if (!present_ || root != HKEY_LOCAL_MACHINE ||
            std::string(subKey) != PortList::Win32::kSerialCommKey || (access & KEY_SET_VALUE))
            return ERROR_FILE_NOT_FOUND;
        ++opened_;
        *result = kKey;
        return ERROR_SUCCESS;
    }

    static LSTATUS WINAPI Enum(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD,
                               LPDWORD type, LPBYTE data, LPDWORD dataLength)
    {
        if (key != kKey)
            return ERROR_INVALID_HANDLE;
        if (index >= values_.size())
            return ERROR_NO_MORE_ITEMS;
        const Value& v = values_[index];
        // As the real call: lengths without the name's terminator, with the
        // data's; ERROR_MORE_DATA when a buffer is too small.
        if (v.device.size() + 1 > *nameLength || v.data.size() + 1 > *dataLength)
            return ERROR_MORE_DATA;
        std::memcpy(name, v.device.c_str(), v.device.size() + 1);
        *nameLength = static_cast<DWORD>(v.device.size());
        std::memcpy(data, v.data.c_str(), v.data.size() + 1);
        *dataLength = static_cast<DWORD>(v.data.size() + 1);
        *type = v.type;
        return ERROR_SUCCESS;
    }

    static LSTATUS WINAPI Close(HKEY key)
    {
        ++closed_;
        return key == kKey ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    }

    static inline std::vector<Value> values_;
    static inline bool present_ = true;
    static inline int opened_ = 0;
    static inline int closed_ = 0;
    PortList::Win32::Calls before_{};
};

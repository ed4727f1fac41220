// Modem-control lines through the Win32 communications functions.
//
// The port is opened by its name, COM1..COM4 exactly as given and COM5 and up
// through the device namespace ("\\.\COM10"; PortList::DevicePath); no
// other name is opened at all. It is opened for exclusive use and without
// overlapped I/O. The DCB, the time-outs and the buffers are never read or
// written: baud rate, framing and flow control stay whatever they were, and
// only EscapeCommFunction moves the lines.
#define WIN32_LEAN_AND_MEAN
#include "bus/PortList.h"
#include "bus/SerialLines.h"
#include "bus/SerialLinesWin32.h"

#include <string>
#include <utility>

namespace SerialLines {
namespace Win32 {
namespace {

const Calls kSystem{::CreateFileA, ::EscapeCommFunction, ::GetCommModemStatus, ::CloseHandle};
Calls calls = kSystem;

// The last failed open, for LastOpenFailure: refused as no COM name, or
// failed with the code.
bool openFailed = false;
bool openRefused = false;
DWORD failedCode = ERROR_SUCCESS;
bool lastCallGone = false;

// What the comm functions give on a handle whose device has been removed: a
// surprise-removed stack fails its requests with STATUS_INVALID_DEVICE_STATE
// (ERROR_BAD_COMMAND), STATUS_NO_SUCH_DEVICE (ERROR_FILE_NOT_FOUND),
// STATUS_DELETE_PENDING (ERROR_ACCESS_DENIED, as usbser.sys does) or
// STATUS_DEVICE_NOT_CONNECTED / _REMOVED; some USB-serial drivers answer
// with a general failure or cancel the request.
constexpr DWORD kNoSuchDevice = 433;  // ERROR_NO_SUCH_DEVICE, not in every SDK's headers

bool Gone(DWORD code)
{
    switch (code) {
    case ERROR_BAD_COMMAND: case ERROR_FILE_NOT_FOUND: case ERROR_ACCESS_DENIED:
    case ERROR_GEN_FAILURE: case ERROR_OPERATION_ABORTED: case ERROR_DEV_NOT_EXIST:
    case kNoSuchDevice: case ERROR_DEVICE_NOT_CONNECTED: case ERROR_DEVICE_REMOVED:
        return true;
    default:
        return false;
    }
}

// The result of a line call: notes whether a failure means the device has
// gone.
bool Noted(BOOL result)
{
    lastCallGone = !result && Gone(::GetLastError());
    return result != FALSE;
}

bool Escape(Handle port, DWORD function)
{
    return Noted(calls.EscapeCommFunction(ToHandle(port), function));
}

// The system's message for an error code, without its closing line break.
std::string SystemMessage(DWORD code)
{
    char text[256] = {};
    const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, 0, text, sizeof text, nullptr);
    std::string message(text, n);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    if (message.empty())
        message = "error";
    return message + " (" + std::to_string(code) + ")";
}

OpenFault FaultOf(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT: case ERROR_DEVICE_NOT_CONNECTED:
        return OpenFault::NoSuchPort;
    // A port is opened for exclusive use: one that another program has open
    // is refused as access denied.
    case ERROR_ACCESS_DENIED: case ERROR_SHARING_VIOLATION: case ERROR_BUSY:
        return OpenFault::InUse;
    default:
        return OpenFault::Other;
    }
}

}  // namespace

const Calls& SystemCalls() { return kSystem; }

Calls Use(const Calls& replacement)
{
    return std::exchange(calls, replacement);
}

}  // namespace Win32

std::string DeviceOf(const std::string& name) { return PortList::DevicePath(name); }

Handle Open(const std::string& name)
{
    // Only COM names: anything else in the device namespace (a disk, a
    // named pipe) is no port to drive lines on, and is not even opened.
    Win32::openRefused = !PortList::IsPortName(name);
    if (Win32::openRefused) {
        Win32::openFailed = true;
        return kInvalidHandle;
    }
    const std::string path = DeviceOf(name);
    const HANDLE port = Win32::calls.CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                 0,  // exclusive
                                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                                 nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        // Only the code is kept here; the text is looked up when asked for.
        Win32::openFailed = true;
        Win32::failedCode = ::GetLastError();
        return kInvalidHandle;
    }
    Win32::openFailed = false;
    return Win32::FromHandle(port);
}

OpenFailure LastOpenFailure()
{
    if (!Win32::openFailed)
        return {};
    if (Win32::openRefused)
        return {OpenFault::NotSerialPort, "not a COM name"};
    return {Win32::FaultOf(Win32::failedCode), Win32::SystemMessage(Win32::failedCode)};
}

bool SetRts(Handle port, bool asserted) { return Win32::Escape(port, asserted ? SETRTS : CLRRTS); }
bool SetDtr(Handle port, bool asserted) { return Win32::Escape(port, asserted ? SETDTR : CLRDTR); }

bool GetCts(Handle port, bool& ctsOn)
{
    DWORD status = 0;
    if (!Win32::Noted(Win32::calls.GetCommModemStatus(Win32::ToHandle(port), &status)))
        return false;
    ctsOn = (status & MS_CTS_ON) != 0;
    return true;
}

bool Close(Handle port) { return Win32::Noted(Win32::calls.CloseHandle(Win32::ToHandle(port))); }

bool LastCallGone() { return Win32::lastCallGone; }

}  // namespace SerialLines

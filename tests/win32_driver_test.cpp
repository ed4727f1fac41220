// The Win32 serial driver: the kernel32 calls it makes, through its call
// table, and its behaviour on the real kernel32 with a port that cannot exist.
#include <gtest/gtest.h>

#include "bus/SerialLinesWin32.h"

#include <cstdint>
#include <string>
#include <vector>

#include "bus/I2C.h"
#include "sensor/Diagnosis.h"
#include "sensor/Sensor.h"

namespace {

namespace Win32 = SerialLines::Win32;

// A handle with bits above the low 32, so that a driver that narrows the
// handle anywhere on its way loses it.
const HANDLE kFakePort = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(0x12345678ABCLL));

// One recorded kernel32 call, all of its arguments kept.
struct Call {
    std::string what;  // "CreateFileA", "EscapeCommFunction", ...
    HANDLE handle = nullptr;
    DWORD function = 0;  // EscapeCommFunction's code
    // CreateFileA's arguments
    std::string name;
    DWORD access = 0;
    DWORD shareMode = 0;
    LPSECURITY_ATTRIBUTES security = nullptr;
    DWORD disposition = 0;
    DWORD flags = 0;
    HANDLE templateFile = nullptr;
};

std::vector<Call> calls;
HANDLE openResult = kFakePort;
DWORD openErrorCode = ERROR_SUCCESS;
DWORD modemStatus = 0;
bool statusFails = false;
bool linesFail = false;
DWORD lineErrorCode = ERROR_INVALID_HANDLE;  // what a failing line call leaves

HANDLE WINAPI FakeCreateFileA(LPCSTR name, DWORD access, DWORD shareMode,
                              LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                              HANDLE templateFile)
{
    Call c;
    c.what = "CreateFileA";
    c.name = name;
    c.access = access;
    c.shareMode = shareMode;
    c.security = security;
    c.disposition = disposition;
    c.flags = flags;
    c.templateFile = templateFile;
    calls.push_back(c);
    if (openResult == INVALID_HANDLE_VALUE)
        ::SetLastError(openErrorCode);
    return openResult;
}

// Like the real ones, the line and status calls fail on any handle but the
// port's.
BOOL WINAPI FakeEscapeCommFunction(HANDLE port, DWORD function)
{
    Call c;
    c.what = "EscapeCommFunction";
    c.handle = port;
    c.function = function;
    calls.push_back(c);
    if (port == kFakePort && !linesFail)
        return TRUE;
    ::SetLastError(lineErrorCode);
    return FALSE;
}

BOOL WINAPI FakeGetCommModemStatus(HANDLE port, LPDWORD status)
{
    Call c;
    c.what = "GetCommModemStatus";
    c.handle = port;
    calls.push_back(c);
    if (statusFails || port != kFakePort) {
        *status = 0;  // what a failed query leaves is no CTS reading
        ::SetLastError(lineErrorCode);
        return FALSE;
    }
    *status = modemStatus;
    return TRUE;
}

BOOL WINAPI FakeCloseHandle(HANDLE object)
{
    Call c;
    c.what = "CloseHandle";
    c.handle = object;
    calls.push_back(c);
    return object == kFakePort;
}

// The codes as the Win32 documentation numbers them.
constexpr DWORD kSetRts = 3, kClrRts = 4, kSetDtr = 5, kClrDtr = 6;

class Win32Driver : public ::testing::Test {
protected:
    void SetUp() override
    {
        calls.clear();
        openResult = kFakePort;
        openErrorCode = ERROR_SUCCESS;
        modemStatus = 0;
        statusFails = false;
        linesFail = false;
        lineErrorCode = ERROR_INVALID_HANDLE;
        saved_ = Win32::Use({FakeCreateFileA, FakeEscapeCommFunction, FakeGetCommModemStatus,
                             FakeCloseHandle});
        I2C::ClearDriverFault();
    }
    void TearDown() override { Win32::Use(saved_); }

    // Opens the fake port and forgets the calls that took.
    static void OpenQuietly()
    {
        I2C::OpenPort("COM1");
        calls.clear();
    }

    Win32::Calls saved_{};
};

TEST_F(Win32Driver, OpenPassesTheNameUnchangedForExclusiveUseThenRaisesRtsThenDtr)
{
    const std::vector<std::string> names = {"COM1", "COM4", "COM3", "\\\\.\\COM10", "\\\\.\\COM2"};
    for (const auto& name : names) {
        calls.clear();
        I2C::OpenPort(name);
        ASSERT_EQ(calls.size(), 3u) << name;

        const Call& open = calls[0];
        EXPECT_EQ(open.what, "CreateFileA");
        EXPECT_EQ(open.name, name) << "handed to the system unchanged";
        EXPECT_EQ(open.access, static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE));
        EXPECT_EQ(open.shareMode, 0u) << "exclusive";
        EXPECT_EQ(open.security, nullptr);
        EXPECT_EQ(open.disposition, static_cast<DWORD>(OPEN_EXISTING));
        EXPECT_EQ(open.flags, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL)) << "no overlapped I/O";
        EXPECT_EQ(open.templateFile, nullptr);

        // SCL high first, then SDA: the bus starts idle without a start
        // condition on the way.
        EXPECT_EQ(calls[1].what, "EscapeCommFunction");
        EXPECT_EQ(calls[1].function, kSetRts);
        EXPECT_EQ(calls[2].what, "EscapeCommFunction");
        EXPECT_EQ(calls[2].function, kSetDtr);
        EXPECT_EQ(calls[1].handle, kFakePort);
        EXPECT_EQ(calls[2].handle, kFakePort);
        EXPECT_EQ(I2C::PortHandle, reinterpret_cast<std::intptr_t>(kFakePort));
    }
    EXPECT_FALSE(I2C::DriverFaultSeen());
    EXPECT_EQ(SerialLines::LastOpenFailure().fault, SerialLines::OpenFault::None);
}

// COM10 and up do not open by their plain names; COM5 and up go through the
// device namespace, COM1..COM4 stay exactly as they were.
TEST_F(Win32Driver, Com5AndUpOpenThroughTheDeviceNamespace)
{
    const std::vector<std::pair<std::string, std::string>> table = {
        {"COM1", "COM1"}, {"COM4", "COM4"}, {"COM5", "\\\\.\\COM5"}, {"COM10", "\\\\.\\COM10"},
        {"COM256", "\\\\.\\COM256"},
    };
    for (const auto& [name, opened] : table) {
        calls.clear();
        I2C::OpenPort(name);
        ASSERT_EQ(calls.size(), 3u) << name;
        EXPECT_EQ(calls[0].name, opened);
        EXPECT_EQ(calls[0].shareMode, 0u);
        EXPECT_EQ(calls[1].function, kSetRts);
        EXPECT_EQ(calls[2].function, kSetDtr);
    }
}

// Why an open failed, as the thermometer's hint and the probe put it.
TEST_F(Win32Driver, AFailedOpenIsExplainedInOnePlainLine)
{
    const struct {
        const char* name;
        DWORD code;
        const char* line;
    } table[] = {
        {"COM3", ERROR_ACCESS_DENIED, "COM3: in use by another program"},
        {"COM12", ERROR_SHARING_VIOLATION, "COM12: in use by another program"},
        {"COM10", ERROR_FILE_NOT_FOUND, "COM10: no such device (unplugged?)"},
        {"COM2", ERROR_PATH_NOT_FOUND, "COM2: no such device (unplugged?)"},
    };
    openResult = INVALID_HANDLE_VALUE;
    for (const auto& row : table) {
        openErrorCode = row.code;
        I2C::OpenPort(row.name);
        EXPECT_EQ(Diagnosis::OpenFailed(row.name), row.line);
        EXPECT_EQ(Diagnosis::Hint(row.name, 0, true), row.line) << "a port that did not open says so";
        const std::string reason = SerialLines::LastOpenFailure().reason;
        EXPECT_NE(reason.find("(" + std::to_string(row.code) + ")"), std::string::npos) << reason;
    }
    // Anything else in the system's own words.
    openErrorCode = ERROR_GEN_FAILURE;
    I2C::OpenPort("COM7");
    EXPECT_EQ(SerialLines::LastOpenFailure().fault, SerialLines::OpenFault::Other);
    EXPECT_EQ(Diagnosis::OpenFailed("COM7"), "COM7: " + SerialLines::LastOpenFailure().reason);
    EXPECT_NE(Diagnosis::OpenFailed("COM7").find("(31)"), std::string::npos);

    openResult = kFakePort;
    I2C::OpenPort("COM10");
    EXPECT_EQ(SerialLines::LastOpenFailure().fault, SerialLines::OpenFault::None);
    EXPECT_EQ(Diagnosis::Hint("COM10", 2, true), "read from COM10 at ADDR2 (0x4A)");
}

// Only COM names are ports: anything else in the device namespace (a disk,
// a pipe, a console) is refused without being opened, and no line moves.
TEST_F(Win32Driver, ANameThatIsNoComPortIsNeverOpened)
{
    for (const char* name : {"com2", "COM3:", "COM0", "\\\\.\\PhysicalDrive0", "\\\\.\\pipe\\x",
                             "CONOUT$", "\\\\.\\COM10\\..\\C:", "NUL"}) {
        calls.clear();
        I2C::OpenPort(name);
        EXPECT_EQ(I2C::PortHandle, SerialLines::kInvalidHandle) << name;
        for (const Call& c : calls) {
            EXPECT_NE(c.what, "CreateFileA") << name;
            EXPECT_EQ(c.handle, INVALID_HANDLE_VALUE) << name;
        }
        EXPECT_EQ(SerialLines::LastOpenFailure().fault, SerialLines::OpenFault::NotSerialPort) << name;
        EXPECT_EQ(Diagnosis::OpenFailed(name), std::string(name) + ": not a serial port");
    }
}

TEST_F(Win32Driver, EachLineOperationIsOneEscapeCommFunction)
{
    OpenQuietly();
    struct Row { void (*op)(); const char* name; DWORD function; };
    const std::vector<Row> table = {
        {I2C::SclHigh, "SclHigh", kSetRts},
        {I2C::SclLow, "SclLow", kClrRts},
        {I2C::SdaHigh, "SdaHigh", kSetDtr},
        {I2C::SdaRelease, "SdaRelease", kSetDtr},
        {I2C::SdaLow, "SdaLow", kClrDtr},
    };
    for (const auto& row : table) {
        calls.clear();
        row.op();
        ASSERT_EQ(calls.size(), 1u) << row.name;
        EXPECT_EQ(calls[0].what, "EscapeCommFunction") << row.name;
        EXPECT_EQ(calls[0].handle, kFakePort) << row.name;
        EXPECT_EQ(calls[0].function, row.function) << row.name;
    }
    EXPECT_FALSE(I2C::DriverFaultSeen());
}

TEST_F(Win32Driver, SdaReadFollowsTheCtsBitAlone)
{
    OpenQuietly();
    // MS_CTS_ON is 0x0010; DSR 0x0020, RING 0x0040, RLSD 0x0080.
    const std::vector<std::pair<DWORD, int>> table = {
        {0x0000, 0}, {0x0010, 1}, {0x00E0, 0}, {0x00F0, 1}, {0xFFFFFFFF, 1},
        {0xFFFFFFEF, 0}, {0x0001, 0}, {0x0011, 1},
    };
    for (const auto& [status, bit] : table) {
        modemStatus = status;
        calls.clear();
        EXPECT_EQ(I2C::SdaRead(), bit) << std::hex << status;
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].what, "GetCommModemStatus");
        EXPECT_EQ(calls[0].handle, kFakePort);
    }
    EXPECT_FALSE(I2C::DriverFaultSeen());

    statusFails = true;
    EXPECT_EQ(I2C::SdaRead(), 1) << "an unreadable status reads as a released line";
    EXPECT_TRUE(I2C::DriverFaultSeen());
}

// The errors a removed device's stack gives the comm functions (a USB
// adapter pulled out) tell it apart from a port that is there but fails.
TEST_F(Win32Driver, CommFunctionsFailingAsOnARemovedDeviceMeanTheDeviceHasGone)
{
    const struct {
        DWORD error;
        bool gone;
    } table[] = {{ERROR_BAD_COMMAND, true},       {ERROR_ACCESS_DENIED, true},   {ERROR_GEN_FAILURE, true},
                 {ERROR_DEVICE_NOT_CONNECTED, true}, {ERROR_DEVICE_REMOVED, true}, {ERROR_OPERATION_ABORTED, true},
                 {ERROR_FILE_NOT_FOUND, true},    {433, true},  // ERROR_NO_SUCH_DEVICE
                 {ERROR_INVALID_HANDLE, false},   {ERROR_INVALID_FUNCTION, false}, {ERROR_NOT_SUPPORTED, false}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.error);
        OpenQuietly();
        I2C::ClearDriverFault();
        lineErrorCode = row.error;
        linesFail = statusFails = true;
        I2C::SclLow();
        EXPECT_EQ(SerialLines::LastCallGone(), row.gone);
        bool cts = false;
        EXPECT_FALSE(SerialLines::GetCts(Win32::FromHandle(kFakePort), cts));
        EXPECT_EQ(SerialLines::LastCallGone(), row.gone);
        linesFail = statusFails = false;
        I2C::SclHigh();
        EXPECT_FALSE(SerialLines::LastCallGone());
        EXPECT_TRUE(I2C::DriverFaultSeen());
        EXPECT_EQ(I2C::DeviceGone(), row.gone);
        I2C::ClosePort();
    }
}

TEST_F(Win32Driver, ClosingClosesTheHandleWithoutTouchingTheLines)
{
    OpenQuietly();
    I2C::ClosePort();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, "CloseHandle");
    EXPECT_EQ(calls[0].handle, kFakePort);
    EXPECT_EQ(I2C::PortHandle, reinterpret_cast<std::intptr_t>(kFakePort))
        << "the stale handle stays in place";
}

// A port that does not exist or that another program holds: the open fails,
// PortHandle keeps the invalid handle, and everything after that still makes
// its one call, fails and says nothing.
TEST_F(Win32Driver, AFailedOpenIsSilentAndEveryLaterCallFails)
{
    const std::vector<std::pair<DWORD, std::string>> failures = {
        {ERROR_FILE_NOT_FOUND, "COM3"}, {ERROR_ACCESS_DENIED, "COM2"},
    };
    for (const auto& [code, name] : failures) {
        calls.clear();
        openResult = INVALID_HANDLE_VALUE;
        openErrorCode = code;
        I2C::ClearDriverFault();

        I2C::OpenPort(name);
        EXPECT_EQ(I2C::PortHandle, SerialLines::kInvalidHandle);
        ASSERT_EQ(calls.size(), 3u) << "the lines are still raised, on the invalid handle";
        EXPECT_EQ(calls[1].handle, INVALID_HANDLE_VALUE);
        EXPECT_EQ(calls[2].handle, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(I2C::DriverFaultSeen());

        const std::string why = SerialLines::LastOpenFailure().reason;
        EXPECT_NE(why.find("(" + std::to_string(code) + ")"), std::string::npos) << why;

        calls.clear();
        EXPECT_EQ(I2C::WriteByte(Sensor::WriteAddress(0)), 1) << "no acknowledge";
        for (const Call& c : calls)
            EXPECT_EQ(c.handle, INVALID_HANDLE_VALUE) << c.what;

        calls.clear();
        I2C::ClosePort();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].what, "CloseHandle");
    }

    openResult = kFakePort;
    I2C::OpenPort("COM1");
    EXPECT_EQ(SerialLines::LastOpenFailure().fault, SerialLines::OpenFault::None)
        << "a good open forgets the last failure";
}

// The real kernel32 under Wine, on a COM name that the sealed test prefix
// leads to no device (a read-only directory in its place): the open fails
// and everything else stays silent. No real port is ever opened here.
TEST(Win32RealDriver, APortThatCannotBeOpenedFailsSilently)
{
    const std::string name = "COM10";
    I2C::ClearDriverFault();
    I2C::OpenPort(name);
    EXPECT_EQ(I2C::PortHandle, SerialLines::kInvalidHandle);
    EXPECT_NE(SerialLines::LastOpenFailure().fault, SerialLines::OpenFault::None);
    EXPECT_FALSE(SerialLines::LastOpenFailure().reason.empty());

    I2C::SclLow();
    I2C::SdaLow();
    EXPECT_EQ(I2C::SdaRead(), 1);
    EXPECT_TRUE(I2C::DriverFaultSeen());

    Sensor::StartConversion(0);
    double t = 21.5;
    EXPECT_FALSE(Sensor::ReadTemperature(0, t));
    EXPECT_EQ(t, 21.5) << "a refused reading leaves the temperature alone";
    I2C::ClosePort();
}

}  // namespace

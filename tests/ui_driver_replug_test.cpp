// The window on the system's own serial driver, through its call table (no
// port of this machine is ever opened): a USB adapter pulled out makes the
// driver's line calls fail as a removed device's do (EIO on Linux,
// ERROR_BAD_COMMAND on Windows); the window gives the handle up, tries the
// name once a tick, and once the adapter is back as a new device under the
// same name it opens it and starts the cycle afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/FakePorts.h"
#include "tests/Headless.h"
#include "tests/MainWindow.h"

#ifdef _WIN32
#include "bus/SerialLinesWin32.h"
#else
#include <sys/ioctl.h>

#include <cerrno>

#include "bus/SerialLinesPosix.h"
#include "tests/FakeSerialDevice.h"
#endif

namespace {

namespace Headless = Forms::Headless;

// The adapter on COM1, as the driver sees it: present or not, and which of
// its lives the open handle belongs to. Every call is logged.
struct Adapter {
    bool present = true;
    int life = 1;       // a new device each time it is plugged back
    int openLife = 0;   // the life the handle was opened in; 0: none
    std::vector<std::string> log;

    std::intptr_t HandleOf(int of) const { return 100 + of; }
    bool Live(std::intptr_t handle) const { return present && openLife == life && handle == HandleOf(life); }
    std::intptr_t Open()
    {
        log.push_back("open");
        if (!present)
            return -1;
        openLife = life;
        return HandleOf(life);
    }
    bool Line(std::intptr_t handle)
    {
        log.push_back("line " + std::to_string(handle));
        return Live(handle);
    }
    void Close(std::intptr_t handle) { log.push_back("close " + std::to_string(handle)); }
};

Adapter adapter;

#ifdef _WIN32
namespace Win32 = SerialLines::Win32;

HANDLE WINAPI FakeCreateFileA(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE)
{
    const std::intptr_t h = adapter.Open();
    if (h < 0)
        ::SetLastError(ERROR_FILE_NOT_FOUND);
    return Win32::ToHandle(h);
}
BOOL LineCall(HANDLE port)
{
    if (adapter.Line(Win32::FromHandle(port)))
        return TRUE;
    ::SetLastError(ERROR_BAD_COMMAND);  // what a surprise-removed device's stack answers
    return FALSE;
}
BOOL WINAPI FakeEscape(HANDLE port, DWORD) { return LineCall(port); }
BOOL WINAPI FakeStatus(HANDLE port, LPDWORD status)
{
    *status = MS_CTS_ON;
    return LineCall(port);
}
BOOL WINAPI FakeCloseHandle(HANDLE port)
{
    adapter.Close(Win32::FromHandle(port));
    return TRUE;
}

struct FakeDriver {
    FakeDriver() : saved(Win32::Use({FakeCreateFileA, FakeEscape, FakeStatus, FakeCloseHandle})) {}
    ~FakeDriver() { Win32::Use(saved); }
    Win32::Calls saved;
};
#else
namespace Posix = SerialLines::Posix;

int FakeOpen(const char*, int)
{
    const std::intptr_t fd = adapter.Open();
    if (fd < 0)
        errno = ENOENT;
    return static_cast<int>(fd);
}
int FakeIoctl(int fd, unsigned long request, int* arg)
{
    if (request == TIOCEXCL || request == TIOCNXCL)
        return 0;
    if (request == TIOCMGET)
        *arg = TIOCM_CTS;
    if (adapter.Line(fd))
        return 0;
    errno = EIO;  // a hung-up tty whose USB device has gone
    return -1;
}
int FakeClose(int fd)
{
    adapter.Close(fd);
    return 0;
}

struct FakeDriver {
    FakeDriver() : saved(Posix::Use(FakeSerialDevice::With(FakeOpen, FakeIoctl, FakeClose))) {}
    ~FakeDriver() { Posix::Use(saved); }
    Posix::Calls saved;
};
#endif

class WindowOnTheSystemDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        adapter = {};
        CreateMainWindow(app);
    }
    void TearDown() override { Headless::ClearPosted(); }

    // Runs a tick; returns the driver calls it made.
    std::vector<std::string> Tick()
    {
        adapter.log.clear();
        Headless::Of(*Form1->Timer1).Elapse();
        SettleBus();
        return adapter.log;
    }

    FakeDriver driver;  // before the window: nothing reaches the system
    FakePorts ports;
    Forms::TApplication app;
};

TEST_F(WindowOnTheSystemDriver, AnAdapterPulledOutIsOpenedAgainOnceItIsBack)
{
    const std::string first = std::to_string(adapter.HandleOf(1));
    EXPECT_EQ(Tick().size(), 245u);
    adapter.present = false;
    const std::vector<std::string> gone = Tick();
    ASSERT_FALSE(gone.empty());
    EXPECT_EQ(gone.front(), "line " + first) << "the first call of the reading fails";
    EXPECT_EQ(gone.back(), "close " + first) << "and the handle is given up";
    EXPECT_EQ(gone.size(), 192u + 1) << "right after the reading: no start on a device that has gone";
    EXPECT_NE(Form1->temp->Hint().find("unplugged"), std::string::npos) << Form1->temp->Hint();

    EXPECT_EQ(Tick(), std::vector<std::string>{"open"}) << "one open a tick, no line change";
    EXPECT_EQ(Tick(), std::vector<std::string>{"open"});

    adapter.present = true;
    adapter.life = 2;  // plugged back: a new device under the same name
    const std::string second = std::to_string(adapter.HandleOf(2));
    // Opened, RTS and DTR raised; then learnt: line calls only.
    const std::vector<std::string> back = Tick();
    ASSERT_GT(back.size(), 3u);
    EXPECT_EQ(back.front(), "open");
    EXPECT_EQ(std::count(back.begin(), back.end(), "line " + second), back.size() - 1);
    const std::vector<std::string> start = Tick();
    EXPECT_EQ(start.size(), 245u) << "the tick after the return only starts";
    EXPECT_EQ(std::count(start.begin(), start.end(), "line " + second), 245);
    EXPECT_EQ(Tick().size(), 192u + 245u) << "then reads (nothing answers here) and starts";
}

// The handle of a device that has gone is given up for good: closed once,
// and a close after it (the window closed before the next tick) does not
// close its number again, which the system may have given to another file.
TEST_F(WindowOnTheSystemDriver, AHandleGivenUpIsNotClosedAgain)
{
    const std::string closed = "close " + std::to_string(adapter.HandleOf(1));
    Tick();
    adapter.present = false;
    const std::vector<std::string> gone = Tick();
    EXPECT_EQ(std::count(gone.begin(), gone.end(), closed), 1);
    adapter.log.clear();
    EXPECT_TRUE(Headless::Of(*Form1).UserCloses());
    EXPECT_EQ(std::count(adapter.log.begin(), adapter.log.end(), closed), 0);
}

}  // namespace

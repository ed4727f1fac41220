// The POSIX serial driver: the system calls it makes, through its call table,
// and its behaviour on a pseudo-terminal, which has no modem lines.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "bus/I2C.h"
#include "bus/SerialLinesPosix.h"
#include "sensor/Diagnosis.h"
#include "sensor/Sensor.h"
#include "tests/FakeSerialDevice.h"
#include "tests/OpenHandles.h"
#include "tests/PseudoTerminal.h"

namespace {

namespace Posix = SerialLines::Posix;

// A recording call table that opens nothing.
struct Call {
    std::string what;  // "open PATH", "ioctl REQUEST", "close"
    int fd;
    int flags;  // open flags, or the ioctl's int argument
};
std::vector<Call> calls;
int fakeFd = 7;
int openErrno = ENOENT;  // when fakeFd is -1
int modemStatus = 0;
bool ioctlFails = false;
int ioctlErrno = EINVAL;  // when ioctlFails

std::string RequestName(unsigned long request)
{
    switch (request) {
    case TIOCEXCL: return "TIOCEXCL";
    case TIOCNXCL: return "TIOCNXCL";
    case TIOCMBIS: return "TIOCMBIS";
    case TIOCMBIC: return "TIOCMBIC";
    case TIOCMGET: return "TIOCMGET";
    default: return "other";
    }
}

int FakeOpen(const char* path, int flags)
{
    calls.push_back({std::string("open ") + path, -1, flags});
    if (fakeFd < 0)
        errno = openErrno;
    return fakeFd;
}

int FakeIoctl(int fd, unsigned long request, int* arg)
{
    calls.push_back({"ioctl " + RequestName(request), fd, arg ? *arg : 0});
    if (ioctlFails) {
        errno = ioctlErrno;
        return -1;
    }
    if (request == TIOCMGET && arg)
        *arg = modemStatus;
    return 0;
}

int FakeClose(int fd)
{
    calls.push_back({"close", fd, 0});
    return 0;
}

class PosixDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        calls.clear();
        fakeFd = 7;
        openErrno = ENOENT;
        modemStatus = 0;
        ioctlFails = false;
        ioctlErrno = EINVAL;
        saved_ = Posix::Use(FakeSerialDevice::With(FakeOpen, FakeIoctl, FakeClose));
    }
    void TearDown() override { Posix::Use(saved_); }

    Posix::Calls saved_{};
};

TEST_F(PosixDriver, OpeningTakesThePortExclusivelyAndRaisesRtsThenDtr)
{
    I2C::OpenPort("COM2");
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].what, "open /dev/ttyS1");
    EXPECT_EQ(calls[0].flags, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    EXPECT_EQ(calls[1].what, "ioctl TIOCEXCL");
    EXPECT_EQ(calls[2].what, "ioctl TIOCMBIS");
    EXPECT_EQ(calls[2].flags, TIOCM_RTS);
    EXPECT_EQ(calls[3].what, "ioctl TIOCMBIS");
    EXPECT_EQ(calls[3].flags, TIOCM_DTR);
    for (std::size_t i = 1; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].fd, 7);
    EXPECT_EQ(I2C::PortHandle, 7);
}

TEST_F(PosixDriver, EachLineOperationIsOneModemIoctl)
{
    I2C::OpenPort("COM1");
    struct Row { void (*op)(); const char* what; int bits; };
    const std::vector<Row> table = {
        {I2C::SclHigh, "ioctl TIOCMBIS", TIOCM_RTS},
        {I2C::SclLow, "ioctl TIOCMBIC", TIOCM_RTS},
        {I2C::SdaHigh, "ioctl TIOCMBIS", TIOCM_DTR},
        {I2C::SdaRelease, "ioctl TIOCMBIS", TIOCM_DTR},
        {I2C::SdaLow, "ioctl TIOCMBIC", TIOCM_DTR},
    };
    for (const auto& row : table) {
        calls.clear();
        row.op();
        ASSERT_EQ(calls.size(), 1u) << row.what;
        EXPECT_EQ(calls[0].what, row.what);
        EXPECT_EQ(calls[0].flags, row.bits) << row.what;
    }
}

// A tty whose USB device went stays open, hung up, and its modem ioctls
// fail with EIO (or ENXIO, ENODEV): the device has gone. Other errors are
// failures of a port that is still there.
TEST_F(PosixDriver, ModemIoctlsFailingWithEioEnxioOrEnodevMeanTheDeviceHasGone)
{
    const struct {
        int error;
        bool gone;
    } table[] = {{EIO, true}, {ENXIO, true}, {ENODEV, true}, {EINVAL, false}, {ENOTTY, false}, {EBADF, false}};
    for (const auto& row : table) {
        SCOPED_TRACE(std::strerror(row.error));
        ioctlFails = false;
        I2C::OpenPort("ttyUSB0");
        I2C::ClearDriverFault();
        I2C::SclHigh();
        EXPECT_FALSE(I2C::DeviceGone());

        ioctlFails = true;
        ioctlErrno = row.error;
        EXPECT_EQ(I2C::SdaRead(), 1);
        EXPECT_FALSE(SerialLines::SetRts(I2C::PortHandle, true));
        EXPECT_EQ(SerialLines::LastCallGone(), row.gone);
        ioctlFails = false;
        I2C::SdaLow();  // a later call that goes through keeps what was seen
        EXPECT_FALSE(SerialLines::LastCallGone());
        EXPECT_TRUE(I2C::DriverFaultSeen());
        EXPECT_EQ(I2C::DeviceGone(), row.gone);
        I2C::ClearDriverFault();
        EXPECT_FALSE(I2C::DeviceGone());
        I2C::ClosePort();
    }
}

TEST_F(PosixDriver, SdaReadFollowsTheCtsBitAlone)
{
    I2C::OpenPort("COM1");
    const std::vector<std::pair<int, int>> table = {
        {0, 0}, {TIOCM_CTS, 1}, {TIOCM_DSR | TIOCM_CD | TIOCM_RI | TIOCM_RTS | TIOCM_DTR, 0},
        {~0, 1}, {~TIOCM_CTS, 0},
    };
    for (const auto& [status, bit] : table) {
        modemStatus = status;
        calls.clear();
        EXPECT_EQ(I2C::SdaRead(), bit) << std::hex << status;
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].what, "ioctl TIOCMGET");
    }
    ioctlFails = true;
    modemStatus = 0;
    EXPECT_EQ(I2C::SdaRead(), 1) << "an unreadable status reads as a released line";
}

// The exclusive use ends right before the close, and only where it began:
// no other call on the way out.
TEST_F(PosixDriver, ClosingReleasesThePortItMadeExclusiveThenClosesIt)
{
    const struct {
        const char* name;
        int fd;         // what the open returns
        bool excl;      // whether TIOCEXCL takes
        std::vector<std::string> closing;
    } cases[] = {
        {"exclusive", 7, true, {"ioctl TIOCNXCL", "close"}},
        {"TIOCEXCL refused", 7, false, {"close"}},
        {"exclusive again", 7, true, {"ioctl TIOCNXCL", "close"}},
        {"not opened", -1, true, {"close"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakeFd = c.fd;
        ioctlFails = !c.excl;
        I2C::OpenPort("COM3");
        ioctlFails = false;
        calls.clear();
        I2C::ClosePort();
        std::vector<std::string> seen;
        for (const Call& call : calls) {
            seen.push_back(call.what);
            EXPECT_EQ(call.fd, c.fd) << call.what;
        }
        EXPECT_EQ(seen, c.closing);
    }
}

TEST_F(PosixDriver, AFailedOpenIsSilent)
{
    fakeFd = -1;
    I2C::OpenPort("COM4");
    EXPECT_EQ(I2C::PortHandle, SerialLines::kInvalidHandle);
    ASSERT_EQ(calls.size(), 3u) << "no TIOCEXCL on a port that did not open";
    EXPECT_EQ(calls[1].what, "ioctl TIOCMBIS");
}

// Why an open failed, as the thermometer's hint and the probe put it: the
// port as the user knows it, and what to do about it.
TEST_F(PosixDriver, AFailedOpenIsExplainedInOnePlainLine)
{
    const std::string dash = "\xE2\x80\x94";
    const struct {
        const char* name;
        int error;
        std::string line;
    } table[] = {
        {"COM1", EACCES, "COM1 (/dev/ttyS0): permission denied " + dash + " add your user to the dialout group"},
        {"ttyUSB0", EPERM, "ttyUSB0: permission denied " + dash + " add your user to the dialout group"},
        {"COM3", EBUSY, "COM3 (/dev/ttyS2): in use by another program"},
        {"ttyUSB0", ENOENT, "ttyUSB0: no such device (unplugged?)"},
        {"ttyS7", EIO, "ttyS7: no such device (unplugged?)"},
        {"/dev/ttyACM0", ENODEV, "/dev/ttyACM0: no such device (unplugged?)"},
        {"ttyUSB1", EMFILE, std::string("ttyUSB1: ") + std::strerror(EMFILE)},
    };
    fakeFd = -1;
    for (const auto& row : table) {
        openErrno = row.error;
        I2C::OpenPort(row.name);
        EXPECT_EQ(Diagnosis::OpenFailed(row.name), row.line);
        EXPECT_EQ(Diagnosis::Hint(row.name, 0, false), row.line) << "a port that did not open says so";
        EXPECT_EQ(SerialLines::LastOpenFailure().reason, std::strerror(row.error));
    }
    fakeFd = 7;
    I2C::OpenPort("ttyUSB0");
    EXPECT_EQ(SerialLines::LastOpenFailure().fault, SerialLines::OpenFault::None);
    EXPECT_EQ(calls.back().what, "ioctl TIOCMBIS");
    EXPECT_EQ(Diagnosis::Hint("COM2", 3, true), "read from COM2 (/dev/ttyS1) at ADDR3 (0x4B)");
}

// A pseudo-terminal opens like a serial port but has no modem lines: every
// modem ioctl fails, and the bus must stay silent about it.
class PseudoTerminalPort : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(pty_.Path(), "") << "no pseudo-terminal"; }

    PseudoTerminal pty_;
    const std::string& path_ = pty_.Path();
};

TEST_F(PseudoTerminalPort, LineOperationsFailSilentlyAndReadingsAreRefused)
{
    I2C::OpenPort(path_);
    const int fd = static_cast<int>(I2C::PortHandle);
    ASSERT_GE(fd, 0) << "the pseudo-terminal opens";
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);

    I2C::ClearDriverFault();
    I2C::SclLow();
    I2C::SdaLow();
    EXPECT_TRUE(I2C::DriverFaultSeen()) << "modem ioctls fail on a pseudo-terminal";
    EXPECT_FALSE(I2C::DeviceGone()) << "but it is there";
    EXPECT_EQ(I2C::SdaRead(), 1);
    EXPECT_EQ(I2C::WriteByte(0x90), 1);

    Sensor::StartConversion(0);
    double t = 12.5;
    EXPECT_FALSE(Sensor::ReadTemperature(0, t));
    EXPECT_EQ(t, 12.5) << "a refused status phase leaves the temperature alone";

    I2C::ClosePort();
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the descriptor is released";
}

// Whether a program of another user could open the tty now: 0, or the
// errno of its open. Root passes TIOCEXCL, so a root test asks as nobody.
int OtherProgramOpens(const std::string& path)
{
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(255);
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        _exit(fd >= 0 ? 0 : errno);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// TIOCEXCL marks the tty, not our descriptor: with a second descriptor
// holding the tty open, it would stay exclusive after our close.
TEST_F(PseudoTerminalPort, ClosingLeavesTheTtyOpenableForOthersWhileStillHeld)
{
    ASSERT_EQ(chmod(path_.c_str(), 0666), 0);  // our own pty, for anyone
    const int holder = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);

    I2C::OpenPort(path_);
    ASSERT_GE(I2C::PortHandle, 0);
    int exclusive = 0;
    ASSERT_EQ(ioctl(holder, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    EXPECT_EQ(OtherProgramOpens(path_), EBUSY) << "ours while we have it";

    I2C::ClosePort();
    ASSERT_EQ(ioctl(holder, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    EXPECT_EQ(OtherProgramOpens(path_), 0) << std::strerror(OtherProgramOpens(path_));
    close(holder);
}

TEST_F(PseudoTerminalPort, TenThousandReopensLeaveNoDescriptorBehind)
{
    const long before = OpenHandles();
    for (int i = 0; i < 10000; ++i) {
        I2C::OpenPort(path_);
        ASSERT_GE(I2C::PortHandle, 0);
        I2C::ClosePort();
    }
    EXPECT_EQ(OpenHandles(), before);
}

}  // namespace

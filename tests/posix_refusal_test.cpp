// The POSIX driver opens serial ports only: every other kind of file, a path
// out of /dev, a console and the program's own terminal are refused as "not
// a serial port" without any line change. Through the call table for the
// devices a test must never open, and on files, FIFOs and pseudo-terminals
// the test makes itself; under strace once, to see that no ioctl reaches a
// refused path.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bus/I2C.h"
#include "bus/SerialLinesPosix.h"
#include "sensor/Diagnosis.h"
#include "tests/FakeSerialDevice.h"
#include "tests/PseudoTerminal.h"
#include "tests/ScratchDir.h"

namespace {

namespace Posix = SerialLines::Posix;

std::vector<std::string> seen;  // the calls of the fake table that reach the device
int FakeOpen(const char* path, int) { seen.push_back(std::string("open ") + path); return 9; }
int FakeIoctl(int, unsigned long, int*) { seen.push_back("ioctl"); return 0; }
int FakeClose(int) { seen.push_back("close"); return 0; }

struct Case {
    const char* what;
    const char* name;
    struct stat device;
    std::vector<std::string> calls;  // what reaches the device
    std::string reason;
};

// Devices by their numbers, none of which is ever opened for real: the
// checks must turn each away before any ioctl (those known by their numbers
// before the open itself).
TEST(RefusedDevice, EveryOtherKindIsRefusedBeforeAnyIoctl)
{
    using FakeSerialDevice::CharDevice;
    struct stat file {}, fifo {}, dir {};
    struct stat othersPts = CharDevice(136, 4), othersBsdPty = CharDevice(3, 0);
    othersPts.st_uid = othersBsdPty.st_uid = geteuid() + 1;
    file.st_mode = S_IFREG | 0644;
    fifo.st_mode = S_IFIFO | 0644;
    dir.st_mode = S_IFDIR | 0755;
    const std::vector<Case> cases = {
        {"regular file", "/dev/ttyUSB0", file, {}, "a regular file"},
        {"FIFO", "/dev/ttyUSB0", fifo, {}, "a FIFO"},
        {"directory", "/dev/ttyUSB0", dir, {}, "not a character device"},
        {"outside /dev", "/tmp/ttyUSB0", CharDevice(188, 0), {}, "outside /dev (/tmp/ttyUSB0)"},
        {"virtual console", "/dev/tty1", CharDevice(4, 1), {}, "a virtual console"},
        {"tty0", "/dev/tty0", CharDevice(4, 0), {}, "a virtual console"},
        {"the last virtual console", "/dev/tty63", CharDevice(4, 63), {}, "a virtual console"},
        {"/dev/tty", "/dev/tty", CharDevice(5, 0), {}, "not a serial port of its own"},
        {"/dev/console", "/dev/console", CharDevice(5, 1), {}, "the system console"},
        {"/dev/ptmx", "/dev/ptmx", CharDevice(5, 2), {}, "not a serial port of its own"},
        {"own terminal", "/dev/pts/3", CharDevice(136, 3), {}, "the program's own terminal"},
        {"serial console", "/dev/ttyS1", CharDevice(4, 65), {}, "the system console"},
        {"another user's pts", "/dev/pts/4", othersPts, {}, "another user's terminal"},
        {"another user's BSD pty", "/dev/ttyp0", othersBsdPty, {}, "another user's terminal"},
        {"no terminal", "/dev/null", CharDevice(1, 3), {"open /dev/null", "close"}, "not a terminal"},
    };
    const Posix::Calls saved = Posix::Use(FakeSerialDevice::With(FakeOpen, FakeIoctl, FakeClose));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSerialDevice::device = c.device;
        FakeSerialDevice::ownTerminal = makedev(136, 3);
        FakeSerialDevice::console = makedev(4, 65);
        FakeSerialDevice::isTerminal = c.reason != "not a terminal";
        seen.clear();
        const SerialLines::Handle port = SerialLines::Open(c.name);
        EXPECT_EQ(port, SerialLines::kInvalidHandle);
        EXPECT_EQ(seen, c.calls);
        EXPECT_EQ(SerialLines::LastOpenFailure().fault, SerialLines::OpenFault::NotSerialPort);
        EXPECT_EQ(SerialLines::LastOpenFailure().reason, c.reason);
        EXPECT_EQ(Diagnosis::OpenFailed(c.name), std::string(c.name) + ": not a serial port");
    }
    // Serial ports, for contrast, the first right after the virtual
    // consoles: opened and made exclusive.
    for (const auto& [name, number] : {std::pair{"COM1", 64u}, std::pair{"ttyS4", 68u}}) {
        SCOPED_TRACE(name);
        FakeSerialDevice::Reset();
        FakeSerialDevice::device = CharDevice(4, number);
        seen.clear();
        EXPECT_NE(SerialLines::Open(name), SerialLines::kInvalidHandle);
        EXPECT_EQ(seen, (std::vector<std::string>{"open /dev/ttyS" + std::to_string(number - 64), "ioctl"}));
    }
    Posix::Use(saved);
}

// A device node put in the checked one's place between the check and the
// open: what the descriptor leads to is not what was checked. Refused
// before any ioctl, whatever differs: the node, the device it stands for,
// or the file system it is on.
struct stat swapped;
int SwappedFstat(int, struct stat* st)
{
    *st = swapped;
    return 0;
}

TEST(RefusedRace, ADeviceNodeSwappedBetweenTheCheckAndTheOpenIsRefused)
{
    using FakeSerialDevice::CharDevice;
    struct stat otherNode = CharDevice(4, 65), otherDevice = CharDevice(4, 66), otherFileSystem = CharDevice(4, 65);
    otherNode.st_ino += 1;
    otherDevice.st_ino = otherNode.st_ino - 1;  // the same node number, another device's numbers
    otherFileSystem.st_dev += 1;
    Posix::Calls calls = FakeSerialDevice::With(FakeOpen, FakeIoctl, FakeClose);
    calls.fstat = SwappedFstat;
    const Posix::Calls saved = Posix::Use(calls);
    for (const struct stat& st : {otherNode, otherDevice, otherFileSystem}) {
        swapped = st;
        seen.clear();
        EXPECT_EQ(SerialLines::Open("ttyS1"), SerialLines::kInvalidHandle);
        EXPECT_EQ(seen, (std::vector<std::string>{"open /dev/ttyS1", "close"}));
        EXPECT_EQ(SerialLines::LastOpenFailure().reason, "replaced while it was opened");
    }
    swapped = CharDevice(4, 65);  // the same: opened
    seen.clear();
    EXPECT_NE(SerialLines::Open("ttyS1"), SerialLines::kInvalidHandle);
    EXPECT_EQ(seen, (std::vector<std::string>{"open /dev/ttyS1", "ioctl"}));
    Posix::Use(saved);
}

// Files of the test's own, on the real system calls.
class RefusedPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ofstream(scratch_.At("file")) << "not a port\n";
        ASSERT_EQ(mkfifo(scratch_.At("fifo").c_str(), 0600), 0);
        ASSERT_EQ(pipe(pipe_), 0);
    }
    void TearDown() override
    {
        close(pipe_[0]);
        close(pipe_[1]);
    }

    // Each with the reason the driver gives.
    std::vector<std::pair<std::string, std::string>> Paths() const
    {
        return {
            {scratch_.At("file"), "a regular file"},
            {scratch_.At("fifo"), "a FIFO"},
            {"/dev/.." + scratch_.At("file"), "a regular file"},
            {"/dev/../proc/self/stat", "a regular file"},
            {"/proc/self/fd/" + std::to_string(pipe_[0]), "a FIFO"},
        };
    }

    ScratchDir scratch_;
    int pipe_[2] = {-1, -1};
};

TEST_F(RefusedPath, FilesFifosAndPathsOutOfDevAreRefusedAndLeftAsTheyWere)
{
    for (const auto& [path, reason] : Paths()) {
        SCOPED_TRACE(path);
        I2C::OpenPort(path);
        EXPECT_EQ(I2C::PortHandle, SerialLines::kInvalidHandle);
        EXPECT_EQ(SerialLines::LastOpenFailure().fault, SerialLines::OpenFault::NotSerialPort);
        EXPECT_EQ(SerialLines::LastOpenFailure().reason, reason);
        EXPECT_EQ(Diagnosis::OpenFailed(path), path + ": not a serial port");
        I2C::ClosePort();
    }
    EXPECT_EQ(Slurp(scratch_.At("file")), "not a port\n");
}

// Run by the test below only, under strace, with the paths in the
// environment.
TEST_F(RefusedPath, DISABLED_OpenEachUnderStrace)
{
    std::istringstream paths(std::getenv("DS162X_REFUSED") ? std::getenv("DS162X_REFUSED") : "");
    for (std::string path; std::getline(paths, path, '\n');) {
        I2C::OpenPort(path);
        EXPECT_EQ(I2C::PortHandle, SerialLines::kInvalidHandle) << path;
        I2C::ClosePort();
    }
}

TEST_F(RefusedPath, StraceSeesNeitherAnOpenNorAnIoctlOnThem)
{
    if (std::system("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no strace";
    std::string list;
    for (const auto& entry : Paths())
        if (entry.first.find("/proc/") != 0)  // that descriptor is this process's own
            list += entry.first + "\n";
    ASSERT_EQ(setenv("DS162X_REFUSED", list.c_str(), 1), 0);
    const std::string log = scratch_.At("strace.log");
    // LeakSanitizer, in a sanitized build, cannot run under ptrace.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=open,openat,ioctl -o '" + log +
                                "' /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_also_run_disabled_tests --gtest_color=no"
                                " --gtest_filter=RefusedPath.DISABLED_OpenEachUnderStrace >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string trace = Slurp(log);
    ASSERT_NE(trace.find("openat"), std::string::npos) << "strace traced the run";
    // The bus goes on, on the invalid handle: its line changes reach no
    // descriptor (EBADF). The only other ioctls are the test program's own,
    // on its standard streams.
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("ioctl(");
        if (at == std::string::npos)
            continue;
        const std::string fd = line.substr(at + 6, line.find(',', at) - at - 6);
        EXPECT_TRUE(fd == "-1" || fd == "0" || fd == "1" || fd == "2") << line;
    }
    EXPECT_EQ(trace.find(scratch_.At("file") + "\""), std::string::npos) << "opened:\n" << trace;
    EXPECT_EQ(trace.find(scratch_.At("fifo")), std::string::npos) << "opened:\n" << trace;
}

// A link put where the device was, between the check and the open (here:
// before the open, after a resolve that saw none): not followed.
std::string racedLink;
std::string ResolveBeforeTheLink(const char*) { return racedLink; }

TEST(RefusedRace, ALinkThatAppearsAfterTheCheckIsNotFollowed)
{
    PseudoTerminal pty;
    racedLink = "/dev/shm/ds162x-race-" + std::to_string(getpid());
    if (symlink(pty.Path().c_str(), racedLink.c_str()) != 0)
        GTEST_SKIP() << "no /dev/shm to put a link in";
    Posix::Calls raced = Posix::SystemCalls();
    raced.resolve = ResolveBeforeTheLink;
    const Posix::Calls saved = Posix::Use(raced);
    const SerialLines::Handle port = SerialLines::Open(racedLink);
    Posix::Use(saved);
    unlink(racedLink.c_str());
    EXPECT_EQ(port, SerialLines::kInvalidHandle);
    SerialLines::Close(port);
    EXPECT_EQ(SerialLines::LastOpenFailure().fault, SerialLines::OpenFault::NotSerialPort);
    EXPECT_EQ(SerialLines::LastOpenFailure().reason, "replaced while it was opened");
}

// The program's own terminal, made for a child that has no other: a
// pseudo-terminal it opens as a session leader becomes its controlling
// terminal. Driving its lines would hang up the session.
TEST(RefusedTerminal, TheProgramsOwnTerminalIsRefused)
{
    PseudoTerminal pty;
    ASSERT_NE(pty.Path(), "");
    const pid_t child = fork();
    if (child == 0) {
        if (setsid() < 0)
            _exit(10);
        const int own = open(pty.Path().c_str(), O_RDWR);  // no O_NOCTTY: takes it
        if (own < 0)
            _exit(11);
        const bool refused = SerialLines::Open(pty.Path()) == SerialLines::kInvalidHandle &&
                             SerialLines::LastOpenFailure().reason == "the program's own terminal";
        _exit(refused ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setsid, 11 open, 12 not refused";

    // Not the own terminal of this process: a port to the driver.
    const SerialLines::Handle port = SerialLines::Open(pty.Path());
    EXPECT_NE(port, SerialLines::kInvalidHandle);
    SerialLines::Close(port);
}

// The same past minor 255, where the kernel's number for the controlling
// terminal splits the minor in two (/dev/pts/256 and on): pseudo-terminals
// are held open until one gets such a number.
TEST(RefusedTerminal, TheProgramsOwnTerminalPastMinor255IsRefused)
{
    std::vector<std::unique_ptr<PseudoTerminal>> held;
    struct stat st {};
    while (held.size() < 1024) {
        held.push_back(std::make_unique<PseudoTerminal>());
        if (held.back()->Path().empty() || stat(held.back()->Path().c_str(), &st) != 0 || minor(st.st_rdev) > 255)
            break;
    }
    if (minor(st.st_rdev) <= 255)
        GTEST_SKIP() << "no pseudo-terminal past minor 255 (" << held.size() << " opened)";
    const std::string path = held.back()->Path();
    held.erase(held.begin(), held.end() - 1);  // the others are not needed
    const pid_t child = fork();
    if (child == 0) {
        if (setsid() < 0)
            _exit(10);
        if (open(path.c_str(), O_RDWR) < 0)
            _exit(11);
        const bool refused = SerialLines::Open(path) == SerialLines::kInvalidHandle &&
                             SerialLines::LastOpenFailure().reason == "the program's own terminal";
        _exit(refused ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << path << ": 10 setsid, 11 open, 12 not refused";
}

}  // namespace

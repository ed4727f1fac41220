// The probe as a process: interrupted by a signal, started without its
// standard descriptors, or writing its trace onto a file system that takes
// no more. The real probe runs on a pseudo-terminal (which opens like a
// serial port and refuses the modem lines), the demo on its simulated
// adapter; each in a directory of its own that must end up as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/PseudoTerminal.h"
#include "tests/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

class ProbeProcess : public ::testing::Test {
protected:
    std::set<std::string> Entries() const { return dir_.Entries(); }

    // Whether the temporary trace has appeared (waits a while for it).
    bool TemporaryAppears() const
    {
        for (int i = 0; i < 500; ++i) {
            for (const auto& name : Entries())
                if (name.size() > 8 && name.compare(name.size() - 8, 8, ".partial") == 0)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    struct Outcome {
        int exit = -1;    // the exit status, when it exited
        int signal = 0;   // the signal that ended it, when one did
        std::string out;
        std::string err;
    };

    // Runs program with args; in the child, prepare runs just before the
    // program starts (after stdout and stderr go to log files), and the
    // parent calls meanwhile with the child's pid while it runs.
    Outcome Start(const char* program, const std::vector<std::string>& args,
                  const std::function<void()>& prepare = {}, const std::function<void(pid_t)>& meanwhile = {})
    {
        const std::string out = logs_.At("out"), err = logs_.At("err");
        const pid_t pid = fork();
        if (pid == 0) {
            for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
                signal(s, SIG_DFL);  // as a shell starts a program
            // The logs' own descriptors close at the exec; only their copies
            // on 1 and 2 reach the program.
            dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600), 1);
            dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600), 2);
            if (prepare)
                prepare();
            std::vector<char*> argv{const_cast<char*>(program)};
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program, argv.data());
            _exit(127);
        }
        if (meanwhile)
            meanwhile(pid);
        int status = 0;
        waitpid(pid, &status, 0);
        Outcome o;
        if (WIFEXITED(status))
            o.exit = WEXITSTATUS(status);
        if (WIFSIGNALED(status))
            o.signal = WTERMSIG(status);
        o.out = Slurp(out);
        o.err = Slurp(err);
        return o;
    }

    ScratchDir dir_;
    ScratchDir logs_{"_logs"};
    PseudoTerminal terminal_;
    const std::string pty_ = terminal_.Path();
};

TEST_F(ProbeProcess, ASignalRemovesTheTemporaryTraceAndEndsTheProbeAsItWould)
{
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        const auto o = Start(THERMO_PROBE, {"--vcd", dir_.At("t.vcd"), pty_}, {}, [&](pid_t pid) {
            EXPECT_TRUE(TemporaryAppears()) << strsignal(s);
            kill(pid, s);
        });
        EXPECT_EQ(o.signal, s) << strsignal(s) << "; exit " << o.exit << "; " << o.err;
        EXPECT_EQ(Entries(), std::set<std::string>{}) << strsignal(s);
    }

    // The reader of its output gone: the first reading meets a closed pipe.
    const auto o = Start(THERMO_PROBE, {"--vcd", dir_.At("t.vcd"), "-a", "0", pty_}, [] {
        int pipeEnds[2];
        if (pipe(pipeEnds) == 0) {
            close(pipeEnds[0]);
            dup2(pipeEnds[1], 1);
        }
    });
    EXPECT_EQ(o.signal, SIGPIPE) << "exit " << o.exit << "; " << o.err;
    EXPECT_EQ(Entries(), std::set<std::string>{});
}

TEST_F(ProbeProcess, StartedWithoutStandardDescriptorsNoFileTakesTheirPlace)
{
    for (const std::vector<int>& closed : {std::vector<int>{1}, std::vector<int>{0, 1, 2}}) {
        const auto o = Start(THERMO_PROBE, {"--vcd", dir_.At("t.vcd"), "-a", "0", pty_}, [&] {
            for (int fd : closed)
                close(fd);
        });
        EXPECT_EQ(o.exit, 1) << "no chip on a pseudo-terminal";
        const std::string trace = Slurp(dir_.At("t.vcd"));
        EXPECT_EQ(trace.rfind("$version", 0), 0u);
        EXPECT_EQ(trace.find("ADDR0"), std::string::npos) << "a reading went into the trace";
        EXPECT_EQ(Entries(), std::set<std::string>{"t.vcd"});
        fs::remove(dir_.At("t.vcd"));
    }
}

TEST_F(ProbeProcess, ATraceThatCannotBeWrittenSaysWhyAfterTheReadings)
{
    // The file system takes no more than 4 KiB from this process (a write
    // beyond fails with EFBIG, as a full disk fails with ENOSPC).
    const auto o = Start(THERMO_PROBE_DEMO, {"--vcd", dir_.At("t.vcd"), "COM1"}, [] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit small{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &small);
    });
    EXPECT_EQ(o.exit, 2);
    EXPECT_NE(o.out.find("COM1 ADDR0 (0x48): 21.000°C\n"), std::string::npos) << o.out;
    EXPECT_EQ(o.err, "ds162x-probe: cannot write " + dir_.At("t.vcd") + ": File too large\n");
    EXPECT_EQ(Entries(), std::set<std::string>{});
}

// Whether the process waits in a write to a pipe, and whether a signal sent
// to it has yet to be delivered (from its /proc entry).
bool WritingToAPipe(pid_t pid)
{
    return Slurp("/proc/" + std::to_string(pid) + "/wchan").find("pipe_write") != std::string::npos;
}
bool SignalPending(pid_t pid)
{
    std::istringstream status(Slurp("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if ((line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) && std::stoull(line.substr(7), nullptr, 16))
            return true;
    return false;
}

// Whether the process has ended (it waits for its parent as a zombie).
bool Ended(pid_t pid)
{
    const std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name = stat.rfind(')');
    return name == std::string::npos || stat.compare(name, 3, ") Z") == 0;
}

// Fills the pipe's buffer, so that the next write to it waits for the
// reader; returns how much went in.
std::size_t Fill(int writeEnd)
{
    const int flags = fcntl(writeEnd, F_GETFL);
    fcntl(writeEnd, F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, 'x');
    std::size_t filled = 0;
    for (ssize_t n; (n = write(writeEnd, block.data(), block.size())) > 0;)
        filled += static_cast<std::size_t>(n);
    fcntl(writeEnd, F_SETFL, flags);
    return filled;
}

// Once the probe waits in a write of its output, asks it to stop and waits
// until the request has been delivered.
void StopWhileWriting(pid_t pid)
{
    bool blocked = false;
    for (int i = 0; i < 1000 && !(blocked = WritingToAPipe(pid)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(blocked) << "the probe never blocked writing its output";
    kill(pid, SIGTERM);
    for (int i = 0; i < 1000 && SignalPending(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The logger blocked writing to a pipe that takes nothing (a reader that has
// not caught up) when a termination request comes: the write goes on once
// the reader reads again, and the session then stops as from any other
// point. Here the pipe is full before the probe starts, so the header's
// write is the one that blocks, and no period is read (status 1).
TEST_F(ProbeProcess, AStopWhileAWriteWaitsForTheReaderEndsTheSessionCleanly)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::size_t filled = Fill(ends[1]);

    std::string drained;
    const auto o = Start(THERMO_PROBE_DEMO, {"--watch", "-a", "0", "COM1"},
        [&] {
            dup2(ends[1], 1);
            close(ends[0]);
            close(ends[1]);
        },
        [&](pid_t pid) {
            close(ends[1]);
            StopWhileWriting(pid);
            char buffer[4096];  // the reader catches up
            for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
                drained.append(buffer, static_cast<std::size_t>(n));
            close(ends[0]);
        });
    EXPECT_EQ(o.exit, 1) << "signal " << o.signal << "; " << o.err;
    EXPECT_EQ(o.err, "ds162x-probe: no period was read on COM1\n");
    ASSERT_GE(drained.size(), filled);
    EXPECT_EQ(drained.find_first_not_of('x'), filled) << "what was in the pipe comes first";
    EXPECT_EQ(drained.substr(filled), "time,port,address,celsius,status\n");
}

// A second request while the write still waits ends the probe as the
// signal would: a reader that never reads again cannot keep it.
TEST_F(ProbeProcess, ASecondStopEndsTheProbeWhoseWriteNeverGoesOn)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    Fill(ends[1]);

    const auto o = Start(THERMO_PROBE_DEMO, {"--watch", "-a", "0", "COM1"},
        [&] {
            dup2(ends[1], 1);
            close(ends[0]);
            close(ends[1]);
        },
        [&](pid_t pid) {
            close(ends[1]);
            StopWhileWriting(pid);
            kill(pid, SIGTERM);
            for (int i = 0; i < 500 && !Ended(pid); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            close(ends[0]);  // only now: no reader left would end it by itself
        });
    EXPECT_EQ(o.signal, SIGTERM) << "exit " << o.exit << "; " << o.err;
}

}  // namespace

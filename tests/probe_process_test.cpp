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

}  // namespace

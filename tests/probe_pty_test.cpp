// The probe on the system's serial driver, pointed at a pseudo-terminal: it
// opens like a serial port but refuses every modem-line ioctl.
#include <gtest/gtest.h>

#include <sstream>

#include "probe/Program.h"
#include "probe/cli/CommandLine.h"
#include "probe/oneshot/OneShot.h"
#include "tests/PseudoTerminal.h"
#include "tests/ScratchDir.h"

TEST(ProbeOnAPseudoTerminal, ReportsThePortRefusingItsLinesAndTracesWhatItDrove)
{
    PseudoTerminal terminal;
    const std::string pts = terminal.Path();
    const ScratchDir dir;
    const std::string vcd = dir.At("pty.vcd");

    std::ostringstream out, err;
    EXPECT_EQ(Probe::Run({"-a", "3", "--vcd", vcd, pts}, out, err), Probe::kNoChipAnswered);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(), pts + " ADDR3 (0x4B): the adapter stopped answering (a line change failed)\n");

    const std::string trace = Slurp(vcd);
    EXPECT_NE(trace.find("$timescale 1ns $end"), std::string::npos);
    EXPECT_NE(trace.find(" cts $end"), std::string::npos) << "CTS samples as a signal of their own";

    std::ostringstream out2, err2;
    EXPECT_EQ(Probe::Run({"/nonexistent/ttyX"}, out2, err2), Probe::kUsageOrPortError);
    EXPECT_EQ(err2.str(), "ds162x-probe: cannot open /nonexistent/ttyX: no such device (unplugged?) "
                          "[No such file or directory]\n");
}

// The adapter's self-test on a terminal without modem lines: its first line
// change fails, and the check says so, without claiming changes it never
// made.
TEST(ProbeOnAPseudoTerminal, CheckSaysTheLinesFailedAndStopsThere)
{
    PseudoTerminal terminal;
    const std::string pts = terminal.Path();
    std::ostringstream out, err;
    EXPECT_EQ(Probe::Run({"--check", "-a", "3", pts}, out, err), Probe::kNoChipAnswered);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(), pts + ": the adapter stopped answering (a line change failed)\n" + pts +
                             ": RTS (SCL) cannot be checked so: nothing reads it back (a chip that "
                             "answers below shows it works)\n" +
                             pts + " ADDR3 (0x4B): the adapter stopped answering (a line change failed)\n");
}

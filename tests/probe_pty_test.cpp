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

// The probe on the system's serial driver, pointed at a pseudo-terminal: it
// opens like a serial port but refuses every modem-line ioctl.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "probe/Probe.h"

TEST(ProbeOnAPseudoTerminal, ReportsThePortRefusingItsLinesAndTracesWhatItDrove)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string pts = ptsname(master);
    const std::string vcd = ::testing::TempDir() + "ds162x_pty.vcd";

    std::ostringstream out, err;
    EXPECT_EQ(Probe::Run({"-a", "3", "--vcd", vcd, pts}, out, err), Probe::kNoChipAnswered);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(), pts + " ADDR3 (0x4B): the port refused a line change or status query "
                               "(no modem lines, or the adapter was unplugged)\n");

    std::ifstream in(vcd);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("$timescale 1ns $end"), std::string::npos);
    EXPECT_NE(text.str().find(" cts $end"), std::string::npos) << "CTS samples as a signal of their own";
    close(master);

    std::ostringstream out2, err2;
    EXPECT_EQ(Probe::Run({"/nonexistent/ttyX"}, out2, err2), Probe::kUsageOrPortError);
    EXPECT_EQ(err2.str(), "ds162x-probe: cannot open /nonexistent/ttyX: /nonexistent/ttyX: No such file or directory\n");
}

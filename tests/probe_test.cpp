// The adapter probe on the simulated adapter: what it prints, its exit
// statuses, and its waveform traces.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bus/I2C.h"
#include "bus/PortList.h"
#include "probe/Bus.h"
#include "probe/Messages.h"
#include "probe/Program.h"
#include "probe/cli/CommandLine.h"
#include "probe/oneshot/ListPorts.h"
#include "probe/oneshot/OneShot.h"
#include "sensor/CtsLearning.h"
#include "sensor/Diagnosis.h"
#include "sensor/Sensor.h"
#include "sim/Simulation.h"
#ifdef _WIN32
#include "tests/FakeSerialComm.h"
#else
#include "tests/FakeSysfs.h"
#endif
#include "tests/ScratchDir.h"
#include "tests/SigrokDecode.h"

namespace {

// Runs the probe inside the test process: RunProbe passes arguments to Probe::Run with string
// streams for its two outputs, and the tests compare the exit status and texts with what a user
// should see. Tests that need a fault in a chip or adapter use the ProbeOneAddress fixture, which
// opens the simulated port itself and calls ProbeAddress directly. The trace tests write into a
// scratch directory and read the file back. The simulator's state is shared by the whole process,
// so a test can look at an adapter through Sim::Find after the run has returned.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// The probe sets up its simulated ports first; setUp then changes them.
Outcome RunProbe(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int status = Probe::Run(args, out, err);
    return {status, out.str(), err.str()};
}

// Tests by opening for reading, so a file that exists but cannot be read counts as absent.
bool Exists(const std::string& path) { return std::ifstream(path).good(); }

TEST(Probe, ReportsEachAddressAndExitsByWhetherAChipAnswered)
{
    // Without -a all eight addresses are tried, and two answers out of eight are enough for status
    // 0.
    const auto all = RunProbe({"COM1"});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.err, "");
    // The whole text is compared, which pins the order of the lines and the rounding. For the
    // DS1624, 21.59 * 32 = 690.88 is cut to 690, and 690 / 32 = 21.5625 is printed with three
    // decimals as 21.563.
    EXPECT_EQ(all.out,
              "COM1 ADDR0 (0x48): 21.000°C\n"   // DS1621: half degrees, 21.3 rounds down
              "COM1 ADDR1 (0x49): 21.563°C\n"   // DS1624: 1/32 degC, 21.59 -> 21.5625
              "COM1 ADDR2 (0x4A): no chip answers\n"
              "COM1 ADDR3 (0x4B): no chip answers\n"
              "COM1 ADDR4 (0x4C): no chip answers\n"
              "COM1 ADDR5 (0x4D): no chip answers\n"
              "COM1 ADDR6 (0x4E): no chip answers\n"
              "COM1 ADDR7 (0x4F): no chip answers\n");

    // A silent address is a result, not an error: the line still goes to standard output, and only
    // the status changes to 1.
    const auto empty = RunProbe({"--address", "7", "COM1"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.out, "COM1 ADDR7 (0x4F): no chip answers\n");
}

TEST(Probe, BadArgumentsAndUnopenablePortsExitWithTwoAndSayWhy)
{
    struct Row { std::vector<std::string> args; std::string says; };
    const std::vector<Row> table = {
        {{}, "no port given"},
        {{"-a", "8", "COM1"}, "--address: must be 0..7, not '8'"},
        {{"-a"}, "--address needs a value"},
        {{"COM1", "COM2"}, "only one port"},
        {{"--frobnicate", "COM1"}, "unknown option --frobnicate"},
        {{"COM0"}, "'COM0' is not a port name"},
        {{"COM257"}, "'COM257' is not a port name"},
        {{"--list", "COM1"}, "--list takes no port"},
        // Through a link under /dev a port may have any name; these would break
        // the outputs it goes into, and are said without acting on the terminal.
        {{"/dev/serial/by-id/usb-\x1b]0;x\x07"}, "'/dev/serial/by-id/usb-\\x1B]0;x\\x07' is not a port name: it "
                                                "holds a control character or bytes that are not UTF-8"},
        {{"/dev/serial/by-id/usb-\xff"}, "'/dev/serial/by-id/usb-\\xFF' is not a port name"},
        {{"/dev/serial/by-id/usb-\xc2\x9b" "2J"}, "'/dev/serial/by-id/usb-\\xC2\\x9B2J' is not a port name"},
        {{"--\x1b[2J", "COM1"}, "unknown option --\\x1B[2J"},
        {{"--vcd", "", "COM1"}, "--vcd: needs a file name"},
        {{"--vcd", "a.vcd", "--vcd", "", "COM1"}, "--vcd: needs a file name"},
        {{"--vcd=", "COM1", "COM1"}, "--vcd needs a value"},  // not a trace named COM1
        {{"COM5"}, "cannot open " + Diagnosis::PortLabel("COM5") + ": no such device (unplugged?) [no simulated adapter attached]"},
#ifndef _WIN32
        {{"ttyUSB0"}, "cannot open ttyUSB0: no such device"},
#else
        {{"ttyUSB0"}, "'ttyUSB0' is not a port name"},
#endif
    };
    for (const auto& row : table) {
        const auto r = RunProbe(row.args);
        EXPECT_EQ(r.status, 2) << row.says;
        EXPECT_EQ(r.out, "") << row.says;
        EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find_first_of("\x1b\x07\xff"), std::string::npos) << row.says;
    }
    EXPECT_NE(RunProbe({"-x"}).err.find("Usage: ds162x-probe-demo [--check]"), std::string::npos);
}

// The demo says its own name, and lists the ports it simulates, not the
// machine's.
TEST(Probe, TheDemoNamesItselfAndListsItsSimulatedPorts)
{
    const auto help = RunProbe({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: ds162x-probe-demo [--check]", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("\n       ds162x-probe-demo --list\n"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("\n                         [--settle MS] [--address N]... PORT\n"), std::string::npos)
        << "the continued line under --watch: " << help.out;
    EXPECT_NE(help.out.find("--vcd FILE"), std::string::npos);
    EXPECT_EQ(RunProbe({"-V"}).out, "ds162x-probe-demo " THERMO_VERSION "\n");

    const auto list = RunProbe({"--list"});
    EXPECT_EQ(list.status, 0);
    const std::string ftdi =
#ifndef _WIN32
        "COM9  (simulated)  simulated, FTDI FT232R, bit-bang       a DS1621 at ADDR0, behind an FTDI FT232R "
        "read in bit-bang mode\n";
#else
        "";
#endif
    EXPECT_EQ(list.out,
              "COM1  (simulated)  simulated, CTS read on request         a DS1621 at ADDR0 and a DS1624 at ADDR1\n"
              "COM2  (simulated)  simulated, CTS reported late (cached)  a DS1621 at ADDR0, behind an adapter "
              "whose CTS status comes every 4 ms\n"
              "COM3  (simulated)  -                                      no adapter\n"
              "COM4  (simulated)  -                                      no adapter\n" +
                  ftdi);
    EXPECT_EQ(RunProbe({"-l"}).out, list.out);
    // What it lists is what it reads.
    EXPECT_EQ(RunProbe({"-a", "1", "COM1"}).out, "COM1 ADDR1 (0x49): 21.563°C\n");
    EXPECT_EQ(RunProbe({"--settle", "7", "-a", "0", "COM2"}).out, "COM2 ADDR0 (0x48): 19.500°C\n");
#ifndef _WIN32
    EXPECT_EQ(RunProbe({"-a", "0", "COM9"}).out, "COM9 ADDR0 (0x48): 20.500°C\n");
    EXPECT_EQ(RunProbe({"--serial-lines", "-a", "0", "COM9"}).out, "COM9 ADDR0 (0x48): 20.500°C\n");
#endif
}

// Outside text in a message: control characters (C0, DEL, C1) and bytes
// that are not UTF-8 escaped, every valid character kept.
TEST(Messages, ShowControlCharactersAndBytesThatAreNotUtf8Escaped)
{
    const std::vector<std::pair<std::string, std::string>> table = {
        {"ttyUSB0 21.5\xc2\xb0""C \xe2\x82\xac \xf0\x9f\x8c\xa1", "ttyUSB0 21.5\xc2\xb0""C \xe2\x82\xac \xf0\x9f\x8c\xa1"},
        {"a\tb\nc\rd\x7f", "a\\x09b\\x0Ac\\x0Dd\\x7F"},
        {"\xc2\x80\xc2\x9f\xc2\xa0", "\\xC2\\x80\\xC2\\x9F\xc2\xa0"},        // C1 controls; U+00A0 kept
        {"\xc0\xaf \xe0\x80\xaf", "\\xC0\\xAF \\xE0\\x80\\xAF"},                  // overlong
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},                                      // a UTF-16 surrogate
        {"\xf4\x90\x80\x80 \xf5", "\\xF4\\x90\\x80\\x80 \\xF5"},                   // past U+10FFFF
        {"cut \xe2\x82", "cut \\xE2\\x82"},
        {"C:\\logs\\x.csv", "C:\\logs\\x.csv"},                                  // a backslash as it is
    };
    for (const auto& [text, shown] : table) {
        EXPECT_EQ(Probe::Shown(text), shown);
        EXPECT_EQ(Probe::IsPrintable(text), text == shown) << shown;
        EXPECT_EQ(Probe::Shown(shown), shown) << "shown twice, the same";
    }
}

// --check tests the adapter before the probe: on COM1 CTS follows at once;
// on COM2 it comes late, from a status the driver keeps. The probe learns
// that at the open by itself and reads right; an explicit --settle decides
// in its place, and one too short gives no reading, never a wrong one.
TEST(Probe, CheckTellsALateCtsAndTheProbeWaitsForIt)
{
    const auto good = RunProbe({"--check", "-a", "0", "COM1"});
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.out,
              "COM1: SDA (DTR) driven low and released 20 times with SCL (RTS) high, CTS read after each change\n"
              "COM1: CTS follows DTR at once (the driver reads it on request)\n"
              "COM1: RTS (SCL) cannot be checked so: nothing reads it back (a chip that answers below "
              "shows it works)\n"
              "COM1 ADDR0 (0x48): 21.000°C\n");

    const auto late = RunProbe({"--check", "-a", "0", "COM2"});
    EXPECT_EQ(late.status, 0);
    EXPECT_NE(late.out.find("COM2: CTS follows DTR only after 3.8 ms (median), 3.8 ms at most (a cached "
                            "status): use --settle 6\n"),
              std::string::npos) << late.out;
    EXPECT_NE(late.out.find("COM2 ADDR0 (0x48): 19.500°C"), std::string::npos) << late.out;

    const auto settled = RunProbe({"--settle", "7", "COM2"});
    EXPECT_EQ(settled.status, 0);
    EXPECT_EQ(settled.out.substr(0, settled.out.find('\n')), "COM2 ADDR0 (0x48): 19.500°C");
    EXPECT_EQ(RunProbe({"--settle", "1", "-a", "0", "COM2"}).status, 1) << "too short a wait";

    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"--settle", "1001", "COM2"}, "--settle: must be 0 to 1000 whole milliseconds, not '1001'"},
        {{"--settle", "-1", "COM2"}, "--settle"},
        {{"--settle", "2.5", "COM2"}, "--settle: must be 0 to 1000 whole milliseconds, not '2.5'"},
        {{"--check", "--watch", "COM1"}, "--check tests the adapter before one probe"},
    };
    for (const auto& [args, says] : bad) {
        const auto r = RunProbe(args);
        EXPECT_EQ(r.status, 2) << says;
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    }
    std::string error;
    const auto top = Probe::ParseArguments({"--settle", "1000", "COM2"}, error);
    ASSERT_TRUE(top) << "the documented top: " << error;
    EXPECT_EQ(top->settle, std::chrono::milliseconds(1000));
}

// The ports the thermometer lists, from a fake system: nothing is opened.
// (The demo's --list shows its simulated ports instead: the list itself,
// on the system's finder.)
TEST(Probe, ListsThePortsWithTheDeviceBehindEach)
{
    Sim::Reset();
    const PortList::Finder finder = PortList::UseFinder(nullptr);
#ifdef _WIN32
    FakeSerialComm map{{"\\Device\\Serial0", "COM1"}, {"\\Device\\VCP0", "COM10"},
                        {"\\Device\\USBSER000", "COM5"}};
    const std::string expected =
        "COM1   COM1       serial, CTS read on request                     \\Device\\Serial0\n"
        "COM2   COM2       -                                               (nothing found)\n"
        "COM3   COM3       -                                               (nothing found)\n"
        "COM4   COM4       -                                               (nothing found)\n"
        "COM5   \\\\.\\COM5   usbser (CDC-ACM), never reports CTS (unusable)  \\Device\\USBSER000\n"
        "COM10  \\\\.\\COM10  FTDI, CTS not known                             \\Device\\VCP0\n";
#else
    FakeSysfs sys;
    sys.AddSerial8250("ttyS0", "pnp0/00:01/00:01:0/00:01:0.0", 4, "0x3F8");
    sys.AddSerial8250("ttyS4", "platform/serial8250/serial8250:0/serial8250:0.4", 0, "0x0");
    sys.AddTty("ttyUSB0", "usb1/1-2/1-2:1.0/ttyUSB0", {}, "ftdi_sio");
    sys.Write("devices/usb1/1-2/product", "FT232R USB UART");
    sys.AddTty("ttyACM0", "usb1/1-3/1-3:1.0", {}, "cdc_acm");
    sys.AddTty("ttyUSB1", "usb1/1-4/1-4:1.0/ttyUSB1", {}, "ch341-uart");
    sys.Write("devices/usb1/1-4/product", "USB Serial");
    const std::string expected =
        "COM1     /dev/ttyS0    8250, CTS read on request               UART at I/O port 0x3F8\n"
        "COM2     /dev/ttyS1    -                                       (nothing found)\n"
        "COM3     /dev/ttyS2    -                                       (nothing found)\n"
        "COM4     /dev/ttyS3    -                                       (nothing found)\n"
        "ttyUSB0  /dev/ttyUSB0  ftdi_sio, CTS read on request           FT232R USB UART\n"
        "ttyUSB1  /dev/ttyUSB1  ch341-uart, CTS reported late (cached)  USB Serial\n"
        "ttyACM0  /dev/ttyACM0  cdc_acm, never reports CTS (unusable)   (nothing found)\n";
#endif
    std::ostringstream out;
    Probe::ListPorts(out);
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ(Sim::TotalDriverCalls(), 0u) << "listing opens nothing";

    // The probe takes every port it lists.
    for (const auto& port : PortList::Listed()) {
        std::string error;
        EXPECT_TRUE(Probe::ParseArguments({port.name}, error)) << port.name << ": " << error;
    }
    PortList::UseFinder(finder);
}

// The probe's own set-up runs inside Run; faults are switched on through
// the chips' and adapter's state, which a Run keeps if we set it up first
// and then skip the set-up. So these go one level down, to ProbeAddress.
class ProbeOneAddress : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sim::Reset();
        adapter_ = &Sim::Attach("COM3");
        chip_ = &adapter_->AddDS1621(5);
        chip_->SetTemperature(-0.5);
        CtsLearning::LearnEachOpen();
        std::ostringstream err;
        Probe::OpenPort("COM3", err);
    }
    void TearDown() override { I2C::ClosePort(); }

    // Both point to objects the simulator owns; the fixture sets them anew before each test and
    // never deletes them.
    Sim::Adapter* adapter_ = nullptr;
    Sim::DS1621* chip_ = nullptr;
};

TEST_F(ProbeOneAddress, SaysWhyAReadingFailed)
{
    const auto r = Probe::ProbeAddress(5);
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(Probe::ResultLine(r), "ADDR5 (0x4D): -0.500°C");

    // Each fault is taken back before the next is set, so that every message has one cause. 0x0B
    // has the top bit, DONE, clear; a finished conversion would read 0x8B.
    chip_->SetConversionNeverFinishes(true);
    EXPECT_EQ(Probe::ProbeAddress(5).why, "conversion not finished in time (configuration 0x0B)");
    chip_->SetConversionNeverFinishes(false);

    chip_->SetAcknowledge(false);
    EXPECT_EQ(Probe::ResultLine(Probe::ProbeAddress(5)), "ADDR5 (0x4D): no chip answers");
    chip_->SetAcknowledge(true);

    // Every bit reads 0: not a conversion that is not done.
    adapter_->SetSdaStuckLow(true);
    // An acknowledge is SDA held low, so a stuck line seems to acknowledge every byte and cannot
    // be reported as a missing chip.
    EXPECT_EQ(Probe::ProbeAddress(5).why, "SDA reads low all the time: check the wiring");
    adapter_->SetSdaStuckLow(false);

    // Pulled out in the middle of the temperature bytes.
    adapter_->FailDriverCallsAfter(245 + 192 + 100);
    EXPECT_EQ(Probe::ProbeAddress(5).why, "the adapter stopped answering (a line change failed)");
    adapter_->RestoreDriver();
    // A good reading straight after the driver returns shows that the earlier failure leaves
    // nothing behind.
    EXPECT_TRUE(Probe::ProbeAddress(5).valid);

    // Lost during the conversion start, back for the read: the chip's old
    // reading would look valid, and is refused.
    adapter_->FailDriverCallsAfter(100);
    Sensor::StartConversion(5);
    adapter_->RestoreDriver();
    // The new temperature differs from the old -0.5, so the value read below tells whether a
    // conversion took place. The second that passes on the simulated clock rules out a conversion
    // that is merely unfinished.
    chip_->SetTemperature(40.0);
    Sim::Clock::Advance(std::chrono::seconds(1));
    double t = 0;
    // t is written even though the call returns false, so a caller must test the result before
    // using the value.
    EXPECT_FALSE(Sensor::ReadTemperature(5, t));
    EXPECT_EQ(t, -0.5) << "the bits were the old reading's";
    EXPECT_EQ(Diagnosis::ReadingFailed(), "the adapter stopped answering (a line change failed)");
}

TEST(ProbeTrace, TheWaveformDecodesIntoExactlyWhatWasSent)
{
    const ScratchDir dir;
    const std::string vcd = dir.At("trace.vcd");
    ASSERT_EQ(RunProbe({"--vcd", vcd, "-a", "1", "COM1"}).status, 0);

    const std::string file = Slurp(vcd);
    EXPECT_EQ(file.rfind("$version", 0), 0u);
    // The identifiers declared here, ! for scl and " for sda, are the ones the value changes use:
    // 1! and 1" below set both lines high.
    EXPECT_NE(file.find("$var wire 1 ! scl $end"), std::string::npos);
    EXPECT_NE(file.find("$var wire 1 \" sda $end"), std::string::npos);
    EXPECT_NE(file.find("#0\n$dumpvars\n1!\n1\"\n$end\n"), std::string::npos) << "idle bus at time 0";
    // The trace grows under the .partial name, which must be gone once the run has succeeded.
    EXPECT_FALSE(Exists(vcd + ".partial"));

    // This can end the test as skipped, so the checks that need no decoder come before it. In the
    // decoded text, + is an acknowledged byte and - one that is not; address 0x49 appears as 92
    // for writing and 93 for reading. The last two bytes are the temperature: 0x15 is 21 and 0x90
    // / 256 is 0.5625, which gives the 21.563 printed for this chip.
    SIGROK_DECODE_OR_SKIP(decoded, vcd);
    // sigrok's decoder looks for address bits after every start, so the empty
    // start and stop with which a conversion begins reads as part of the
    // start that follows it.
    EXPECT_EQ(decoded,
              "S 92+ AC+ 03+ P S 92+ EE+ P "
              "S 92+ AC+ Sr 93+ 8B- P S 92+ AA+ Sr 93+ 15+ 90- P");
}

TEST(ProbeTrace, NoFileIsLeftWhenTheRunFailsAndAnUnwritableFileStopsItFirst)
{
    const ScratchDir dir;
    const std::string vcd = dir.At("failed.vcd");
    // No adapter is attached to COM4, so the port fails to open, and neither the trace nor its
    // temporary file may remain.
    EXPECT_EQ(RunProbe({"--vcd", vcd, "COM4"}).status, 2);
    EXPECT_FALSE(Exists(vcd));
    EXPECT_FALSE(Exists(vcd + ".partial"));

    const auto r = RunProbe({"--vcd", dir.At("no/such/dir/x.vcd"), "COM1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos);
    EXPECT_EQ(r.out, "");
    // Stops here if the adapter is missing, because the next line dereferences the pointer.
    ASSERT_NE(Sim::Find("COM1"), nullptr);
    // Zero calls show that the trace file is opened before the adapter is touched, so a bad path
    // costs no bus traffic.
    EXPECT_EQ(Sim::Find("COM1")->DriverCalls(), 0u) << "nothing went on the bus";
}

}  // namespace

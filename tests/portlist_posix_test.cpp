// The Linux port list on a fake sysfs tree: which ttys it lists, in which
// order, under which names, and which device each name opens.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bus/PortList.h"
#include "tests/FakeSysfs.h"

namespace {

// Reduces a list to its port names, order and repeats kept, so that one comparison checks
// membership, sorting and duplicates together.
std::vector<std::string> Names(const std::vector<PortList::Port>& ports)
{
    std::vector<std::string> names;
    for (const auto& p : ports)
        names.push_back(p.name);
    return names;
}

// The ports listed after the fixed four, COM1..COM4: those found beyond them.
std::vector<PortList::Port> Beyond()
{
    std::vector<PortList::Port> listed = PortList::Listed();
    // std::ssize is signed, so both arguments of min are ptrdiff_t. The minimum keeps erase inside
    // the vector if fewer than four ports come back; with seven listed, three are left.
    listed.erase(listed.begin(), listed.begin() + std::min<std::ptrdiff_t>(4, std::ssize(listed)));
    return listed;
}

// A machine as they come: 32 ttyS nodes of which two have a UART, a USB
// adapter and a USB modem-class board, and the virtual consoles.
void MakeTypicalMachine(FakeSysfs& sys)
{
    // A UART needs a nonzero type as well as an address: ttyS0 has type 4 and is described by its
    // port, while ttyS1 has an address but type 0 and gets no description.
    sys.AddSerial8250("ttyS0", "pnp0/00:01/00:01:0/00:01:0.0", 4, "0x3F8");
    sys.AddSerial8250("ttyS1", "platform/serial8250/serial8250:0/serial8250:0.1", 0, "0x2F8");
    for (int n = 2; n < 32; ++n) {
        const std::string name = "ttyS" + std::to_string(n);
        // Of these thirty nodes only ttyS5 has both a type and an address. ttyS2 and ttyS3 still
        // appear, but only because they are the devices of COM3 and COM4.
        sys.AddSerial8250(name, "platform/serial8250/serial8250:0/serial8250:0." + std::to_string(n),
                          n == 5 ? 4 : 0, n == 5 ? "0xE020" : "0x0");
    }
    sys.AddTty("ttyUSB0", "pci0000:00/usb1/1-2/1-2:1.0/ttyUSB0", {}, "ftdi_sio");
    // The product string belongs to the USB device 1-2, two directories above the tty's own device
    // directory, so the list has to climb from the tty to find it. The ttyACM0 board has no such
    // file and its description stays empty.
    sys.Write("devices/pci0000:00/usb1/1-2/product", "FT232R USB UART");
    sys.AddTty("ttyACM0", "pci0000:00/usb1/1-3/1-3:1.0", {}, "cdc_acm");
    sys.AddTty("tty1", "");
    sys.AddTty("console", "");
    sys.AddTty("ptmx", "");
}

TEST(PortListPosix, ListsUsbAcmAndRealTtySAfterTheFixedFour)
{
    FakeSysfs sys;
    MakeTypicalMachine(sys);

    // The ttyS nodes were added first but come last: the order is by kind, USB, then ACM, then
    // ttyS, and not by creation.
    EXPECT_EQ(Names(Beyond()), (std::vector<std::string>{"ttyUSB0", "ttyACM0", "ttyS5"}));

    const auto listed = PortList::Listed();
    // An assertion, because the loop below indexes paths by position: the seven names here match
    // its seven rows.
    ASSERT_EQ(Names(listed), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "ttyUSB0",
                                                       "ttyACM0", "ttyS5"}));
    const std::vector<std::pair<std::string, std::string>> paths = {
        {"/dev/ttyS0", "UART at I/O port 0x3F8"}, {"/dev/ttyS1", ""}, {"/dev/ttyS2", ""},
        {"/dev/ttyS3", ""}, {"/dev/ttyUSB0", "FT232R USB UART"},
        {"/dev/ttyACM0", ""}, {"/dev/ttyS5", "UART at I/O port 0xE020"},
    };
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].path, paths[i].first) << listed[i].name;
        EXPECT_EQ(listed[i].about, paths[i].second) << listed[i].name;
    }
}

TEST(PortListPosix, OrdersByKindThenNumberAndSkipsWhatIsNoPort)
{
    FakeSysfs sys;
    // Added out of order, and with a number of two digits: compared as text, ttyUSB10 would come
    // before ttyUSB2.
    for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyACM1", "ttyUSB0", "ttyACM0"})
        sys.AddTty(name, std::string("usb/") + name, {}, "");
    // The I/O port is zero here, but the memory address given after it is not, and either one
    // counts as an address. ttyS7 below has both at zero and is left out.
    sys.AddSerial8250("ttyS12", "pci/0000:03:00.0", 4, "0x0", "0xFE000000");  // memory-mapped
    sys.AddSerial8250("ttyS4", "pci/0000:03:00.1", 4, "0xD000");
    sys.AddTty("ttyUSB3", "");        // no device behind it
    sys.AddTty("ttyS6", "isa/ttyS6", {});  // no serial-core attributes: no UART known
    sys.AddSerial8250("ttyS7", "platform/x", 4, "0x0", "0x0");  // a type but no address
    sys.AddSerial8250("ttyS9", "platform/serial8250/y", 0, "0x2E8");  // an address, no UART
    // This name and the next two have a device behind them, so only the name rules them out: a
    // number with a leading zero, no number at all, and a kind the list does not take.
    sys.AddTty("ttyUSB01", "usb/x01");
    sys.AddTty("ttyUSBx", "usb/xx");
    sys.AddTty("ttyAMA0", "amba/ttyAMA0");
    EXPECT_EQ(Names(Beyond()),
              (std::vector<std::string>{"ttyUSB0", "ttyUSB2", "ttyUSB10", "ttyACM0", "ttyACM1",
                                        "ttyS4", "ttyS12"}));
}

// Each port's driver, from the device's `driver` link (8250 for a ttyS with
// a UART), and what the driver does with CTS.
TEST(PortListPosix, EachPortNamesItsDriverAndWhatItDoesWithCts)
{
    FakeSysfs sys;
    sys.AddSerial8250("ttyS0", "pnp0/00:01", 4, "0x3F8");
    // ttyS3 is the device of COM4, so what is found for it fills in the fixed entry at index 3
    // instead of adding a ttyS3 at the end.
    sys.AddSerial8250("ttyS3", "pnp0/00:04", 4, "0x2E8");  // COM4, found: listed once
    const struct {
        const char* tty;
        const char* driver;
        // The expected answer follows from the driver name alone; mos7840 stands for a driver the
        // list does not know, which gives Unknown and not a guess.
        PortList::Cts cts;
    } usb[] = {
        {"ttyUSB0", "ftdi_sio", PortList::Cts::OnRequest},
        {"ttyUSB1", "cp210x", PortList::Cts::OnRequest},
        {"ttyUSB2", "ch341-uart", PortList::Cts::Cached},
        {"ttyUSB3", "pl2303", PortList::Cts::Cached},
        {"ttyUSB4", "mos7840", PortList::Cts::Unknown},
        {"ttyACM0", "cdc_acm", PortList::Cts::Never},
    };
    for (const auto& u : usb)
        sys.AddTty(u.tty, std::string("usb1/") + u.tty, {}, u.driver);

    const auto listed = PortList::Listed();
    ASSERT_EQ(Names(listed), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "ttyUSB0",
                                                       "ttyUSB1", "ttyUSB2", "ttyUSB3", "ttyUSB4",
                                                       "ttyACM0"}));
    EXPECT_EQ(listed[0].driver, "8250");
    EXPECT_EQ(listed[0].cts, PortList::Cts::OnRequest);
    EXPECT_EQ(listed[1].driver, "") << "COM2: nothing found";
    EXPECT_EQ(listed[1].cts, PortList::Cts::Unknown);
    EXPECT_EQ(listed[3].about, "UART at I/O port 0x2E8");
    // The rows of usb are already in list order, USB by number and then ACM, so row i is found at
    // 4 + i, behind the fixed four.
    for (std::size_t i = 0; i < std::size(usb); ++i) {
        EXPECT_EQ(listed[4 + i].driver, usb[i].driver);
        EXPECT_EQ(listed[4 + i].cts, usb[i].cts) << usb[i].driver;
    }
}

// A tree that is not the kernel's own (a container's, a test's, a device's
// strings): nothing in it may hang the list, make it grow without bound, or
// reach the terminal as a control sequence.
TEST(PortListPosix, HostileEntriesNeitherHangNorGrowNorPrintControlCharacters)
{
    FakeSysfs sys;
    sys.AddTty("ttyUSB0", "usb1/1-1/1-1:1.0/ttyUSB0", {}, "ftdi_sio");
    // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here.
    // The assertion makes sure the FIFO exists, as the test would otherwise pass without trying
    // it.
    ASSERT_EQ(mkfifo(sys.PathOf("devices/usb1/1-1/1-1:1.0/product").c_str(), 0644), 0);
    sys.AddTty("ttyUSB1", "usb1/1-2/1-2:1.0/ttyUSB1", {}, "cp210x");
    // One MiB in a single attribute; the description checked below may hold little more than 4096
    // bytes of it.
    std::ofstream(sys.PathOf("devices/usb1/1-2/product")) << std::string(1 << 20, 'A');
    sys.AddTty("ttyUSB2", "usb1/1-3/1-3:1.0/ttyUSB2", {}, "pl2303");
    // The literal is split after \x9b because a hex escape takes every hex digit that follows, so
    // the 2 or the 1 would become part of it. The bytes cover ESC, BEL, a lone 0x9B, the same
    // control character in UTF-8 (C2 9B), and a printable two-byte letter.
    sys.Write("devices/usb1/1-3/product", "\x1b]0;owned\x07USB\x9b" "2J\xc2\x9b" "1m-Serial \xc3\xa9");
    sys.AddTty("ttyUSB3", "usb1/1-4/1-4:1.0/ttyUSB3", {}, "evil\x1b[2J");
    // This and the next two have type 4, so the address text alone must rule them out: a value
    // beyond 64 bits, a negative one, and one with text behind the number.
    sys.AddSerial8250("ttyS4", "pci/a", 4, "0x1FFFFFFFFFFFFFFFFF");  // overflows
    sys.AddSerial8250("ttyS5", "pci/b", 4, "-0x3F8");
    sys.AddSerial8250("ttyS6", "pci/c", 4, "0x3F8 junk");
    sys.AddTty("ttyS7", "pci/d", {{"port", "0xD000"}});  // an address, no type
    sys.AddTty("ttyS8", "pci/e", {{"type", "4"}});       // a type, no address
    sys.AddTty("ttyS9", "pci/f", {{"port", "0xD100"}});
    // The address is good, but the type is a FIFO: reading it must not block, and without a type
    // the port is left out.
    ASSERT_EQ(mkfifo(sys.PathOf("devices/pci/f/tty/ttyS9/type").c_str(), 0644), 0);
    sys.AddSerial8250("ttyS10", "pci/g", 4, "0xD200");  // the one real UART among them

    const auto listed = PortList::Listed();  // returns: nothing blocked
    ASSERT_EQ(Names(listed), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "ttyUSB0",
                                                       "ttyUSB1", "ttyUSB2", "ttyUSB3", "ttyS10"}));
    EXPECT_EQ(listed[4].about, "") << "a FIFO is no attribute";
    EXPECT_EQ(listed[4].driver, "ftdi_sio");
    EXPECT_LE(listed[5].about.size(), 4096u + 8u) << "read no further than a few KiB";
    EXPECT_EQ(listed[5].about.substr(0, 4), "AAAA");
    // Each control byte turns into one question mark: ESC, BEL and the lone 0x9B give one each,
    // the pair C2 9B gives two, and C3 A9 passes unchanged because it is a printable letter.
    EXPECT_EQ(listed[6].about, "?]0;owned?USB?2J??1m-Serial \xc3\xa9");
    // The driver name comes from the tree too, so it goes through the same replacement as the
    // description.
    EXPECT_EQ(listed[7].driver, "evil?[2J");
    EXPECT_EQ(listed[8].about, "UART at I/O port 0xD200");
}

// A product string is UTF-8 only where it is valid: the UTF-16 surrogates
// (U+D800..U+DFFF, which UTF-8 must not carry) are shown byte for byte as
// '?', the characters on either side of them as they are.
TEST(PortListPosix, SurrogatesInAProductStringAreNoCharacters)
{
    const struct {
        const char* product;
        const char* shown;
    } cases[] = {
        {"A\xed\x9f\xbf" "Z", "A\xed\x9f\xbf" "Z"},  // U+D7FF
        {"A\xed\xa0\x80" "Z", "A???Z"},                // U+D800
        {"A\xed\xbf\xbf" "Z", "A???Z"},                // U+DFFF
        {"A\xee\x80\x80" "Z", "A\xee\x80\x80" "Z"},  // U+E000
    };
    FakeSysfs sys;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string tty = "ttyUSB" + std::to_string(i), usb = "usb1/1-" + std::to_string(i + 1);
        sys.AddTty(tty, usb + "/" + usb.substr(5) + ":1.0/" + tty, {}, "ftdi_sio");
        sys.Write("devices/" + usb + "/product", cases[i].product);
    }
    const auto beyond = Beyond();
    ASSERT_EQ(beyond.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(beyond[i].about, cases[i].shown) << i;
}

// The tree is read anew on each call, so the adapter added between two calls shows without any
// refresh.
TEST(PortListPosix, ANewAdapterShowsOnTheNextLookAndNoTreeMeansTheFixedFour)
{
    FakeSysfs sys;
    EXPECT_TRUE(Beyond().empty());
    EXPECT_EQ(PortList::Listed().size(), 4u);
    sys.AddTty("ttyUSB0", "usb/ttyUSB0", {}, "ch341-uart");
    ASSERT_EQ(Beyond().size(), 1u);
    EXPECT_EQ(Beyond()[0].driver, "ch341-uart");

    // UseSysfsRoot returns the root it replaces, here that of the fake tree, which is put back at
    // the end. A root that does not exist is no error and gives just the fixed four.
    const std::string before = PortList::Posix::UseSysfsRoot("/nonexistent/sys");
    EXPECT_TRUE(Beyond().empty());
    EXPECT_EQ(Names(PortList::Listed()), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4"}));
    PortList::Posix::UseSysfsRoot(before);
}

TEST(PortListPosix, NamesOpenTheirDevices)
{
    // COMn opens ttyS(n-1) for n from 1 to 256, so COM10 is /dev/ttyS9. A tty name with a number
    // gets /dev/ in front, and anything else comes back unchanged, including a leading zero, lower
    // case, a trailing space and a path with dots.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"COM1", "/dev/ttyS0"}, {"COM2", "/dev/ttyS1"}, {"COM4", "/dev/ttyS3"},
        {"COM10", "/dev/ttyS9"}, {"COM256", "/dev/ttyS255"},
        {"ttyUSB0", "/dev/ttyUSB0"}, {"ttyACM3", "/dev/ttyACM3"}, {"ttyS5", "/dev/ttyS5"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"}, {"COM0", "COM0"}, {"COM01", "COM01"},
        {"COM257", "COM257"}, {"COMX", "COMX"}, {"com1", "com1"}, {"COM", "COM"},
        {"COM1 ", "COM1 "}, {"tty", "tty"}, {"tty/../x", "tty/../x"}, {"usb0", "usb0"},
    };
    for (const auto& [name, path] : table)
        EXPECT_EQ(PortList::DevicePath(name), path) << name;
}

TEST(PortListPosix, PortNamesTheProgramsTake)
{
    for (const char* name : {"COM1", "COM4", "COM5", "COM256", "ttyUSB0", "ttyS4", "/dev/ttyUSB0"})
        EXPECT_TRUE(PortList::IsPortName(name)) << name;
    // DevicePath hands such names back unchanged; this check is what refuses them. The last one
    // lacks only its leading slash.
    for (const char* name : {"", "COM0", "COM257", "com1", "COM1:", "tty", "/", "usb0", "dev/ttyS0"})
        EXPECT_FALSE(PortList::IsPortName(name)) << name;
}

}  // namespace

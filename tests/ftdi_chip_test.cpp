// Which FTDI chip is behind a port, on a fake sysfs tree: the chip named by
// its USB ids and bcdDevice, where it sits on the USB (what the bit-bang
// back end opens it by), and what the port list and --list say of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "FakeSysfs.h"
#include "bus/FtdiChip.h"
#include "bus/PortList.h"
#include "probe/oneshot/ListPorts.h"

namespace {

struct Chip {
    const char* product;  // idProduct
    const char* release;  // bcdDevice
    int interface;
    const char* model;
    bool bitBang;
};

// Every chip of the table, a second port of a dual chip, and ids the table
// does not know.
const Chip kChips[] = {
    {"6001", "0600", 0, "FT232R", true},
    {"6010", "0500", 1, "FT2232C/D", true},
    {"6010", "0700", 1, "FT2232H", true},
    {"6011", "0800", 3, "FT4232H", true},
    {"6014", "0900", 0, "FT232H", true},
    {"6001", "0400", 0, "FT232BM", false},
    {"6001", "0200", 0, "FT232AM", false},
    {"6015", "1000", 0, "FT-X series", false},      // FT230X (no DTR) and FT231X alike
    {"6014", "0a00", 0, "FTDI 0403:6014 bcdDevice 0x0A00", false},
    {"6010", "0600", 0, "FTDI 0403:6010 bcdDevice 0x0600", false},  // id and release disagree
};

std::string Tty(std::size_t i) { return "ttyUSB" + std::to_string(i); }

void AddChips(FakeSysfs& sys)
{
    for (std::size_t i = 0; i < std::size(kChips); ++i)
        sys.AddUsbSerial(Tty(i), "pci0000:00/usb3/3-" + std::to_string(i + 1), kChips[i].interface,
                         "ftdi_sio",
                         {{"idVendor", "0403"}, {"idProduct", kChips[i].product},
                          {"bcdDevice", kChips[i].release}, {"busnum", "3"},
                          {"devnum", std::to_string(10 + i)}, {"serial", "A10K" + std::to_string(i)}});
}

}  // namespace

TEST(FtdiChip, NamesEachChipAndWhereItSitsOnTheUsb)
{
    FakeSysfs sys;
    AddChips(sys);
    for (std::size_t i = 0; i < std::size(kChips); ++i) {
        const auto chip = PortList::FtdiOf(Tty(i));
        ASSERT_TRUE(chip) << kChips[i].model;
        EXPECT_EQ(chip->model, kChips[i].model);
        EXPECT_EQ(chip->syncBitBang, kChips[i].bitBang) << kChips[i].model;
        EXPECT_EQ(chip->busNumber, 3);
        EXPECT_EQ(chip->deviceAddress, static_cast<int>(10 + i));
        EXPECT_EQ(chip->interfaceNumber, kChips[i].interface) << kChips[i].model;
        EXPECT_EQ(chip->serial, "A10K" + std::to_string(i));
        EXPECT_EQ(chip->vendorId, 0x0403);
    }
    // The device path names the same port.
    const auto byPath = PortList::FtdiOf("/dev/ttyUSB0");
    ASSERT_TRUE(byPath);
    EXPECT_EQ(byPath->model, "FT232R");
}

// Not an FTDI chip on ftdi_sio, or its USB device not to be read: nothing.
TEST(FtdiChip, NothingForOtherPortsOrAnUnreadableDevice)
{
    FakeSysfs sys;
    const std::map<std::string, std::string> ft232r = {
        {"idVendor", "0403"}, {"idProduct", "6001"}, {"bcdDevice", "0600"}, {"busnum", "1"}, {"devnum", "4"}};
    sys.AddUsbSerial("ttyUSB0", "usb1/1-1", 0, "cp210x",
                     {{"idVendor", "10c4"}, {"idProduct", "ea60"}, {"bcdDevice", "0100"}, {"busnum", "1"},
                      {"devnum", "2"}});
    sys.AddUsbSerial("ttyUSB1", "usb1/1-2", 0, "ch341-uart", ft232r);  // FTDI's ids, another driver
    auto noDevnum = ft232r;
    noDevnum.erase("devnum");
    sys.AddUsbSerial("ttyUSB2", "usb1/1-3", 0, "ftdi_sio", noDevnum);
    auto badRelease = ft232r;
    badRelease["bcdDevice"] = "0x600";
    sys.AddUsbSerial("ttyUSB3", "usb1/1-4", 0, "ftdi_sio", badRelease);
    sys.AddTty("ttyUSB4", "usb1/1-5/1-5:1.0/ttyUSB4", {}, "ftdi_sio");  // no USB device above it
    sys.AddSerial8250("ttyS0", "serial8250/tty/ttyS0", 4, "0x3F8");
    for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyUSB3", "ttyUSB4", "ttyUSB9", "COM1",
                             "/dev/ttyUSB0x/../ttyUSB1", "/tmp/ttyUSB2", "not a port"})
        EXPECT_FALSE(PortList::FtdiOf(name)) << name;
}

// A link to the device, as under /dev/serial/by-id, names the tty it leads
// to (resolved without opening anything).
TEST(FtdiChip, ALinkNamesTheTtyItLeadsTo)
{
    if (!std::filesystem::exists("/dev/ttyS0"))
        GTEST_SKIP() << "needs a device node to link to";
    FakeSysfs sys;
    sys.AddUsbSerial("ttyS0", "usb1/1-1", 0, "ftdi_sio",
                     {{"idVendor", "0403"}, {"idProduct", "6014"}, {"bcdDevice", "0900"}, {"busnum", "1"},
                      {"devnum", "7"}});
    const auto link = sys.PathOf("usb-FTDI_FT232H-if00-port0");
    std::filesystem::create_symlink("/dev/ttyS0", link);
    const auto chip = PortList::FtdiOf(link.string());
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->model, "FT232H");
    EXPECT_EQ(chip->deviceAddress, 7);
}

// The list names the chip the bit-bang back end drives; a port it does not
// drive keeps the words of its driver's CTS.
TEST(FtdiChip, ThePortListAndListSayWhichPortsGoBitBang)
{
    FakeSysfs sys;
    AddChips(sys);
    sys.Write("devices/pci0000:00/usb3/3-1/product", "FT232R USB UART");
    const std::vector<PortList::Port> listed = PortList::Listed();
    ASSERT_EQ(listed.size(), 4 + std::size(kChips));
    for (std::size_t i = 0; i < std::size(kChips); ++i) {
        const PortList::Port& port = listed[4 + i];
        EXPECT_EQ(port.name, Tty(i));
        EXPECT_EQ(port.bitBang, kChips[i].bitBang) << kChips[i].model;
        EXPECT_EQ(port.chip, std::string("FTDI ") + kChips[i].model);
        EXPECT_EQ(PortList::LineWords(port), kChips[i].bitBang ? port.chip + ", bit-bang"
                                                                : std::string("CTS read on request"));
        EXPECT_EQ(port.cts, PortList::Cts::OnRequest);
    }
    std::ostringstream out;
    Probe::ListPorts(out);
    const std::string text = out.str();
    EXPECT_NE(text.find("ttyUSB0  /dev/ttyUSB0  ftdi_sio, FTDI FT232R, bit-bang     FT232R USB UART\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("ttyUSB7  /dev/ttyUSB7  ftdi_sio, CTS read on request       (nothing found)\n"),
              std::string::npos)
        << text;
}

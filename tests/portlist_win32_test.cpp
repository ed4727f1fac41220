// The Windows port list on a fake serial-comm map: which COM ports it lists,
// in which order, and the device each name opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "bus/PortList.h"
#include "tests/FakeSerialComm.h"

namespace {

// Keeps order and repeats, so a port listed twice or out of place fails the comparison.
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
    // The minimum keeps erase within the list if it ever holds fewer than four ports; with eight
    // listed, COM5 onwards remain.
    listed.erase(listed.begin(), listed.begin() + std::min<std::ptrdiff_t>(4, std::ssize(listed)));
    return listed;
}

TEST(PortListWin32, ListsTheMapsPortsFromCom5OnByNumber)
{
    // Each entry is a device name, the port name it maps to and, where given, a registry type
    // other than the default string. The numbers are out of order, so the list has to sort them:
    // as text, COM10 would come before COM5.
    FakeSerialComm map{
        {"\\Device\\VCP1", "COM10"},
        {"\\Device\\Serial0", "COM1"},
        {"\\Device\\VCP0", "COM5"},
        {"\\Device\\ProlificSerial0", "COM12"},
        {"\\Device\\Serial1", "COM3"},
        {"\\Device\\USBSER000", "COM7"},
        {"\\Device\\Odd", "COM9", REG_DWORD},        // not a string
        {"\\Device\\Twice", "COM7"},                 // the same port again
        {"\\Device\\Long", std::string(40, 'X')},  // too long for a COM name
        {"\\Device\\Parallel", "LPT1"},
        {"\\Device\\Zero", "COM0"},
    };
    // COM1 and COM3 are in the map but belong to the fixed four. COM7 stays once although two
    // devices claim it, and the entries with a wrong type, an overlong name, LPT1 or COM0 are
    // dropped.
    EXPECT_EQ(Names(Beyond()), (std::vector<std::string>{"COM5", "COM7", "COM10", "COM12"}));

    const auto listed = PortList::Listed();
    EXPECT_EQ(Names(listed), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "COM5", "COM7",
                                                       "COM10", "COM12"}));
    // The fixed four open by their bare names; from COM5 on the path has the device prefix, which
    // Windows needs from COM10 upwards. COM2 and COM4 are not in the map, so their device names
    // are empty.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"COM1", "\\Device\\Serial0"}, {"COM2", ""}, {"COM3", "\\Device\\Serial1"}, {"COM4", ""},
        {"\\\\.\\COM5", "\\Device\\VCP0"}, {"\\\\.\\COM7", "\\Device\\USBSER000"},
        {"\\\\.\\COM10", "\\Device\\VCP1"}, {"\\\\.\\COM12", "\\Device\\ProlificSerial0"},
    };
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].path, expected[i].first) << listed[i].name;
        EXPECT_EQ(listed[i].about, expected[i].second) << listed[i].name;
    }
    // Both listings above count here, so a key left open by either one would make the numbers
    // differ.
    EXPECT_EQ(FakeSerialComm::Opened(), FakeSerialComm::Closed()) << "every key opened is closed";
}

// The driver as the device name shows it, and what it does with CTS: only
// the system's own UART driver and its CDC-ACM driver are known. COM4 among
// the system's ports is listed once, at its place.
TEST(PortListWin32, EachPortNamesItsDriverWhereTheDeviceNameShowsIt)
{
    // The last two entries test the limits of the matching: an escape character within an unknown
    // device name, and VCPX, which starts like VCP0 but has no number and so names no driver.
    FakeSerialComm map{
        {"\\Device\\Serial0", "COM1"},
        {"\\Device\\Serial3", "COM4"},
        {"\\Device\\VCP0", "COM5"},
        {"\\Device\\Silabser0", "COM6"},
        {"\\Device\\ProlificSerial12", "COM7"},
        {"\\Device\\USBSER000", "COM8"},
        {"\\Device\\Odd\x1b[2J", "COM9"},
        {"\\Device\\VCPX", "COM11"},
    };
    const auto listed = PortList::Listed();
    ASSERT_EQ(Names(listed), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
                                                       "COM7", "COM8", "COM9", "COM11"}));
    using PortList::Cts;
    // In list order, one row for each of the ten ports asserted above. A vendor's driver can be
    // recognised by its name and still have unknown CTS behaviour, as with COM5 to COM7.
    const std::vector<std::pair<std::string, Cts>> drivers = {
        {"serial", Cts::OnRequest}, {"", Cts::Unknown}, {"", Cts::Unknown},
        {"serial", Cts::OnRequest}, {"FTDI", Cts::Unknown}, {"Silicon Labs", Cts::Unknown},
        {"Prolific", Cts::Unknown}, {"usbser (CDC-ACM)", Cts::Never}, {"", Cts::Unknown},
        {"", Cts::Unknown},
    };
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].driver, drivers[i].first) << listed[i].name;
        EXPECT_EQ(listed[i].cts, drivers[i].second) << listed[i].name;
    }
    // Index 8 is COM9; its ESC becomes a question mark and the rest of the name stays.
    EXPECT_EQ(listed[8].about, "\\Device\\Odd?[2J") << "no control character is shown";
}

TEST(PortListWin32, NoMapMeansTheFixedFour)
{
    FakeSerialComm map{{"\\Device\\VCP0", "COM5"}};
    // COM5 was in the map before the key went, so its absence shows that a missing key is taken as
    // an empty map and not as an error.
    map.RemoveKey();
    EXPECT_TRUE(Beyond().empty());
    EXPECT_EQ(Names(PortList::Listed()), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4"}));
}

TEST(PortListWin32, NamesOpenTheirDevicesAndThePortNamesTheProgramsTake)
{
    // A number out of range, lower case or a trailing colon leaves the name as it is, and a name
    // that already has the prefix does not get a second one.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"COM1", "COM1"}, {"COM4", "COM4"}, {"COM5", "\\\\.\\COM5"}, {"COM10", "\\\\.\\COM10"},
        {"COM256", "\\\\.\\COM256"}, {"COM257", "COM257"}, {"com10", "com10"},
        {"\\\\.\\COM10", "\\\\.\\COM10"}, {"COM3:", "COM3:"},
    };
    for (const auto& [name, path] : table)
        EXPECT_EQ(PortList::DevicePath(name), path) << name;

    for (const char* name : {"COM1", "COM9", "COM10", "COM256", "\\\\.\\COM10"})
        EXPECT_TRUE(PortList::IsPortName(name)) << name;
    // The prefix alone is not enough: what follows must itself be a COM name from 1 to 256 without
    // a leading zero or colon. Disks and pipes share the prefix and are refused.
    for (const char* name : {"", "COM0", "COM257", "COM010", "com1", "ttyUSB0", "/dev/ttyS0", "\\\\.\\",
                             "\\\\.\\PhysicalDrive0", "\\\\.\\pipe\\x", "\\\\.\\COM0", "\\\\.\\COM3:"})
        EXPECT_FALSE(PortList::IsPortName(name)) << name;
}

}  // namespace

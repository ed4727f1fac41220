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
    listed.erase(listed.begin(), listed.begin() + std::min<std::ptrdiff_t>(4, std::ssize(listed)));
    return listed;
}

TEST(PortListWin32, ListsTheMapsPortsFromCom5OnByNumber)
{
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
    EXPECT_EQ(Names(Beyond()), (std::vector<std::string>{"COM5", "COM7", "COM10", "COM12"}));

    const auto listed = PortList::Listed();
    EXPECT_EQ(Names(listed), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "COM5", "COM7",
                                                       "COM10", "COM12"}));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"COM1", "\\Device\\Serial0"}, {"COM2", ""}, {"COM3", "\\Device\\Serial1"}, {"COM4", ""},
        {"\\\\.\\COM5", "\\Device\\VCP0"}, {"\\\\.\\COM7", "\\Device\\USBSER000"},
        {"\\\\.\\COM10", "\\Device\\VCP1"}, {"\\\\.\\COM12", "\\Device\\ProlificSerial0"},
    };
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].path, expected[i].first) << listed[i].name;
        EXPECT_EQ(listed[i].about, expected[i].second) << listed[i].name;
    }
    EXPECT_EQ(FakeSerialComm::Opened(), FakeSerialComm::Closed()) << "every key opened is closed";
}

TEST(PortListWin32, NoMapMeansTheFixedFour)
{
    FakeSerialComm map{{"\\Device\\VCP0", "COM5"}};
    map.RemoveKey();
    EXPECT_TRUE(Beyond().empty());
    EXPECT_EQ(Names(PortList::Listed()), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4"}));
}

TEST(PortListWin32, NamesOpenTheirDevicesAndThePortNamesTheProgramsTake)
{
    const std::vector<std::pair<std::string, std::string>> table = {
        {"COM1", "COM1"}, {"COM4", "COM4"}, {"COM5", "\\\\.\\COM5"}, {"COM10", "\\\\.\\COM10"},
        {"COM256", "\\\\.\\COM256"}, {"COM257", "COM257"}, {"com10", "com10"},
        {"\\\\.\\COM10", "\\\\.\\COM10"}, {"COM3:", "COM3:"},
    };
    for (const auto& [name, path] : table)
        EXPECT_EQ(PortList::DevicePath(name), path) << name;

    for (const char* name : {"COM1", "COM9", "COM10", "COM256", "\\\\.\\COM10"})
        EXPECT_TRUE(PortList::IsPortName(name)) << name;
    for (const char* name : {"", "COM0", "COM257", "COM010", "com1", "ttyUSB0", "/dev/ttyS0", "\\\\.\\"})
        EXPECT_FALSE(PortList::IsPortName(name)) << name;
}

}  // namespace

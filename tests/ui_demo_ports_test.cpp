// The demo's machine: its port list shows the simulated ports, COM1..COM4
// and a USB-serial adapter with a chip on it, never this machine's ports.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "bus/PortList.h"
#include "sim/Simulation.h"

namespace {

TEST(DemoPorts, ListTheSimulatedUsbAdapterAfterTheFixedFour)
{
#ifdef _WIN32
    const std::string usb = "COM5";
#else
    const std::string usb = "ttyUSB0";
#endif
    std::vector<std::string> names;
    for (const PortList::Port& port : PortList::Listed())
        names.push_back(port.name);
    EXPECT_EQ(names, (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", usb}));

    Sim::Adapter* adapter = Sim::Find(usb);
    ASSERT_NE(adapter, nullptr) << "listed, but nothing simulated behind it";
    EXPECT_NE(adapter->ThermometerAt(0), nullptr);
    EXPECT_EQ(adapter->CallLatency(), std::chrono::microseconds(500)) << "a USB round trip per call";
}

}  // namespace

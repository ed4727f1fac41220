// The demo's machine: its port list shows the simulated ports, COM1..COM4
// and two USB-serial adapters with a chip on each (the second one's driver
// answers from a cached status, late), never this machine's ports.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "bus/PortList.h"
#include "sensor/CtsLearning.h"
#include "ui/BusWork.h"
#include "sim/Simulation.h"

namespace {

TEST(DemoPorts, ListTheSimulatedUsbAdapterAfterTheFixedFour)
{
#ifdef _WIN32
    const std::string usb = "COM5", late = "COM6";
#else
    const std::string usb = "ttyUSB0", late = "ttyUSB1";
#endif
    std::vector<std::string> names;
    for (const PortList::Port& port : PortList::Listed()) {
        names.push_back(port.name);
        EXPECT_EQ(port.cts == PortList::Cts::Cached, port.name == late) << port.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", usb, late}));
    ASSERT_NE(Sim::Find(late), nullptr);
    EXPECT_NE(Sim::Find(late)->ThermometerAt(0), nullptr);

    // Picked, it is learnt as lagging (on the demo's real time) and waited for.
    const PortList::Port listed = PortList::Listed().back();
    BusWork::Open({late, 0, listed});
    EXPECT_TRUE(Sim::Find(late)->IsOpen());
    EXPECT_GE(CtsLearning::Wait(), std::chrono::milliseconds(2)) << "twice a lag of at least 1 ms";
    BusWork::Close();

    Sim::Adapter* adapter = Sim::Find(usb);
    ASSERT_NE(adapter, nullptr) << "listed, but nothing simulated behind it";
    EXPECT_NE(adapter->ThermometerAt(0), nullptr);
    EXPECT_EQ(adapter->CallLatency(), std::chrono::microseconds(500)) << "a USB round trip per call";
}

}  // namespace

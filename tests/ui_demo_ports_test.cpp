// The demo's machine: its port list shows the simulated ports, COM1..COM4
// and two USB-serial adapters with a chip on each (the second one's driver
// answers from a cached status, late), on Linux an FTDI FT232R driven in
// bit-bang mode, never this machine's ports.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "bus/FtdiChoice.h"
#include "bus/I2C.h"
#include "bus/PortList.h"
#include "sim/FT232R.h"
#include "sensor/CtsLearning.h"
#include "ui/BusWork.h"
#include "sim/Simulation.h"

namespace {

TEST(DemoPorts, ListTheSimulatedUsbAdapterAfterTheFixedFour)
{
#ifdef _WIN32
    const std::string usb = "COM5", late = "COM6";
    const std::vector<std::string> more;
#else
    const std::string usb = "ttyUSB0", late = "ttyUSB1";
    const std::vector<std::string> more{"ttyUSB2"};
#endif
    std::vector<std::string> names;
    for (const PortList::Port& port : PortList::Listed()) {
        names.push_back(port.name);
        EXPECT_EQ(port.cts == PortList::Cts::Cached, port.name == late) << port.name;
    }
    std::vector<std::string> expected{"COM1", "COM2", "COM3", "COM4", usb, late};
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(names, expected);
    ASSERT_NE(Sim::Find(late), nullptr);
    EXPECT_NE(Sim::Find(late)->ThermometerAt(0), nullptr);

    // Picked, it is learnt as lagging (on the demo's real time) and waited for.
    const PortList::Port listed = PortList::Listed().at(5);
    BusWork::Open({late, 0, listed});
    EXPECT_TRUE(Sim::Find(late)->IsOpen());
    EXPECT_GE(CtsLearning::Wait(), std::chrono::milliseconds(2)) << "twice a lag of at least 1 ms";
    BusWork::Close();

    Sim::Adapter* adapter = Sim::Find(usb);
    ASSERT_NE(adapter, nullptr) << "listed, but nothing simulated behind it";
    EXPECT_NE(adapter->ThermometerAt(0), nullptr);
    EXPECT_EQ(adapter->CallLatency(), std::chrono::microseconds(500)) << "a USB round trip per call";
}

#ifndef _WIN32
TEST(DemoPorts, TheFtdiAdapterIsDrivenInBitBangMode)
{
    I2C::SetChooser(FtdiBitBang::ChooseSystemPort);  // as the program's main routine does
    BusWork::Open({"ttyUSB2", 0, PortList::Listed().back()});
    ASSERT_NE(Sim::FindFT232R("ttyUSB2"), nullptr);
    EXPECT_TRUE(Sim::FindFT232R("ttyUSB2")->Open());
    EXPECT_EQ(Sim::FindFT232R("ttyUSB2")->Bitmode(), FtdiBitBang::kBitmodeSyncBB);
    BusWork::Close();
    EXPECT_TRUE(Sim::FindFT232R("ttyUSB2")->KernelDriverAttached());
    I2C::SetChooser(nullptr);
}
#endif

}  // namespace

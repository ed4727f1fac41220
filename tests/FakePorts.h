// The machine's serial ports as the port list finds them through its seam, a
// fake sysfs tree on Linux and a fake serial-comm map on Windows: nothing
// beyond COM1..COM4 but the USB-serial adapters a test plugs in, never this
// machine's own ports. Every test that creates the window has one, so that
// the window lists the same ports on every machine.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#ifdef _WIN32
#include "tests/FakeSerialComm.h"
#else
#include "tests/FakeSysfs.h"
#endif

// The names two USB-serial adapters get on this system, in list order.
#ifdef _WIN32
inline const std::string kUsbPorts[] = {"COM5", "COM10"};
#else
inline const std::string kUsbPorts[] = {"ttyUSB0", "ttyACM0"};
#endif

class FakePorts {
public:
    // name: one of kUsbPorts.
    void Plug(const std::string& name)
    {
        plugged_.push_back(name);
#ifdef _WIN32
        Publish();
#else
        tree_.AddTty(name, "pci0000:00/usb1/1-" + std::to_string(plugged_.size()) + "/" + name, {}, "ftdi_sio");
#endif
    }

    void Unplug(const std::string& name)
    {
        std::erase(plugged_, name);
#ifdef _WIN32
        Publish();
#else
        tree_.RemoveTty(name);
#endif
    }

private:
    std::vector<std::string> plugged_;
#ifdef _WIN32
    void Publish()
    {
        std::vector<FakeSerialComm::Value> values;
        for (const std::string& name : plugged_)
            values.push_back({"\\Device\\VCP" + std::to_string(values.size()), name});
        map_.SetValues(values);
    }
    FakeSerialComm map_{};
#else
    FakeSysfs tree_;
#endif
};

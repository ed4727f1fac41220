// The machine's serial ports as the port list finds them through its seam, a
// fake sysfs tree on Linux and a fake serial-comm map on Windows: nothing
// beyond COM1..COM4 but the USB-serial adapters a test plugs in, never this
// machine's own ports. Every test that creates the window has one, so that
// the window lists the same ports on every machine.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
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

// The kinds of adapter, by what their driver does with CTS: one that reads
// it on request (FTDI's), one that never reports it (CDC-ACM), and on Linux
// one that answers from a cached status (CH340's); and on Linux an FTDI
// FT232R that the system names by its USB ids, which the bit-bang back end
// drives (on Windows an FTDI adapter like the first).
enum class FakeDriver { OnRequest, Never, Cached, BitBang };

class FakePorts {
public:
    // name: one of kUsbPorts.
    void Plug(const std::string& name, FakeDriver driver = FakeDriver::OnRequest)
    {
        plugged_.push_back({name, driver});
#ifdef _WIN32
        Publish();
#else
        const char* names[] = {"ftdi_sio", "cdc_acm", "ch341-uart"};
        const std::string usb = "pci0000:00/usb1/1-" + std::to_string(++plugs_);
        if (driver == FakeDriver::BitBang)
            tree_.AddUsbSerial(name, usb, 0, "ftdi_sio",
                               {{"idVendor", "0403"}, {"idProduct", "6001"}, {"bcdDevice", "0600"},
                                {"busnum", "1"}, {"devnum", std::to_string(plugs_ + 1)}});
        else
            tree_.AddTty(name, usb + "/" + name, {}, names[static_cast<int>(driver)]);
#endif
    }

    void Unplug(const std::string& name)
    {
        std::erase_if(plugged_, [&](const auto& p) { return p.first == name; });
#ifdef _WIN32
        Publish();
#else
        tree_.RemoveTty(name);
#endif
    }

private:
    std::vector<std::pair<std::string, FakeDriver>> plugged_;
#ifdef _WIN32
    void Publish()
    {
        std::vector<FakeSerialComm::Value> values;
        for (const auto& [name, driver] : plugged_) {
            const char* stem = driver == FakeDriver::Never ? "\\Device\\USBSER00" : "\\Device\\VCP";
            values.push_back({stem + std::to_string(values.size()), name});
        }
        map_.SetValues(values);
    }
    FakeSerialComm map_{};
#else
    FakeSysfs tree_;
    int plugs_ = 0;
#endif
};

// A fake sysfs tree in a temporary directory, laid out as the kernel lays out
// /sys: devices under devices/, each tty a link in class/tty to its
// directory, and a tty with hardware behind it a `device` link to that
// hardware. The port list reads it in place of /sys while the object lives.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bus/PortListPosix.h"

class FakeSysfs {
public:
    FakeSysfs()
        : root_(std::filesystem::path(::testing::TempDir()) /
                ("ds162x_sysfs_" + std::to_string(::getpid()) + "_" + std::to_string(++count_)))
    {
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "class" / "tty");
        before_ = PortList::Posix::UseSysfsRoot(root_.string());
    }
    ~FakeSysfs()
    {
        PortList::Posix::UseSysfsRoot(before_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    FakeSysfs(const FakeSysfs&) = delete;
    FakeSysfs& operator=(const FakeSysfs&) = delete;

    // A tty under devices/<hardware or "virtual">/tty/<name>, with the
    // attribute files given; with hardware, a `device` link to it and, when
    // driver is given, the hardware's `driver` link to drivers/<driver>.
    void AddTty(const std::string& name, const std::string& hardware,
                const std::map<std::string, std::string>& attributes = {},
                const std::string& driver = "")
    {
        namespace fs = std::filesystem;
        const fs::path device = root_ / "devices" / (hardware.empty() ? "virtual" : hardware);
        const fs::path tty = device / "tty" / name;
        fs::create_directories(tty);
        for (const auto& [file, text] : attributes)
            std::ofstream(tty / file) << text << "\n";
        if (!hardware.empty()) {
            fs::create_directory_symlink(device, tty / "device");
            if (!driver.empty() && !fs::exists(device / "driver")) {
                fs::create_directories(root_ / "drivers" / driver);
                fs::create_directory_symlink(root_ / "drivers" / driver, device / "driver");
            }
        }
        fs::create_directory_symlink(tty, root_ / "class" / "tty" / name);
    }

    // The tty gone, as when its adapter is pulled out.
    void RemoveTty(const std::string& name)
    {
        namespace fs = std::filesystem;
        const fs::path link = root_ / "class" / "tty" / name;
        fs::remove_all(fs::read_symlink(link));
        fs::remove(link);
    }

    // A file somewhere in the tree ("devices/usb1/1-1/product").
    void Write(const std::string& file, const std::string& text)
    {
        const std::filesystem::path path = root_ / file;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text << "\n";
    }

    // Where a file of the tree is, for a test that makes one of its own
    // kind there (a FIFO, a huge file).
    std::filesystem::path PathOf(const std::string& file) const { return root_ / file; }

    // A USB serial adapter as the kernel lays it out: the USB device
    // devices/<device> ("usb1/1-2") with the attributes given (idVendor,
    // idProduct, bcdDevice, busnum, devnum, serial, product), its interface
    // <device>:1.<interface> with bInterfaceNumber, the serial port under
    // it served by driver, and the tty under that.
    void AddUsbSerial(const std::string& name, const std::string& device, int interface,
                      const std::string& driver, const std::map<std::string, std::string>& usb)
    {
        const std::string port = device.substr(device.rfind('/') + 1);
        const std::string iface = device + "/" + port + ":1." + std::to_string(interface);
        AddTty(name, iface + "/" + name, {}, driver);
        char number[8];
        std::snprintf(number, sizeof number, "%02x", interface);
        Write("devices/" + iface + "/bInterfaceNumber", number);
        for (const auto& [file, text] : usb)
            Write("devices/" + device + "/" + file, text);
    }

    // An 8250-type port: type 0 and no address for a placeholder.
    void AddSerial8250(const std::string& name, const std::string& hardware, int type,
                       const std::string& port, const std::string& iomem = "0x0")
    {
        AddTty(name, hardware,
               {{"type", std::to_string(type)}, {"port", port}, {"iomem_base", iomem}}, "port");
    }

private:
    static inline int count_ = 0;
    std::filesystem::path root_;
    std::string before_;
};

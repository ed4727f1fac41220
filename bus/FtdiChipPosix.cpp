// Which FTDI chip is behind a tty, from sysfs. A tty of ftdi_sio is the
// child of a USB serial port, itself the child of the chip's USB interface
// (bInterfaceNumber: which of a multi-port chip's ports it is), whose parent
// is the USB device: its ids, its release number bcdDevice (which tells the
// chips that share an id apart), where it sits on the bus (busnum, devnum)
// and its serial number. Nothing is opened but these attribute files.
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "bus/FtdiChip.h"
#include "bus/FtdiChipPosix.h"
#include "bus/PortList.h"
#include "bus/Sysfs.h"

namespace fs = std::filesystem;

namespace PortList {
namespace {

constexpr std::uint16_t kFtdiVendor = 0x0403;

// The chips FTDI sells under its own vendor id, told apart by product id
// and bcdDevice as the kernel's ftdi_sio tells them apart, and whether they
// have the synchronous bit-bang mode on the pins the adapter guide wires
// (D2 = RTS#, D3 = CTS#, D4 = DTR#). The AM and BM chips have no
// synchronous mode; the FT-X series (0x6015, bcdDevice 0x1000) shares one
// id and release among chips with and without DTR (FT230X has none, FT231X
// has it), which nothing the system shows tells apart, so it is never
// offered bit-bang.
struct KnownChip {
    std::uint16_t product;
    std::uint16_t release;
    const char* model;
    bool syncBitBang;
};

const KnownChip kChips[] = {
    {0x6001, 0x0200, "FT232AM", false},  // also an FT232BM whose EEPROM has no serial number
    {0x6001, 0x0400, "FT232BM", false},
    {0x6001, 0x0600, "FT232R", true},
    {0x6010, 0x0500, "FT2232C/D", true},
    {0x6010, 0x0700, "FT2232H", true},
    {0x6011, 0x0800, "FT4232H", true},
    {0x6014, 0x0900, "FT232H", true},
    {0x6015, 0x1000, "FT-X series", false},
};

// The model and its bit-bang from the table, or a name made of the ids.
void Name(FtdiChip& chip)
{
    for (const KnownChip& known : kChips)
        if (chip.vendorId == kFtdiVendor && chip.productId == known.product &&
            chip.release == known.release) {
            chip.model = known.model;
            chip.syncBitBang = known.syncBitBang;
            return;
        }
    char ids[48];
    std::snprintf(ids, sizeof ids, "FTDI %04x:%04x bcdDevice 0x%04X", chip.vendorId, chip.productId,
                  chip.release);
    chip.model = ids;
    chip.syncBitBang = false;
}

bool ServedByFtdiSio(const fs::path& tty)
{
    std::error_code ec;
    const fs::path driver = fs::read_symlink(tty / "device" / "driver", ec);
    return !ec && driver.filename() == "ftdi_sio";
}

// The USB device's attributes into chip; false when one it needs is missing.
bool ReadDevice(const fs::path& device, FtdiChip& chip)
{
    const auto vendor = Sysfs::Hex16(device / "idVendor");
    const auto product = Sysfs::Hex16(device / "idProduct");
    const auto release = Sysfs::Hex16(device / "bcdDevice");
    const auto bus = Sysfs::Number(device / "busnum");
    const auto address = Sysfs::Number(device / "devnum");
    if (!vendor || !product || !release || !bus || !address || *bus > 0xFFFF || *address > 127)
        return false;
    chip.vendorId = *vendor;
    chip.productId = *product;
    chip.release = *release;
    chip.busNumber = static_cast<int>(*bus);
    chip.deviceAddress = static_cast<int>(*address);
    chip.serial = Printable(Sysfs::FirstLine(device / "serial"));
    return true;
}

}  // namespace

namespace Posix {

std::optional<FtdiChip> FtdiOfTty(const fs::path& tty)
{
    if (!ServedByFtdiSio(tty))
        return std::nullopt;
    std::error_code ec;
    fs::path dir = fs::canonical(tty / "device", ec);
    FtdiChip chip;
    bool haveInterface = false;
    for (int up = 0; !ec && up < 4 && dir.has_relative_path(); ++up, dir = dir.parent_path()) {
        if (const auto number = Sysfs::Hex16(dir / "bInterfaceNumber"); number && !haveInterface) {
            chip.interfaceNumber = *number;
            haveInterface = true;
        }
        if (fs::exists(dir / "idVendor", ec)) {
            if (!haveInterface || !ReadDevice(dir, chip))
                return std::nullopt;
            Name(chip);
            return chip;
        }
    }
    return std::nullopt;
}

}  // namespace Posix

std::optional<FtdiChip> FtdiOf(const std::string& portName)
{
    if (!IsPortName(portName))
        return std::nullopt;
    // A path may be a link (/dev/serial/by-id/...): the tty it leads to.
    const fs::path given = DevicePath(portName);
    std::error_code ec;
    fs::path device = fs::canonical(given, ec);
    if (ec)
        device = given.lexically_normal();
    if (device.parent_path() != "/dev" || !device.has_filename())
        return std::nullopt;
    return Posix::FtdiOfTty(Sysfs::Root() / "class" / "tty" / device.filename());
}

}  // namespace PortList

// Reading sysfs, for the Linux port list and the FTDI identification: the
// root in force (/sys, or a test's fake tree, set through
// PortList::Posix::UseSysfsRoot) and its attributes, each read with care, as
// the tree may not be the kernel's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace PortList::Sysfs {

// "/sys", or the fake tree a test put in its place.
std::filesystem::path Root();

// The attribute's first line, without trailing CR and blanks; "" when it is
// no regular file or cannot be read. Opened without waiting (a FIFO would
// hang a blocking open), no more than 4096 bytes read.
std::string FirstLine(const std::filesystem::path& file);

// A number attribute ("4", "0x3F8"), as the kernel writes them: decimal, or
// hexadecimal after 0x. Nothing when there is none or it does not parse (a
// sign, a stray character, more than 64 bits).
std::optional<std::uint64_t> Number(const std::filesystem::path& file);

// A hexadecimal attribute without the 0x, as the USB core writes idVendor,
// idProduct and bcdDevice ("0403", "0600"): at most 4 hex digits.
std::optional<std::uint16_t> Hex16(const std::filesystem::path& file);

}  // namespace PortList::Sysfs

#include "bus/Sysfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include "bus/PortListPosix.h"

namespace fs = std::filesystem;

namespace PortList {
namespace {

std::string sysfsRoot = "/sys";

constexpr std::size_t kMaxAttribute = 4096;

// The text as a number in base, all of it; nothing otherwise.
std::optional<std::uint64_t> Parsed(const std::string& text, std::size_t skip, int base)
{
    const char* first = text.data() + skip;
    const char* last = text.data() + text.size();
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value, base);
    if (first == last || error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

}  // namespace

namespace Posix {

std::string UseSysfsRoot(const std::string& root)
{
    return std::exchange(sysfsRoot, root);
}

}  // namespace Posix

namespace Sysfs {

fs::path Root() { return sysfsRoot; }

std::string FirstLine(const fs::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return "";
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return "";
    char text[kMaxAttribute];
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        n = ::read(fd, text, sizeof text);
    ::close(fd);
    std::string line(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    line.erase(std::min(line.find('\n'), line.size()));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

std::optional<std::uint64_t> Number(const fs::path& file)
{
    const std::string text = FirstLine(file);
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    return Parsed(text, hex ? 2 : 0, hex ? 16 : 10);
}

std::optional<std::uint16_t> Hex16(const fs::path& file)
{
    const std::string text = FirstLine(file);
    const auto value = text.size() <= 4 ? Parsed(text, 0, 16) : std::nullopt;
    if (!value)
        return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

}  // namespace Sysfs
}  // namespace PortList

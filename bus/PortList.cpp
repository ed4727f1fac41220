// The parts of the port list that every system shares: the fixed first four,
// the COM name numbers, the words for a driver's CTS, what may be shown of
// a device's own text, and the finder of a simulated machine. Found,
// DevicePath and IsPortName are per system.
#include "bus/PortList.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace PortList {
namespace {

Finder finder = nullptr;

std::vector<Port> Ports() { return finder ? finder() : Found(); }

// The ports without COM1..COM4, in their order.
std::vector<Port> BeyondTheFixedFour(std::vector<Port> ports)
{
    ports.erase(std::remove_if(ports.begin(), ports.end(),
                               [](const Port& port) {
                                   const int n = ComNumber(port.name);
                                   return n >= 1 && n <= 4;
                               }),
                ports.end());
    return ports;
}

}  // namespace

Finder UseFinder(Finder replacement)
{
    return std::exchange(finder, replacement);
}

const char* CtsWords(Cts cts)
{
    switch (cts) {
    case Cts::OnRequest: return "CTS read on request";
    case Cts::Cached: return "CTS reported late (cached)";
    case Cts::Never: return "never reports CTS (unusable)";
    default: return "CTS not known";
    }
}

std::string LineWords(const Port& port)
{
    if (port.bitBang)
        return port.chip + ", bit-bang";
    return CtsWords(port.cts);
}

namespace {

// The length of the UTF-8 sequence that starts text at i, 0 when none does
// there. The C1 controls (U+0080..U+009F) count as none: terminals obey
// them as they do the ASCII ones.
std::size_t Utf8Length(const std::string& text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    const std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (n == 0 || lead > 0xF4 || i + n > text.size())
        return 0;
    unsigned code = lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    const unsigned least[] = {0, 0, 0xA0, 0x800, 0x10000};  // shortest form, no C1
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code >= least[n] && code <= 0x10FFFF && !surrogate ? n : 0;
}

}  // namespace

std::string Printable(const std::string& text)
{
    std::string shown;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            shown += text[i++];
        } else if (const std::size_t n = c >= 0x80 ? Utf8Length(text, i) : 0) {
            shown.append(text, i, n);
            i += n;
        } else {
            shown += '?';
            ++i;
        }
    }
    return shown;
}

int ComNumber(const std::string& name)
{
    if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "COM") != 0 || name[3] == '0')
        return 0;
    int number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return 0;
        number = number * 10 + (name[i] - '0');
    }
    return number <= 256 ? number : 0;
}

std::vector<Port> Listed()
{
    std::vector<Port> found = Ports();
    std::vector<Port> listed;
    for (const char* name : {"COM1", "COM2", "COM3", "COM4"}) {
        Port fixed{name, DevicePath(name), "", "", Cts::Unknown};
        for (const Port& port : found)
            if (port.name == fixed.name)
                fixed = port;
        listed.push_back(fixed);
    }
    for (Port& port : BeyondTheFixedFour(std::move(found)))
        listed.push_back(std::move(port));
    return listed;
}

}  // namespace PortList

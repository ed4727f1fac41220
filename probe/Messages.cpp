#include "probe/Messages.h"

#include <cstdio>

namespace Probe {
namespace {

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at text[at] that is no control
// character, or 0. Overlong forms, UTF-16 surrogates and code points past
// U+10FFFF are not valid.
std::size_t PrintableAt(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char c = byte(0);
    if (c < 0x80)
        return c >= 0x20 && c != 0x7F ? 1 : 0;
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (length == 0 || c > 0xF4 || at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if (!Continuation(byte(i)))
            return 0;
    const unsigned char second = byte(1);
    const bool valid = length == 2   ? !(c == 0xC2 && second < 0xA0)  // C1 controls: U+0080..U+009F
                       : length == 3 ? !(c == 0xE0 && second < 0xA0) && !(c == 0xED && second >= 0xA0)
                                     : !(c == 0xF0 && second < 0x90) && !(c == 0xF4 && second >= 0x90);
    return valid ? length : 0;
}

}  // namespace

std::string Shown(std::string_view text)
{
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = PrintableAt(text, at);
        if (n) {
            shown.append(text.substr(at, n));
            at += n;
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[at++]));
        shown += escaped;
    }
    return shown;
}

bool IsPrintable(std::string_view text)
{
    for (std::size_t at = 0, n = 0; at < text.size(); at += n)
        if ((n = PrintableAt(text, at)) == 0)
            return false;
    return true;
}

std::string CannotWrite(std::string_view path, std::string_view why, std::string_view more)
{
    return "ds162x-probe: cannot write " + Shown(path) + ": " + Shown(why) + std::string(more) + "\n";
}

}  // namespace Probe

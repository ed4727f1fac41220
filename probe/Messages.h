// What the probe says on the standard error, in one place where outside
// text (a file's first line, a name from the system or the command line)
// enters a message: nothing in it can act on the user's terminal.
#pragma once

#include <string>
#include <string_view>

namespace Probe {

// text as a message shows it: every control character (C0, DEL, C1) and
// every byte that is not part of valid UTF-8 written as \xNN, the rest as
// it is.
std::string Shown(std::string_view text);

// Whether text is shown as it is: valid UTF-8 with no control character.
bool IsPrintable(std::string_view text);

// "ds162x-probe: cannot write PATH: WHY\n", or with more after WHY ("; trying
// again every period"); PATH and WHY shown as above.
std::string CannotWrite(std::string_view path, std::string_view why, std::string_view more = {});

}  // namespace Probe

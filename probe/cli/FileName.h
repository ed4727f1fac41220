// The check that every option naming a file makes (--output, --svg,
// --vcd): a name, not nothing. Used as CLI::Validator(FileNameError, "").
#pragma once

#include <string>

namespace Probe {

inline std::string FileNameError(const std::string& text) { return text.empty() ? "needs a file name" : ""; }

}  // namespace Probe

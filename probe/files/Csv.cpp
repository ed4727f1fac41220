#include "probe/files/Csv.h"

namespace Probe {

std::string CsvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string CsvRow(UtcTime time, const std::string& port, const Result& result)
{
    return IsoTime(time) + ',' + CsvField(port) + ',' + std::to_string(result.index) + ',' + Celsius(result) + ',' +
           CsvField(result.valid ? "ok" : result.why) + '\n';
}

}  // namespace Probe

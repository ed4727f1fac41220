// The logger's rows: comma-separated values as RFC 4180 quotes them, one
// line (LF) per address and period:
//
//   time,port,address,celsius,status
//   2026-12-23T14:55:01.000Z,COM1,0,21.000,ok
//   2026-12-23T14:55:01.000Z,COM1,2,,no chip answers
#pragma once

#include <string>
#include <string_view>

#include "probe/Bus.h"
#include "probe/files/UtcTime.h"

namespace Probe {

inline constexpr char kCsvHeader[] = "time,port,address,celsius,status\n";

// The field as it goes into a row: in double quotes, with quotes doubled,
// when it holds a comma, a quote or a line break; as it is otherwise.
std::string CsvField(std::string_view text);

// One row, its line end included.
std::string CsvRow(UtcTime time, const std::string& port, const Result& result);

}  // namespace Probe

// The time of day that the logger's files carry, and the one way it is
// written: the CSV's rows and the chart's title and axis all take their
// text from here.
#pragma once

#include <chrono>
#include <string>

namespace Probe {

using UtcTime = std::chrono::sys_time<std::chrono::milliseconds>;

// "2026-12-23T14:55:01.000Z": ISO 8601, UTC, milliseconds.
std::string IsoTime(UtcTime time);

// Its parts: "2026-12-23", "12-23", "14:55:01", "14:55".
std::string DateText(UtcTime time);
std::string MonthDayText(UtcTime time);
std::string ClockText(UtcTime time);
std::string MinuteText(UtcTime time);

// A span of time in seconds with milliseconds: "10.145 s".
std::string SecondsText(std::chrono::milliseconds span);

}  // namespace Probe

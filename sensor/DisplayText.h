// The text shown for a reading: in the thermometer's label and as its
// application title, and in the probe's report.
#pragma once

#include <string>

// Shown when there is no reading: "---.---°C" (U+00B0 in UTF-8).
inline constexpr char kNoReading[] = "---.---\xC2\xB0" "C";

// A reading in units of 1/256 degC (-32768..32767) as "23.500°C": three
// decimals with exact halves rounded away from zero, a full stop whatever
// the locale, a minus sign only before a non-zero value. UTF-8.
std::string FormatReading(int units);

// A temperature (a multiple of 1/256 degC) as FormatReading shows it, or
// kNoReading when ok is false.
std::string DisplayText(bool ok, double temperature);

// The number alone, without the unit ("21.563"): for a reading exactly as
// FormatReading shows it; any other value (a mean of readings) rounded to
// thousandths in the same way, halves away from zero.
std::string CelsiusNumber(double celsius);

// CelsiusNumber with the unit: "21.078°C".
std::string CelsiusText(double celsius);

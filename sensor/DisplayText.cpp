#include "sensor/DisplayText.h"

#include <cmath>
#include <cstdlib>

namespace {

const char kDegreesCelsius[] = "\xC2\xB0" "C";  // U+00B0, then C

// Digits of a non-negative number, by hand: no locale, no grouping.
std::string Decimal(long value)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
        value /= 10;
    } while (value > 0);
    return digits;
}

std::string ThreeDigits(long value)
{
    std::string digits = Decimal(value);
    digits.insert(0, 3 - digits.size(), '0');
    return digits;
}

}  // namespace

std::string FormatReading(int units)
{
    // The magnitude in thousandths, halves away from zero: units / 256 is
    // exact, so the rounding is done on integers and no binary fraction can
    // tip it either way.
    const long m = std::labs(units);
    const long q = (1000 * m + 128) / 256;

    std::string text = units < 0 ? "-" : "";
    text += Decimal(q / 1000);
    text += '.';
    text += ThreeDigits(q % 1000);
    return text + kDegreesCelsius;
}

std::string DisplayText(bool ok, double temperature)
{
    if (!ok)
        return kNoReading;
    return FormatReading(static_cast<int>(std::lround(temperature * 256.0)));
}

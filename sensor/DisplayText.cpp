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

// A magnitude in thousandths as "q/1000.q%1000", a minus sign before it
// when negative (never before 0.000: no reading rounds to it).
std::string Number(bool negative, long q)
{
    std::string text = negative && q > 0 ? "-" : "";
    text += Decimal(q / 1000);
    text += '.';
    text += ThreeDigits(q % 1000);
    return text;
}

// A reading in 1/256 degC as its number: the magnitude in thousandths,
// halves away from zero. units / 256 is exact, so the rounding is done on
// integers and no binary fraction can tip it either way.
std::string ReadingNumber(int units)
{
    const long m = std::labs(units);
    return Number(units < 0, (1000 * m + 128) / 256);
}

}  // namespace

std::string FormatReading(int units) { return ReadingNumber(units) + kDegreesCelsius; }

std::string DisplayText(bool ok, double temperature)
{
    if (!ok)
        return kNoReading;
    return FormatReading(static_cast<int>(std::lround(temperature * 256.0)));
}

std::string CelsiusNumber(double celsius)
{
    const double units = celsius * 256.0;
    if (units == std::nearbyint(units) && std::fabs(units) <= 32768)
        return ReadingNumber(static_cast<int>(units));
    const long long q = std::llround(std::fabs(celsius) * 1000);
    return Number(celsius < 0, static_cast<long>(q));
}

std::string CelsiusText(double celsius) { return CelsiusNumber(celsius) + kDegreesCelsius; }

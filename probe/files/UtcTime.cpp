#include "probe/files/UtcTime.h"

namespace Probe {
namespace {

std::string Digits(unsigned value, int width)
{
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, width - text.size(), '0');
    return text;
}

std::chrono::year_month_day Date(UtcTime time)
{
    return std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(time)};
}

std::chrono::hh_mm_ss<std::chrono::milliseconds> Clock(UtcTime time)
{
    return std::chrono::hh_mm_ss{time - std::chrono::floor<std::chrono::days>(time)};
}

}  // namespace

std::string MonthDayText(UtcTime time)
{
    const auto date = Date(time);
    return Digits(static_cast<unsigned>(date.month()), 2) + '-' + Digits(static_cast<unsigned>(date.day()), 2);
}

std::string DateText(UtcTime time)
{
    return Digits(static_cast<unsigned>(static_cast<int>(Date(time).year())), 4) + '-' + MonthDayText(time);
}

std::string MinuteText(UtcTime time)
{
    const auto clock = Clock(time);
    return Digits(static_cast<unsigned>(clock.hours().count()), 2) + ':' +
           Digits(static_cast<unsigned>(clock.minutes().count()), 2);
}

std::string ClockText(UtcTime time)
{
    return MinuteText(time) + ':' + Digits(static_cast<unsigned>(Clock(time).seconds().count()), 2);
}

std::string SecondsText(std::chrono::milliseconds span)
{
    const auto ms = span.count() < 0 ? -span.count() : span.count();
    std::string text(span.count() < 0 ? 1 : 0, '-');
    text += std::to_string(ms / 1000);
    text += '.';
    text += Digits(static_cast<unsigned>(ms % 1000), 3);
    return text + " s";
}

std::string IsoTime(UtcTime time)
{
    return DateText(time) + 'T' + ClockText(time) + '.' +
           Digits(static_cast<unsigned>(Clock(time).subseconds().count()), 3) + 'Z';
}

}  // namespace Probe

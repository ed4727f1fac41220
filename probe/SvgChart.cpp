/*
 * Draws temperature over time as one SVG string, with grid, axis labels and legend. SvgChart scans
 * the samples for the time span and TemperatureRange for the value span; X and Y then map both
 * into the plot area. TimeStep and NiceStep pick the tick spacing, which grid lines and labels
 * share. Line and Text emit bare elements, so a colour other than the default must come from the
 * group around them. Each path joins its samples in the order given, so they should be in time
 * order.
 */
#include "probe/SvgChart.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Probe {
namespace {

// The picture, in pixels.
constexpr double kWidth = 800;
constexpr double kLeft = 70, kRight = 750;   // the plot area
constexpr double kTop = 50, kBottom = 370;
constexpr int kLegendColumns = 4;

// Told apart by most eyes, colour-blind ones included (Okabe and Ito).
const char* const kColours[] = {"#0072B2", "#D55E00", "#009E73", "#CC79A7",
                                "#E69F00", "#56B4E9", "#000000", "#999933"};

// Fixed notation through std::to_chars, which ignores the locale, so coordinates keep a decimal
// point everywhere. With one decimal, -0.04 is under 0.05 in size and comes out as "0.0".
std::string Number(double value, int decimals)
{
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0;  // no "-0.0"
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

std::string Escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string Text(double x, double y, const std::string& anchor, const std::string& text)
{
    return "<text x=\"" + Number(x, 1) + "\" y=\"" + Number(y, 1) + "\" text-anchor=\"" + anchor + "\">" +
           Escaped(text) + "</text>\n";
}

std::string Line(double x1, double y1, double x2, double y2)
{
    return "<line x1=\"" + Number(x1, 1) + "\" y1=\"" + Number(y1, 1) + "\" x2=\"" + Number(x2, 1) +
           "\" y2=\"" + Number(y2, 1) + "\"/>\n";
}

// Steps for the time axis, in seconds: the clock's own divisions.
std::int64_t TimeStep(std::int64_t spanMs)
{
    static const std::int64_t steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800,
                                         3600, 7200, 10800, 21600, 43200, 86400};
    // The division drops the remainder: 60 s gives 12 at a 5 s step and 6 at 10 s, which is taken,
    // and 89 s still fits 10 s.
    for (const std::int64_t s : steps)
        if (spanMs / (s * 1000) <= 8)
            return s * 1000;
    // From nine days on: 20 days over 8 is 2.5, which NiceStep brings to 2-day steps.
    const double days = NiceStep(static_cast<double>(spanMs) / 86400000.0, 8);
    return std::max<std::int64_t>(1, std::llround(days)) * 86400000;
}

std::string TimeLabel(UtcTime t, std::int64_t stepMs)
{
    const std::string iso = IsoTime(t);  // 2026-12-23T14:55:01.000Z
    // Day steps show month and day, "12-23"; steps under a minute show "14:55:01", those between
    // "14:55".
    if (stepMs >= 86400000)
        return iso.substr(5, 5);
    return iso.substr(11, stepMs < 60000 ? 8 : 5);
}

struct Range {
    double lo, hi;
};

// The temperature axis: the readings' range, at least half a degree, out to
// whole steps.
Range TemperatureRange(const std::vector<ChartLine>& lines, double& step)
{
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const auto& line : lines)
        for (const auto& s : line.samples)
            if (s.valid) {
                lo = std::min(lo, s.celsius);
                hi = std::max(hi, s.celsius);
            }
    if (lo > hi)
        lo = hi = 20;  // nothing to show: any axis will do
    if (hi - lo < 0.5) {
        const double middle = (lo + hi) / 2;
        lo = middle - 0.25;
        hi = middle + 0.25;
    }
    // Readings from 21.3 to 23.9 span 2.6, so the step is 0.5 and the axis runs from 21 to 24. The
    // 1e-9 keeps a bound that is a whole step, but for rounding error, from gaining an extra one.
    step = NiceStep(hi - lo, 5);
    return {std::floor(lo / step + 1e-9) * step, std::ceil(hi / step - 1e-9) * step};
}

int Decimals(double step) { return std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9))); }

}  // namespace

// Rounds span / ticks to 1, 2, 5 or 10 times a power of ten, so the number of steps is near ticks,
// not exactly it: 3 over 5 is 0.6, its norm of 6 becomes 5, and the step is 0.5. A span that is
// zero, negative or NaN gives 1.
double NiceStep(double span, int ticks)
{
    if (!(span > 0))
        return 1;
    const double raw = span / ticks;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / magnitude;
    const double nice = norm < 1.5 ? 1 : norm < 3.5 ? 2 : norm < 7.5 ? 5 : 10;
    return nice * magnitude;
}

std::string SvgChart(const std::string& title, const std::vector<ChartLine>& lines)
{
    // The time axis runs from the first sample to the last.
    std::int64_t t0 = std::numeric_limits<std::int64_t>::max(), t1 = std::numeric_limits<std::int64_t>::min();
    for (const auto& line : lines)
        for (const auto& s : line.samples) {
            t0 = std::min<std::int64_t>(t0, s.time.time_since_epoch().count());
            t1 = std::max<std::int64_t>(t1, s.time.time_since_epoch().count());
        }
    const bool anyTime = t0 <= t1;  // else no sample: no time to mark on the axis
    if (!anyTime)
        t0 = t1 = 0;
    // A single instant gets a one-second axis, or X would divide by zero; its points sit at the
    // left edge.
    if (t1 == t0)
        t1 = t0 + 1000;
    double yStep = 1;
    const Range y = TemperatureRange(lines, yStep);
    auto X = [&](std::int64_t t) { return kLeft + (kRight - kLeft) * static_cast<double>(t - t0) / static_cast<double>(t1 - t0); };
    // SVG's y grows downwards, so the lowest temperature lies at kBottom. TemperatureRange widens
    // a flat range, which keeps the divisor above zero.
    auto Y = [&](double c) { return kBottom - (kBottom - kTop) * (c - y.lo) / (y.hi - y.lo); };

    // Rounded up: five lines need two rows, which makes the picture 480 high.
    const int legendRows = (static_cast<int>(lines.size()) + kLegendColumns - 1) / kLegendColumns;
    const double height = kBottom + 70 + 20 * legendRows;
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(kWidth, 0) +
                      "\" height=\"" + Number(height, 0) + "\" viewBox=\"0 0 " + Number(kWidth, 0) + ' ' +
                      Number(height, 0) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    svg += "<g font-size=\"15\" fill=\"#000000\">" + Text(kWidth / 2, 28, "middle", title) + "</g>\n";

    // Grid and tick labels.
    svg += "<g stroke=\"#dddddd\" stroke-width=\"1\">\n";
    const std::int64_t xStep = TimeStep(t1 - t0);
    // The first multiple of xStep at or after t0: 2500 ms with a 1000 ms step gives 3000. For a
    // negative t0 the division itself already rounds up.
    const std::int64_t firstTick = (t0 / xStep + (t0 % xStep > 0 ? 1 : 0)) * xStep;
    for (std::int64_t t = firstTick; anyTime && t <= t1; t += xStep)
        svg += Line(X(t), kTop, X(t), kBottom);
    // The axis is a whole number of steps, so rounding here only removes floating-point error.
    const int yTicks = static_cast<int>(std::lround((y.hi - y.lo) / yStep));
    for (int n = 0; n <= yTicks; ++n)
        svg += Line(kLeft, Y(y.lo + n * yStep), kRight, Y(y.lo + n * yStep));
    svg += "</g>\n<g fill=\"#333333\" font-size=\"11\">\n";
    for (std::int64_t t = firstTick; anyTime && t <= t1; t += xStep)
        svg += Text(X(t), kBottom + 16, "middle", TimeLabel(UtcTime(std::chrono::milliseconds(t)), xStep));
    for (int n = 0; n <= yTicks; ++n)
        svg += Text(kLeft - 6, Y(y.lo + n * yStep) + 4, "end", Number(y.lo + n * yStep, Decimals(yStep)));
    svg += "</g>\n";
    svg += "<rect x=\"" + Number(kLeft, 0) + "\" y=\"" + Number(kTop, 0) + "\" width=\"" + Number(kRight - kLeft, 0) +
           "\" height=\"" + Number(kBottom - kTop, 0) + "\" fill=\"none\" stroke=\"#888888\"/>\n";
    svg += Text((kLeft + kRight) / 2, kBottom + 36, "middle", "time (UTC)");
    // The literal is split because C is a hex digit and would otherwise join the escape before it.
    svg += "<text x=\"18\" y=\"" + Number((kTop + kBottom) / 2, 1) + "\" text-anchor=\"middle\" transform=\"rotate(-90 18 " +
           Number((kTop + kBottom) / 2, 1) + ")\">\xC2\xB0" "C</text>\n";

    // The lines, and the legend beneath.
    bool anyReading = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ChartLine& line = lines[i];
        const char* colour = kColours[i % std::size(kColours)];
        std::string d;
        std::size_t run = 0;  // points since the last M
        for (const auto& s : line.samples) {
            // An invalid sample breaks the line: two readings, a gap and one more give M, L, M, Z,
            // with no stroke across the gap.
            if (!s.valid) {
                if (run == 1)
                    d += " Z";  // a lone reading: drawn as a dot by the round cap
                run = 0;
                continue;
            }
            d += (d.empty() ? "M" : run == 0 ? " M" : " L") + Number(X(s.time.time_since_epoch().count()), 1) + ',' +
                 Number(Y(s.celsius), 1);
            ++run;
        }
        if (run == 1)
            d += " Z";
        const bool drawn = !d.empty();
        anyReading = anyReading || drawn;
        if (drawn)
            svg += "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + colour +
                   "\" stroke-width=\"2\" stroke-linejoin=\"round\" stroke-linecap=\"round\"><title>" +
                   Escaped(line.label) + "</title></path>\n";
        const double lx = kLeft + (kRight - kLeft) / kLegendColumns * static_cast<double>(i % kLegendColumns);
        const double ly = kBottom + 62 + 20 * static_cast<double>(i / kLegendColumns);
        svg += "<g stroke=\"" + std::string(colour) + "\" stroke-width=\"3\">" + Line(lx, ly - 4, lx + 24, ly - 4) + "</g>";
        // A line without readings has no path but keeps its legend entry and its colour, so the
        // other lines' colours do not shift.
        svg += Text(lx + 30, ly, "start", drawn ? line.label : line.label + ": no readings");
    }
    if (!anyReading)
        svg += Text((kLeft + kRight) / 2, (kTop + kBottom) / 2, "middle", "no readings");
    return svg + "</svg>\n";
}

}  // namespace Probe

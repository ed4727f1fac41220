#include "probe/files/SvgChart.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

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
    for (const std::int64_t s : steps)
        if (spanMs / (s * 1000) <= 8)
            return s * 1000;
    const double days = NiceStep(static_cast<double>(spanMs) / 86400000.0, 8);
    return std::max<std::int64_t>(1, std::llround(days)) * 86400000;
}

std::string TimeLabel(UtcTime t, std::int64_t stepMs)
{
    if (stepMs >= 86400000)
        return MonthDayText(t);
    return stepMs < 60000 ? ClockText(t) : MinuteText(t);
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
        for (const auto& b : line.buckets)
            if (b.readings) {
                lo = std::min(lo, b.lo);
                hi = std::max(hi, b.hi);
            }
    if (lo > hi)
        lo = hi = 20;  // nothing to show: any axis will do
    if (hi - lo < 0.5) {
        const double middle = (lo + hi) / 2;
        lo = middle - 0.25;
        hi = middle + 0.25;
    }
    step = NiceStep(hi - lo, 5);
    return {std::floor(lo / step + 1e-9) * step, std::ceil(hi / step - 1e-9) * step};
}

int Decimals(double step) { return std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9))); }

// Where things go on the picture: the charted times across, the
// temperature range up.
struct Plot {
    std::int64_t t0 = 0, t1 = 0;  // ms since the epoch
    bool anyTime = false;         // else no sample: no time to mark on the axis
    Range y{};
    double yStep = 1;

    double X(std::int64_t t) const
    {
        return kLeft + (kRight - kLeft) * static_cast<double>(t - t0) / static_cast<double>(t1 - t0);
    }
    double Y(double c) const { return kBottom - (kBottom - kTop) * (c - y.lo) / (y.hi - y.lo); }
};

std::int64_t Ms(UtcTime t) { return t.time_since_epoch().count(); }

// The time axis runs from the first sample charted to the last.
Plot PlotOf(const std::vector<ChartLine>& lines)
{
    Plot p;
    p.t0 = std::numeric_limits<std::int64_t>::max();
    p.t1 = std::numeric_limits<std::int64_t>::min();
    for (const auto& line : lines)
        for (const auto& b : line.buckets) {
            p.t0 = std::min(p.t0, Ms(b.first));
            p.t1 = std::max(p.t1, Ms(b.last));
        }
    p.anyTime = p.t0 <= p.t1;
    if (!p.anyTime)
        p.t0 = p.t1 = 0;
    if (p.t1 == p.t0)
        p.t1 = p.t0 + 1000;
    p.y = TemperatureRange(lines, p.yStep);
    return p;
}

// "COM1, 2026-12-23 14:55:01 to 14:57:31 UTC", the date again only when it
// changed; the port alone when nothing was charted.
std::string Title(const std::string& port, const Plot& p)
{
    if (!p.anyTime)
        return port;
    const UtcTime first{std::chrono::milliseconds(p.t0)}, last{std::chrono::milliseconds(p.t1)};
    const bool sameDay = DateText(first) == DateText(last);
    return port + ", " + DateText(first) + ' ' + ClockText(first) + " to " +
           (sameDay ? "" : DateText(last) + ' ') + ClockText(last) + " UTC";
}

std::string Header(double height)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(kWidth, 0) + "\" height=\"" +
           Number(height, 0) + "\" viewBox=\"0 0 " + Number(kWidth, 0) + ' ' + Number(height, 0) +
           "\" font-family=\"sans-serif\" font-size=\"12\">\n"
           "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
}

// The grid, the tick labels, the frame and the axis names.
std::string Axes(const Plot& p)
{
    std::string svg = "<g stroke=\"#dddddd\" stroke-width=\"1\">\n";
    const std::int64_t xStep = TimeStep(p.t1 - p.t0);
    const std::int64_t firstTick = (p.t0 / xStep + (p.t0 % xStep > 0 ? 1 : 0)) * xStep;
    for (std::int64_t t = firstTick; p.anyTime && t <= p.t1; t += xStep)
        svg += Line(p.X(t), kTop, p.X(t), kBottom);
    const int yTicks = static_cast<int>(std::lround((p.y.hi - p.y.lo) / p.yStep));
    for (int n = 0; n <= yTicks; ++n)
        svg += Line(kLeft, p.Y(p.y.lo + n * p.yStep), kRight, p.Y(p.y.lo + n * p.yStep));
    svg += "</g>\n<g fill=\"#333333\" font-size=\"11\">\n";
    for (std::int64_t t = firstTick; p.anyTime && t <= p.t1; t += xStep)
        svg += Text(p.X(t), kBottom + 16, "middle", TimeLabel(UtcTime(std::chrono::milliseconds(t)), xStep));
    for (int n = 0; n <= yTicks; ++n)
        svg += Text(kLeft - 6, p.Y(p.y.lo + n * p.yStep) + 4, "end", Number(p.y.lo + n * p.yStep, Decimals(p.yStep)));
    svg += "</g>\n";
    svg += "<rect x=\"" + Number(kLeft, 0) + "\" y=\"" + Number(kTop, 0) + "\" width=\"" + Number(kRight - kLeft, 0) +
           "\" height=\"" + Number(kBottom - kTop, 0) + "\" fill=\"none\" stroke=\"#888888\"/>\n";
    svg += Text((kLeft + kRight) / 2, kBottom + 36, "middle", "time (UTC)");
    const std::string middle = Number((kTop + kBottom) / 2, 1);
    return svg + "<text x=\"18\" y=\"" + middle + "\" text-anchor=\"middle\" transform=\"rotate(-90 18 " + middle +
           ")\">\xC2\xB0" "C</text>\n";
}

// A line's path: a point (M or L) per bucket with readings, or two where
// its readings differ; a new M after a bucket with gaps and at a new run;
// a lone reading between gaps closed into a dot.
std::string PathData(const Plot& p, const ChartLine& line)
{
    std::string d;
    std::size_t run = 0;  // points since the last M
    auto end = [&] {
        if (run == 1)
            d += " Z";  // a lone reading: drawn as a dot by the round cap
        run = 0;
    };
    for (const auto& b : line.buckets) {
        if (b.newRun)
            end();
        if (b.readings) {
            const std::string x = Number(p.X((Ms(b.first) + Ms(b.last)) / 2), 1);
            for (const double c : b.lo == b.hi ? std::vector<double>{b.lo} : std::vector<double>{b.lo, b.hi}) {
                d += (d.empty() ? "M" : run == 0 ? " M" : " L") + x + ',' + Number(p.Y(c), 1);
                ++run;
            }
        }
        if (b.gaps)
            end();
    }
    end();
    return d;
}

// Line i and its entry in the legend beneath the plot.
std::string LineAndLegend(const Plot& p, const ChartLine& line, std::size_t i, bool& drawn)
{
    const char* colour = kColours[i % std::size(kColours)];
    const std::string d = PathData(p, line);
    drawn = !d.empty();
    std::string svg;
    if (drawn)
        svg += "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + colour +
               "\" stroke-width=\"2\" stroke-linejoin=\"round\" stroke-linecap=\"round\"><title>" +
               Escaped(line.label) + "</title></path>\n";
    const double lx = kLeft + (kRight - kLeft) / kLegendColumns * static_cast<double>(i % kLegendColumns);
    const double ly = kBottom + 62 + 20 * static_cast<double>(i / kLegendColumns);
    svg += "<g stroke=\"" + std::string(colour) + "\" stroke-width=\"3\">" + Line(lx, ly - 4, lx + 24, ly - 4) + "</g>";
    return svg + Text(lx + 30, ly, "start", drawn ? line.label : line.label + ": no readings");
}

}  // namespace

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

std::string SvgChart(const std::string& port, const std::vector<ChartLine>& lines)
{
    const Plot p = PlotOf(lines);
    const int legendRows = (static_cast<int>(lines.size()) + kLegendColumns - 1) / kLegendColumns;
    std::string svg = Header(kBottom + 70 + 20 * legendRows);
    svg += "<g font-size=\"15\" fill=\"#000000\">" + Text(kWidth / 2, 28, "middle", Title(port, p)) + "</g>\n";
    svg += Axes(p);
    bool anyReading = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        bool drawn = false;
        svg += LineAndLegend(p, lines[i], i, drawn);
        anyReading = anyReading || drawn;
    }
    if (!anyReading)
        svg += Text((kLeft + kRight) / 2, (kTop + kBottom) / 2, "middle", "no readings");
    return svg + "</svg>\n";
}

}  // namespace Probe

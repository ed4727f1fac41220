// The logger's chart: a self-contained SVG line chart of a session, time
// across, degrees Celsius up, one line per address with a break wherever a
// reading is missing, and a legend.
#pragma once

#include <string>
#include <vector>

#include "probe/files/UtcTime.h"

namespace Probe {

struct ChartSample {
    UtcTime time;
    bool valid = false;
    double celsius = 0;
};

struct ChartLine {
    std::string label;  // "ADDR0 (0x48)"
    std::vector<ChartSample> samples;  // in time order
};

// The chart of the lines on port, titled with the port and the span of the
// times charted. Each line is one <path>: a point (M or L) per valid
// sample, a new M after every gap; a lone reading between gaps is a dot.
std::string SvgChart(const std::string& port, const std::vector<ChartLine>& lines);

// A step of 1, 2 or 5 times a power of ten that cuts span into about
// `ticks` parts.
double NiceStep(double span, int ticks);

}  // namespace Probe

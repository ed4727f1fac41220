// The logger's chart: a self-contained SVG line chart of a session, time
// across, degrees Celsius up, one line per address with a break wherever a
// reading is missing, and a legend.
#pragma once

#include <string>
#include <vector>

#include "probe/files/ChartSeries.h"

namespace Probe {

struct ChartLine {
    std::string label;  // "ADDR0 (0x48)"
    std::vector<ChartBucket> buckets;  // as ChartSeries keeps them
};

// The chart of the lines on port, titled with the port and the span of the
// times charted. Each line is one <path>: a point (M or L) per bucket with
// readings, two (its min and max) where they differ; a new M after a bucket
// with gaps and at a new run; a lone reading between gaps is a dot.
std::string SvgChart(const std::string& port, const std::vector<ChartLine>& lines);

// A step of 1, 2 or 5 times a power of ten that cuts span into about
// `ticks` parts.
double NiceStep(double span, int ticks);

}  // namespace Probe

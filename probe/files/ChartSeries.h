// One line of the logger's chart, in bounded memory: the readings and gaps of
// an address in time buckets, at most a fixed number of them however long
// the session runs. While there is room every sample is a bucket of its own;
// when the buckets are full, neighbours are merged in pairs and each new
// bucket spans twice the time. A bucket keeps the range of its readings (min
// and max) and counts its gaps. A time before the last one (the wall clock
// was set back) starts a new run of the line.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "probe/files/UtcTime.h"

namespace Probe {

struct ChartBucket {
    UtcTime first, last;        // the times of its first and last sample
    double lo = 0, hi = 0;      // the range of its readings, when it has any
    std::uint32_t readings = 0;
    std::uint32_t gaps = 0;
    bool newRun = false;        // the clock went back before it: the line starts anew
};

class ChartSeries {
public:
    static constexpr std::size_t kMostBuckets = 1024;

    explicit ChartSeries(std::size_t mostBuckets = kMostBuckets) : most_(mostBuckets) {}

    void Add(UtcTime time, bool valid, double celsius);
    const std::vector<ChartBucket>& Buckets() const { return buckets_; }

private:
    std::chrono::milliseconds Span() const;
    void Halve();

    std::size_t most_;
    std::chrono::milliseconds width_{0};  // of a bucket; 0: one sample each
    std::vector<ChartBucket> buckets_;
};

}  // namespace Probe

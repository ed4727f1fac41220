#include "probe/files/ChartSeries.h"

#include <algorithm>

namespace Probe {
namespace {

void Merge(ChartBucket& into, const ChartBucket& b)
{
    if (b.readings) {
        into.lo = into.readings ? std::min(into.lo, b.lo) : b.lo;
        into.hi = into.readings ? std::max(into.hi, b.hi) : b.hi;
    }
    into.first = std::min(into.first, b.first);
    into.last = std::max(into.last, b.last);
    into.readings += b.readings;
    into.gaps += b.gaps;
}

}  // namespace

void ChartSeries::Add(UtcTime time, bool valid, double celsius)
{
    const ChartBucket sample{time, time, celsius, celsius, valid ? 1u : 0u, valid ? 0u : 1u, false};
    if (!buckets_.empty()) {
        ChartBucket& last = buckets_.back();
        if (time < last.last) {
            buckets_.push_back(sample);
            buckets_.back().newRun = true;
        } else if (time < last.first + width_) {
            Merge(last, sample);
        } else {
            buckets_.push_back(sample);
        }
    } else {
        buckets_.push_back(sample);
    }
    if (buckets_.size() >= most_)
        Halve();
}

// The time the buckets span, run by run: a run after the clock was set back
// goes over times that the ones before it charted.
std::chrono::milliseconds ChartSeries::Span() const
{
    std::chrono::milliseconds span{0};
    UtcTime runFirst = buckets_.front().first;
    for (std::size_t i = 1; i < buckets_.size(); ++i) {
        if (buckets_[i].newRun) {
            span += buckets_[i - 1].last - runFirst;
            runFirst = buckets_[i].first;
        }
    }
    return span + (buckets_.back().last - runFirst);
}

// Neighbours merged in pairs, but not across the start of a new run; should
// the runs leave the buckets still full, across those too.
void ChartSeries::Halve()
{
    width_ = std::max(2 * width_, Span() * 2 / static_cast<std::chrono::milliseconds::rep>(most_));
    for (const bool acrossRuns : {false, true}) {
        std::vector<ChartBucket> merged;
        for (std::size_t i = 0; i < buckets_.size(); ++i) {
            merged.push_back(buckets_[i]);
            if (i + 1 < buckets_.size() && (acrossRuns || !buckets_[i + 1].newRun))
                Merge(merged.back(), buckets_[++i]);
        }
        buckets_ = std::move(merged);
        if (buckets_.size() <= most_ * 3 / 4)
            return;
    }
}

}  // namespace Probe

// The logger's outputs beside the CSV: the chart's lines in their time
// buckets (what a merged bucket keeps, where a line starts anew), and what
// the chart and the Prometheus file say when their rewrites fail and work
// again.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "probe/files/ChartSeries.h"
#include "tests/ScratchDir.h"
#include "tests/SimWatchClock.h"
#include "tests/WatchFixture.h"

namespace {

using namespace std::chrono_literals;
using Testing::kEpoch;
using Testing::Occurrences;

// A sample: its time after the epoch, and its reading (none for a gap).
struct Sample {
    std::chrono::milliseconds at;
    std::optional<double> celsius;
};

// A line of eight buckets at most, fed the samples.
Probe::ChartSeries Fed(const std::vector<Sample>& samples)
{
    Probe::ChartSeries series(8);
    for (const Sample& s : samples)
        series.Add(kEpoch + s.at, s.celsius.has_value(), s.celsius.value_or(0.0));
    return series;
}

// Full, the buckets merge in pairs: each keeps the least and the greatest of
// its readings, whichever came first, and a gap's 0 is no reading.
TEST(WatchChartSeries, AMergedBucketKeepsTheRangeOfItsReadingsAlone)
{
    const auto series = Fed({{0s, {}}, {1s, 22.0}, {2s, 22.5}, {3s, 21.0},
                             {4s, -3.0}, {5s, {}}, {6s, {}}, {7s, {}}});
    const auto& b = series.Buckets();
    ASSERT_EQ(b.size(), 4u);
    struct Expected {
        double lo, hi;
        std::uint32_t readings, gaps;
    };
    const Expected expected[] = {{22.0, 22.0, 1, 1}, {21.0, 22.5, 2, 0}, {-3.0, -3.0, 1, 1}, {0, 0, 0, 2}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b[i].first, kEpoch + std::chrono::seconds(2 * i));
        EXPECT_EQ(b[i].last, kEpoch + std::chrono::seconds(2 * i + 1));
        EXPECT_EQ(b[i].readings, expected[i].readings);
        EXPECT_EQ(b[i].gaps, expected[i].gaps);
        if (b[i].readings) {
            EXPECT_EQ(b[i].lo, expected[i].lo);
            EXPECT_EQ(b[i].hi, expected[i].hi);
        }
    }

    // Now each bucket spans 1.75 s: a later sample falls into the last one.
    auto more = series;
    more.Add(kEpoch + 8s, false, 0.0);
    more.Add(kEpoch + 9s, true, 19.5);
    more.Add(kEpoch + 9500ms, true, 18.0);
    ASSERT_EQ(more.Buckets().size(), 5u);
    EXPECT_EQ(more.Buckets().back().lo, 18.0);
    EXPECT_EQ(more.Buckets().back().hi, 19.5);
    EXPECT_EQ(more.Buckets().back().gaps, 1u);
}

// A time before the last one (the wall clock set back) starts a new run of
// the line, by however little it went back, and merging never hides it.
TEST(WatchChartSeries, AClockSetBackStartsARunThatMergingKeeps)
{
    // Three samples, then the clock an hour back: the run's first bucket is
    // the fourth, which the halving would otherwise merge with the third.
    const auto runs = Fed({{0s, 20.0}, {1s, 20.0}, {2s, 20.0}, {-1h, 21.0},
                           {-1h + 1s, 21.0}, {-1h + 2s, 21.0}, {-1h + 3s, 21.0}, {-1h + 4s, 21.0}});
    const auto& b = runs.Buckets();
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(b[1].last, kEpoch + 2s);
    EXPECT_FALSE(b[1].newRun);
    EXPECT_EQ(b[2].first, kEpoch - 1h);
    EXPECT_EQ(b[2].lo, 21.0);
    EXPECT_TRUE(b[2].newRun);
    // The runs spanned 6 s in all: the buckets now span 1.5 s, the hour
    // back notwithstanding.
    auto wider = runs;
    wider.Add(kEpoch - 1h + 5s, true, 21.0);
    wider.Add(kEpoch - 1h + 6s, true, 21.0);
    ASSERT_EQ(wider.Buckets().size(), 6u);
    EXPECT_EQ(wider.Buckets()[4].last, kEpoch - 1h + 5s);

    // Buckets of 1.75 s: the clock set back 0.3 s, inside the last bucket's
    // span, still starts a run.
    auto back = Fed({{0s, 20.0}, {1s, 20.0}, {2s, 20.0}, {3s, 20.0}, {4s, 20.0}, {5s, 20.0}, {6s, 20.0}, {7s, 20.0}});
    back.Add(kEpoch + 8s, true, 20.0);
    back.Add(kEpoch + 8500ms, true, 20.0);
    back.Add(kEpoch + 8200ms, true, 22.0);
    ASSERT_EQ(back.Buckets().size(), 6u);
    EXPECT_EQ(back.Buckets()[4].last, kEpoch + 8500ms);
    EXPECT_EQ(back.Buckets()[4].hi, 20.0);
    EXPECT_TRUE(back.Buckets()[5].newRun);
    EXPECT_EQ(back.Buckets()[5].first, kEpoch + 8200ms);
}

class RewriteFails : public Testing::Watch {
protected:
    // A directory in the file's place from one time to the next: its
    // rewrites in between fail.
    void BlockedBetween(const std::string& path, std::chrono::milliseconds from, std::chrono::milliseconds to)
    {
        clock_.At(from, [path] {
            std::filesystem::remove(path);
            std::filesystem::create_directory(path);
        });
        clock_.At(to, [path] { std::filesystem::remove(path); });
    }

    ScratchDir dir_;
};

// Rewritten every period: each failure is said, and each recovery, and a
// session that had a stale file for a while ends with status 2.
TEST_F(RewriteFails, APrometheusFileThatFailedTwiceIsSaidTwiceAndEndsWithStatusTwo)
{
    const std::string prom = dir_.At("probe.prom");
    BlockedBetween(prom, 1500ms, 2500ms);  // the period at 2 s fails
    BlockedBetween(prom, 3500ms, 4500ms);  // and the one at 4 s
    const auto r = Run({"--count", "6", "-a", "0", "--prometheus", prom, "COM1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(Occurrences(r.err, "cannot write " + prom + ": "), 2u) << r.err;
    EXPECT_EQ(Occurrences(r.err, "; trying again every period\n"), 2u) << r.err;
    EXPECT_EQ(Occurrences(r.err, prom + " is written again\n"), 2u) << r.err;
    EXPECT_NE(Slurp(prom).find("ds162x_readings_total{port=\"COM1\",address=\"0\"} 6\n"), std::string::npos);

    SetUp();
    clock_ = Testing::SimWatchClock();
    const std::string fine = dir_.At("fine.prom");
    const auto ok = Run({"--count", "3", "-a", "0", "--prometheus", fine, "COM1"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.err.find(fine), std::string::npos) << ok.err;
}

// Rewritten every minute: the same, but the chart at the end is whole, and
// that decides the status. A failure of the last rewrite is said, whatever
// was said before.
TEST_F(RewriteFails, AChartThatFailedTwiceIsSaidTwiceAndTheLastRewriteDecides)
{
    const std::string svg = dir_.At("live.svg");
    BlockedBetween(svg, 90s, 150s);   // the rewrite at 2 minutes fails
    BlockedBetween(svg, 200s, 260s);  // and the one at 4
    const auto r = Run({"--count", "300", "-a", "0", "--svg", svg, "COM1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Occurrences(r.err, "cannot write " + svg + ": "), 2u) << r.err;
    EXPECT_EQ(Occurrences(r.err, "; trying again in a minute\n"), 2u) << r.err;
    EXPECT_EQ(Occurrences(r.err, svg + " is written again\n"), 2u) << r.err;
    EXPECT_NE(Slurp(svg).find("to 15:00:00 UTC"), std::string::npos) << "the whole session";

    SetUp();
    clock_ = Testing::SimWatchClock();
    BlockedBetween(svg, 90s, 200s);  // past the end
    const auto last = Run({"--count", "150", "-a", "0", "--svg", svg, "COM1"});
    EXPECT_EQ(last.status, 2);
    EXPECT_EQ(Occurrences(last.err, "; trying again in a minute\n"), 1u) << last.err;
    EXPECT_EQ(Occurrences(last.err, "cannot write " + svg + ": "), 2u) << "the last one too: " << last.err;
}

}  // namespace

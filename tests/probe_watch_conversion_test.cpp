// The logger's conversions on a slow USB-serial adapter, on the simulated
// adapter and clock: one that its period's read finds still running is left
// to finish and read at the next period.
#include <gtest/gtest.h>

#include <chrono>

#include "sim/Simulation.h"
#include "tests/WatchFixture.h"

namespace {

using namespace std::chrono_literals;
using Testing::Watch;

// A DS1621 at its slowest (750 ms) on a millisecond adapter is read 0.469 s
// after its start, still converting. One that begins anew at every start:
// the conversion found still running is not started again but read at the
// next period, so a reading comes every other period (were it started
// again, never one after the first).
TEST_F(Watch, OnAMillisecondAdapterASlowConversionIsLeftToFinishAndReadAtTheNextPeriod)
{
    com1_->SetCallLatency(1ms);
    Sim::DS162x& chip = *com1_->ThermometerAt(0);
    ASSERT_EQ(chip.ConversionTime(), 750ms);
    chip.SetStartBeginsAnew(true);
    const auto r = Run({"--count", "8", "-a", "0", "COM1"});
    ASSERT_EQ(r.rows.size(), 1u + 8);
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(r.rows[1 + k][3], k % 2 ? "" : "21.000") << k;
        EXPECT_EQ(r.rows[1 + k][4], k % 2 ? "conversion not finished in time (configuration 0x0B)" : "ok") << k;
    }
    EXPECT_EQ(chip.ConversionsStarted(), 5u) << "the first period's, then only after a reading";
    EXPECT_EQ(r.status, 0);
}

// One that never finishes is left alone for one period at a time: the
// period after it starts it again (the configuration written anew), so that
// a hung conversion is not left without a start for good.
TEST_F(Watch, AConversionStillRunningAPeriodLaterIsStartedAgain)
{
    Sim::DS162x& chip = *com1_->ThermometerAt(0);
    chip.SetConversionNeverFinishes(true);
    const auto r = Run({"--count", "5", "-a", "0", "COM1"});
    ASSERT_EQ(r.rows.size(), 1u + 5);
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_EQ(r.rows[1 + k][3], "") << k;
    EXPECT_EQ(chip.ConversionsStarted(), 3u) << "the first period's, then every other period's";
}

}  // namespace

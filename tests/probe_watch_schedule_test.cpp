// The logger's schedule on a slow adapter and a late clock: what a
// conversion's age may be, and when a period gives up its slot.
#include <gtest/gtest.h>

#include <string>

#include "sim/Simulation.h"
#include "tests/SimWatchClock.h"
#include "tests/WatchFixture.h"

namespace {

using namespace std::chrono_literals;
using Testing::Occurrences;
using Testing::SimWatchClock;
using Testing::Watch;

// Eight chips at a millisecond a call: a period's bus work (4.2 s, the first
// period's 2 s of starts only) runs over the interval and slots are skipped,
// but no conversion is taken for one the logger was held up over: what lies
// between its start and its read is bus work, however long. Held up for ten
// seconds in the middle of a period's bus work, the conversions started
// before the stop and read after it are too old, and only those.
TEST_F(Watch, EightChipsOnAMillisecondAdapterSkipSlotsButKeepEveryReading)
{
    for (std::uint8_t a = 2; a < 8; ++a)
        com1_->AddDS1621(a).SetTemperature(20.0 + a);
    com1_->SetCallLatency(1ms);
    const auto r = Run({"--count", "3", "COM1"});
    ASSERT_EQ(r.rows.size(), 1u + 3 * 8);
    for (std::size_t k = 1; k < r.rows.size(); ++k)
        EXPECT_EQ(r.rows[k][4], "ok") << k;
    EXPECT_EQ(Occurrences(r.err, "a period's bus work takes 4.2"), 1u) << r.err;
    EXPECT_EQ(r.err.find("held up"), std::string::npos) << r.err;

    SetUp();
    clock_ = SimWatchClock();
    for (std::uint8_t a = 2; a < 8; ++a)
        com1_->AddDS1621(a).SetTemperature(20.0 + a);
    com1_->SetCallLatency(1ms);
    clock_.onRow = [](int row) {
        if (row == 3)
            Sim::Clock::Advance(10s);  // ADDR3 just read, its next conversion not started yet
    };
    const auto held = Run({"--count", "3", "COM1"});
    ASSERT_EQ(held.rows.size(), 1u + 3 * 8);
    for (int a = 0; a < 8; ++a) {
        EXPECT_EQ(held.rows[1 + a][4].substr(0, 20), a < 4 ? "ok" : "conversion too old: ") << a;
        EXPECT_EQ(held.rows[9 + a][4].substr(0, 20), a < 3 ? "conversion too old: " : "ok") << a;
    }
    EXPECT_NE(held.err.find("the logger was held up for"), std::string::npos) << held.err;
}

// Woken late for a slot (here the one at 2 s): a quarter second late the
// period keeps it and its reading is good; a millisecond more and the slot
// is given up, the conversion it would have read too old.
TEST_F(Watch, APeriodAQuarterSecondLateKeepsItsSlotAndALaterOneGivesItUp)
{
    for (const auto late : {250ms, 251ms}) {
        SCOPED_TRACE(late.count());
        SetUp();
        clock_ = SimWatchClock();
        clock_.At(1500ms, [late] { Sim::Clock::Advance(500ms + late); });
        const auto r = Run({"--count", "3", "-a", "0", "COM1"});
        ASSERT_EQ(r.rows.size(), 1u + 3);
        EXPECT_EQ(r.rows[1][0], At(1s));
        const bool kept = late == 250ms;
        EXPECT_EQ(r.rows[2][0], kept ? At(2s + late) : At(3s));
        EXPECT_EQ(r.rows[2][4].substr(0, 20), kept ? "ok" : "conversion too old: ");
        EXPECT_EQ(r.rows[3][0], kept ? At(3s) : At(4s));
        EXPECT_EQ(r.err.find(", 1 skipped\n") != std::string::npos, !kept) << r.err;
    }
}

}  // namespace

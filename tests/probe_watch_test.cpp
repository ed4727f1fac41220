// The probe as a logger, on the simulated adapter and the simulated clock:
// the rows, the schedule, stopping, the files and the chart.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bus/I2C.h"
#include "probe/files/Csv.h"
#include "probe/Program.h"
#include "probe/cli/CommandLine.h"
#include "probe/oneshot/OneShot.h"
#include "probe/files/SvgChart.h"
#include "probe/logger/Watch.h"
#include "tests/LearntOpen.h"
#include "tests/ScratchDir.h"
#include "tests/SimWatchClock.h"
#include "tests/WatchFixture.h"
#include "sensor/DisplayText.h"

namespace {

using namespace std::chrono_literals;
using Testing::Exists;
using Testing::Occurrences;
using Testing::Outcome;
using Testing::Rows;
using Testing::SimWatchClock;
using Testing::Watch;

TEST_F(Watch, EveryPeriodHasARowPerAddressAfterOneHeader)
{
    const auto r = Run({"--count", "3", "COM1"});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.rows.size(), 1u + 3 * 8);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "time,port,address,celsius,status\n");
    EXPECT_EQ(r.out.find("time,", 1), std::string::npos) << "one header";
    for (int k = 0; k < 3; ++k) {
        for (int a = 0; a < 8; ++a) {
            const auto& row = r.rows[1 + 8 * k + a];
            ASSERT_EQ(row.size(), 5u);
            EXPECT_EQ(row[0], At(1s + k * 1s)) << "read a second after the period began";
            EXPECT_EQ(row[1], "COM1");
            EXPECT_EQ(row[2], std::to_string(a));
        }
        EXPECT_EQ(r.rows[1 + 8 * k][3], "21.000");
        EXPECT_EQ(r.rows[1 + 8 * k][4], "ok");
        EXPECT_EQ(r.rows[2 + 8 * k][3], "21.563");
        EXPECT_EQ(r.rows[3 + 8 * k][3], "");
        EXPECT_EQ(r.rows[3 + 8 * k][4], "no chip answers");
    }
    EXPECT_NE(r.err.find("3 periods on COM1 from " + At(1s) + " to " + At(3s) + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("  ADDR0 (0x48): 3 readings, 0 gaps, min 21.000°C, max 21.000°C, mean 21.000°C\n"),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find("  ADDR7 (0x4F): 0 readings, 3 gaps\n"), std::string::npos) << r.err;

    // --address narrows the set, in ascending order whatever the order given;
    // no chip answering is exit status 1.
    const auto some = Run({"--count", "2", "-a", "7", "-a", "1", "-a", "7", "COM1"});
    ASSERT_EQ(some.rows.size(), 1u + 2 * 2);
    EXPECT_EQ(some.rows[1][2], "1");
    EXPECT_EQ(some.rows[2][2], "7");
    EXPECT_EQ(Run({"--count", "1", "-a", "5", "COM1"}).status, 1);
}

TEST_F(Watch, ReadingsAreTheThermometersTextWithoutTheUnit)
{
    // The DS1624 reads in 1/32 degC: each value is exact in its register.
    const std::vector<std::pair<double, const char*>> table = {
        {0.0, "0.000"},     {0.03125, "0.031"},   {-0.0625, "-0.063"}, {25.0625, "25.063"},
        {-25.0625, "-25.063"}, {-0.5, "-0.500"}, {125.0, "125.000"},    {-55.0, "-55.000"},
    };
    auto& chip = *com1_->ThermometerAt(1);
    for (std::size_t k = 0; k < table.size(); ++k)
        clock_.At(std::chrono::seconds(k) + 1ms, [&chip, t = table[k].first] { chip.SetTemperature(t); });
    // Each period's conversion samples at its end, after the change above.
    const auto r = Run({"--count", std::to_string(table.size()), "-a", "1", "COM1"});
    ASSERT_EQ(r.rows.size(), 1 + table.size());
    for (std::size_t k = 0; k < table.size(); ++k) {
        const std::string shown = DisplayText(true, table[k].first);
        EXPECT_EQ(r.rows[1 + k][3], table[k].second);
        EXPECT_EQ(r.rows[1 + k][3] + "\xC2\xB0" "C", shown);
    }
}

TEST_F(Watch, APeriodBeginsOnItsSlotWhateverTheOnesBeforeItTook)
{
    // Each row takes 40 ms of bus time, so at one period a second each
    // period begins 80 ms late: its readings still come on the second. Its
    // conversions get 80 ms less, which a DS1624 converting as fast as parts
    // on the desk do (not at its slowest, 1 s) takes in its stride.
    clock_.onRow = [](int) { Sim::Clock::Advance(40ms); };
    com1_->ThermometerAt(1)->SetConversionTime(800ms);
    const auto r = Run({"--count", "1000", "-a", "0", "-a", "1", "COM1"});
    ASSERT_EQ(r.rows.size(), 1u + 2000);
    for (int k : {0, 1, 2, 500, 998, 999}) {
        EXPECT_EQ(r.rows[1 + 2 * k][0], At(1s + k * 1s)) << k;
        EXPECT_EQ(r.rows[2 + 2 * k][0], At(1s + k * 1s + 40ms)) << k;
        EXPECT_EQ(r.rows[2 + 2 * k][4], "ok") << k;
    }
    EXPECT_EQ(r.err.find("late"), std::string::npos) << r.err;

    // Fractions of a second, down to milliseconds.
    SetUp();
    clock_ = SimWatchClock();
    const auto frac = Run({"--count", "3", "--interval", "2.5", "-a", "0", "COM1"});
    ASSERT_EQ(frac.rows.size(), 4u);
    EXPECT_EQ(frac.rows[3][0], At(3 * 2500ms)) << "the first period only starts";
}

// Each period reads what the one before started, then starts the next
// conversion; the configuration goes with a start only when the status just
// read did not show it: at the first start, and after a new chip came.
TEST_F(Watch, APeriodReadsWhatTheLastStartedAndWritesTheConfigurationOnlyWhenItDiffers)
{
    com1_->Monitor().Start();
    clock_.At(3500ms, [this] { com1_->Remove(0); });
    // A new chip, its configuration as it comes (not one-shot).
    clock_.At(5500ms, [this] { com1_->AddDS1621(0).SetTemperature(30.0); });
    const auto r = Run({"--count", "7", "-a", "0", "COM1"});
    ASSERT_EQ(r.rows.size(), 1u + 7);
    const std::vector<std::string> celsius = {"21.000", "21.000", "21.000", "", "", "", "30.000"};
    for (std::size_t k = 0; k < celsius.size(); ++k) {
        EXPECT_EQ(r.rows[1 + k][0], At(1s + k * 1s)) << k;
        EXPECT_EQ(r.rows[1 + k][3], celsius[k]) << k;
    }
    EXPECT_EQ(r.rows[6][4], "conversion not started: no chip answers");
    const std::string wire = com1_->Monitor().Text();
    EXPECT_EQ(Occurrences(wire, "90+ EE+"), 6u) << "a start per period the chip was there: " << wire;
    EXPECT_EQ(Occurrences(wire, "90+ AC+ 03+"), 2u) << "the configuration at the first start and the new chip's";
}

// A USB-serial adapter takes about a millisecond per line change: one chip
// still keeps a reading every second, with no slot skipped; eight addresses
// do not, and that is said once, in numbers.
TEST_F(Watch, OnAMillisecondAdapterOneChipKeepsEverySecondAndTooManyAreSaidInNumbers)
{
    com1_->SetCallLatency(1ms);
    com1_->ThermometerAt(0)->SetConversionTime(500ms);  // as fast as parts on the desk
    const auto one = Run({"--count", "100", "-a", "0", "COM1"});
    ASSERT_EQ(one.rows.size(), 1u + 100);
    // The open takes 18 ms, so the first period begins at the next second;
    // it only starts. Each row is stamped when its reading (429 calls) is in.
    for (int k : {0, 1, 50, 99}) {
        EXPECT_EQ(one.rows[1 + k][0], At(2s + k * 1s + 429ms)) << k;
        EXPECT_EQ(one.rows[1 + k][4], "ok") << k;
    }
    EXPECT_EQ(one.err.find("skipped"), std::string::npos) << one.err;
    EXPECT_EQ(one.err.find("bus work"), std::string::npos) << one.err;
    // The first start 245 calls; then a reading (429) and a start without the
    // configuration (102) a period; the open (3), the learning of the
    // adapter (kLearningCalls) and the close (1).
    EXPECT_EQ(com1_->DriverCalls(), 3u + kLearningCalls + 245 + 100 * 531 + 1);

    // A DS1621 at its slowest (750 ms) does not make it: that is said once.
    SetUp();
    clock_ = SimWatchClock();
    com1_->SetCallLatency(1ms);
    const auto slow = Run({"--count", "3", "-a", "0", "COM1"});
    EXPECT_EQ(slow.rows[1][4], "ok") << "the first start has the whole second";
    EXPECT_EQ(slow.rows[2][4], "conversion not finished in time (configuration 0x0B)");
    EXPECT_NE(slow.err.find("ADDR0 (0x48): the conversion was read 0.469 s after its start, before it finished"),
              std::string::npos) << slow.err;
    EXPECT_NE(slow.err.find("An --interval of 1.6 gives every conversion a full second."), std::string::npos)
        << slow.err;
    EXPECT_EQ(Occurrences(slow.err, "before it finished"), 1u) << slow.err;

    SetUp();
    clock_ = SimWatchClock();
    com1_->SetCallLatency(1ms);
    const auto all = Run({"--count", "4", "COM1"});
    ASSERT_EQ(all.rows.size(), 1u + 4 * 8);
    EXPECT_EQ(Occurrences(all.err, "bus work"), 1u) << all.err;
    // Two chips (429 + 102 each) and six empty addresses (192 + 245 each).
    EXPECT_NE(all.err.find("a period's bus work takes 3.684 s (3684 driver calls at 1.000 ms each), more than the "
                           "interval of 1.000 s; the smallest --interval that fits is 3.7, or 2 of the 8 addresses "
                           "fit this one"),
              std::string::npos) << all.err;
    EXPECT_NE(all.err.find(" skipped\n"), std::string::npos) << all.err;
}

// Stopped (SIGSTOP) or asleep for ten seconds in the middle of a wait: the
// conversion started before it is too old to log, the first slot that can
// still begin in time is taken (here 145 ms late), and the message says
// what happened.
TEST_F(Watch, AfterTheLoggerWasHeldUpItsOldConversionIsAGapAndTheNextSlotInTimeIsTaken)
{
    clock_.At(2500ms, [] { Sim::Clock::Advance(9645ms); });  // wakes at 12.145 s
    const auto r = Run({"--count", "4", "-a", "0", "COM1"});
    ASSERT_EQ(r.rows.size(), 1u + 4);
    EXPECT_EQ(r.rows[2][0], At(2s));
    EXPECT_EQ(r.rows[3][0], At(12145ms));
    EXPECT_EQ(r.rows[3][3], "");
    EXPECT_EQ(r.rows[3][4], "conversion too old: started 10.145 s before (the logger was held up)");
    EXPECT_EQ(r.rows[4][0], At(13s));
    EXPECT_EQ(r.rows[4][4], "ok");
    EXPECT_NE(r.err.find("the logger was held up for 9.145 s (stopped, or the system slept)"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("--interval"), std::string::npos) << "not blamed on the interval: " << r.err;
    EXPECT_NE(r.err.find(", 9 skipped\n"), std::string::npos) << r.err;
}

TEST_F(Watch, AChipUnpluggedMidRunLeavesGapsAndIsBackWhenPluggedInAgain)
{
    clock_.At(3500ms, [this] { com1_->Remove(1); });
    clock_.At(6500ms, [this] { com1_->AddDS1624(1).SetTemperature(21.59); });
    const ScratchDir dir;
    const std::string svg = dir.At("gaps.svg");
    const auto r = Run({"--count", "8", "-a", "0", "-a", "1", "--svg", svg, "COM1"});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.rows.size(), 1u + 16);
    const std::vector<std::string> status = {
        "ok", "ok", "ok",
        "no chip answers", "no chip answers",
        "no chip answers",
        // Plugged in after this period's start: its power-up register would
        // read as 0.000, so there is no reading.
        "conversion not started: no chip answers",
        "ok"};
    for (std::size_t k = 0; k < status.size(); ++k) {
        EXPECT_EQ(r.rows[1 + 2 * k][4], "ok") << k;
        EXPECT_EQ(r.rows[2 + 2 * k][4], status[k]) << k;
        EXPECT_EQ(r.rows[2 + 2 * k][3], status[k] == "ok" ? "21.563" : "") << k;
    }
    EXPECT_NE(r.err.find("  ADDR1 (0x49): 4 readings, 4 gaps, min 21.563°C"), std::string::npos) << r.err;

    // The chart: ADDR1's line breaks at the gap, and its last reading is a dot.
    const std::string chart = Slurp(svg);
    const std::regex path("<path d=\"([^\"]*)\"");
    std::vector<std::string> lines;
    for (auto it = std::sregex_iterator(chart.begin(), chart.end(), path); it != std::sregex_iterator(); ++it)
        lines.push_back((*it)[1]);
    ASSERT_EQ(lines.size(), 2u);
    const std::regex point("[ML][0-9.]+,[0-9.]+");
    auto count = [](const std::string& d, const std::regex& re) {
        return std::distance(std::sregex_iterator(d.begin(), d.end(), re), std::sregex_iterator());
    };
    EXPECT_EQ(count(lines[0], point), 8);
    EXPECT_EQ(count(lines[1], point), 4);
    EXPECT_EQ(count(lines[1], std::regex("M")), 2) << lines[1];
    EXPECT_EQ(lines[1].substr(lines[1].size() - 2), " Z");
}

// A USB-serial adapter pulled out and plugged back: its dead handle is
// closed, the rows are gaps while it is gone, the same name is opened again
// once it is back (its first period there only starts), and the summary
// counts the time away.
TEST_F(Watch, AnAdapterPluggedBackIsLoggedAgainWithoutARestart)
{
    Sim::Adapter* back = nullptr;
    clock_.At(2500ms, [this] { com1_->Unplug(); });
    clock_.At(5500ms, [&back] {
        back = &Sim::Replug("COM1");
        back->Monitor().Start();
    });
    const auto r = Run({"--count", "8", "-a", "0", "-a", "1", "COM1"});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.rows.size(), 1u + 16);
    const std::string gone = "COM1: unplugged \xE2\x80\x94 reading again once it is back";
    const std::vector<std::pair<std::string, std::string>> status = {
        {"ok", "ok"}, {"ok", "ok"},
        {"the adapter stopped answering (a line change failed)", gone},
        {gone, gone}, {gone, gone},
        {"ok", "ok"}, {"ok", "ok"}, {"ok", "ok"}};
    const std::vector<std::chrono::milliseconds> times = {1s, 2s, 3s, 4s, 5s, 7s, 8s, 9s};
    for (std::size_t k = 0; k < status.size(); ++k) {
        EXPECT_EQ(r.rows[1 + 2 * k][0], At(times[k])) << k;
        EXPECT_EQ(r.rows[1 + 2 * k][4], status[k].first) << k;
        EXPECT_EQ(r.rows[2 + 2 * k][4], status[k].second) << k;
    }
    EXPECT_NE(r.err.find("COM1 is gone: its device was removed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("COM1 is back after 3.000 s; logging again."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("8 periods on COM1 from " + At(1s) + " to " + At(9s) + ", the adapter away 1 time for 3.000 s\n"),
              std::string::npos) << r.err;
    EXPECT_FALSE(com1_->IsOpen()) << "the dead handle was closed";
    EXPECT_FALSE(Sim::Find("COM1")->IsOpen()) << "and the new one at the end";
    // The device back may have lost its configuration: the first start on
    // it writes it again, at each address.
    ASSERT_NE(back, nullptr);
    const std::string wire = back->Monitor().Text();
    EXPECT_EQ(Occurrences(wire, "90+ AC+ 03+"), 1u) << wire;
    EXPECT_EQ(Occurrences(wire, "92+ AC+ 03+"), 1u) << wire;
}

// A driver fault refuses the readings it touched and no others: in ADDR0's
// read (the adapter back by the time of its row), or in ADDR1's conversion
// start (back during the wait), the other address still reads.
// Gives the adapter its driver back right after the first call that failed:
// a single failed call.
class OneFailedCall : public I2C::LineRecorder {
public:
    explicit OneFailedCall(Sim::Adapter& a) : adapter_(a) {}
    void AfterDriverCall(const I2C::LineSample& s) override
    {
        if (!s.ok)
            adapter_.RestoreDriver();
    }

private:
    Sim::Adapter& adapter_;
};

TEST_F(Watch, ADriverFaultRefusesOnlyTheReadingItTouched)
{
    struct Case {
        const char* where;
        std::function<void(SimWatchClock&, Sim::Adapter&)> arrange;
        std::string addr0, addr1;
    };
    const std::string gone = "the adapter stopped answering (a line change failed)";
    const std::vector<Case> table = {
        {"ADDR0's read",
         [](SimWatchClock& c, Sim::Adapter& a) {
             c.At(1000ms, [&a] { a.FailDriverCallsNow(); });
             c.onRow = [&a](int row) { if (row == 0) a.RestoreDriver(); };
         },
         gone, "ok"},
        {"ADDR1's start",  // 245 driver calls a start; the fault hits the second one's
         [](SimWatchClock& c, Sim::Adapter& a) {
             c.At(0ms, [&a] { a.FailDriverCallsAfter(245 + 100); });
             c.At(500ms, [&a] { a.RestoreDriver(); });
         },
         "ok", "conversion not started: " + gone},
        // The first call of ADDR0's first start (SDA released on an idle
        // bus: nothing changes on the wire) fails alone; every byte of the
        // start is acknowledged, but it is no start to trust.
        {"ADDR0's start, a single call",
         [](SimWatchClock& c, Sim::Adapter& a) {
             c.At(0ms, [&a] { a.FailDriverCallsNow(); });
         },
         "conversion not started: " + gone, "ok"},
    };
    for (const auto& c : table) {
        SetUp();
        clock_ = SimWatchClock();
        c.arrange(clock_, *com1_);
        OneFailedCall restore(*com1_);
        const bool single = std::string(c.where).find("single") != std::string::npos;
        if (single)
            I2C::SetLineRecorder(&restore);
        const auto r = Run({"--count", "2", "-a", "0", "-a", "1", "COM1"});
        I2C::SetLineRecorder(nullptr);
        ASSERT_EQ(r.rows.size(), 1u + 4) << c.where;
        EXPECT_EQ(r.rows[1][4], c.addr0) << c.where;
        EXPECT_EQ(r.rows[2][4], c.addr1) << c.where;
        EXPECT_EQ(r.rows[3][4], "ok") << c.where << ": the next period reads";
        EXPECT_EQ(r.rows[4][4], "ok") << c.where << ": the next period reads";
    }
}

TEST_F(Watch, AStopEndsTheSessionAfterTheCurrentRowWithTheSummary)
{
    struct Case {
        const char* when;
        std::function<void(SimWatchClock&)> arrange;
        std::size_t rows;
        const char* summary;
    };
    const std::vector<Case> table = {
        // Asked for while the third period's first row is written: that row
        // is finished, the second address is not read.
        {"during a row", [](SimWatchClock& c) { c.onRow = [](int row) { if (row == 4) std::raise(SIGINT); }; }, 5,
         "3 periods on COM1 from 2026-12-23T14:55:01.000Z to 2026-12-23T14:55:03.000Z\n"
         "  ADDR0 (0x48): 3 readings, 0 gaps, min 21.000°C, max 21.000°C, mean 21.000°C\n"
         "  ADDR1 (0x49): 2 readings, 0 gaps, min 21.563°C, max 21.563°C, mean 21.563°C\n"},
        // Asked for while the third period's conversions run: no rows of it.
        {"during the wait", [](SimWatchClock& c) { c.At(2500ms, [] { std::raise(SIGTERM); }); }, 4,
         "2 periods on COM1 from 2026-12-23T14:55:01.000Z to 2026-12-23T14:55:02.000Z\n"
         "  ADDR0 (0x48): 2 readings, 0 gaps, min 21.000°C, max 21.000°C, mean 21.000°C\n"
         "  ADDR1 (0x49): 2 readings, 0 gaps, min 21.563°C, max 21.563°C, mean 21.563°C\n"},
    };
    const ScratchDir dir;
    const std::string svg = dir.At("stopped.svg");
    for (const auto& c : table) {
        SetUp();
        clock_ = SimWatchClock();
        c.arrange(clock_);
        const auto r = Run({"-a", "0", "-a", "1", "--svg", svg, "COM1"});
        EXPECT_EQ(r.status, 0) << c.when;
        EXPECT_EQ(Slurp(svg).rfind("<?xml", 0), 0u) << c.when << ": the chart is written all the same";
        std::remove(svg.c_str());
        ASSERT_EQ(r.rows.size(), 1 + c.rows) << c.when;
        EXPECT_EQ(r.out.back(), '\n') << c.when;
        for (const auto& row : r.rows)
            EXPECT_EQ(row.size(), 5u) << c.when;
        EXPECT_EQ(r.err, std::string("ds162x-probe: ") + c.summary) << c.when;
    }
    // The signals are the process's own again afterwards, the chart's
    // temporary being gone too.
    EXPECT_EQ(std::signal(SIGINT, SIG_DFL), SIG_DFL);
    EXPECT_EQ(std::signal(SIGTERM, SIG_DFL), SIG_DFL);
}

// A session that wrote no row (stopped before the first) has no times: its
// chart is titled with the port alone, with no time on its axis.
TEST_F(Watch, AChartWithoutRowsHasThePortForTitleAndNoTimes)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::function<void(SimWatchClock&)> arrange;
    };
    const ScratchDir dir;
    const std::string svg = dir.At("empty.svg");
    std::vector<Case> table = {
        {"stopped before the first row", {"--svg", svg, "COM1"},
         [](SimWatchClock& c) { c.At(500ms, [] { std::raise(SIGTERM); }); }},
    };
    for (const auto& c : table) {
        SetUp();
        clock_ = SimWatchClock();
        c.arrange(clock_);
        const auto r = Run(c.args);
        EXPECT_NE(r.err.find("no period was read on COM1"), std::string::npos) << c.what << ": " << r.err;
        const std::string chart = Slurp(svg);
        EXPECT_NE(chart.find(">COM1</text>"), std::string::npos) << c.what << ": " << chart;
        EXPECT_EQ(chart.find("1970"), std::string::npos) << c.what;
        EXPECT_EQ(chart.find("00:00"), std::string::npos) << c.what << ": no time on the axis";
        EXPECT_NE(chart.find(">no readings</text>"), std::string::npos) << c.what;
        std::remove(svg.c_str());
    }
}

TEST_F(Watch, OutputAppendsWithTheHeaderOnlyInANewOrEmptyFileAndEndsACutRow)
{
    const ScratchDir dir;
    const std::string csv = dir.At("log.csv");
    EXPECT_EQ(Run({"--count", "2", "-a", "0", "--output", csv, "COM1"}).out, "");
    EXPECT_EQ(Run({"--count", "1", "-a", "1", "--output", csv, "COM1"}).status, 0);
    auto rows = Rows(Slurp(csv));
    ASSERT_EQ(rows.size(), 1u + 3);
    EXPECT_EQ(rows[0][0], "time");
    EXPECT_EQ(rows[3][2], "1");

    // An empty file gets the header; a row cut short is ended first.
    std::ofstream(csv, std::ios::trunc).close();
    Run({"--count", "1", "-a", "0", "--output", csv, "COM1"});
    std::ofstream(csv, std::ios::app | std::ios::binary) << "2026-12-23T14:55:09.000Z,COM1,0,21.0";
    Run({"--count", "1", "-a", "0", "--output", csv, "COM1"});
    rows = Rows(Slurp(csv));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][0], "time");
    EXPECT_EQ(rows[2].size(), 4u) << "the cut row stays as it was";
    EXPECT_EQ(rows[3][3], "21.000");
}

TEST_F(Watch, FilesThatCannotBeWrittenStopItBeforeTheBusIsTouched)
{
    const ScratchDir scratch;
    const std::string dir = scratch.Path().string();
    const std::string svg = scratch.At("chart.svg");
    const std::string fresh = scratch.At("fresh.csv");
    struct Row { std::vector<std::string> args; const char* says; };
    const std::vector<Row> table = {
        {{"--output", dir, "COM1"}, "cannot write"},
        {{"--output", scratch.At("no/such/dir/x.csv"), "COM1"}, "cannot write"},
        {{"--svg", dir, "COM1"}, "Is a directory"},
        {{"--svg", scratch.At("no/such/dir/x.svg"), "COM1"}, "cannot write"},
        {{"--svg", svg, "--output", fresh, "COM3"}, "cannot open COM3"},
    };
    for (const auto& row : table) {
        const auto r = Run(row.args);
        EXPECT_EQ(r.status, 2) << row.says;
        EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
        EXPECT_EQ(com1_->DriverCalls(), 0u) << "nothing went on the bus";
    }
    EXPECT_FALSE(Exists(svg)) << "no chart from a session that never ran";
    EXPECT_FALSE(Exists(fresh)) << "nor a log file it made";

    ASSERT_EQ(Run({"--count", "1", "--svg", svg, "COM1"}).status, 0);
    EXPECT_EQ(Slurp(svg).rfind("<?xml", 0), 0u);
}

// A device has no disk to reach: its rows are not synced, and that is no
// failure. One that takes nothing says why in the system's words.
TEST_F(Watch, OutputToADeviceIsNotSyncedAndAFullOneSaysWhy)
{
#ifdef _WIN32
    const std::string null = "NUL";
#else
    const std::string null = "/dev/null";
#endif
    const auto r = Run({"--count", "2", "-a", "0", "--output", null, "COM1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("cannot write"), std::string::npos) << r.err;
#ifndef _WIN32
    const auto full = Run({"--count", "1", "-a", "0", "--output", "/dev/full", "COM1"});
    EXPECT_EQ(full.status, 2);
    EXPECT_NE(full.err.find("cannot write /dev/full: " + std::string(std::strerror(ENOSPC)) + "\n"), std::string::npos)
        << full.err;
#endif
}

// An adapter whose driver reports CTS late is learnt at the start and read
// right every period; an explicit --settle decides in its place, and one
// too short gives no reading at all, never a wrong one.
TEST_F(Watch, ALateAdapterIsLearntAndAnExplicitSettleDecides)
{
    Sim::Adapter& late = Sim::Attach("COM2");
    late.SetCallLatency(200us);
    late.SetCtsLag(4ms);
    late.AddDS1621(0).SetTemperature(19.5);
    // Each reading waits for CTS before each bit read: --interval 2 gives
    // the conversions their full second.
    const auto learnt = Run({"--count", "2", "--interval", "2", "-a", "0", "COM2"});
    EXPECT_EQ(learnt.status, 0);
    ASSERT_EQ(learnt.rows.size(), 3u);
    for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(learnt.rows[k][3], "19.500");
        EXPECT_EQ(learnt.rows[k][4], "ok");
    }

    const auto none = Run({"--count", "2", "--settle", "0", "-a", "0", "COM2"});
    EXPECT_EQ(none.status, 1);
    const auto enough = Run({"--count", "2", "--interval", "2", "--settle", "9", "-a", "0", "COM2"});
    EXPECT_EQ(enough.status, 0);
    ASSERT_EQ(enough.rows.size(), 3u);
    EXPECT_EQ(enough.rows[2][3], "19.500");
}

TEST(WatchOptions, ABadIntervalOrCountIsRefusedWithStatusTwo)
{
    const std::vector<std::vector<std::string>> table = {
        {"--interval", "0"},   {"--interval", "0.999"}, {"--interval", "-1"},    {"--interval", "1e3"},
        {"--interval", "abc"}, {"--interval", "86401"},  {"--interval", "1.2345"}, {"--interval", "1."},
        {"--interval", ""},    {"--interval"},           {"--count", "0"},        {"--count", "x"},
    };
    for (auto args : table) {
        args.insert(args.begin(), "--watch");
        if (args.size() > 2)
            args.push_back("COM1");
        std::ostringstream out, err;
        EXPECT_EQ(Probe::Run(args, out, err), 2) << args[1];
        EXPECT_EQ(out.str(), "");
        EXPECT_NE(err.str().find("ds162x-probe: " + args[1]), std::string::npos) << err.str();
    }
    std::string error;
    const auto ok = Probe::ParseArguments({"--watch", "--interval", "2.5", "--count", "7", "COM1"}, error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->watch.interval, std::chrono::milliseconds(2500));
    EXPECT_EQ(ok->watch.count, 7u);

    EXPECT_FALSE(Probe::ParseArguments({"--svg", "x.svg", "COM1"}, error));
    EXPECT_EQ(error, "--svg goes with --watch");
    EXPECT_FALSE(Probe::ParseArguments({"--watch", "--vcd", "x.vcd", "COM1"}, error));
    EXPECT_NE(error.find("does not go with --watch"), std::string::npos);
    // Nothing after the sign: the port is not taken for the file's name.
    for (const char* option : {"--output=", "--svg=", "--interval=", "--count="}) {
        EXPECT_FALSE(Probe::ParseArguments({"--watch", option, "COM1"}, error)) << option;
        EXPECT_EQ(error, std::string(option, std::strlen(option) - 1) + " needs a value");
    }
    const auto given = Probe::ParseArguments({"--watch", "--output=rows.csv", "--interval=2", "COM1"}, error);
    ASSERT_TRUE(given) << error;
    EXPECT_EQ(given->watch.outputPath, "rows.csv");
    const auto signed_ = Probe::ParseArguments({"--watch", "--output=rows=", "COM1"}, error);
    ASSERT_TRUE(signed_) << error;
    EXPECT_EQ(signed_->watch.outputPath, "rows=") << "a value that ends in a sign is a value";
}

TEST(ProbeAddresses, SeveralAddressesGoInOnePassInAscendingOrder)
{
    std::ostringstream out, err;
    EXPECT_EQ(Probe::Run({"-a", "1", "--address", "0", "-a", "1", "COM1"}, out, err), 0);
    EXPECT_EQ(out.str(), "COM1 ADDR0 (0x48): 21.000°C\nCOM1 ADDR1 (0x49): 21.563°C\n");
}

TEST(WatchCsv, FieldsAreQuotedWhereTheyNeedItAndTimesAreUtcWithMilliseconds)
{
    EXPECT_EQ(Probe::CsvField("COM1"), "COM1");
    EXPECT_EQ(Probe::CsvField("/dev/a,b"), "\"/dev/a,b\"");
    EXPECT_EQ(Probe::CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(Probe::CsvField("two\nlines"), "\"two\nlines\"");
    using namespace std::chrono;
    EXPECT_EQ(Probe::IsoTime(Probe::UtcTime(milliseconds(0))), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(Probe::IsoTime(Testing::kEpoch + 1s + 7ms), "2026-12-23T14:55:01.007Z");
    EXPECT_EQ(Probe::IsoTime(Probe::UtcTime(sys_days{year{2028} / 2 / 29}) + 23h + 59min + 59s + 999ms),
              "2028-02-29T23:59:59.999Z");
}

TEST(WatchChart, TicksComeInStepsOfOneTwoOrFive)
{
    const std::vector<std::pair<double, double>> table = {
        {0.5, 0.1}, {1.0, 0.2}, {2.3, 0.5}, {7.0, 1}, {12, 2}, {40, 10}, {0.05, 0.01}};
    for (const auto& [span, step] : table)
        EXPECT_DOUBLE_EQ(Probe::NiceStep(span, 5), step) << span;
}

}  // namespace

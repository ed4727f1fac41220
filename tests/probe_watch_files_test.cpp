// The logger's files against what a directory may hold: two options naming
// one file, links, an existing log kept through a failed start, a last row
// cut inside quotes, a foreign or cut header, a second logger; the rows
// counted; and the chart, in bounded memory and on the disk as it goes.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "probe/files/AtomicFile.h"
#include "probe/files/ChartSeries.h"
#include "probe/files/Csv.h"
#include "probe/files/Rows.h"
#include "probe/logger/Session.h"
#include "probe/logger/Summary.h"
#include "tests/ScratchDir.h"
#include "tests/WatchFixture.h"

#ifdef _WIN32
#include <windows.h>
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#define HEAP_COUNTED 1
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Testing::Exists;
using Testing::SimWatchClock;

void Plant(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

// RFC 4180 as a CSV reader takes it: a quoted field runs to its closing
// quote, line ends and all.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text)
{
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"')
            field += text[++i];
        else if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == ',' || c == '\n')) {
            rows.back().push_back(field);
            field.clear();
            if (c == '\n')
                rows.emplace_back();
        } else
            field += c;
    }
    if (rows.back().empty())
        rows.pop_back();
    return rows;
}

const std::string kHeader = "time,port,address,celsius,status\n";
const std::string kRow = "2026-12-23T14:00:00.000Z,COM1,0,20.500,ok\n";

class WatchFiles : public Testing::Watch {
protected:
    std::string Path(const std::string& name) const { return dir_.At(name); }

    // The session was refused before the bus, saying so.
    void Refused(std::vector<std::string> args, const std::string& says)
    {
        args.insert(args.begin(), {"--count", "1"});  // taken, it ends soon
        const auto r = Run(args);
        EXPECT_EQ(r.status, 2) << says;
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
        EXPECT_EQ(com1_->DriverCalls(), 0u) << says << ": nothing went on the bus";
    }

    ScratchDir dir_;
};

TEST_F(WatchFiles, OptionsNamingOneFileAreRefusedBeforeTheBus)
{
    const std::string csv = Path("log.csv");
    Plant(csv, kHeader + kRow);
    fs::create_hard_link(csv, Path("hard.csv"));
    const std::string same = "--output and --svg name the same file";
    std::vector<std::pair<std::vector<std::string>, std::string>> table = {
        {{"--output", csv, "--svg", csv}, same},
        {{"--output", csv, "--svg", dir_.At(".") + "/log.csv"}, same},
        {{"--output", csv, "--svg", Path("hard.csv")}, same},  // another name of the same file
        {{"--output", Path("new.csv"), "--svg", Path("new.csv")}, same},  // not there yet
        {{"--svg", Path("new.svg"), "--prometheus", Path("new.svg")}, "--svg and --prometheus name the same file"},
        {{"--output", Path("new.csv"), "--prometheus", Path("new.csv")}, "--output and --prometheus name the same"},
    };
#ifndef _WIN32
    fs::create_symlink(csv, Path("link"));
    table.push_back({{"--output", csv, "--svg", Path("link")}, same});
#else
    table.push_back({{"--output", Path("new.csv"), "--svg", Path("NEW.CSV")}, same});  // one file to Windows
#endif
    for (auto [args, says] : table) {
        args.push_back("COM1");
        Refused(args, says);
    }
    EXPECT_EQ(Slurp(csv), kHeader + kRow) << "the log is as it was";
    EXPECT_FALSE(Exists(Path("new.csv")));
    EXPECT_FALSE(Exists(Path("new.svg")));
}

// A link to a file: a symbolic link on POSIX, a reparse point on Windows
// (made without privileges where developer mode allows it). False when the
// system makes none: Wine 8 has no reparse points (CreateSymbolicLink
// reports success and makes nothing; a POSIX link reads as a plain file).
bool MakeLink(const std::string& target, const std::string& link)
{
#ifdef _WIN32
    constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    CreateSymbolicLinkA(link.c_str(), target.c_str(), kUnprivileged);
    const DWORD attributes = GetFileAttributesA(link.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    std::error_code ec;
    fs::create_symlink(target, link, ec);
    return !ec;
#endif
}

TEST_F(WatchFiles, TheOutputIsNeverOpenedThroughALink)
{
    const std::string victim = Path("victim");
    Plant(victim, "precious");
    if (!MakeLink(victim, Path("link.csv")) || !MakeLink(Path("nowhere"), Path("dangling.csv")))
        GTEST_SKIP() << "this system makes no link to a file (no reparse points under Wine 8): not tried";
    for (const char* name : {"link.csv", "dangling.csv"})
        Refused({"--output", Path(name), "COM1"}, "cannot write " + Path(name) + ": not a regular file");
    EXPECT_EQ(Slurp(victim), "precious");
    EXPECT_FALSE(Exists(Path("nowhere")));
    EXPECT_TRUE(fs::is_symlink(Path("link.csv")));
    EXPECT_TRUE(fs::is_symlink(Path("dangling.csv")));
}

TEST_F(WatchFiles, AFailedStartKeepsAnExistingOutputAndRemovesOnlyAFileItMade)
{
    const std::string old = Path("old.csv"), fresh = Path("fresh.csv");
    Plant(old, kHeader + kRow);
    EXPECT_EQ(Run({"--output", old, "COM3"}).status, 2);  // no adapter there
    EXPECT_EQ(Slurp(old), kHeader + kRow);
    EXPECT_EQ(Run({"--output", fresh, "COM3"}).status, 2);
    EXPECT_FALSE(Exists(fresh));
}

// A row cut short (the power went) is ended so that a CSV reader sees it as
// a broken row of its own, and every row after it whole.
TEST_F(WatchFiles, ACutLastRowIsEndedAsARowOfItsOwnAlsoInsideQuotes)
{
    const std::string csv = Path("cut.csv");
    const std::vector<std::string> cuts = {
        "2026-12-23T14:00:01.000Z,COM1,0,20.5",
        "2026-12-23T14:00:01.000Z,\"/dev/serial/a,b",
        "2026-12-23T14:00:01.000Z,\"say \"\"hi",
        "2026-12-23T14:00:01.000Z,\"two\nlines",
        "2026-12-23T14:00:01.000Z,\"" + std::string(200, 'x'),  // the quote far before the cut
    };
    for (const std::string& cut : cuts) {
        Plant(csv, kHeader + kRow + cut);
        ASSERT_EQ(Run({"--count", "1", "-a", "0", "--output", csv, "COM1"}).status, 0) << cut;
        const auto rows = ParseCsv(Slurp(csv));
        ASSERT_EQ(rows.size(), 4u) << cut << "\n" << Slurp(csv);
        EXPECT_LT(rows[2].size(), 5u) << cut;
        ASSERT_EQ(rows[3].size(), 5u) << cut;
        EXPECT_EQ(rows[3][3], "21.000") << cut;
        EXPECT_EQ(rows[3][4], "ok") << cut;
    }
}

// The whole header, not its first word; the first line said as text that
// cannot act on the terminal.
TEST_F(WatchFiles, AnExistingFileMustBeginWithTheHeaderAndACutHeaderIsFinished)
{
    const std::string csv = Path("theirs.csv");
    const std::vector<std::pair<std::string, std::string>> foreign = {
        {"name,value\n1,2\n", "\"name,value\""},
        {"time,value\n1,2\n", "\"time,value\""},
        {"time,port,address,celsius,status,note\n", "\"time,port,address,celsius,status,note\""},
        {"time\x1b]0;owned\x07\x1b[2J,\xff\n", "\"time\\x1B]0;owned\\x07\\x1B[2J,\\xFF\""},
    };
    for (const auto& [content, shown] : foreign) {
        Plant(csv, content);
        Refused({"--output", csv, "COM1"}, "cannot write " + csv + ": its first line is not this logger's header: " +
                                           shown + "\n");
        EXPECT_EQ(Slurp(csv), content);
    }

    Plant(csv, "time,port,add");
    ASSERT_EQ(Run({"--count", "1", "-a", "0", "--output", csv, "COM1"}).status, 0);
    const auto rows = ParseCsv(Slurp(csv));
    ASSERT_EQ(rows.size(), 2u) << Slurp(csv);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"time", "port", "address", "celsius", "status"}));
}

TEST_F(WatchFiles, ASecondLoggerOnTheSameFileIsRefused)
{
    const std::string csv = Path("shared.csv");
    Probe::AppendedRows first;
    std::string why;
    ASSERT_TRUE(first.Open(csv, why)) << why;
    Refused({"--output", csv, "COM1"}, "cannot write " + csv + ": another ds162x-probe is logging into it");
    EXPECT_TRUE(Exists(csv)) << "the first logger's file stays";
    first.Discard();
}

// Two loggers starting at once on a file that is not there yet: one makes
// it, the other may take the lock first. The one refused leaves the file
// to the one logging into it, whichever of them made it.
TEST_F(WatchFiles, TwoLoggersStartingOnANewFileLeaveItToTheOneThatLogs)
{
    for (int round = 0; round < 300; ++round) {
        const std::string csv = Path("race" + std::to_string(round) + ".csv");
        Probe::AppendedRows rows[2];
        bool opened[2] = {};
        std::atomic<int> ready{0};
        auto open = [&](int i) {
            std::string why;
            for (++ready; ready < 2;) {
            }
            opened[i] = rows[i].Open(csv, why);
        };
        std::thread other(open, 1);
        open(0);
        other.join();
        ASSERT_EQ(opened[0] + opened[1], 1) << "one logger at a time";
        ASSERT_TRUE(Exists(csv)) << "round " << round << ": the file of the logger that logs was removed";
    }
}

// Rows that were written but did not reach the disk (the sync at the end of
// their period failed, as on a full disk) are not counted as readings.
TEST(WatchSession, TheSummaryCountsOnlyRowsThatReachedTheDisk)
{
    struct FullAtThirdPeriod : Probe::RowSink {
        int periods = 0;
        bool NeedsHeader() const override { return false; }
        bool Write(const std::string&) override { return true; }
        bool EndPeriod() override { return ++periods < 4; }  // the first period only starts
        std::string Failure() const override { return "ds162x-probe: cannot write the disk: No space left on device\n"; }
    } rows;
    Sim::Reset();
    Sim::Attach("COM1").AddDS1621(0).SetTemperature(21.3);
    std::string error;
    const auto options = Probe::ParseArguments({"--watch", "-a", "0", "COM1"}, error);
    ASSERT_TRUE(options) << error;
    std::ostringstream err;
    Probe::Summary summary("COM1", {0});
    SimWatchClock clock;
    Probe::LoggerPort port("COM1", err);
    ASSERT_TRUE(port.Open());
    Probe::Session session(*options, clock, port, rows, {&summary}, err);
    EXPECT_FALSE(session.Run());
    port.Close();
    summary.Print(err, session.Counts());
    EXPECT_NE(err.str().find("cannot write the disk: No space left on device\n"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("2 periods on COM1"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("ADDR0 (0x48): 2 readings, 0 gaps"), std::string::npos) << err.str();
}

#ifndef _WIN32
TEST(WatchChartFile, ALongNameThatIsValidGetsItsTemporaryBesideIt)
{
    const ScratchDir dir;
    const std::string path = dir.At(std::string(251, 'x') + ".svg");  // 255 bytes, the most a name may have
    Probe::AtomicFile file(path);
    ASSERT_TRUE(file.IsOpen()) << file.Error();
    EXPECT_LE(fs::path(file.TemporaryPath()).filename().string().size(), 255u);
    file.Stream() << "chart";
    ASSERT_TRUE(file.Commit()) << file.Error();
    EXPECT_EQ(Slurp(path), "chart");
}
#endif

TEST(WatchChartSeries, AMillionSamplesKeepAtMostTheBucketsAndEverySampleCounted)
{
    Probe::ChartSeries series;
    const Probe::UtcTime t0 = Testing::kEpoch;
    for (int i = 0; i < 1000000; ++i)
        series.Add(t0 + std::chrono::seconds(i), i % 1000 != 999, 20.0 + (i % 100) / 100.0);
    const auto& buckets = series.Buckets();
    EXPECT_LE(buckets.size(), Probe::ChartSeries::kMostBuckets);
    EXPECT_GE(buckets.size(), Probe::ChartSeries::kMostBuckets / 2);
    EXPECT_LE(buckets.capacity(), 2 * Probe::ChartSeries::kMostBuckets) << "memory does not grow with the run";
    std::uint64_t readings = 0, gaps = 0;
    for (const auto& b : buckets) {
        readings += b.readings;
        gaps += b.gaps;
        EXPECT_GE(b.lo, 20.0);
        EXPECT_LE(b.hi, 20.99);
    }
    EXPECT_EQ(readings, 999000u);
    EXPECT_EQ(gaps, 1000u);
    EXPECT_EQ(buckets.front().first, t0);
    EXPECT_EQ(buckets.back().last, t0 + std::chrono::seconds(999999));
}

// The heap in use, as the C library counts it.
std::size_t HeapInUse()
{
#ifdef HEAP_COUNTED
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#else
    return 0;
#endif
}

// Standard output that keeps nothing: a million rows would fill memory.
class Discard : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// A whole session of a million periods with a chart: the heap in use at
// the end is what it was a tenth of the way in, and the chart spans them all.
TEST_F(WatchFiles, AMillionPeriodsWithAChartLeaveTheMemoryFlat)
{
#if !defined(HEAP_COUNTED) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the heap is counted with the GNU C library's own allocator only";
#endif
    constexpr int kPeriods = 1000000;
    const std::string svg = Path("long.svg");
    std::string error;
    const auto options =
        Probe::ParseArguments({"--watch", "--count", std::to_string(kPeriods), "-a", "0", "--svg", svg, "COM1"}, error);
    ASSERT_TRUE(options) << error;
    std::size_t early = 0, late = 0;
    clock_.onRow = [&](int row) {
        if (row == kPeriods / 10)
            early = HeapInUse();
        else if (row == kPeriods - 1)
            late = HeapInUse();
    };
    Discard nothing;
    std::ostream out(&nothing);
    std::ostringstream err;
    ASSERT_EQ(Probe::RunWatch(*options, clock_, out, err), 0) << err.str();
    ASSERT_GT(early, 0u);
    EXPECT_LT(late, early + 256 * 1024) << "heap in use: " << early << " bytes, then " << late;
    // A million seconds from 14:55:01 on 23 December.
    EXPECT_NE(Slurp(svg).find("COM1, 2026-12-23 14:55:01 to 2027-01-04 04:41:40 UTC"), std::string::npos)
        << Slurp(svg).substr(0, 600);
}

// The chart on the disk is rewritten whole every minute; the wall clock set
// back an hour starts a new run of the line, and the title spans the times
// charted.
TEST_F(WatchFiles, TheChartIsOnTheDiskEveryMinuteAndRunsAnewWhenTheClockGoesBack)
{
    const std::string svg = Path("live.svg");
    std::string first, second;
    clock_.At(30500ms, [&] { EXPECT_FALSE(Exists(svg)); });
    clock_.At(61500ms, [&] { first = Exists(svg) ? Slurp(svg) : ""; });
    clock_.At(90500ms, [this] { clock_.utcShift = -1h; });
    clock_.At(122500ms, [&] { second = Exists(svg) ? Slurp(svg) : ""; });
    ASSERT_EQ(Run({"--count", "150", "-a", "0", "--svg", svg, "COM1"}).status, 0);
    ASSERT_NE(first.find("<path d=\"M"), std::string::npos) << "written in the first minute's last period";
    EXPECT_NE(first.find("COM1, 2026-12-23 14:55:01 to 14:56:00 UTC"), std::string::npos) << first;
    ASSERT_NE(second.find("<path d=\"M"), std::string::npos);
    EXPECT_NE(second, first);
    const std::string last = Slurp(svg);
    const std::regex path("<path d=\"([^\"]*)\"");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(last, m, path));
    const std::string d = m[1];
    EXPECT_EQ(std::count(d.begin(), d.end(), 'M'), 2) << "a new run after the clock went back";
    EXPECT_NE(last.find("COM1, 2026-12-23 13:56:31 to 14:56:30 UTC"), std::string::npos) << last.substr(0, 600);
}

}  // namespace

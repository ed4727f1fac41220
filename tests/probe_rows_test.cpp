// The logger's rows' file while a session runs and when one fails: removed,
// renamed or emptied under it (log rotation, by hand), the disk full in the
// middle and at the start, and a failed logger beside one that logs. In
// every case the summary counts exactly the rows that the files hold.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>
#include <thread>

#include "probe/files/Rows.h"
#include "tests/ScratchDir.h"
#include "tests/WatchFixture.h"

#ifdef __linux__
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Testing::Exists;

const std::string kHeader = "time,port,address,celsius,status";

// Readings and gaps per address, as the rows of some files hold them or as
// the summary says them.
using Counts = std::map<std::string, std::pair<int, int>>;

Counts InFiles(const std::vector<std::string>& paths)
{
    Counts counts;
    for (const std::string& path : paths) {
        const std::string text = Slurp(path);
        EXPECT_TRUE(text.empty() || text.back() == '\n') << path << ": no row cut short";
        const auto rows = Testing::Rows(text);
        EXPECT_TRUE(rows.empty() || (rows[0].size() == 5 && rows[0][0] == "time")) << path << ": the header first";
        for (std::size_t i = 1; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].size(), 5u) << path << " row " << i;
            if (rows[i].size() == 5)
                ++(rows[i][4] == "ok" ? counts[rows[i][2]].first : counts[rows[i][2]].second);
        }
    }
    return counts;
}

Counts InSummary(const std::string& err)
{
    Counts counts;
    const std::regex line(R"(ADDR(\d) \(0x4.\): (\d+) readings?, (\d+) gaps?)");
    for (std::sregex_iterator m(err.begin(), err.end(), line), end; m != end; ++m)
        if (std::stoi((*m)[2]) + std::stoi((*m)[3]) > 0)
            counts[(*m)[1]] = {std::stoi((*m)[2]), std::stoi((*m)[3])};
    return counts;
}

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class RowsFile : public Testing::Watch {
protected:
    ScratchDir dir_;
    const std::string csv_ = dir_.At("log.csv");
    const std::string old_ = dir_.At("log.csv.1");
};

// What another program does to the log at 5.5 s of a ten-period session,
// and what the session does about it: the rows go on in the file at the
// name (made anew, with a header, when there is none), said once; a file
// put there that is not a log of this logger's ends the session.
TEST_F(RowsFile, ALogRemovedRenamedOrEmptiedUnderTheSessionIsFollowed)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& csv, const std::string& old)> act;
        int status;
        std::string says;  // besides the summary
        bool earlierKept;  // the rows before it are in a file still (else the summary counts more)
    };
    const std::string followed = "was removed or replaced; the rows go on in the file of that name now\n";
    std::vector<Case> table = {
        {"emptied in place", [](auto& csv, auto&) { fs::resize_file(csv, 0); }, 0, "", false},
    };
#ifndef _WIN32  // Windows removes and renames no file open without delete sharing, as the log is
    table.insert(table.end(), {
        {"removed", [](auto& csv, auto&) { fs::remove(csv); }, 0, followed, false},
        {"renamed", [](auto& csv, auto& old) { fs::rename(csv, old); }, 0, followed, true},
        {"renamed, an empty one made", [](auto& csv, auto& old) { fs::rename(csv, old); std::ofstream{csv}; }, 0,
         followed, true},
        {"renamed, a foreign file put there",
         [](auto& csv, auto& old) { fs::rename(csv, old); std::ofstream{csv} << "name,value\n"; }, 2,
         "was removed or replaced; the rows go on in the file of that name now\nds162x-probe: cannot write " +
             csv_ + ": its first line is not this logger's header: \"name,value\"\n", true},
    });
#endif
    for (const Case& c : table) {
        SetUp();
        clock_ = Testing::SimWatchClock();
        fs::remove(csv_);
        fs::remove(old_);
        clock_.At(5500ms, [&] { c.act(csv_, old_); });
        const auto r = Run({"--count", "10", "-a", "0", "-a", "1", "--output", csv_, "COM1"});
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        EXPECT_EQ(Occurrences(r.err, "was removed"), Occurrences(c.says, "was removed")) << c.what << ": said once";
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
        std::vector<std::string> files = {Exists(old_) ? old_ : ""};
        if (c.status == 0)
            files.push_back(csv_);
        files.erase(std::remove(files.begin(), files.end(), ""), files.end());
        const Counts counts = InFiles(files);
        if (c.earlierKept)
            EXPECT_EQ(counts, InSummary(r.err)) << c.what << ": the summary counts the rows in the files\n" << r.err;
        else
            EXPECT_EQ(counts, (Counts{{"0", {5, 0}}, {"1", {5, 0}}})) << c.what << ": every row from 6 s on";
        if (c.status == 0) {
            EXPECT_EQ(Slurp(csv_).rfind(kHeader, 0), 0u) << c.what << ": " << Slurp(csv_);
            EXPECT_EQ(Occurrences(Slurp(csv_), kHeader), 1u) << c.what;
            // The next session appends to it as to its own.
            const auto next = Run({"--count", "1", "-a", "0", "--output", csv_, "COM1"});
            EXPECT_EQ(next.status, 0) << c.what << ": " << next.err;
        } else {
            EXPECT_EQ(Slurp(csv_), "name,value\n") << c.what << ": the foreign file as it was";
        }
    }
}

// A logger that fails at its start removes the file it made, and only
// that: never the file of another logger that opened the name meanwhile
// and logs into it.
TEST_F(RowsFile, AFailedLoggerNeverRemovesTheFileOfOneThatOpenedItMeanwhile)
{
    for (int round = 0; round < 300; ++round) {
        const std::string csv = dir_.At("race" + std::to_string(round) + ".csv");
        Probe::AppendedRows failing, other;
        std::string why;
        ASSERT_TRUE(failing.Open(csv, why)) << why;
        std::atomic<bool> opened{false};
        std::atomic<int> tries{0};
        std::thread second([&] {  // tries the name over and over, as a second logger started then would
            std::string refused;
            for (; tries < 20000 && !opened; ++tries)
                opened = other.Open(csv, refused);
        });
        while (tries == 0) {
        }
        failing.Discard();
        second.join();
        if (opened)
            ASSERT_TRUE(Exists(csv)) << "round " << round << ": the file of the logger that logs was removed";
        else
            EXPECT_FALSE(Exists(csv));
        other.Discard();
    }
}

#ifdef __linux__
// A full disk: a tmpfs of one page in a mount namespace of the test's own.
class DiskFull : public RowsFile {
protected:
    void SetUp() override
    {
        RowsFile::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "a small tmpfs needs root (a mount namespace of the test's own): not tried";
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", dir_.Path().c_str(), "tmpfs", 0, "size=4k") != 0)
            GTEST_SKIP() << "no tmpfs in a mount namespace of its own here (" << std::strerror(errno) << "): not tried";
        mounted_ = true;
    }
    void TearDown() override
    {
        if (mounted_)
            ::umount(dir_.Path().c_str());
    }
    bool mounted_ = false;
};

TEST_F(DiskFull, InTheMiddleTheFileHoldsWholePeriodsAndTheSummaryCountsThem)
{
    const auto r = Run({"--count", "1000", "-a", "0", "-a", "1", "--output", csv_, "COM1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot write " + csv_ + ": No space left on device\n"), std::string::npos) << r.err;
    const Counts counts = InFiles({csv_});
    ASSERT_FALSE(counts.empty()) << Slurp(csv_);
    EXPECT_EQ(counts, InSummary(r.err)) << r.err;
    EXPECT_EQ(counts.at("0").first, counts.at("1").first) << "whole periods only";
}

TEST_F(DiskFull, AtTheStartNothingIsLeftAndNothingGoesOnTheBus)
{
    std::ofstream(dir_.At("filler")) << std::string(4096, 'x');
    const auto r = Run({"--count", "2", "-a", "0", "--output", csv_, "COM1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ds162x-probe: cannot write " + csv_ + ": No space left on device\n");
    EXPECT_EQ(com1_->DriverCalls(), 0u);
    EXPECT_EQ(dir_.Entries(), std::set<std::string>{"filler"});
}
#endif

}  // namespace

// The probe's trace file: written whole or not at all, never through a link
// or over anything that is not a plain file, refused before the bus is
// touched, and nothing of its own left behind.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "probe/files/AtomicFile.h"
#include "probe/Program.h"
#include "probe/cli/CommandLine.h"
#include "probe/oneshot/OneShot.h"
#include "sim/Simulation.h"
#include "tests/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

// Puts obstacles into a scratch directory, then either runs the whole probe in-process with --vcd
// or drives Probe::AtomicFile directly, and judges both by what the directory holds afterwards.
// Comparing the full set of entry names catches a leftover temporary as well as a vanished file,
// while planted contents such as "precious" show a write through a link. Where AtomicFile is used
// directly, its scope ends before the directory is compared, so that its destructor has run.
void Plant(const fs::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

class TraceFile : public ::testing::Test {
protected:
    std::string At(const std::string& name) const { return dir_.At(name); }
    std::set<std::string> Entries() const { return dir_.Entries(); }

    struct Outcome {
        int status;
        std::string out, err;
    };
    static Outcome Run(const std::vector<std::string>& args)
    {
        std::ostringstream out, err;
        const int status = Probe::Run(args, out, err);
        return {status, out.str(), err.str()};
    }

    ScratchDir dir_;
};

TEST_F(TraceFile, ATargetThatIsNoPlainFileIsRefusedBeforeTheBusIsTouched)
{
    struct Row {
        std::string name;
        const char* reason;
        // False where the system would not create the special file; the loop then skips the row
        // instead of failing.
        bool made;
    };
    std::vector<Row> rows;
    fs::create_directory(At("directory"));
    rows.push_back({"directory", "Is a directory", true});
#ifdef _WIN32
    rows.push_back({"NUL", "a device, not a file", true});
#else
    Plant(At("victim"), "precious");
    fs::create_symlink(At("victim"), At("link"));
    rows.push_back({"link", "not a regular file", true});
    rows.push_back({"fifo", "not a regular file", ::mkfifo(At("fifo").c_str(), 0600) == 0});
    // A node of our own like /dev/null (where the system lets us make one).
    rows.push_back({"null", "not a regular file", ::mknod(At("null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0});
#endif
    // Taken after all targets are made, so a temporary left by a refused run, or a target removed
    // by one, shows as a difference at the end.
    const std::set<std::string> before = Entries();
    for (const Row& row : rows) {
        if (!row.made)
            continue;
        // NUL is passed bare because it is a device name, not an entry of the scratch directory.
        const std::string target = row.name == "NUL" ? row.name : At(row.name);
        std::error_code ec;
        // symlink_status does not follow links, so a link replaced by a plain file would change
        // type between here and the check after the run.
        const fs::file_type type = fs::symlink_status(target, ec).type();
        const auto r = Run({"--vcd", target, "COM1"});
        EXPECT_EQ(r.status, 2) << row.name;
        EXPECT_EQ(r.out, "") << row.name;
        EXPECT_EQ(r.err, "ds162x-probe: cannot write " + target + ": " + row.reason + "\n");
        ASSERT_NE(Sim::Find("COM1"), nullptr);
        EXPECT_EQ(Sim::Find("COM1")->DriverCalls(), 0u) << row.name << ": nothing went on the bus";
        EXPECT_EQ(fs::symlink_status(target, ec).type(), type) << row.name;
    }
    EXPECT_EQ(Entries(), before);
#ifndef _WIN32
    EXPECT_EQ(Slurp(At("victim")), "precious");
#endif
}

// The names a test hands out for the temporary, one per try.
std::vector<std::string> tokens;
// Takes names from the front of the list; once it is empty, each call gives "spare".
std::string NextToken()
{
    const std::string token = tokens.empty() ? "spare" : tokens.front();
    if (!tokens.empty())
        tokens.erase(tokens.begin());
    return token;
}

TEST_F(TraceFile, FilesPlantedAtTheTemporaryNamesAreNeitherReusedNorWrittenThrough)
{
    Plant(At("victim"), "precious");
    Plant(At(".t.vcd.a.partial"), "theirs");
#ifdef _WIN32
    Plant(At(".t.vcd.b.partial"), "theirs too");
    Plant(At("t.vcd.partial"), "theirs too");  // where the temporary used to go
#else
    fs::create_symlink(At("victim"), At(".t.vcd.b.partial"));
    fs::create_symlink(At("victim"), At("t.vcd.partial"));  // where the temporary used to go
#endif
    const std::set<std::string> planted = Entries();

    // The names a and b are already taken by planted entries, so two tries must fail and the third
    // gives .t.vcd.c.partial.
    tokens = {"a", "b", "c"};
    {
        Probe::AtomicFile file(At("t.vcd"), NextToken);
        ASSERT_TRUE(file.IsOpen()) << file.Error();
        EXPECT_EQ(file.TemporaryPath(), At(".t.vcd.c.partial"));
        file.Stream() << "mine";
        ASSERT_TRUE(file.Commit()) << file.Error();
    }
    EXPECT_EQ(Slurp(At("t.vcd")), "mine");
    EXPECT_EQ(Slurp(At("victim")), "precious");
    EXPECT_EQ(Slurp(At(".t.vcd.a.partial")), "theirs");
    // Exactly one name may be added: the temporary must be gone after the commit, and the planted
    // entries must all remain.
    std::set<std::string> expected = planted;
    expected.insert("t.vcd");
    EXPECT_EQ(Entries(), expected);

    // A whole probe run beside them.
    const auto r = Run({"--vcd", At("run.vcd"), "-a", "0", "COM1"});
    EXPECT_EQ(r.status, 0) << r.err;
    expected.insert("run.vcd");
    EXPECT_EQ(Entries(), expected);
    EXPECT_EQ(Slurp(At("victim")), "precious");
    // rfind with position 0 can match only at the very start, so a result of 0 means the trace
    // begins with $version.
    EXPECT_EQ(Slurp(At("run.vcd")).rfind("$version", 0), 0u);
}

TEST_F(TraceFile, AnOldTraceIsReplacedOnlyByAFinishedOne)
{
    Plant(At("t.vcd"), "old");
    {
        // Never committed: leaving the block must remove the temporary and keep the old trace.
        Probe::AtomicFile unfinished(At("t.vcd"));
        ASSERT_TRUE(unfinished.IsOpen()) << unfinished.Error();
        unfinished.Stream() << "half";
        EXPECT_EQ(Entries().size(), 2u) << "the temporary beside the old trace";
    }
    EXPECT_EQ(Slurp(At("t.vcd")), "old");
    EXPECT_EQ(Entries(), std::set<std::string>{"t.vcd"});

    EXPECT_EQ(Run({"--vcd", At("t.vcd"), "COM4"}).status, 2);  // no adapter there
    EXPECT_EQ(Slurp(At("t.vcd")), "old");
    EXPECT_EQ(Entries(), std::set<std::string>{"t.vcd"});

    EXPECT_EQ(Run({"--vcd", At("t.vcd"), "-a", "1", "COM1"}).status, 0);
    EXPECT_EQ(Slurp(At("t.vcd")).rfind("$version", 0), 0u);
    EXPECT_EQ(Entries(), std::set<std::string>{"t.vcd"});
}

}  // namespace

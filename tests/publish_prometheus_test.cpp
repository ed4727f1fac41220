// The Prometheus textfile: what a period's readings make of it, and that it
// is rewritten whole. Natively it is also read by Prometheus's own checker.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "probe/files/AtomicFile.h"
#include "probe/publish/Prometheus.h"
#include "tests/ScratchDir.h"

namespace {

using namespace std::chrono_literals;

// Feeds readings and gaps to PrometheusMetrics and compares the text it renders, then checks that
// RewriteWhole replaces a file without leaving others behind. Samples cuts one metric family out
// of the text so that each can be compared exactly. Where promtool is configured, the text is also
// written to a scratch file and judged by it. Times are offsets from this constant, which is
// 1798037701 in Unix seconds.
const Probe::UtcTime kT0{std::chrono::sys_days{std::chrono::December / 23 / 2026} + 14h + 55min + 1s};

Probe::Result Good(std::uint8_t index, double celsius) { return {index, true, celsius, ""}; }
Probe::Result Gap(std::uint8_t index, const char* why = "no chip answers") { return {index, false, 0, why}; }

// The sample lines of one family, without its head.
std::string Samples(const std::string& text, const std::string& family)
{
    std::string lines;
    std::size_t at = 0;
    // The leading newline and the brace pin the match to sample lines of exactly this family,
    // leaving out the HELP and TYPE lines and longer names. The search resumes at the newline that
    // ends a line, since that same newline must introduce the next match.
    while ((at = text.find("\n" + family + "{", at)) != std::string::npos) {
        const std::size_t end = text.find('\n', at + 1);
        lines += text.substr(at + 1, end - at);
        at = end;
    }
    return lines;
}

TEST(PrometheusText, AGapKeepsTheLastGoodTemperatureAndItsTimeAndCountsItself)
{
    Probe::PrometheusMetrics metrics("COM1");
    metrics.Take(kT0, Good(0, 21.5));
    metrics.Take(kT0, Gap(2));
    // Address 0 now has a good reading followed by a gap, while address 2 has nothing but gaps.
    // The first must keep 21.5 and its time of kT0, not kT0 + 1s; the second gets no temperature
    // or time at all, but its good count still appears as 0.
    metrics.Take(kT0 + 1s, Gap(0, "conversion not finished in time (configuration 0x0B)"));
    metrics.Take(kT0 + 1250ms, Gap(2));
    const std::string text = metrics.Text();

    EXPECT_EQ(Samples(text, "ds162x_temperature_celsius"),
              "ds162x_temperature_celsius{port=\"COM1\",address=\"0\"} 21.500\n");  // none for ADDR2
    EXPECT_EQ(Samples(text, "ds162x_last_good_reading_timestamp_seconds"),
              "ds162x_last_good_reading_timestamp_seconds{port=\"COM1\",address=\"0\"} 1798037701.000\n");
    EXPECT_EQ(Samples(text, "ds162x_reading_ok"),
              "ds162x_reading_ok{port=\"COM1\",address=\"0\"} 0\n"
              "ds162x_reading_ok{port=\"COM1\",address=\"2\"} 0\n");
    EXPECT_EQ(Samples(text, "ds162x_readings_total"),
              "ds162x_readings_total{port=\"COM1\",address=\"0\"} 1\n"
              "ds162x_readings_total{port=\"COM1\",address=\"2\"} 0\n");
    EXPECT_EQ(Samples(text, "ds162x_gaps_total"),
              "ds162x_gaps_total{port=\"COM1\",address=\"0\"} 1\n"
              "ds162x_gaps_total{port=\"COM1\",address=\"2\"} 2\n");

    metrics.Take(kT0 + 2250ms, Good(0, -0.0625));
    EXPECT_EQ(Samples(metrics.Text(), "ds162x_temperature_celsius"),
              "ds162x_temperature_celsius{port=\"COM1\",address=\"0\"} -0.063\n");
    // 1798037701 plus 2.25 s gives 1798037703.250, so the fraction of a second is kept.
    EXPECT_EQ(Samples(metrics.Text(), "ds162x_last_good_reading_timestamp_seconds"),
              "ds162x_last_good_reading_timestamp_seconds{port=\"COM1\",address=\"0\"} 1798037703.250\n");
    EXPECT_NE(metrics.Text().find("# HELP ds162x_gaps_total "), std::string::npos);
    EXPECT_NE(metrics.Text().find("# TYPE ds162x_gaps_total counter\n"), std::string::npos);
    EXPECT_NE(metrics.Text().find("# TYPE ds162x_temperature_celsius gauge\n"), std::string::npos);
}

TEST(PrometheusText, APortNameIsEscapedAsALabelValue)
{
    // Quotes, backslashes and newlines are escaped; slashes, spaces and commas stay, unlike in an
    // MQTT topic level.
    EXPECT_EQ(Probe::PrometheusLabelValue("/dev/serial/by-id/usb-Lab \"A\",rig\\x\ny"),
              "/dev/serial/by-id/usb-Lab \\\"A\\\",rig\\\\x\\ny");
}

class PrometheusFile : public ::testing::Test {
protected:
    ScratchDir dir_;
};

TEST_F(PrometheusFile, IsReplacedWholeAndNothingElseIsLeft)
{
    const std::string path = dir_.At("probe.prom");
    std::string why;
    ASSERT_TRUE(Probe::RewriteWhole(path, "first\n", why)) << why;
    ASSERT_TRUE(Probe::RewriteWhole(path, "second\n", why)) << why;
    EXPECT_EQ(Slurp(path), "second\n");
    EXPECT_EQ(dir_.Entries(), std::set<std::string>{"probe.prom"});

    // A directory at the target path makes the replacement fail. The listing afterwards shows that
    // the failed attempt leaves no temporary file.
    std::filesystem::create_directory(dir_.At("dir.prom"));
    EXPECT_FALSE(Probe::RewriteWhole(dir_.At("dir.prom"), "x\n", why));
    EXPECT_NE(why, "");
    EXPECT_EQ(dir_.Entries(), (std::set<std::string>{"dir.prom", "probe.prom"}));
}

#ifdef THERMO_PROMTOOL
// What `promtool check metrics` says of text: empty when it has nothing
// to say and exits 0.
std::string PromtoolSays(const ScratchDir& dir, const std::string& text)
{
    const std::string path = dir.At("check.prom");
    std::ofstream(path, std::ios::binary) << text;
    // The quotes keep the path one word for the shell, and stderr is merged so that complaints
    // printed there are read too.
    const std::string command = std::string(THERMO_PROMTOOL) + " check metrics < '" + path + "' 2>&1";
    std::string said;
    FILE* pipe = popen(command.c_str(), "r");
    // Reads to the end of the output before pclose collects the status. If popen fails, the loop
    // is skipped and the status becomes -1.
    for (char chunk[256]; pipe && fgets(chunk, sizeof chunk, pipe);)
        said += chunk;
    const int status = pipe ? pclose(pipe) : -1;
    // Appending the status keeps a silent failure from looking like an empty, clean answer.
    return status == 0 ? said : said + "(exit status " + std::to_string(status) + ")";
}

TEST_F(PrometheusFile, PromtoolFindsNothingToSayOfIt)
{
    Probe::PrometheusMetrics metrics("/dev/serial/by-id/usb-Lab \"A\",rig");
    EXPECT_EQ(PromtoolSays(dir_, metrics.Text()), "");  // the heads alone, before any reading
    metrics.Take(kT0, Good(0, 21.5));
    metrics.Take(kT0, Gap(1));
    metrics.Take(kT0 + 1s, Good(0, -12.25));
    EXPECT_EQ(PromtoolSays(dir_, metrics.Text()), "");
    EXPECT_NE(PromtoolSays(dir_, "ds162x_x{port=\"a} 1\n"), "");  // and it does say something of a fault
}
#endif

}  // namespace

// The display text: fixed point with three decimals, halves away from zero,
// a full stop whatever the locale, "°C" after it; the placeholder on failure.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <locale>
#include <string>

#include "sensor/Sensor.h"
#include "sensor/DisplayText.h"

namespace {

const std::string kDeg = "\xC2\xB0" "C";

std::string Shown(std::uint8_t msb, std::uint8_t lsb)
{
    return DisplayText(true, Sensor::TemperatureFromBytes(msb, lsb));
}

struct Example {
    std::uint8_t msb, lsb;
    const char* number;
};

// The bytes as the chip sends them, most significant first.
const Example kExamples[] = {
    {0x00, 0x00, "0.000"},   {0x00, 0x08, "0.031"},    {0x00, 0x10, "0.063"},
    {0x00, 0x18, "0.094"},   {0x00, 0x30, "0.188"},    {0x00, 0x80, "0.500"},
    {0x00, 0x6E, "0.430"},   {0x19, 0x00, "25.000"},   {0x19, 0x10, "25.063"},
    {0x7F, 0xF0, "127.938"}, {0x7F, 0xFF, "127.996"},  {0xFF, 0xFF, "-0.004"},
    {0xFF, 0xF0, "-0.063"},  {0xFF, 0x80, "-0.500"},   {0xE6, 0xF0, "-25.063"},
    {0xC9, 0x00, "-55.000"}, {0x80, 0x00, "-128.000"},
};

TEST(DisplayText, ShowsTheExampleReadings)
{
    for (const Example& e : kExamples) {
        SCOPED_TRACE(testing::Message() << std::hex << "bytes 0x" << int(e.msb) << " 0x" << int(e.lsb));
        EXPECT_EQ(Shown(e.msb, e.lsb), e.number + kDeg);
    }
}

TEST(DisplayText, FailedReadingShowsThePlaceholderWhateverTheValue)
{
    EXPECT_EQ(kNoReading, "---.---" + kDeg);
    EXPECT_EQ(DisplayText(false, 25.0), kNoReading);
    EXPECT_EQ(DisplayText(false, 0.0), kNoReading);
}

// ---- every reading against an exact decimal expansion -----------------------

// s / 256 written out in full: 1/256 = 0.00390625, so the fraction has
// exactly eight decimals. Rounded to three by hand on the digit string.
std::string ExactlyRounded(int s)
{
    const int m = s < 0 ? -s : s;
    std::string digits = std::to_string(m / 256);
    std::string fraction = std::to_string((m % 256) * 390625);  // in 1e-8
    fraction.insert(0, 8 - fraction.size(), '0');

    // Keep three decimals; the five dropped ones decide: 50000 and up go
    // away from zero.
    std::string kept = digits + fraction.substr(0, 3);
    if (fraction.substr(3) >= "50000") {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[i] == '9')
            kept[i--] = '0';
        if (i < 0)
            kept = "1" + kept;  // not insert(0, ...): GCC 12 at -O3 warns of an overlap
        else
            ++kept[i];
    }
    const std::string whole = kept.substr(0, kept.size() - 3);
    return (s < 0 ? "-" : "") + whole + "." + kept.substr(kept.size() - 3) + kDeg;
}

TEST(DisplayText, EveryReadingIsTheExactValueRounded)
{
    int mismatches = 0;
    for (int msb = 0; msb < 256; ++msb) {
        for (int lsb = 0; lsb < 256; ++lsb) {
            const int s = static_cast<std::int16_t>(static_cast<std::uint16_t>(msb << 8 | lsb));
            const std::string got = Shown(static_cast<std::uint8_t>(msb), static_cast<std::uint8_t>(lsb));
            if (got != ExactlyRounded(s) && ++mismatches <= 5)
                ADD_FAILURE() << "s = " << s << ": " << got << ", exactly " << ExactlyRounded(s);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// ---- locales -------------------------------------------------------------------

// A decimal comma, for the C++ side of the library.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
    char do_thousands_sep() const override { return '.'; }
};

// Sets a locale with a decimal comma for C and C++ alike, and puts the old
// ones back afterwards.
class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedC_ = std::setlocale(LC_ALL, nullptr);
        savedCpp_ = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    }

    void TearDown() override
    {
        std::setlocale(LC_ALL, savedC_.c_str());
        std::locale::global(savedCpp_);
    }

    // One of the German locales: the one the build generated, or one the
    // system has.
    static bool SetGermanCLocale()
    {
#ifdef THERMO_TEST_LOCPATH
        setenv("LOCPATH", THERMO_TEST_LOCPATH, 1);
#endif
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany.1252", "de-DE"})
            if (std::setlocale(LC_ALL, name))
                return true;
        return false;
    }

    static bool CDecimalIsComma() { return std::localeconv()->decimal_point[0] == ','; }

private:
    std::string savedC_;
    std::locale savedCpp_;
};

void ExpectFullStops()
{
    EXPECT_EQ(Shown(0x19, 0x10), "25.063" + kDeg);
    EXPECT_EQ(Shown(0xE6, 0xF0), "-25.063" + kDeg);
    EXPECT_EQ(Shown(0x80, 0x00), "-128.000" + kDeg);
}

TEST_F(CommaLocale, CppLocaleWithADecimalCommaStillGivesAFullStop)
{
    ExpectFullStops();
}

TEST_F(CommaLocale, CLocaleWithADecimalCommaStillGivesAFullStop)
{
    if (!SetGermanCLocale())
        GTEST_SKIP() << "no German C locale on this system";
    ASSERT_TRUE(CDecimalIsComma()) << "the German locale should write a decimal comma";
    ExpectFullStops();
}

}  // namespace

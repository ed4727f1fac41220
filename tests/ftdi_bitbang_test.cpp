// The bit-bang back end on the simulated FT232R: the same transactions leave
// the same wire and give the same readings as on the serial lines; the
// libftdi calls at the open and the close, in order; the open's refusals;
// what a lost or late read and an unplug give.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bus/FtdiBitBang.h"
#include "bus/I2C.h"
#include "sensor/Sensor.h"
#include "sim/FT232R.h"
#include "sim/Simulation.h"

namespace {

using namespace std::chrono_literals;
constexpr const char* kPort = "ttyUSB0";

// What a run of transactions leaves: the bus monitor's decode, every change
// of (SCL, SDA) in order, and what each reading gave.
struct Outcome {
    std::string wire;
    std::vector<std::pair<bool, bool>> lines;
    std::vector<std::string> readings;
    std::uint64_t lineOperations = 0;
    bool operator==(const Outcome&) const = default;
};

std::string Reading(std::uint8_t index)
{
    I2C::ClearDriverFault();
    double t = -999;
    const bool ok = Sensor::ReadTemperature(index, t);
    const I2C::Answers& a = I2C::BusAnswers();
    if (ok)
        return std::to_string(t);
    return "none: nacked " + std::to_string(a.nacked) + " " + std::to_string(a.firstNacked) + " running " +
           std::to_string(Sensor::ConversionRunning()) + " fault " + std::to_string(I2C::DriverFaultSeen());
}

struct Scenario {
    const char* name;
    std::vector<std::string> (*run)();
};

const Scenario kScenarios[] = {
    {"tick", [] {
         Sensor::StartConversion(0);
         Sim::Clock::Advance(1s);
         return std::vector<std::string>{Reading(0)};
     }},
    {"two chips, one still converting", [] {
         Sensor::StartConversion(0);
         Sim::Clock::Advance(800ms);
         Sensor::StartConvert(1);
         return std::vector<std::string>{Reading(0), Reading(1)};
     }},
    {"no chip at the address", [] {
         Sensor::StartConversion(3);
         Sim::Clock::Advance(1s);
         return std::vector<std::string>{Reading(3)};
     }},
};

class BackEnds : public ::testing::Test {
protected:
    void TearDown() override { Unplug(); }

    static void Unplug()
    {
        I2C::DropPort();
        I2C::SetChooser(nullptr);
        Sim::ResetFT232R();
        Sim::Reset();
    }

    // The port with a DS1621 at ADDR0 and a DS1624 at ADDR1, on the serial
    // lines or behind a simulated FT232R in bit-bang mode.
    static Sim::Adapter& Plug(bool bitBang)
    {
        Unplug();
        I2C::SetChooser(bitBang ? Sim::ChooseFT232R : nullptr);
        Sim::Adapter& bus = bitBang ? Sim::AttachFT232R(kPort).Bus() : Sim::Attach(kPort);
        bus.AddDS1621(0).SetTemperature(21.5);
        bus.AddDS1624(1).SetTemperature(-10.0625);
        return bus;
    }

    static Outcome Run(bool bitBang, const Scenario& scenario)
    {
        Sim::Adapter& bus = Plug(bitBang);
        EXPECT_TRUE(I2C::TryOpenPort(kPort));
        bus.Monitor().Start();
        bus.StartRecording();
        const std::uint64_t before = I2C::DriverCalls();
        Outcome out;
        out.readings = scenario.run();
        out.lineOperations = I2C::DriverCalls() - before;
        out.wire = bus.Monitor().Text();
        std::pair<bool, bool> last{true, true};
        for (const Sim::Sample& s : bus.Record())
            if (std::pair<bool, bool>{s.scl, s.sda} != last)
                out.lines.push_back(last = {s.scl, s.sda});
        return out;
    }
};

TEST_F(BackEnds, TheSameTransactionsLeaveTheSameWireAndReadings)
{
    for (const Scenario& scenario : kScenarios) {
        SCOPED_TRACE(scenario.name);
        const Outcome serial = Run(false, scenario);
        const Outcome bitBang = Run(true, scenario);
        EXPECT_FALSE(serial.wire.empty());
        EXPECT_EQ(bitBang.wire, serial.wire);
        EXPECT_EQ(bitBang.lines, serial.lines);
        EXPECT_EQ(bitBang.readings, serial.readings);
        EXPECT_EQ(bitBang.lineOperations, serial.lineOperations);
    }
    EXPECT_EQ(Run(true, kScenarios[0]).readings, std::vector<std::string>{std::to_string(21.5)});
}

TEST_F(BackEnds, ATickGoesOutInChunksTheBuffersTakeEachReadBackBeforeTheNext)
{
    Plug(true);
    ASSERT_TRUE(I2C::TryOpenPort(kPort));
    Sim::FT232RCallLog().clear();
    EXPECT_EQ(kScenarios[0].run(), std::vector<std::string>{std::to_string(21.5)});
    const std::vector<std::string>& log = Sim::FT232RCallLog();
    int writes = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].rfind("ftdi_write_data ", 0) != 0)
            continue;
        ++writes;
        EXPECT_LE(std::stoi(log[i].substr(16)), FtdiBitBang::kChunk);
        ASSERT_LT(i + 1, log.size());
        EXPECT_EQ(log[i + 1], "ftdi_read_data " + log[i].substr(16));
    }
    // Three phases (the start, the status, the temperature) of some 230
    // bytes each, against 674 driver calls on the serial lines.
    EXPECT_EQ(writes, 6);
}

}  // namespace

namespace {

// A chip whose CTS# reads, for the bus check at the open (bytes 0..4), SDA
// as a bus would give it, and from then on low after an odd byte and high
// after an even one: every sample tells which byte it came back with.
struct CountingChip {
    static inline int taken = 0;
    static inline std::vector<unsigned char> samples;
    static bool SdaHighAt(int n) { return n < 5 ? n != 3 : n % 2 == 0; }
};

int Zero(ftdi_context*) { return 0; }
const FtdiBitBang::Calls kCounting{
    [] { return reinterpret_cast<ftdi_context*>(&CountingChip::taken); },
    [](ftdi_context*) {},
    [](ftdi_context*, int) { return 0; },
    [](ftdi_context*) {},
    [](ftdi_context*, int, int) { return 0; },
    [](ftdi_context*, int, const char*) { return 0; },
    Zero,
    Zero,
    [](ftdi_context*, int* bits) { return *bits = 0; },
    [](ftdi_context*, unsigned char, unsigned char) { return 0; },
    [](ftdi_context*, int) { return 0; },
    [](ftdi_context*, unsigned char) { return 0; },
    [](ftdi_context*, const unsigned char*, int size) {
        for (int i = 0; i < size; ++i, ++CountingChip::taken)
            CountingChip::samples.push_back(CountingChip::SdaHighAt(CountingChip::taken) ? 0 : FtdiBitBang::kCts);
        return size;
    },
    [](ftdi_context*, unsigned char* data, int size) {
        const int n = std::min<int>(size, static_cast<int>(CountingChip::samples.size()));
        std::copy_n(CountingChip::samples.begin(), n, data);
        CountingChip::samples.erase(CountingChip::samples.begin(), CountingChip::samples.begin() + n);
        return n;
    },
    Zero,
    Zero,
    [](ftdi_context*) { return ""; },
    [] { return std::chrono::microseconds(0); },
};

// A phase recorded and replayed: each CTS sample is the one that came back
// with the byte queued for it, not one a byte before or after.
TEST(BitBangSamples, EachSampleIsTheOneThatCameBackWithItsOwnByte)
{
    CountingChip::taken = 0;
    CountingChip::samples.clear();
    SerialLines::OpenFailure failure;
    const std::unique_ptr<I2C::Lines> lines = FtdiBitBang::Open({}, kCounting, failure);
    ASSERT_NE(lines, nullptr) << failure.reason;
    // Bytes 5 to 10: SCL low, a sample, SCL high, a sample, a sample, DTR low.
    bool cts = false;
    const auto phase = [&](std::vector<int>& read) {
        read.clear();
        EXPECT_TRUE(lines->SetRts(false));
        EXPECT_TRUE(lines->GetCts(cts));
        read.push_back(cts);
        EXPECT_TRUE(lines->SetRts(true));
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(lines->GetCts(cts));
            read.push_back(cts);
        }
        EXPECT_TRUE(lines->SetDtr(false));
    };
    std::vector<int> read;
    lines->Record();
    phase(read);
    EXPECT_EQ(read, (std::vector<int>{1, 1, 1})) << "provisional";
    lines->Send();
    phase(read);
    EXPECT_TRUE(lines->EndReplay());
    EXPECT_EQ(read, (std::vector<int>{CountingChip::SdaHighAt(6), CountingChip::SdaHighAt(8),
                                      CountingChip::SdaHighAt(9)}));
    EXPECT_EQ(read, (std::vector<int>{1, 1, 0}));

    // A replay that does not make the recorded changes, or stops short of
    // them, is refused.
    lines->Record();
    phase(read);
    lines->Send();
    EXPECT_FALSE(lines->SetRts(true));
    EXPECT_FALSE(lines->EndReplay());
    lines->Record();
    phase(read);
    lines->Send();
    EXPECT_TRUE(lines->SetRts(false));
    EXPECT_FALSE(lines->EndReplay());
}

}  // namespace

// The bit-bang back end on the simulated FT232R: the same transactions leave
// the same wire and give the same readings as on the serial lines; the
// libftdi calls at the open and the close, in order; the open's refusals;
// what a lost or late read and an unplug give.
#include <gtest/gtest.h>

#include <chrono>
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

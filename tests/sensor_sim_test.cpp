// The sensor transactions against simulated DS1621 and DS1624 chips: what
// each chip sees on the wire, what a reading returns, what it costs in driver
// calls, and how it fails.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "bus/I2C.h"
#include "sensor/Sensor.h"
#include "sim/Simulation.h"

namespace {

using namespace std::chrono_literals;

// "90" for 0x90: the byte as the bus monitor writes it.
std::string Hex(std::uint8_t byte)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

struct ChipCase {
    const char* name;
    std::function<Sim::DS162x&(Sim::Adapter&, std::uint8_t)> add;
    std::uint8_t pins;
    double resolution;
    std::chrono::milliseconds conversion;
};

void PrintTo(const ChipCase& c, std::ostream* os) { *os << c.name << " at ADDR" << int(c.pins); }

std::string CaseName(const ::testing::TestParamInfo<ChipCase>& info)
{
    return std::string(info.param.name) + "_Addr" + std::to_string(info.param.pins);
}

Sim::DS162x& AddDS1621(Sim::Adapter& a, std::uint8_t pins) { return a.AddDS1621(pins); }
Sim::DS162x& AddDS1624(Sim::Adapter& a, std::uint8_t pins) { return a.AddDS1624(pins); }

const ChipCase kChips[] = {
    {"DS1621", AddDS1621, 0, 0.5, 750ms},
    {"DS1621", AddDS1621, 5, 0.5, 750ms},
    {"DS1621", AddDS1621, 7, 0.5, 750ms},
    {"DS1624", AddDS1624, 0, 1.0 / 32, 1000ms},
    {"DS1624", AddDS1624, 3, 1.0 / 32, 1000ms},
    {"DS1624", AddDS1624, 7, 1.0 / 32, 1000ms},
};

// One adapter on COM1 (simulated: the name reaches no system port) with the
// chip under test and, one address up, a neighbour that must stay out of it.
class SensorOnSim : public ::testing::TestWithParam<ChipCase> {
protected:
    void SetUp() override { Plug(); }
    void TearDown() override
    {
        I2C::ClosePort();
        Sim::Reset();
    }

    // A fresh adapter with the two chips, the port open, the monitor on.
    void Plug()
    {
        Sim::Reset();
        adapter = &Sim::Attach("COM1");
        chip = &GetParam().add(*adapter, pins);
        chip->SetTemperature(23.4);
        neighbour = &adapter->AddDS1621(static_cast<std::uint8_t>((pins + 1) % 8));
        neighbour->SetTemperature(-10.0);
        I2C::OpenPort("COM1");
        adapter->Monitor().Start();
    }

    // Runs one transaction; returns the driver calls it made and leaves what
    // the bus saw in seen.
    std::size_t Calls(const std::function<void()>& transaction)
    {
        adapter->Monitor().Clear();
        const std::size_t before = adapter->DriverCalls();
        transaction();
        seen = adapter->Monitor().Text();
        return adapter->DriverCalls() - before;
    }

    bool Read(double& t)
    {
        bool ok = false;
        calls = Calls([&] { ok = Sensor::ReadTemperature(pins, t); });
        return ok;
    }

    // Temperature at the chip's resolution, rounded down.
    double Quantised(double t) const
    {
        const double r = GetParam().resolution;
        return r * std::floor(t / r);
    }

    const std::uint8_t pins = GetParam().pins;
    const std::string w = Hex(Sensor::WriteAddress(pins));
    const std::string r = Hex(Sensor::ReadAddress(pins));
    const std::string status = "S " + w + "+ AC+ Sr " + r + "+ ";
    Sim::Adapter* adapter = nullptr;
    Sim::DS162x* chip = nullptr;
    Sim::DS162x* neighbour = nullptr;
    std::string seen;
    std::size_t calls = 0;
};

TEST_P(SensorOnSim, StartConversionWritesOneShotAndStartsOneConversion)
{
    EXPECT_EQ(Calls([&] { Sensor::StartConversion(pins); }), 245u);

    // The stop on an idle bus is an empty start and stop of its own.
    EXPECT_EQ(seen, "S P S " + w + "+ AC+ 03+ P S " + w + "+ EE+ P");
    EXPECT_EQ(chip->Config() & Sim::DS162x::kOneShot, Sim::DS162x::kOneShot);
    EXPECT_EQ(chip->ConversionsStarted(), 1u);
    EXPECT_TRUE(chip->Converting());
    EXPECT_EQ(neighbour->ConversionsStarted(), 0u);
}

TEST_P(SensorOnSim, ReadingAfterTheConversionTimeGivesTheTemperatureAtTheChipsResolution)
{
    for (const double t : {23.4, -0.01, -25.0625, 0.0, 124.99}) {
        SCOPED_TRACE(t);
        chip->SetTemperature(t);
        Sensor::StartConversion(pins);
        Sim::Clock::Advance(GetParam().conversion);

        double got = 999;
        ASSERT_TRUE(Read(got));
        EXPECT_EQ(got, Quantised(t));
        EXPECT_EQ(calls, 429u);
        const std::uint16_t reg = chip->TemperatureRegister();
        EXPECT_EQ(seen, status + Hex(chip->Config()) + "- P S " + w + "+ AA+ Sr " + r + "+ " +
                            Hex(reg >> 8) + "+ " + Hex(reg & 0xFF) + "- P");
    }
}

TEST_P(SensorOnSim, ReadingBeforeTheConversionEndsStopsAfterTheStatusPhase)
{
    Sensor::StartConversion(pins);
    Sim::Clock::Advance(GetParam().conversion - 1ms);

    double got = 999;
    EXPECT_FALSE(Read(got));
    EXPECT_EQ(got, 999);
    EXPECT_EQ(calls, 192u);
    // DONE clear in the config byte; no Read Temperature command follows.
    EXPECT_EQ(seen, status + Hex(chip->Config()) + "- P");
    EXPECT_EQ(chip->Config() & Sim::DS162x::kDone, 0);

    Sim::Clock::Advance(1ms);
    EXPECT_TRUE(Read(got));
}

TEST_P(SensorOnSim, ConversionThatNeverFinishesFailsEveryReading)
{
    chip->SetConversionNeverFinishes(true);
    double got = 0;
    for (int tick = 0; tick < 3; ++tick) {
        Sensor::StartConversion(pins);
        Sim::Clock::Advance(1000ms);
        EXPECT_FALSE(Read(got));
        EXPECT_EQ(calls, 192u);
    }
    chip->SetConversionNeverFinishes(false);
    EXPECT_TRUE(Read(got));
}

TEST_P(SensorOnSim, AbsentOrSilentChipFailsAfterTheStatusPhase)
{
    struct Fault {
        const char* name;
        std::function<void()> apply;  // on the fixture's fresh adapter
        const char* wire;  // what the bus saw, W and R for the address bytes
    };
    const Fault faults[] = {
        {"removed", [this] { adapter->Remove(pins); }, "S W- AC- Sr R- FF- P"},
        {"no acknowledge", [this] { chip->SetAcknowledge(false); }, "S W- AC- Sr R- FF- P"},
        // SDA fell while SCL was high, a start of sorts; after it only
        // zeros, every one seemingly acknowledged, no condition at all.
        {"SDA stuck low", [this] { adapter->SetSdaStuckLow(true); }, "00+ 00+ 00+ 00+"},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        Plug();
        Sensor::StartConversion(pins);
        Sim::Clock::Advance(1000ms);
        fault.apply();

        double got = 999;
        EXPECT_FALSE(Read(got));
        EXPECT_EQ(got, 999);
        EXPECT_EQ(calls, 192u);
        std::string wire = fault.wire;
        if (const auto at = wire.find('W'); at != std::string::npos)
            wire.replace(at, 1, w);
        if (const auto at = wire.find('R'); at != std::string::npos)
            wire.replace(at, 1, r);
        EXPECT_EQ(seen, wire);
    }
}

// The six acknowledges a reading checks, each missing alone (the chip takes
// the byte all the same and answers as ever). A refusal in the status phase
// ends the reading after it, the temperature untouched; one in the
// temperature phase still writes the temperature from the bytes read. Either
// way each phase runs to its stop.
TEST_P(SensorOnSim, EachCheckedAcknowledgeMissingAloneFailsTheReading)
{
    const char* const checked[] = {"status W", "Access Config", "status R",
                                   "temperature W", "Read Temperature", "temperature R"};
    for (std::size_t refused = 0; refused < 6; ++refused) {
        SCOPED_TRACE(checked[refused]);
        Plug();
        Sensor::StartConversion(pins);
        Sim::Clock::Advance(GetParam().conversion);
        chip->RefuseAcknowledgeAt(refused);

        double got = 999;
        EXPECT_FALSE(Read(got));
        const auto ack = [&](std::size_t i) { return i == refused ? "- " : "+ "; };
        std::string wire = "S " + w + ack(0) + "AC" + ack(1) + "Sr " + r + ack(2) +
                           Hex(chip->Config()) + "- P";
        if (refused < 3) {
            EXPECT_EQ(got, 999);
            EXPECT_EQ(calls, 192u);
        } else {
            const std::uint16_t reg = chip->TemperatureRegister();
            wire += " S " + w + ack(3) + "AA" + ack(4) + "Sr " + r + ack(5) + Hex(reg >> 8) + "+ " +
                    Hex(reg & 0xFF) + "- P";
            EXPECT_EQ(got, Quantised(23.4));
            EXPECT_EQ(calls, 429u);
        }
        EXPECT_EQ(seen, wire);
    }
}

TEST_P(SensorOnSim, DriverFailingInTheTemperatureBytesFailsTheReading)
{
    Sensor::StartConversion(pins);
    Sim::Clock::Advance(1000ms);
    // Status phase 192 calls, then start and three bytes (139): the adapter
    // goes away after three bits of the most significant byte.
    adapter->FailDriverCallsAfter(192 + 139 + 15);

    double got = 0;
    EXPECT_FALSE(Read(got));
    EXPECT_EQ(calls, 429u);  // every driver call still made
    // What the bus saw looks fine up to where the lines froze: acknowledged
    // bytes and DONE set.
    EXPECT_EQ(seen, status + Hex(chip->Config()) + "- P S " + w + "+ AA+ Sr " + r + "+");
    EXPECT_TRUE(chip->Config() & Sim::DS162x::kDone);

    adapter->RestoreDriver();
    Sensor::StartConversion(pins);
    Sim::Clock::Advance(1000ms);
    EXPECT_TRUE(Read(got));
}

INSTANTIATE_TEST_SUITE_P(Chips, SensorOnSim, ::testing::ValuesIn(kChips), CaseName);

// ---- the port --------------------------------------------------------------

class SensorPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sim::Reset();
        adapter = &Sim::Attach("COM1");
        adapter->AddDS1621(0);
    }
    void TearDown() override
    {
        I2C::ClosePort();
        Sim::Reset();
    }
    Sim::Adapter* adapter = nullptr;
};

TEST_F(SensorPort, PortThatCannotBeOpenedGivesNoReadingAndReachesNoChip)
{
    adapter->SetOpenFails(true);
    I2C::OpenPort("COM1");
    EXPECT_EQ(I2C::PortHandle, SerialLines::kInvalidHandle);
    EXPECT_FALSE(adapter->IsOpen());

    Sensor::StartConversion(0);
    Sim::Clock::Advance(1000ms);
    double got = 999;
    EXPECT_FALSE(Sensor::ReadTemperature(0, got));
    EXPECT_EQ(got, 999);
    EXPECT_EQ(adapter->DriverCalls(), 1u);  // the open; the rest went nowhere
    EXPECT_EQ(adapter->ThermometerAt(0)->ConversionsStarted(), 0u);
}

TEST_F(SensorPort, AdapterPulledOutAndPluggedBackIn)
{
    I2C::OpenPort("COM1");
    double got = 0;
    adapter->FailDriverCallsNow();
    Sensor::StartConversion(0);
    Sim::Clock::Advance(1000ms);
    EXPECT_FALSE(Sensor::ReadTemperature(0, got));
    EXPECT_EQ(adapter->ThermometerAt(0)->ConversionsStarted(), 0u);

    adapter->RestoreDriver();
    Sensor::StartConversion(0);
    Sim::Clock::Advance(1000ms);
    EXPECT_TRUE(Sensor::ReadTemperature(0, got));
    EXPECT_EQ(got, 25.0);
}

// ---- the two bytes in degrees ----------------------------------------------

TEST(TemperatureFromBytes, TwosComplementIn256thsOfADegree)
{
    const struct {
        std::uint8_t msb, lsb;
        double degrees;
    } table[] = {
        {0x19, 0x00, 25.0},    {0x19, 0x80, 25.5},   {0xFF, 0x80, -0.5},
        {0xE6, 0xF0, -25.0625}, {0x80, 0x00, -128.0}, {0x7F, 0xFF, 127.99609375},
    };
    for (const auto& row : table)
        EXPECT_EQ(Sensor::TemperatureFromBytes(row.msb, row.lsb), row.degrees)
            << Hex(row.msb) << " " << Hex(row.lsb);
}

}  // namespace

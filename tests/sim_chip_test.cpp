// The DS1621/DS1624 models as slaves on the simulated wire, driven by the bus
// master: addressing, the acknowledge, reads bit by bit, the configuration
// register, conversions in time, and the chips' resolution.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bus/I2C.h"
#include "sensor/Sensor.h"
#include "sim/Simulation.h"

namespace {

using namespace std::chrono_literals;
using Sim::DS162x;

class ChipOnWire : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sim::Reset();
        adapter = &Sim::Attach("COM1");  // simulated: reaches no system port
        ds1621 = &adapter->AddDS1621(2);
        ds1624 = &adapter->AddDS1624(5);
        I2C::OpenPort("COM1");
        adapter->Monitor().Start();
    }
    void TearDown() override
    {
        I2C::ClosePort();
        Sim::Reset();
    }

    static std::uint8_t PinsOf(const DS162x& chip) { return chip.Address() - 0x48; }

    // Start, address, command, (data), stop; returns whether all was acknowledged.
    static bool Write(const DS162x& chip, std::vector<std::uint8_t> bytes)
    {
        I2C::I2CStart();
        int nacks = I2C::WriteByte(Sensor::WriteAddress(PinsOf(chip)));
        for (const std::uint8_t b : bytes)
            nacks += I2C::WriteByte(b);
        I2C::I2CStop();
        return nacks == 0;
    }

    // Command, repeated start, read address, then n bytes, the last not
    // acknowledged.
    static std::vector<std::uint8_t> Read(const DS162x& chip, std::uint8_t command, int n)
    {
        I2C::I2CStart();
        I2C::WriteByte(Sensor::WriteAddress(PinsOf(chip)));
        I2C::WriteByte(command);
        I2C::I2CStart();
        I2C::WriteByte(Sensor::ReadAddress(PinsOf(chip)));
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < n; ++i)
            bytes.push_back(I2C::ReadByte(i + 1 < n));
        I2C::I2CStop();
        return bytes;
    }

    static std::uint8_t ReadConfig(const DS162x& chip) { return Read(chip, DS162x::kAccessConfig, 1)[0]; }
    static bool Done(const DS162x& chip) { return ReadConfig(chip) & DS162x::kDone; }

    Sim::Adapter* adapter = nullptr;
    DS162x* ds1621 = nullptr;
    DS162x* ds1624 = nullptr;
};

TEST_F(ChipOnWire, OnlyTheChipAtAnAddressAcknowledgesIt)
{
    for (std::uint8_t pins = 0; pins < 8; ++pins) {
        for (const std::uint8_t address : {Sensor::WriteAddress(pins), Sensor::ReadAddress(pins)}) {
            SCOPED_TRACE(int(address));
            I2C::I2CStart();
            const int ack = I2C::WriteByte(address);
            if (address & 1)
                I2C::ReadByte(false);  // a read must be ended by the master
            I2C::I2CStop();
            EXPECT_EQ(ack, (pins == 2 || pins == 5) ? 0 : 1);
            EXPECT_TRUE(adapter->Sda());  // nobody holds the bus afterwards
        }
    }
}

TEST_F(ChipOnWire, ChipsChangeSdaOnlyWhileSclIsLow)
{
    adapter->StartRecording();
    for (DS162x* chip : {ds1621, ds1624}) {
        Sensor::StartConversion(PinsOf(*chip));
        Sim::Clock::Advance(1s);
        double t;
        ASSERT_TRUE(Sensor::ReadTemperature(PinsOf(*chip), t));
    }
    const auto& record = adapter->Record();
    int chipDriven = 0;
    for (std::size_t i = 1; i < record.size(); ++i) {
        const Sim::Sample& was = record[i - 1];
        const Sim::Sample& now = record[i];
        EXPECT_EQ(now.index, was.index + 1);
        if (now.dtr && !now.sda)
            ++chipDriven;
        // With SCL high throughout, only the master's DTR may move SDA.
        if (was.scl && now.scl && was.sda != now.sda) {
            EXPECT_EQ(now.call, Sim::Call::SetDtr) << "call " << now.index;
        }
    }
    EXPECT_GT(chipDriven, 0);
}

TEST_F(ChipOnWire, AccessConfigWritesOnlyTheWritableBits)
{
    const struct {
        DS162x* chip;
        std::uint8_t written, read;
    } table[] = {
        // DS1621: DONE THF TLF NVB 1 0 POL 1SHOT
        {ds1621, 0x03, 0x8B}, {ds1621, 0x00, 0x88}, {ds1621, 0xFC, 0x88}, {ds1621, 0x01, 0x89},
        // DS1624: DONE 0 0 0 1 0 1 1SHOT
        {ds1624, 0x03, 0x8B}, {ds1624, 0x00, 0x8A}, {ds1624, 0xFE, 0x8A}, {ds1624, 0x01, 0x8B},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(::testing::Message() << int(row.chip->Address()) << " " << int(row.written));
        EXPECT_TRUE(Write(*row.chip, {DS162x::kAccessConfig, row.written}));
        EXPECT_EQ(ReadConfig(*row.chip), row.read);
    }
    EXPECT_EQ(adapter->Monitor().Events().back().kind, Sim::BusEvent::Kind::Stop);
}

TEST_F(ChipOnWire, OneShotConversionSamplesAtItsEndAndSetsDone)
{
    // A room warming by a degree every 100 ms tells when the sample was taken.
    const auto warming = [](std::chrono::milliseconds t) { return 20.0 + t.count() / 100.0; };
    const struct {
        DS162x* chip;
        std::chrono::milliseconds conversion;
        std::uint16_t reading;
    } table[] = {{ds1621, 750ms, 0x1B80}, {ds1624, 1000ms, 0x1E00}};
    for (const auto& row : table) {
        SCOPED_TRACE(int(row.chip->Address()));
        Sim::Clock::Reset();
        row.chip->SetTemperatureSource(warming);
        Write(*row.chip, {DS162x::kAccessConfig, DS162x::kOneShot});
        Write(*row.chip, {DS162x::kStartConvert});

        Sim::Clock::Advance(row.conversion - 1ms);
        EXPECT_FALSE(Done(*row.chip));
        Sim::Clock::Advance(1ms);
        EXPECT_TRUE(Done(*row.chip));
        const auto bytes = Read(*row.chip, DS162x::kReadTemperature, 2);
        EXPECT_EQ(bytes[0] << 8 | bytes[1], row.reading);

        Sim::Clock::Advance(10s);  // one shot: the register stays
        EXPECT_EQ(row.chip->TemperatureRegister(), row.reading);
    }
}

// A Start Convert T while a one-shot conversion runs: by default the running
// one goes on to its end; a chip that begins anew ends a conversion's time
// after the later start.
TEST_F(ChipOnWire, AStartDuringAConversionLeavesItOrBeginsItAnew)
{
    for (const bool anew : {false, true}) {
        SCOPED_TRACE(anew ? "begins anew" : "goes on");
        Sim::Clock::Reset();
        ds1621->SetStartBeginsAnew(anew);
        Write(*ds1621, {DS162x::kAccessConfig, DS162x::kOneShot});
        Write(*ds1621, {DS162x::kStartConvert});
        Sim::Clock::Advance(500ms);
        Write(*ds1621, {DS162x::kStartConvert});
        Sim::Clock::Advance(250ms);
        EXPECT_EQ(Done(*ds1621), !anew);
        Sim::Clock::Advance(499ms);
        EXPECT_EQ(Done(*ds1621), !anew);
        Sim::Clock::Advance(1ms);
        EXPECT_TRUE(Done(*ds1621));
    }
}

TEST_F(ChipOnWire, ContinuousConversionsRunUntilStopConvertLetsTheLastOneFinish)
{
    ds1624->SetTemperatureSource([](std::chrono::milliseconds t) { return t.count() / 1000.0; });
    Write(*ds1624, {DS162x::kAccessConfig, 0x00});
    Write(*ds1624, {DS162x::kStartConvert});

    Sim::Clock::Advance(3500ms);  // three finished, the fourth under way
    EXPECT_FALSE(Done(*ds1624));
    EXPECT_EQ(ds1624->TemperatureRegister(), 0x0300);

    Write(*ds1624, {DS162x::kStopConvert});
    Sim::Clock::Advance(499ms);
    EXPECT_FALSE(Done(*ds1624));
    Sim::Clock::Advance(1ms);
    EXPECT_TRUE(Done(*ds1624));
    Sim::Clock::Advance(5s);
    EXPECT_EQ(ds1624->TemperatureRegister(), 0x0400);
}

TEST_F(ChipOnWire, ReadingsAreRoundedDownToTheChipsResolutionAndClamped)
{
    const struct {
        DS162x* chip;
        double measured, reading;
    } table[] = {
        {ds1621, 25.7, 25.5},        {ds1621, 25.4, 25.0},         {ds1621, -0.2, -0.5},
        {ds1621, -25.0, -25.0},      {ds1621, 130.0, 125.0},       {ds1621, -60.0, -55.0},
        {ds1624, 25.07, 25.0625},    {ds1624, 0.99, 0.96875},      {ds1624, -0.01, -0.03125},
        {ds1624, -25.0625, -25.0625}, {ds1624, 125.5, 125.0},      {ds1624, -55.01, -55.0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(::testing::Message() << int(row.chip->Address()) << " " << row.measured);
        row.chip->SetTemperature(row.measured);
        Sensor::StartConversion(PinsOf(*row.chip));
        Sim::Clock::Advance(1s);
        double t = 999;
        EXPECT_TRUE(Sensor::ReadTemperature(PinsOf(*row.chip), t));
        EXPECT_EQ(t, row.reading);
    }
}

TEST_F(ChipOnWire, ReadingOnRepeatsTheTemperatureAndTheMastersNackEndsIt)
{
    ds1621->SetTemperature(-25.0);  // 0xE700
    Sensor::StartConversion(PinsOf(*ds1621));
    Sim::Clock::Advance(1s);

    adapter->Monitor().Clear();
    EXPECT_EQ(Read(*ds1621, DS162x::kReadTemperature, 4),
              (std::vector<std::uint8_t>{0xE7, 0x00, 0xE7, 0x00}));
    EXPECT_EQ(adapter->Monitor().Text(), "S 94+ AA+ Sr 95+ E7+ 00+ E7+ 00- P");

    // After the NACK the chip is off the bus: more clocks read released SDA.
    I2C::I2CStart();
    I2C::WriteByte(Sensor::ReadAddress(PinsOf(*ds1621)));
    EXPECT_EQ(I2C::ReadByte(false), 0xE7);
    EXPECT_EQ(I2C::ReadByte(false), 0xFF);
    I2C::I2CStop();
}

TEST_F(ChipOnWire, StartInTheMiddleOfAByteBeginsAFreshAddress)
{
    I2C::I2CStart();
    I2C::SendOne();
    I2C::SendZero();
    I2C::SendZero();  // 100..., as if some other address were on its way
    EXPECT_TRUE(Write(*ds1621, {DS162x::kStartConvert}));
    EXPECT_EQ(ds1621->ConversionsStarted(), 1u);
}

TEST_F(ChipOnWire, ChipThatDoesNotAcknowledgeTakesNoCommand)
{
    ds1621->SetAcknowledge(false);
    const std::uint8_t before = ds1621->Config();
    Sensor::StartConversion(PinsOf(*ds1621));
    EXPECT_EQ(adapter->Monitor().Text(), "S P S 94- AC- 03- P S 94- EE- P");
    EXPECT_EQ(ds1621->ConversionsStarted(), 0u);
    EXPECT_EQ(ds1621->Config(), before);

    ds1621->SetAcknowledge(true);
    EXPECT_TRUE(Write(*ds1621, {DS162x::kStartConvert}));
}

TEST_F(ChipOnWire, ARefusedAcknowledgeMissesOneByteWhichStillCounts)
{
    // By value: the configuration written all the same; the next
    // transfer acknowledged throughout.
    ds1621->RefuseAcknowledgeOf(DS162x::kAccessConfig);
    EXPECT_FALSE(Write(*ds1621, {DS162x::kAccessConfig, 0x01}));
    EXPECT_EQ(adapter->Monitor().Text(), "S 94+ AC- 01+ P");
    EXPECT_EQ(ReadConfig(*ds1621), 0x89);

    // By position among the bytes it acknowledges, 0 the next: the read
    // address here. The chip still sends.
    ds1621->SetTemperature(-25.0);  // 0xE700
    Sensor::StartConversion(PinsOf(*ds1621));
    Sim::Clock::Advance(1s);
    ds1621->RefuseAcknowledgeAt(2);
    adapter->Monitor().Clear();
    EXPECT_EQ(Read(*ds1621, DS162x::kReadTemperature, 2), (std::vector<std::uint8_t>{0xE7, 0x00}));
    EXPECT_EQ(adapter->Monitor().Text(), "S 94+ AA+ Sr 95- E7+ 00- P");

    adapter->Monitor().Clear();
    EXPECT_TRUE(Write(*ds1621, {DS162x::kAccessConfig, 0x01}));
    EXPECT_EQ(adapter->Monitor().Text(), "S 94+ AC+ 01+ P");
}

}  // namespace

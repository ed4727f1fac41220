// Why there is no reading, on the simulated adapter: each cause gives its
// line, a valid reading says where it came from, and a reading whose
// conversion start lost a driver call is refused with the wire and the call
// counts unchanged.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "bus/I2C.h"
#include "bus/SerialLines.h"
#include "sensor/Diagnosis.h"
#include "sensor/Sensor.h"
#include "sim/Simulation.h"

namespace {

using namespace std::chrono_literals;

class Diagnose : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sim::Reset();
        adapter = &Sim::Attach("ttyUSB0");
        chip = &adapter->AddDS1621(3);
        chip->SetTemperature(23.5);
        I2C::OpenPort("ttyUSB0");
    }
    void TearDown() override
    {
        I2C::ClosePort();
        Sim::Reset();
    }

    // One cycle as the thermometer runs it: start, a second, read. Returns
    // the hint for the reading.
    std::string Cycle(std::uint8_t index, const std::function<void()>& beforeRead = {})
    {
        Sensor::StartConversion(index);
        Sim::Clock::Advance(1000ms);
        if (beforeRead)
            beforeRead();
        valid = Sensor::ReadTemperature(index, temperature);
        return Diagnosis::Hint(port, index, valid);
    }

    std::string port = "ttyUSB0";  // the port the cycle runs on
    Sim::Adapter* adapter = nullptr;
    Sim::DS1621* chip = nullptr;
    bool valid = false;
    double temperature = 0;
};

TEST_F(Diagnose, EachCauseHasItsLine)
{
    EXPECT_EQ(Cycle(3), "read from ttyUSB0 at ADDR3 (0x4B)");
    EXPECT_TRUE(valid);

    struct Row {
        const char* cause;
        std::function<void()> apply, undo;
        std::string line;
    };
    const Row table[] = {
        {"nothing at the address", [] {}, [] {}, "ttyUSB0 ADDR5 (0x4D): no chip answers"},
        {"chip does not acknowledge", [&] { chip->SetAcknowledge(false); },
         [&] { chip->SetAcknowledge(true); }, "ttyUSB0 ADDR3 (0x4B): no chip answers"},
        {"conversion never ends", [&] { chip->SetConversionNeverFinishes(true); },
         [&] { chip->SetConversionNeverFinishes(false); },
         "ttyUSB0 ADDR3 (0x4B): conversion not finished in time (configuration 0x0B)"},
        {"SDA held low", [&] { adapter->SetSdaStuckLow(true); }, [&] { adapter->SetSdaStuckLow(false); },
         "ttyUSB0 ADDR3 (0x4B): SDA reads low all the time: check the wiring"},
        {"adapter gone in the status phase", [&] { adapter->FailDriverCallsAfter(245 + 100); },
         [&] { adapter->RestoreDriver(); },
         "ttyUSB0 ADDR3 (0x4B): the adapter stopped answering (a line change failed)"},
    };
    for (const Row& row : table) {
        row.apply();
        const std::string line = Cycle(std::string(row.cause) == "nothing at the address" ? 5 : 3);
        EXPECT_FALSE(valid) << row.cause;
        EXPECT_EQ(line, row.line) << row.cause;
        row.undo();
        EXPECT_EQ(Cycle(3), "read from ttyUSB0 at ADDR3 (0x4B)") << "after " << row.cause;
    }
}

// A byte the chip did not acknowledge, in a conversion start (as the logger
// reports a start) or in a reading, is named by what it is.
TEST_F(Diagnose, AByteWithoutAcknowledgeIsNamed)
{
    struct Row {
        std::uint8_t value;
        bool inStart;
        std::string line;
    };
    const Row table[] = {
        {0xEE, true, "no acknowledge at the Start Convert command (0xEE)"},
        {0x03, true, "no acknowledge at the byte 0x03"},  // the one-shot configuration
        {0xAC, false, "no acknowledge at the Access Config command (0xAC)"},
        {0xAA, false, "no acknowledge at the Read Temperature command (0xAA)"},
        {0x97, false, "no acknowledge at the read address 0x97"},
    };
    for (const Row& row : table) {
        if (row.inStart)
            chip->RefuseAcknowledgeOf(row.value);
        I2C::ClearAnswers();
        Sensor::StartConversion(3);
        Sim::Clock::Advance(1000ms);
        if (!row.inStart) {
            chip->RefuseAcknowledgeOf(row.value);
            EXPECT_FALSE(Sensor::ReadTemperature(3, temperature)) << row.line;
        }
        EXPECT_EQ(Diagnosis::ReadingFailed(), row.line);
    }
}

TEST_F(Diagnose, APortThatDidNotOpenSaysWhy)
{
    I2C::ClosePort();
    port = "ttyUSB1";  // no adapter there
    I2C::OpenPort(port);
    EXPECT_EQ(Cycle(3), "ttyUSB1: no such device (unplugged?)");
    port = "ttyUSB0";

    const SerialLines::Handle other = SerialLines::Open("ttyUSB0");  // another program
    ASSERT_NE(other, SerialLines::kInvalidHandle);
    I2C::OpenPort("ttyUSB0");
    EXPECT_EQ(Diagnosis::OpenFailed("ttyUSB0"), "ttyUSB0: in use by another program");
    EXPECT_EQ(Cycle(3), "ttyUSB0: in use by another program");
    SerialLines::Close(other);

    I2C::OpenPort("ttyUSB0");
    EXPECT_EQ(Cycle(3), "read from ttyUSB0 at ADDR3 (0x4B)");
}

// The conversion start loses the adapter after 100 of its 245 calls (in
// its configuration byte, so the Start Convert command never reaches the
// chip); the adapter is back for the read. The chip still holds DONE and the
// temperature of the conversion before, and the read acknowledges and
// reads all of it: it is refused all the same.
TEST_F(Diagnose, AReadingWhoseStartLostADriverCallIsRefused)
{
    ASSERT_EQ(Cycle(3), "read from ttyUSB0 at ADDR3 (0x4B)");
    ASSERT_EQ(temperature, 23.5);
    chip->SetTemperature(30.0);

    const std::size_t before = adapter->DriverCalls();
    const std::size_t started = chip->ConversionsStarted();
    adapter->FailDriverCallsAfter(100);
    Sensor::StartConversion(3);
    EXPECT_EQ(adapter->DriverCalls() - before, 245u);
    EXPECT_EQ(chip->ConversionsStarted(), started) << "the chip never saw the start";
    adapter->RestoreDriver();
    Sim::Clock::Advance(1000ms);

    temperature = -99;
    const std::size_t readFrom = adapter->DriverCalls();
    EXPECT_FALSE(Sensor::ReadTemperature(3, temperature));
    EXPECT_EQ(adapter->DriverCalls() - readFrom, 429u) << "both phases ran: the bits looked valid";
    EXPECT_EQ(temperature, 23.5) << "what the chip held from before";
    EXPECT_EQ(Diagnosis::Hint("ttyUSB0", 3, false),
              "ttyUSB0 ADDR3 (0x4B): the adapter stopped answering (a line change failed)");

    EXPECT_EQ(Cycle(3), "read from ttyUSB0 at ADDR3 (0x4B)") << "a clean start reads again";
    EXPECT_EQ(temperature, 30.0);
}

TEST(DiagnosisLabels, AddressesAndPorts)
{
    EXPECT_EQ(Diagnosis::AddressLabel(0), "ADDR0 (0x48)");
    EXPECT_EQ(Diagnosis::AddressLabel(7), "ADDR7 (0x4F)");
    // A simulated adapter has no device behind its name: the demo's COM1 is
    // not the machine's /dev/ttyS0. (The systems' devices: the driver tests.)
    for (const char* name : {"COM1", "COM10", "ttyUSB0"})
        EXPECT_EQ(Diagnosis::PortLabel(name), name);
}

}  // namespace

// The bit-bang back end's open and close on the simulated FT232R: the
// libftdi calls and their order, the refusals at the open, and what a lost
// sample, a silent chip and an unplug give a reading, and the way back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bus/FtdiBitBang.h"
#include "bus/FtdiChoice.h"
#include "bus/I2C.h"
#include "sensor/Sensor.h"
#include "sim/FT232R.h"
#include "sim/Simulation.h"

namespace {

using namespace std::chrono_literals;
using Log = std::vector<std::string>;
constexpr const char* kPort = "ttyUSB0";

class FtdiPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sim::Reset();
        Sim::ResetFT232R();
        I2C::SetChooser(Sim::ChooseFT232R);
        chip_ = &Sim::AttachFT232R(kPort);
        chip_->Bus().AddDS1621(0).SetTemperature(23.5);
    }
    void TearDown() override
    {
        I2C::DropPort();
        I2C::SetChooser(nullptr);
        Sim::ResetFT232R();
        Sim::Reset();
    }

    static bool ReadsExactly(double expected)
    {
        Sensor::StartConversion(0);
        Sim::Clock::Advance(1s);
        double t = 0;
        return Sensor::ReadTemperature(0, t) && t == expected;
    }

    Sim::FT232R* chip_ = nullptr;
};

TEST_F(FtdiPort, OpensDetachingTheSerialDriverSetsTheModeBeforeTheRateAndClosesGivingTheTtyBack)
{
    EXPECT_TRUE(chip_->KernelDriverAttached());
    ASSERT_TRUE(I2C::TryOpenPort(kPort));
    EXPECT_FALSE(chip_->KernelDriverAttached());
    EXPECT_EQ(chip_->Bitmode(), FtdiBitBang::kBitmodeSyncBB);
    const Log open{
        "ftdi_new", "ftdi_set_interface 1", "module_detach_mode AUTO_DETACH_REATACH_SIO_MODULE",
        "ftdi_usb_open_bus_addr 1 5", "ftdi_read_eeprom", "ftdi_eeprom_decode", "ftdi_get_eeprom_value INVERT",
        "ftdi_set_bitmode 0x15 0x04", "ftdi_set_baudrate 2000", "ftdi_set_latency_timer 1", "ftdi_tcioflush",
        "ftdi_write_data 5", "ftdi_read_data 5",  // the bus check
        "ftdi_write_data 1", "ftdi_read_data 1",  // SCL high, as on every open
        "ftdi_write_data 1", "ftdi_read_data 1",  // SDA released: the bus idle
    };
    EXPECT_EQ(Sim::FT232RCallLog(), open);

    Sim::FT232RCallLog().clear();
    I2C::ClosePort();
    EXPECT_EQ(Sim::FT232RCallLog(), (Log{"ftdi_set_bitmode 0x00 0x00", "ftdi_usb_close", "ftdi_free"}));
    EXPECT_TRUE(chip_->KernelDriverAttached());  // /dev/ttyUSB0 is back
    EXPECT_FALSE(chip_->Open());
}

TEST_F(FtdiPort, OpensByTheSerialWhereTheBusNumberIsNotKnown)
{
    PortList::FtdiChip chip = chip_->Chip();
    chip.busNumber = 0;
    SerialLines::OpenFailure failure;
    EXPECT_NE(FtdiBitBang::Open(chip, Sim::FT232RCalls(), failure), nullptr) << failure.reason;
    EXPECT_EQ(Sim::FT232RCallLog().at(3), "ftdi_usb_open_desc 0x6001 SIM5");
}

struct Refusal {
    const char* name;
    std::function<void(Sim::FT232R&)> fault;
    SerialLines::OpenFault fault_kind;
    const char* words;
};

TEST_F(FtdiPort, RefusesABusThatIsNotAsItMustBeSayingWhyAndGivesTheChipBack)
{
    using FtdiBitBang::kCts;
    const Refusal refusals[] = {
        {"no pull-up", [](Sim::FT232R& c) { c.Bus().SetNoPullUp(true); }, SerialLines::OpenFault::Other,
         "SDA does not read high when released"},
        {"CTS# wired the other way", [](Sim::FT232R& c) { c.SetPinsInverted(kCts); },
         SerialLines::OpenFault::Other, "SDA does not read high when released"},
        {"EEPROM inverting RTS#", [](Sim::FT232R& c) { c.SetEepromInvert(FtdiBitBang::kInvertRts); },
         SerialLines::OpenFault::Other, "its EEPROM inverts RTS#, CTS# or DTR#"},
        {"samples one byte late", [](Sim::FT232R& c) { c.ShiftSamples(1); }, SerialLines::OpenFault::Other,
         "CTS does not follow DTR"},
        {"samples one byte early", [](Sim::FT232R& c) { c.ShiftSamples(-1); }, SerialLines::OpenFault::Other,
         "SDA does not read high when released"},
        {"a silent chip", [](Sim::FT232R& c) { c.SetSilent(true); }, SerialLines::OpenFault::Other,
         "the chip does not answer in bit-bang mode"},
        {"unplugged", [](Sim::FT232R& c) { c.Unplug(); }, SerialLines::OpenFault::NoSuchPort, "device not found"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        SetUp();
        r.fault(*chip_);
        const bool opened = I2C::TryOpenPort(kPort);
        EXPECT_EQ(opened, r.fault_kind == SerialLines::OpenFault::None);
        EXPECT_EQ(I2C::LastOpenFailure().fault, r.fault_kind);
        EXPECT_NE(I2C::LastOpenFailure().reason.find(r.words), std::string::npos) << I2C::LastOpenFailure().reason;
        if (!opened) {
            EXPECT_EQ(I2C::PortHandle, SerialLines::kInvalidHandle);
            EXPECT_FALSE(chip_->Open());
            EXPECT_EQ(Sim::FT232RCallLog().back(), "ftdi_free");
        }
        TearDown();
    }
}

struct Fault {
    const char* name;
    std::function<void(Sim::FT232R&)> on, off;
    bool gone;
};

TEST_F(FtdiPort, ALostSampleATimeoutOrAnUnplugRefusesTheReadingAndTheNextOneIsExact)
{
    const Fault faults[] = {
        {"one sample lost", [](Sim::FT232R& c) { c.LoseSampleAtWrite(0); }, [](Sim::FT232R&) {}, false},
        {"a timeout", [](Sim::FT232R& c) { c.SetSilent(true); }, [](Sim::FT232R& c) { c.SetSilent(false); },
         false},
        {"unplugged", [](Sim::FT232R& c) { c.Unplug(); }, [](Sim::FT232R&) {}, true},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        SetUp();
        ASSERT_TRUE(I2C::TryOpenPort(kPort));
        ASSERT_TRUE(ReadsExactly(23.5));
        Sensor::StartConversion(0);
        Sim::Clock::Advance(1s);
        f.on(*chip_);
        double t = -1;
        EXPECT_FALSE(Sensor::ReadTemperature(0, t));
        EXPECT_TRUE(I2C::DriverFaultSeen());
        EXPECT_EQ(I2C::DeviceGone(), f.gone);
        f.off(*chip_);
        if (f.gone) {
            I2C::DropPort();
            chip_ = &Sim::ReplugFT232R(kPort);
            ASSERT_TRUE(I2C::TryOpenPort(kPort)) << I2C::LastOpenFailure().reason;
        }
        EXPECT_TRUE(ReadsExactly(23.5));
        TearDown();
    }
}

void SetEnvironment(const char* value)
{
#ifdef _WIN32
    _putenv_s("DS162X_SERIAL_LINES", value ? value : "");  // "" removes it
#else
    if (value)
        setenv("DS162X_SERIAL_LINES", value, 1);
    else
        unsetenv("DS162X_SERIAL_LINES");
#endif
}

// --serial-lines ("1"), or DS162X_SERIAL_LINES naming the port or "1",
// leaves an FTDI port on its serial lines; a chip without synchronous
// bit-bang stays there whatever is said.
TEST_F(FtdiPort, TheUserKeepsAPortOnTheSerialLines)
{
    struct Case {
        std::optional<std::string> option;
        const char* environment;
        bool bitBang;
    };
    const Case cases[] = {
        {std::nullopt, nullptr, true},          {std::string("1"), nullptr, false},
        {std::nullopt, "1", false},             {std::nullopt, "ttyUSB1,/dev/ttyUSB0", false},
        {std::nullopt, "ttyUSB1", true},        {std::string(""), "ttyUSB0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.environment ? c.environment : "(unset)") + " / " + c.option.value_or("(none)"));
        SetUp();
        SetEnvironment(c.environment);
        FtdiBitBang::KeepOnSerialLines(c.option);
        ASSERT_TRUE(I2C::TryOpenPort(kPort));
        EXPECT_EQ(chip_->Open(), c.bitBang);
        EXPECT_EQ(chip_->Bus().IsOpen(), !c.bitBang);  // the serial driver's open
        EXPECT_EQ(I2C::LinesBatch(), c.bitBang);
        TearDown();
    }
    SetEnvironment(nullptr);
    FtdiBitBang::KeepOnSerialLines(std::nullopt);

    SetUp();
    PortList::FtdiChip noBitBang = chip_->Chip();
    noBitBang.syncBitBang = false;  // an FT230X: no DTR
    static PortList::FtdiChip found;
    found = noBitBang;
    EXPECT_FALSE(FtdiBitBang::Choose(
                     kPort, [](const std::string&) { return std::optional<PortList::FtdiChip>(found); },
                     Sim::FT232RCalls())
                     .taken);
}

TEST_F(FtdiPort, ReadsCutShortAreReadOnUntilEveryByteIsBack)
{
    ASSERT_TRUE(I2C::TryOpenPort(kPort));
    chip_->SetSplitReads(true);
    EXPECT_TRUE(ReadsExactly(23.5));
}

// Never a wrong number: over chip values, and a sample lost in each chunk
// of a reading and past it, or samples a byte out of step from the start of
// the reading on, a reading is exact or refused.
TEST_F(FtdiPort, NeverAWrongNumberWhateverHappensToTheSamples)
{
    std::vector<std::function<void(Sim::FT232R&)>> faults;
    for (int write = 0; write < 6; ++write)
        faults.push_back([write](Sim::FT232R& c) { c.LoseSampleAtWrite(write); });
    faults.push_back([](Sim::FT232R& c) { c.ShiftSamples(1); });
    faults.push_back([](Sim::FT232R& c) { c.ShiftSamples(-1); });
    int refused = 0, exact = 0;
    for (const double value : {-55.0, -0.5, 0.0, 23.5, 85.0, 125.0}) {
        for (const auto& fault : faults) {
            SetUp();
            chip_->Bus().ThermometerAt(0)->SetTemperature(value);
            ASSERT_TRUE(I2C::TryOpenPort(kPort));
            Sensor::StartConversion(0);
            Sim::Clock::Advance(1s);
            fault(*chip_);
            double t = 1000;
            if (Sensor::ReadTemperature(0, t)) {
                EXPECT_EQ(t, value);
                ++exact;
            } else {
                ++refused;
            }
            TearDown();
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(exact, 0);
}

}  // namespace

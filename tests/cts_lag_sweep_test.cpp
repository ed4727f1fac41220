// Never a wrong number on an adapter whose CTS lags: one table over the
// ways a driver reports CTS (at once, a fixed lag, a status cached from the
// device's periodic reports), the time a driver call takes, the chips'
// values and the three programs that read them (the window's cycle, the
// one-shot probe, the logger). Every reading given as good holds the chip's
// value exactly; an empty address never shows a chip; and once the adapter
// is learnt (at the open) every reading is good.
//
// The space is sampled, not crossed whole: each row of the table (a driver
// model, a cost per call, a program: 60 x 3 x 3) reads kReadings values of
// one chip, the rows taking turns with a DS1621 and a DS1624, and each row
// takes the next values of its chip's list after the row before, so that
// the rows together read every half degree a DS1621 gives several times
// over and a spread of DS1624 steps, an extreme and a value next to zero in
// every row. On the simulated clock it takes well under a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bus/FtdiChoice.h"
#include "bus/I2C.h"
#include "probe/Bus.h"
#include "probe/cli/AdapterOptions.h"
#include "probe/cli/CommandLine.h"
#include "probe/logger/Watch.h"
#include "probe/oneshot/OneShot.h"
#include "sensor/CtsLearning.h"
#include "sensor/DisplayText.h"
#include "sim/FT232R.h"
#include "sim/Simulation.h"
#include "tests/SimWatchClock.h"
#include "ui/BusWork.h"

namespace {

using namespace std::chrono_literals;
using us = std::chrono::microseconds;

// Not on this machine's list: its driver is not known.
#ifdef _WIN32
const char kPort[] = "COM7";
#else
const char kPort[] = "ttyUSB7";
#endif

// How the driver reports CTS, and what the port list says of it (each kind
// of list entry in turn, so that a list that calls a lagging driver prompt
// is among them).
struct Model {
    std::string name;
    std::function<void(Sim::Adapter&)> apply;
    PortList::Cts listed;
    bool bitBang = false;  // an FTDI FT232R driven in bit-bang mode: its cost is a USB transfer's
};

// CTS at once; lagging 0.25 to 10 ms in steps of 0.25 ms; a status cached
// from the device's reports every 0.5 to 16 ms, seen 0.5 to 4 ms after each
// report; and an FTDI chip in bit-bang mode, which samples its own pins.
std::vector<Model> Models()
{
    const PortList::Cts kinds[] = {PortList::Cts::OnRequest, PortList::Cts::Unknown, PortList::Cts::Cached};
    std::vector<Model> models;
    auto add = [&](std::string name, std::function<void(Sim::Adapter&)> apply) {
        models.push_back({std::move(name), std::move(apply), kinds[models.size() % 3]});
    };
    add("at once", [](Sim::Adapter&) {});
    for (int quarters = 1; quarters <= 40; ++quarters)
        add("lag " + std::to_string(quarters * 250) + " us",
            [quarters](Sim::Adapter& a) { a.SetCtsLag(us(quarters * 250)); });
    for (const int period : {500, 1000, 2000, 4000, 8000, 16000})
        for (const int late : {500, 1000, 4000})
            add("cached every " + std::to_string(period) + " us, seen " + std::to_string(late) + " us late",
                [period, late](Sim::Adapter& a) { a.SetCtsCached(us(period), us(late)); });
    models.push_back({"FT232R in bit-bang mode", [](Sim::Adapter&) {}, PortList::Cts::OnRequest, true});
    return models;
}

const std::vector<us> kCosts = {250us, 500us, 1000us};

enum class Program { Window, Probe, Logger };
const char* NameOf(Program p) { return p == Program::Window ? "window" : p == Program::Probe ? "probe" : "logger"; }

constexpr int kReadings = 10;

// Every half degree a DS1621 gives; DS1624 steps of 1/32 degC spread over
// its range (a prime stride of them); the extremes of both first.
std::vector<double> Ds1621Values()
{
    std::vector<double> v = {-55.0, 125.0, -0.5, 0.0};
    for (int half = -110; half <= 250; ++half)
        v.push_back(half / 2.0);
    return v;
}

std::vector<double> Ds1624Values()
{
    std::vector<double> v = {-55.0, 125.0, -0.03125, 0.03125};
    for (int step = -55 * 32; step <= 125 * 32; step += 37)
        v.push_back(step / 32.0);
    return v;
}

// The display's rounding: what a reading of v is shown as, back as a number.
double Shown(double v) { return std::stod(CelsiusNumber(v)); }

// What one row's program read: per reading, valid and the value; and the
// readings at an empty address.
struct Outcome {
    std::vector<bool> valid;
    std::vector<double> value;
    std::vector<std::string> why;  // for the empty address
    int emptyShown = 0;            // readings at the empty address given as good
};

// The window's cycle: the port opened as at start-up, then its ticks, the
// first only starting, two seconds apart here so that every conversion is
// over before the next tick on the slowest adapter (what the tick's timing
// does to a conversion is no part of this table); the chip's value changes
// at each tick, so that each reading shown is of the value in force when
// the tick before it started the conversion (and finished it).
Outcome RunWindow(const Model& m, const std::vector<double>& values, std::uint8_t address)
{
    Outcome o;
    BusWork::Selection at{kPort, address, {kPort, "", "", "test", m.listed}};
    BusWork::Open(at);
    Sim::Find(kPort)->ThermometerAt(address)->SetTemperatureSource([&values](std::chrono::milliseconds t) {
        const std::size_t k = static_cast<std::size_t>(t / 2000ms);  // the tick
        return values[std::clamp<std::size_t>(k, 1, values.size()) - 1];
    });
    auto tick = [&](int k, bool read, std::uint8_t index) {
        const auto due = std::chrono::milliseconds(2000 * k);
        if (Sim::Clock::Now() < due)
            Sim::Clock::Advance(due - Sim::Clock::NowMicroseconds());
        at.address = index;
        BusWork::Tick(at, read, [&](const BusWork::Reading& r) {
            const bool valid = r.text != kNoReading;
            if (index != address) {
                o.emptyShown += valid;
                o.why.push_back(r.hint);
                return;
            }
            o.valid.push_back(valid);
            o.value.push_back(valid ? std::stod(r.text) : 0);
        });
    };
    int k = 1;
    tick(k++, false, address);
    for (std::size_t i = 0; i < values.size(); ++i)
        tick(k++, true, address);
    // An empty address: a start there, then its reading.
    tick(k++, false, 6);
    tick(k++, true, 6);
    BusWork::Close();
    return o;
}

// The one-shot probe: the port opened, then each address started, given
// its second and read.
Outcome RunProbe(const Model&, const std::vector<double>& values, std::uint8_t address)
{
    Outcome o;
    std::ostringstream err;
    Probe::OpenPort(kPort, err);
    Sim::DS162x* chip = Sim::Find(kPort)->ThermometerAt(address);
    for (double v : values) {
        chip->SetTemperature(v);
        const Probe::Result r = Probe::ProbeAddress(address);
        o.valid.push_back(r.valid);
        o.value.push_back(r.valid ? Shown(r.temperature) : 0);
    }
    const Probe::Result empty = Probe::ProbeAddress(6);
    o.emptyShown += empty.valid;
    o.why.push_back(empty.why);
    I2C::ClosePort();
    return o;
}

// The logger at --interval 2: each row's reading is of the conversion the
// period before started, which samples the chip after the row before was
// stamped.
Outcome RunLogger(const Model&, const std::vector<double>& values, std::uint8_t address)
{
    Outcome o;
    Sim::DS162x* chip = Sim::Find(kPort)->ThermometerAt(address);
    chip->SetTemperature(values[0]);
    Testing::SimWatchClock clock;
    clock.onRow = [&](int row) {
        if (row + 1 < static_cast<int>(values.size()))
            chip->SetTemperature(values[row + 1]);
    };
    std::string error;
    const auto options = Probe::ParseArguments({"--watch", "--interval", "2", "--count",
                                                std::to_string(values.size()), "-a", std::to_string(address), kPort},
                                               error);
    EXPECT_TRUE(options) << error;
    if (!options)
        return o;
    Probe::UseSettle(*options);
    std::ostringstream out, err;
    Probe::RunWatch(*options, clock, out, err);
    std::istringstream csv(out.str());
    std::string line;
    std::getline(csv, line);  // the header
    while (std::getline(csv, line)) {
        // time,port,address,celsius,status
        std::vector<std::string> f;
        std::stringstream in(line);
        for (std::string field; std::getline(in, field, ',');)
            f.push_back(field);
        const bool valid = f.size() > 4 && f[4] == "ok";
        o.valid.push_back(valid);
        o.value.push_back(valid ? std::stod(f[3]) : 0);
    }
    return o;
}

TEST(CtsLag, NeverAWrongNumberAndRightOnceLearnt)
{
    const std::vector<double> ds1621 = Ds1621Values(), ds1624 = Ds1624Values();
    int row = 0, good = 0, refused = 0;
    I2C::SetChooser(FtdiBitBang::ChooseSystemPort);  // as the programs do: the FT232R's port to bit-bang
    for (const Model& m : Models())
        for (const us cost : kCosts)
            for (const Program program : {Program::Window, Program::Probe, Program::Logger}) {
                Sim::Reset();
                Sim::ResetFT232R();
                CtsLearning::LearnEachOpen();
                Sim::Adapter& adapter = m.bitBang ? Sim::AttachFT232R(kPort).Bus() : Sim::Attach(kPort);
                if (m.bitBang)
                    Sim::FindFT232R(kPort)->SetTransferCost(cost);
                else
                    adapter.SetCallLatency(cost);
                const bool is1624 = row % 2 == 1;
                const std::uint8_t address = is1624 ? 1 : 0;
                if (is1624)
                    adapter.AddDS1624(address).SetConversionTime(250ms);
                else
                    adapter.AddDS1621(address).SetConversionTime(250ms);
                m.apply(adapter);
                const std::vector<double>& all = is1624 ? ds1624 : ds1621;
                std::vector<double> values = {all[row % 2], all[2 + row % 2]};  // an extreme, a small one
                for (int i = 0; static_cast<int>(values.size()) < kReadings; ++i)
                    values.push_back(all[(row / 2 * (kReadings - 2) + i) % all.size()]);

                const Outcome o = program == Program::Window ? RunWindow(m, values, address)
                                  : program == Program::Probe ? RunProbe(m, values, address)
                                                              : RunLogger(m, values, address);
                const std::string where = m.name + ", " + std::to_string(cost.count()) + " us a call, " +
                                          NameOf(program) + (is1624 ? ", DS1624" : ", DS1621");
                ASSERT_EQ(o.valid.size(), values.size()) << where;
                if (m.bitBang) {
                    EXPECT_GT(Sim::FindFT232R(kPort)->Transfers(), 0u) << where << ": not read in bit-bang mode";
                }
                for (std::size_t i = 0; i < values.size(); ++i) {
                    if (o.valid[i]) {
                        ++good;
                        EXPECT_EQ(o.value[i], Shown(values[i])) << where << ", reading " << i;
                    } else {
                        ++refused;
                    }
                    // Learnt at the open: every reading is good from the first.
                    EXPECT_TRUE(o.valid[i]) << where << ", reading " << i;
                }
                EXPECT_EQ(o.emptyShown, 0) << where << ": a chip where there is none";
                for (const std::string& why : o.why)
                    EXPECT_TRUE(why.find("no chip answers") != std::string::npos ||
                                why.find("CTS lags") != std::string::npos)
                        << where << ": " << why;
                ++row;
            }
    I2C::SetChooser(nullptr);
    Sim::ResetFT232R();
    EXPECT_GT(good, 0);
    std::printf("%d rows, %d readings given as good, %d refused\n", row, good, refused);
}

}  // namespace

namespace {

// A lag that outgrows the wait learnt at the open (a busier hub): the first
// reading after it is refused for what it is, the adapter is learnt again
// at once, and the next reading is right again; in the window and in the
// probe alike.
TEST(CtsLag, ALagThatGrowsAfterTheLearningIsRefusedAndLearntAgain)
{
    for (const Program program : {Program::Window, Program::Probe}) {
        Sim::Reset();
        CtsLearning::LearnEachOpen();
        Sim::Adapter& adapter = Sim::Attach(kPort);
        adapter.SetCallLatency(500us);
        adapter.SetCtsLag(300us);  // within a call: learnt as following at once
        adapter.AddDS1621(0).SetTemperature(21.5);
        BusWork::Selection at{kPort, 0, {kPort, "", "", "ch341-uart", PortList::Cts::Cached}};
        std::vector<BusWork::Reading> shown;
        auto reading = [&] {
            if (program == Program::Probe) {
                const Probe::Result r = Probe::ProbeAddress(0);
                shown.push_back({r.valid ? CelsiusNumber(r.temperature) : kNoReading, r.why});
                return;
            }
            Sim::Clock::Advance(2s);
            BusWork::Tick(at, true, [&](const BusWork::Reading& r) { shown.push_back(r); });
        };
        std::ostringstream err;
        if (program == Program::Probe) {
            Probe::OpenPort(kPort, err);
        } else {
            BusWork::Open(at);
            BusWork::Tick(at, false, [](const BusWork::Reading&) {});
        }
        EXPECT_EQ(CtsLearning::Wait(), 0us) << NameOf(program);
        reading();
        adapter.SetCtsLag(6ms);
        reading();
        reading();
        ASSERT_EQ(shown.size(), 3u);
        EXPECT_NE(shown[0].text.find("21.5"), std::string::npos) << NameOf(program);
        EXPECT_EQ(shown[1].text.find("21"), std::string::npos) << NameOf(program) << ": " << shown[1].text;
        const std::string lags =
            program == Program::Window ? std::string(kPort) + " (ch341-uart): CTS lags by " : "CTS lags by ";
        EXPECT_EQ(shown[1].hint.substr(0, lags.size()), lags) << shown[1].hint;
        EXPECT_NE(shown[1].hint.find(" \xE2\x80\x94 waiting "), std::string::npos) << shown[1].hint;
        EXPECT_GE(CtsLearning::Wait(), 6ms) << NameOf(program);
        EXPECT_NE(shown[2].text.find("21.5"), std::string::npos) << NameOf(program) << ": " << shown[2].hint;
        I2C::ClosePort();
    }
}

}  // namespace

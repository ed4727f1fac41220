// The logger's test fixture: a session of the probe's --watch on the
// simulated adapter and clock, with its CSV split into rows.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "probe/cli/AdapterOptions.h"
#include "probe/cli/CommandLine.h"
#include "probe/files/UtcTime.h"
#include "probe/logger/Watch.h"
#include "tests/SimWatchClock.h"

namespace Testing {

struct Outcome {
    int status;
    std::string out;
    std::string err;
    std::vector<std::vector<std::string>> rows;  // the CSV, split (no field here is quoted)
};

inline std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, ',');)
        fields.push_back(f);
    if (!line.empty() && line.back() == ',')
        fields.emplace_back();
    return fields;
}

inline std::vector<std::vector<std::string>> Rows(const std::string& csv)
{
    std::vector<std::vector<std::string>> rows;
    std::stringstream in(csv);
    for (std::string line; std::getline(in, line);)
        rows.push_back(Split(line));
    return rows;
}

inline bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// How often what occurs in text.
inline std::size_t Occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

// COM1 with the probe demo's two chips: a DS1621 at ADDR0 (21.3 reads
// 21.000) and a DS1624 at ADDR1 (21.59 reads 21.563).
class Watch : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sim::Reset();
        com1_ = &Sim::Attach("COM1");
        com1_->AddDS1621(0).SetTemperature(21.3);
        com1_->AddDS1624(1).SetTemperature(21.59);
    }

    Outcome Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), "--watch");
        std::string error;
        const auto options = Probe::ParseArguments(args, error);
        EXPECT_TRUE(options) << error;
        if (!options)
            return {-1, "", error, {}};
        Probe::UseSettle(*options);  // as the program does
        std::ostringstream out, err;
        const int status = Probe::RunWatch(*options, clock_, out, err);
        return {status, out.str(), err.str(), Rows(out.str())};
    }

    static std::string At(std::chrono::milliseconds t) { return Probe::IsoTime(kEpoch + t); }

    Sim::Adapter* com1_ = nullptr;
    SimWatchClock clock_;
};

}  // namespace Testing

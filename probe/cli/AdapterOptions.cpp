#include "probe/cli/AdapterOptions.h"

#include <CLI/CLI.hpp>

#include "bus/FtdiChoice.h"
#include "sensor/CtsLearning.h"

namespace Probe {
namespace {

const char* const kGroup = "Adapter";
constexpr int kLongestSettle = 1000;  // ms: far beyond any adapter's report

// Whole milliseconds, 0 to kLongestSettle; -1 for anything else.
int Milliseconds(const std::string& text)
{
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const int ms = std::stoi(text);
    return ms <= kLongestSettle ? ms : -1;
}

std::string SettleError(std::string& text)
{
    if (Milliseconds(text) >= 0)
        return {};
    return "must be 0 to " + std::to_string(kLongestSettle) + " whole milliseconds, not '" + text + "'";
}

}  // namespace

void AddAdapterOptions(CLI::App& app, Options& o)
{
    app.add_flag("--check", o.check,
                 "test the adapter first: does CTS follow SDA (DTR),\nat once, late, or not at all; then probe")
        ->group(kGroup);
    app.add_option_function<std::string>(
           "--settle", [&o](const std::string& v) { o.settle = std::chrono::milliseconds(Milliseconds(v)); },
           "wait MS milliseconds (0..1000) after each rise of\nSCL before CTS is read, for adapters that report\n"
           "CTS late (--check says how long); without it, the\nwait is learnt at the open")
        ->type_name("MS")->check(CLI::Validator(SettleError, ""))->group(kGroup);
    app.add_flag("--serial-lines", o.serialLines,
                 "drive an FTDI adapter on its serial lines, as any\nother, not in bit-bang mode (as does\n"
                 "DS162X_SERIAL_LINES=1 in the environment)")
        ->group(kGroup);
}

bool CheckAdapterOptions(const Options& o, std::string& error)
{
    if (o.check && o.watch.on) {
        error = "--check tests the adapter before one probe; it does not go with --watch";
        return false;
    }
    return true;
}

void UseSettle(const Options& o)
{
    FtdiBitBang::KeepOnSerialLines(o.serialLines ? std::optional<std::string>("1") : std::nullopt);
    if (o.settle)
        CtsLearning::Fix(*o.settle);
    else
        CtsLearning::LearnEachOpen();
}

}  // namespace Probe

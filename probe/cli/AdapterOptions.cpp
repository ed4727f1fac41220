#include "probe/cli/AdapterOptions.h"

#include <CLI/CLI.hpp>

namespace Probe {
namespace {

const char* const kGroup = "Adapter";
constexpr int kLongestSettle = 1000;  // ms: far beyond any adapter's report

}  // namespace

void AddAdapterOptions(CLI::App& app, Options& o)
{
    app.add_flag("--check", o.check,
                 "test the adapter first: does CTS follow SDA (DTR),\nat once, late, or not at all; then probe")
        ->group(kGroup);
    app.add_option_function<int>(
           "--settle", [&o](int ms) { o.settle = std::chrono::milliseconds(ms); },
           "wait MS milliseconds (0..1000) after each rise of\nSCL before CTS is read, for adapters that report\n"
           "CTS late (--check says how long)")
        ->type_name("MS")->check(CLI::Range(0, kLongestSettle))->group(kGroup);
}

bool CheckAdapterOptions(const Options& o, std::string& error)
{
    if (o.check && o.watch.on) {
        error = "--check tests the adapter before one probe; it does not go with --watch";
        return false;
    }
    return true;
}

}  // namespace Probe

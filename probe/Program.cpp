#include "probe/Program.h"

#include <ostream>

#include "probe/cli/AdapterOptions.h"
#include "probe/Flavour.h"
#include "probe/cli/CommandLine.h"
#include "probe/logger/Watch.h"
#include "probe/oneshot/ListPorts.h"
#include "probe/oneshot/OneShot.h"

namespace Probe {
namespace {

const char* const kVersion = "ds162x-probe " THERMO_VERSION;  // the project's version

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string error;
    const auto options = ParseArguments(args, error);
    if (!options) {
        err << "ds162x-probe: " << error << "\n" << HelpText();
        return kUsageOrPortError;
    }
    if (options->help) {
        out << HelpText();
        return kChipAnswered;
    }
    if (options->version) {
        out << kVersion << "\n";
        return kChipAnswered;
    }
    if (options->list) {
        ListPorts(out);
        return kChipAnswered;
    }
    SetUpPorts();
    UseSettle(*options);
    if (options->watch.on)
        return RunWatch(*options, *MakeWatchClock(), out, err);
    return RunOneShot(*options, out, err);
}

}  // namespace Probe

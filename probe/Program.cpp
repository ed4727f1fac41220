#include "probe/Program.h"

#include <ostream>

#include "probe/cli/AdapterOptions.h"
#include "probe/Flavour.h"
#include "probe/Messages.h"
#include "probe/cli/CommandLine.h"
#include "probe/logger/Watch.h"
#include "probe/oneshot/ListPorts.h"
#include "probe/oneshot/OneShot.h"

namespace Probe {

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string error;
    const auto options = ParseArguments(args, error);
    if (!options) {
        err << "ds162x-probe: " << Shown(error) << "\n" << HelpText();  // it may quote any word given
        return kUsageOrPortError;
    }
    if (options->help) {
        out << HelpText();
        return kChipAnswered;
    }
    if (options->version) {
        out << ProgramName() << " " THERMO_VERSION "\n";  // the project's version
        return kChipAnswered;
    }
    SetUpPorts();
    if (options->list) {
        ListPorts(out);
        return kChipAnswered;
    }
    UseSettle(*options);
    if (options->watch.on)
        return RunWatch(*options, *MakeWatchClock(), out, err);
    return RunOneShot(*options, out, err);
}

}  // namespace Probe

/*
 * Runs the command line program: Run parses the arguments, answers help, version and list requests
 * at once, and otherwise hands over to the watch session or probes once. A single probe opens the
 * trace file first, then the port, then starts, awaits and reads a conversion at each chosen
 * address in turn, and commits the trace last. The exit status is decided on the way: a port or
 * file failure outranks whether a chip answered.
 */
#include "probe/Probe.h"

#include <algorithm>
#include <memory>
#include <ostream>

#include "bus/I2C.h"
#include "bus/PortList.h"
#include "probe/AtomicFile.h"
#include "probe/Flavour.h"
#include "probe/Watch.h"
#include "sensor/Diagnosis.h"
#include "sensor/Sensor.h"
#include "sensor/DisplayText.h"

namespace Probe {
namespace {

// Joined by the compiler from adjacent literals, so THERMO_VERSION has to expand to a quoted
// string.
const char* const kVersion = "ds162x-probe " THERMO_VERSION;  // the project's version

const char* PortNamesHelp()
{
#ifdef _WIN32
    return "COM1..COM256, as --list shows them";
#else
    return "COM1..COM256 (COM1 is /dev/ttyS0), a port as --list shows\n"
           "                    it (ttyUSB0 is /dev/ttyUSB0), or a device path";
#endif
}

void Usage(std::ostream& os)
{
    os << "Usage: ds162x-probe [--address N]... [--vcd FILE] PORT\n"
          "       ds162x-probe --list\n"
          "Looks for DS1621/DS1624 thermometers on a serial-port I2C adapter.\n"
          "\n"
          "  PORT              " << PortNamesHelp() << "\n" << PortsNote() <<
          "  -l, --list        list the serial ports, as the thermometer does, with\n"
          "                    the device behind each\n"
          "  -a, --address N   probe address N (0..7, the chip's A2..A0) only; may\n"
          "                    be given more than once; default: all eight\n"
          "      --vcd FILE    record every line change into FILE (Value Change Dump)\n"
          "  -h, --help        show this text\n"
          "  -V, --version     show the version\n"
       << WatchUsage() <<
          "\n"
          "Exit status: 0 a chip answered, 1 none did, 2 bad arguments, the port\n"
          "could not be opened, or a file could not be written (the readings\n"
          "are printed all the same).\n";
}

// One port a line: the name, the device it opens, and what the system says
// is behind it.
void ListPorts(std::ostream& out)
{
    const std::vector<PortList::Port> ports = PortList::Listed();
    // A first pass finds the widest name and path, and the second pads to them plus two spaces:
    // with COM1 and COM10 listed, COM1 is followed by three spaces and COM10 by two.
    std::size_t nameWidth = 0, pathWidth = 0;
    for (const auto& p : ports) {
        nameWidth = std::max(nameWidth, p.name.size());
        pathWidth = std::max(pathWidth, p.path.size());
    }
    for (const auto& p : ports) {
        out << p.name << std::string(nameWidth + 2 - p.name.size(), ' ') << p.path
            << std::string(pathWidth + 2 - p.path.size(), ' ')
            << (p.about.empty() ? "(nothing found)" : p.about) << "\n";
    }
}

}  // namespace

std::string ResultLine(const Result& r)
{
    return Diagnosis::AddressLabel(r.index) + ": " +
           (r.valid ? DisplayText(true, r.temperature) : r.why);
}

bool OpenPort(const std::string& port, std::ostream& err)
{
    I2C::OpenPort(port);
    if (I2C::PortHandle != SerialLines::kInvalidHandle)
        return true;
    const SerialLines::OpenFailure failure = SerialLines::LastOpenFailure();
    err << "ds162x-probe: cannot open " << Diagnosis::OpenFailed(port);
    if (failure.fault != SerialLines::OpenFault::Other)
        err << " [" << failure.reason << "]";  // the system's own words
    err << "\n";
    return false;
}

Result ProbeAddress(std::uint8_t index)
{
    // The order matters: the reading fetched is that of the conversion started here, once the wait
    // has let it finish.
    Sensor::StartConversion(index);
    WaitForConversion();
    return ReadResult(index);
}

Result ReadResult(std::uint8_t index)
{
    Result result;
    result.index = index;
    result.valid = Sensor::ReadTemperature(index, result.temperature);
    if (!result.valid)
        result.why = Diagnosis::ReadingFailed();
    return result;
}

// Goes through the arguments once, left to right, and stops at the first bad one with error set.
// The checks that need the whole picture come after the loop, so options may stand in any order.
std::optional<Options> ParseArguments(const std::vector<std::string>& args, std::string& error)
{
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the option and moves i past it, so that the loop does not see
        // it again. The reference a still names the option itself.
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) {
                error = a + " needs " + what;
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "-V" || a == "--version") {
            o.version = true;
        } else if (a == "-l" || a == "--list") {
            o.list = true;
        } else if (a == "-a" || a == "--address") {
            const std::string* v = value("an address 0..7");
            if (!v) return std::nullopt;
            // The length is checked as well as the digit, so 12 is refused rather than read as 1.
            if (v->size() != 1 || (*v)[0] < '0' || (*v)[0] > '7') {
                error = "address must be 0..7, not '" + *v + "'";
                return std::nullopt;
            }
            const auto index = static_cast<std::uint8_t>((*v)[0] - '0');
            // Keeps the list sorted and free of duplicates: -a 5 -a 2 -a 5 gives 2, 5, and each
            // address is probed once.
            const auto at = std::lower_bound(o.addresses.begin(), o.addresses.end(), index);
            if (at == o.addresses.end() || *at != index)
                o.addresses.insert(at, index);
        } else if (a == "--vcd") {
            const std::string* v = value("a file name");
            if (!v) return std::nullopt;
            // An empty vcdPath stands for no trace, so an empty name has to be refused here or the
            // request would be silently dropped.
            if (v->empty()) {
                error = "--vcd needs a file name";
                return std::nullopt;
            }
            o.vcdPath = *v;
        } else if (const auto w = ParseWatchOption(args, i, o.watch, error); w != OptionTaken::No) {
            // Anything but Bad means the watch parser took the option; No goes on to the branches
            // below.
            if (w == OptionTaken::Bad)
                return std::nullopt;
        } else if (!a.empty() && a[0] == '-') {
            error = "unknown option " + a;
            return std::nullopt;
        } else if (!o.port.empty()) {
            error = "only one port, please ('" + o.port + "' and '" + a + "')";
            return std::nullopt;
        } else {
            // An empty argument can land here too. It leaves port empty, so unless a later
            // argument names one the outcome is "no port given".
            o.port = a;
        }
    }
    // Help and version need no port, but a bad argument anywhere on the line has already been
    // reported by now.
    if (o.help || o.version)
        return o;
    // Addresses and a trace file given along with --list are accepted and have no effect.
    if (o.list) {
        if (!o.port.empty()) {
            error = "--list takes no port ('" + o.port + "')";
            return std::nullopt;
        }
        return o;
    }
    if (o.port.empty()) {
        error = "no port given";
        return std::nullopt;
    }
    if (!PortList::IsPortName(o.port)) {
        error = "'" + o.port + "' is not a port name";
        return std::nullopt;
    }
    // Comes last because it weighs the watch options against the trace path, which may have been
    // given after them.
    if (!CheckWatchOptions(o.watch, o.vcdPath, error))
        return std::nullopt;
    return o;
}

std::vector<std::uint8_t> SelectedAddresses(const Options& options)
{
    if (!options.addresses.empty())
        return options.addresses;
    return {0, 1, 2, 3, 4, 5, 6, 7};
}

namespace {

// Opening the trace: the file must be writable before anything goes on the
// bus. No trace asked for is no failure.
bool OpenTrace(const Options& options, std::unique_ptr<AtomicFile>& file, std::ostream& err)
{
    // The file pointer stays null, which Run passes on as a null stream and ProbePort takes as no
    // recording.
    if (options.vcdPath.empty())
        return true;
    file = std::make_unique<AtomicFile>(options.vcdPath);
    if (file->IsOpen())
        return true;
    err << "ds162x-probe: cannot write " << options.vcdPath << ": " << file->Error() << "\n";
    file.reset();
    return false;
}

// The bus session: opens the port, probes the addresses, prints each result
// as it comes, closes the port. Records every line change into trace, when
// there is one. Returns the exit status.
int ProbePort(const Options& options, std::ostream* trace, std::ostream& out, std::ostream& err)
{
    std::unique_ptr<Trace> recording;
    // Recording starts before the port is opened, so the trace can include what opening does to
    // the lines.
    if (trace)
        recording = StartTrace(*trace, options.port);
    if (!OpenPort(options.port, err))
        return kUsageOrPortError;

    bool answered = false;
    for (const std::uint8_t index : SelectedAddresses(options)) {
        const Result result = ProbeAddress(index);
        answered = answered || result.valid;
        // The flush shows each result at once, since the next one has to wait for its own
        // conversion.
        out << options.port << ' ' << ResultLine(result) << std::endl;
    }

    // Closed before the recording is finished, so that any line change made in closing comes ahead
    // of the trace's end time.
    I2C::ClosePort();
    if (recording)
        recording->Finish();
    return answered ? kChipAnswered : kNoChipAnswered;
}

// The commit: the finished trace takes the target's place.
bool CommitTrace(AtomicFile& file, const std::string& path, std::ostream& err)
{
    if (file.Commit())
        return true;
    err << "ds162x-probe: cannot write " << path << ": " << file.Error() << "\n";
    return false;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string error;
    const auto options = ParseArguments(args, error);
    if (!options) {
        err << "ds162x-probe: " << error << "\n";
        Usage(err);
        return kUsageOrPortError;
    }
    if (options->help) {
        Usage(out);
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

    // Must come before the port is opened in either mode, since the simulated adapter plugs in its
    // chips here. Listing has returned by now and does without it.
    SetUpPorts();
    // The clock is a temporary that lives until the end of this statement, and so for the whole of
    // RunWatch.
    if (options->watch.on)
        return RunWatch(*options, *MakeWatchClock(), out, err);

    std::unique_ptr<AtomicFile> trace;
    if (!OpenTrace(*options, trace, err))
        return kUsageOrPortError;
    const int status = ProbePort(*options, trace ? &trace->Stream() : nullptr, out, err);
    if (status == kUsageOrPortError)
        return status;  // the partial trace goes with its file
    // A run in which no chip answered still commits its trace; only a port that did not open has
    // returned before this.
    if (trace && !CommitTrace(*trace, options->vcdPath, err))
        return kUsageOrPortError;  // the readings are out; the trace is not
    return status;
}

}  // namespace Probe

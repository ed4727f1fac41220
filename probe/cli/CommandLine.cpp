#include "probe/cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "bus/PortList.h"
#include "probe/Flavour.h"
#include "probe/Messages.h"
#include "probe/cli/AdapterOptions.h"
#include "probe/cli/FileName.h"
#include "probe/cli/PublishOptions.h"
#include "probe/cli/WatchOptions.h"

namespace Probe {
namespace {

// One usage line for each way of running the probe, under the program's
// own name (the demo's is ds162x-probe-demo).
std::string Synopsis()
{
    const std::string name = ProgramName();
    const std::string more(7 + name.size() + 1, ' ');  // under "--watch"
    return "Usage: " + name + " [--check] [--settle MS] [--address N]... [--vcd FILE] PORT\n"
           "       " + name + " --list\n"
           "       " + name + " --watch [--interval SECONDS] [--count N] [--output FILE]\n" +
#ifdef THERMO_MQTT
           more + "[--svg FILE] [--prometheus FILE] [--mqtt HOST[:PORT] ...]\n" +
#else
           more + "[--svg FILE] [--prometheus FILE]\n" +
#endif
           more + "[--settle MS] [--address N]... PORT\n"
           "Looks for DS1621/DS1624 thermometers on a serial-port I2C adapter.\n";
}

const char* const kExitStatus =
    "Exit status: 0 a chip answered, 1 none did, 2 bad arguments, the port\n"
    "could not be opened, or a file could not be written (the readings\n"
    "are printed all the same).\n";

std::string PortHelp()
{
#ifdef _WIN32
    std::string text = "COM1..COM256, as --list shows them";
#else
    std::string text = "COM1..COM256 (COM1 is /dev/ttyS0), a port as --list\n"
                       "shows it (ttyUSB0 is /dev/ttyUSB0), or a device path";
#endif
    const std::string note = PortsNote();
    return note.empty() ? text : text + "\n" + note;
}

std::string AddressError(std::string& text)
{
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '7')
        return {};
    return "must be 0..7, not '" + text + "'";
}

// What the parser fills in besides Options: the words as given.
struct Given {
    std::vector<std::string> ports;
    std::vector<std::string> addresses;
};

// The usage lines and the notes take the places of CLI11's own usage line
// and footer; the options are listed as it lists them, by group.
class HelpFormatter : public CLI::Formatter {
public:
    HelpFormatter() { column_width(24); }
    std::string make_usage(const CLI::App*, std::string) const override { return ""; }
};

// The whole command line. The one-shot probe's options are the ungrouped
// ones; each other job adds its own group.
void Describe(CLI::App& app, Options& o, Given& given)
{
    app.set_help_flag();
    app.allow_extras();  // unknown options are said in our words
    app.allow_windows_style_options(false);
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);  // the last one given counts
    app.formatter(std::make_shared<HelpFormatter>());
    app.description(Synopsis());
    app.footer(std::string(WatchNotes()) + "\n" + PublishNotes() + "\n" + kExitStatus);
    app.add_option("PORT", given.ports, PortHelp())->type_name("");
    app.add_flag("-l,--list", o.list, "list the serial ports, as the thermometer does,\nwith the device and the driver behind each");
    app.add_option("-a,--address", given.addresses,
                   "probe address N (0..7, the chip's A2..A0) only;\nmay be given more than once; default: all eight")
        ->type_name("N")->allow_extra_args(false)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(CLI::Validator(AddressError, ""));
    app.add_option("--vcd", o.vcdPath, "record every line change into FILE (Value\nChange Dump)")
        ->type_name("FILE")->check(CLI::Validator(FileNameError, ""));
    app.add_flag("-h,--help", o.help, "show this text");
    app.add_flag("-V,--version", o.version, "show the version");
    AddAdapterOptions(app, o);
    AddWatchOptions(app, o.watch);
    AddPublishOptions(app, o.watch);
}

// The words given, into Options: the addresses ascending, each once.
bool Take(const CLI::App& app, const Given& given, Options& o, std::string& error)
{
    if (const auto extras = app.remaining(); !extras.empty()) {
        error = "unknown option " + extras.front();
        return false;
    }
    if (given.ports.size() > 1) {
        error = "only one port, please ('" + given.ports[0] + "' and '" + given.ports[1] + "')";
        return false;
    }
    if (!given.ports.empty())
        o.port = given.ports[0];
    for (const std::string& a : given.addresses)
        o.addresses.push_back(static_cast<std::uint8_t>(a[0] - '0'));
    std::sort(o.addresses.begin(), o.addresses.end());
    o.addresses.erase(std::unique(o.addresses.begin(), o.addresses.end()), o.addresses.end());
    return true;
}

// The checks that span the jobs: what each needs of the port.
bool Check(const CLI::App& app, const Options& o, std::string& error)
{
    if (o.help || o.version)
        return true;
    if (o.list) {
        if (o.port.empty())
            return true;
        error = "--list takes no port ('" + o.port + "')";
        return false;
    }
    if (o.port.empty()) {
        error = "no port given";
        return false;
    }
    // The name goes into every output (the rows, the chart's XML, the
    // Prometheus labels, MQTT's JSON): a control character or bytes that are
    // not UTF-8 (through a link of that name) would break them.
    if (!IsPrintable(o.port)) {
        error = "'" + o.port + "' is not a port name: it holds a control character or bytes that are not UTF-8";
        return false;
    }
    if (!PortList::IsPortName(o.port)) {
        error = "'" + o.port + "' is not a port name";
        return false;
    }
    return CheckWatchOptions(app, o, error) && CheckPublishOptions(app, o, error) &&
           CheckAdapterOptions(o, error);
}

// "--output=" with nothing after the sign: CLI11 would take the next word
// (the port) as its value, and write into a file of the port's name. A value
// may end in a sign of its own ("--output=a=").
bool EmptyAfterSign(const std::vector<std::string>& args, std::string& error)
{
    for (const std::string& a : args)
        if (a.size() > 3 && a.compare(0, 2, "--") == 0 && a.find('=') == a.size() - 1) {
            error = a.substr(0, a.size() - 1) + " needs a value";
            return true;
        }
    return false;
}

}  // namespace

std::optional<Options> ParseArguments(const std::vector<std::string>& args, std::string& error)
{
    if (EmptyAfterSign(args, error))
        return std::nullopt;
    Options o;
    Given given;
    CLI::App app("", "ds162x-probe");
    Describe(app, o, given);
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // as CLI11 takes them
    try {
        app.parse(reversed);
    } catch (const CLI::ArgumentMismatch& e) {
        const std::string what = e.what();
        error = what.substr(0, what.find(':')) + " needs a value";
        return std::nullopt;
    } catch (const CLI::ParseError& e) {
        error = e.what();
        return std::nullopt;
    }
    if (!Take(app, given, o, error) || !Check(app, o, error))
        return std::nullopt;
    return o;
}

std::string HelpText()
{
    Options o;
    Given given;
    CLI::App app("", "ds162x-probe");
    Describe(app, o, given);
    return app.help();
}

}  // namespace Probe

#include "probe/Probe.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <sstream>

#include "bus/I2C.h"
#include "probe/Flavour.h"
#include "probe/Vcd.h"
#include "sensor/Sensor.h"
#include "sensor/DisplayText.h"

namespace Probe {
namespace {

const char* const kVersion = "ds162x-probe 1.0.0";

std::string Hex(std::uint8_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[value >> 4] + digits[value & 15];
}

std::string ByteName(std::uint8_t value)
{
    switch (value) {
    case Sensor::kAccessConfig: return "the Access Config command (0xAC)";
    case Sensor::kReadTemperature: return "the Read Temperature command (0xAA)";
    default: break;
    }
    return std::string((value & 1) ? "the read address " : "the write address ") + Hex(value);
}

const char* PortNamesHelp()
{
#ifdef _WIN32
    return "COM1..COM4";
#else
    return "COM1..COM4 (/dev/ttyS0../dev/ttyS3), or a device path such as /dev/ttyUSB0";
#endif
}

bool IsPortName(const std::string& name)
{
    if (name.size() == 4 && name.compare(0, 3, "COM") == 0 && name[3] >= '1' && name[3] <= '4')
        return true;
#ifndef _WIN32
    if (name.size() > 1 && name[0] == '/')
        return true;
#endif
    return false;
}

void Usage(std::ostream& os)
{
    os << "Usage: ds162x-probe [--address N] [--vcd FILE] PORT\n"
          "Looks for DS1621/DS1624 thermometers on a serial-port I2C adapter.\n"
          "\n"
          "  PORT              " << PortNamesHelp() << "\n" << PortsNote() <<
          "  -a, --address N   probe address N (0..7, the chip's A2..A0) only;\n"
          "                    default: all eight\n"
          "      --vcd FILE    record every line change into FILE (Value Change Dump)\n"
          "  -h, --help        show this text\n"
          "  -V, --version     show the version\n"
          "\n"
          "Exit status: 0 a chip answered, 1 none did, 2 bad arguments or the port\n"
          "could not be opened.\n";
}

}  // namespace

std::string ExplainFailure(const std::vector<BusEvent>& events, bool driverFailed)
{
    if (driverFailed)
        return "the port refused a line change or status query (no modem lines, or the adapter was unplugged)";
    for (const auto& e : events) {
        if (e.kind == BusEvent::Written && e.ack != 0)
            return "no acknowledge at " + ByteName(e.value);
        if (e.kind == BusEvent::Read) {
            if (!(e.value & Sensor::kConfigDone))
                return "conversion not done (configuration " + Hex(e.value) + ")";
            break;  // the status is fine; look no further
        }
    }
    return "no valid reading";
}

std::string ResultLine(const Result& r)
{
    std::string line = "ADDR" + std::to_string(r.index) + " (" +
                       Hex(Sensor::BusAddress(r.index)) + "): ";
    return line + (r.valid ? DisplayText(true, r.temperature) : r.why);
}

Result ProbeAddress(std::uint8_t index, BusLog& log)
{
    Result result;
    result.index = index;
    Sensor::StartConversion(index);
    WaitForConversion();
    log.Clear();
    result.valid = Sensor::ReadTemperature(index, result.temperature);
    if (!result.valid)
        result.why = ExplainFailure(log.Events(), log.DriverFailed());
    return result;
}

std::optional<Options> ParseArguments(const std::vector<std::string>& args, std::string& error)
{
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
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
        } else if (a == "-a" || a == "--address") {
            const std::string* v = value("an address 0..7");
            if (!v) return std::nullopt;
            if (v->size() != 1 || (*v)[0] < '0' || (*v)[0] > '7') {
                error = "address must be 0..7, not '" + *v + "'";
                return std::nullopt;
            }
            o.address = static_cast<std::uint8_t>((*v)[0] - '0');
        } else if (a == "--vcd") {
            const std::string* v = value("a file name");
            if (!v) return std::nullopt;
            if (v->empty()) {
                error = "--vcd needs a file name";
                return std::nullopt;
            }
            o.vcdPath = *v;
        } else if (!a.empty() && a[0] == '-') {
            error = "unknown option " + a;
            return std::nullopt;
        } else if (!o.port.empty()) {
            error = "only one port, please ('" + o.port + "' and '" + a + "')";
            return std::nullopt;
        } else {
            o.port = a;
        }
    }
    if (o.help || o.version)
        return o;
    if (o.port.empty()) {
        error = "no port given";
        return std::nullopt;
    }
    if (!IsPortName(o.port)) {
        error = "'" + o.port + "' is not a port name";
        return std::nullopt;
    }
    return o;
}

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

    SetUpPorts();

    // The trace file must be writable before anything goes on the bus.
    std::unique_ptr<Vcd::AtomicFile> vcd;
    if (!options->vcdPath.empty()) {
        vcd = std::make_unique<Vcd::AtomicFile>(options->vcdPath);
        if (!vcd->IsOpen()) {
            err << "ds162x-probe: cannot write " << options->vcdPath << ": " << std::strerror(errno) << "\n";
            return kUsageOrPortError;
        }
    }

    BusLog log;
    std::unique_ptr<Trace> trace;
    if (vcd)
        trace = StartTrace(vcd->Stream(), log, options->port);
    I2C::SetLineRecorder(&log);
    I2C::OpenPort(options->port);
    if (I2C::PortHandle == SerialLines::kInvalidHandle) {
        const std::string why = OpenFailure(options->port);
        I2C::SetLineRecorder(nullptr);
        err << "ds162x-probe: cannot open " << options->port << ": " << why << "\n";
        return kUsageOrPortError;  // the partial trace is dropped
    }

    bool answered = false;
    for (std::uint8_t index = 0; index < 8; ++index) {
        if (options->address && *options->address != index)
            continue;
        const Result result = ProbeAddress(index, log);
        answered = answered || result.valid;
        out << options->port << ' ' << ResultLine(result) << std::endl;
    }

    I2C::ClosePort();
    I2C::SetLineRecorder(nullptr);
    if (trace) {
        trace->Finish();
        trace.reset();
        if (!vcd->Commit()) {
            err << "ds162x-probe: cannot write " << options->vcdPath << "\n";
            return kUsageOrPortError;
        }
    }
    return answered ? kChipAnswered : kNoChipAnswered;
}

}  // namespace Probe

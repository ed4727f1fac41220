#include "probe/oneshot/OneShot.h"

#include <memory>
#include <ostream>

#include "bus/I2C.h"
#include "probe/Flavour.h"
#include "probe/Messages.h"
#include "probe/files/AtomicFile.h"
#include "sensor/AdapterCheck.h"
#include "sensor/Sensor.h"

namespace Probe {
namespace {

// Opening the trace: the file must be writable before anything goes on the
// bus. No trace asked for is no failure.
bool OpenTrace(const Options& options, std::unique_ptr<AtomicFile>& file, std::ostream& err)
{
    if (options.vcdPath.empty())
        return true;
    file = std::make_unique<AtomicFile>(options.vcdPath);
    if (file->IsOpen())
        return true;
    err << CannotWrite(options.vcdPath, file->Error());
    file.reset();
    return false;
}

// The bus session: opens the port, probes the addresses, prints each result
// as it comes, closes the port. Records every line change into trace, when
// there is one. Returns the exit status.
int ProbePort(const Options& options, std::ostream* trace, std::ostream& out, std::ostream& err)
{
    std::unique_ptr<Trace> recording;
    if (trace)
        recording = StartTrace(*trace, options.port);
    if (!OpenPort(options.port, err))
        return kUsageOrPortError;
    if (options.check)
        for (const std::string& line : AdapterCheck::Lines(options.port, AdapterCheck::Run(Time())))
            out << line << std::endl;

    bool answered = false;
    for (const std::uint8_t index : SelectedAddresses(options)) {
        const Result result = ProbeAddress(index);
        answered = answered || result.valid;
        out << options.port << ' ' << ResultLine(result) << std::endl;
    }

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
    err << CannotWrite(path, file.Error());
    return false;
}

}  // namespace

Result ProbeAddress(std::uint8_t index)
{
    Sensor::StartConversion(index);
    WaitForConversion();
    return ReadResult(index);
}

int RunOneShot(const Options& options, std::ostream& out, std::ostream& err)
{
    std::unique_ptr<AtomicFile> trace;
    if (!OpenTrace(options, trace, err))
        return kUsageOrPortError;
    const int status = ProbePort(options, trace ? &trace->Stream() : nullptr, out, err);
    if (status == kUsageOrPortError)
        return status;  // the partial trace goes with its file
    if (trace && !CommitTrace(*trace, options.vcdPath, err))
        return kUsageOrPortError;  // the readings are out; the trace is not
    return status;
}

}  // namespace Probe

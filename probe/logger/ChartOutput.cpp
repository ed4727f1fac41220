#include "probe/logger/ChartOutput.h"

#include <ostream>

#include "sensor/Diagnosis.h"

namespace Probe {

ChartOutput::ChartOutput(std::string port, const std::vector<std::uint8_t>& addresses, std::string path,
                         WatchClock& clock, std::ostream& err)
    : port_(std::move(port)), path_(std::move(path)), addresses_(addresses), clock_(clock), err_(err),
      series_(addresses.size())
{
}

bool ChartOutput::Open()
{
    file_ = std::make_unique<AtomicFile>(path_);
    written_ = clock_.Now();
    if (file_->IsOpen())
        return true;
    err_ << "ds162x-probe: cannot write " << path_ << ": " << file_->Error() << "\n";
    return false;
}

void ChartOutput::Take(const std::vector<Row>& rows)
{
    for (const Row& row : rows)
        for (std::size_t i = 0; i < addresses_.size(); ++i)
            if (addresses_[i] == row.result.index)
                series_[i].Add(row.time, row.result.valid, row.result.temperature);
    // A rewrite that fails is said once; the session goes on, and the end
    // tries again.
    if (clock_.Now() - written_ >= kRewrite && !Write())
        failureSaid_ = true;
}

// The chart as it stands, into the file opened first or a new one.
bool ChartOutput::Write()
{
    if (!file_)
        file_ = std::make_unique<AtomicFile>(path_);
    written_ = clock_.Now();
    std::vector<ChartLine> lines;
    for (std::size_t i = 0; i < addresses_.size(); ++i)
        lines.push_back({Diagnosis::AddressLabel(addresses_[i]), series_[i].Buckets()});
    file_->Stream() << SvgChart(port_, lines);
    const bool ok = file_->Commit();
    if (!ok && !failureSaid_)
        err_ << "ds162x-probe: cannot write " << path_ << ": " << file_->Error() << "\n";
    file_.reset();
    return ok;
}

bool ChartOutput::Finish(std::ostream&)
{
    failureSaid_ = false;  // the last one is always said
    return Write();
}

}  // namespace Probe

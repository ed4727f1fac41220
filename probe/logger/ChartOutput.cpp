#include "probe/logger/ChartOutput.h"

#include <ostream>

#include "probe/Messages.h"
#include "sensor/Diagnosis.h"

namespace Probe {

ChartOutput::ChartOutput(std::string port, const std::vector<std::uint8_t>& addresses, std::string path,
                         WatchClock& clock, std::ostream& err)
    : port_(std::move(port)), path_(std::move(path)), addresses_(addresses), clock_(clock), err_(err),
      series_(addresses.size()), notice_(path_, "trying again in a minute")
{
}

bool ChartOutput::Open()
{
    file_ = std::make_unique<AtomicFile>(path_);
    written_ = clock_.Now();
    if (file_->IsOpen())
        return true;
    err_ << CannotWrite(path_, file_->Error());
    return false;
}

void ChartOutput::Take(const std::vector<Row>& rows)
{
    for (const Row& row : rows)
        for (std::size_t i = 0; i < addresses_.size(); ++i)
            if (addresses_[i] == row.result.index)
                series_[i].Add(row.time, row.result.valid, row.result.temperature);
    if (clock_.Now() - written_ >= kRewrite) {
        std::string why;
        const bool ok = Write(why);
        notice_.Rewritten(ok, why, err_);
    }
}

// The chart as it stands, into the file opened first or a new one.
bool ChartOutput::Write(std::string& why)
{
    if (!file_)
        file_ = std::make_unique<AtomicFile>(path_);
    written_ = clock_.Now();
    std::vector<ChartLine> lines;
    for (std::size_t i = 0; i < addresses_.size(); ++i)
        lines.push_back({Diagnosis::AddressLabel(addresses_[i]), series_[i].Buckets()});
    file_->Stream() << SvgChart(port_, lines);
    const bool ok = file_->Commit();
    if (!ok)
        why = file_->Error();
    file_.reset();
    return ok;
}

bool ChartOutput::Finish(std::ostream&)
{
    std::string why;
    const bool ok = Write(why);
    notice_.Last(ok, why, err_);
    return ok;
}

}  // namespace Probe

#include "probe/logger/ChartOutput.h"

#include <ostream>

#include "sensor/Diagnosis.h"

namespace Probe {

ChartOutput::ChartOutput(std::string port, const std::vector<std::uint8_t>& addresses, std::string path)
    : port_(std::move(port)), path_(std::move(path)), addresses_(addresses)
{
    for (const std::uint8_t index : addresses)
        lines_.push_back({Diagnosis::AddressLabel(index), {}});
}

bool ChartOutput::Open(std::ostream& err)
{
    file_ = std::make_unique<AtomicFile>(path_);
    if (file_->IsOpen())
        return true;
    err << "ds162x-probe: cannot write " << path_ << ": " << file_->Error() << "\n";
    return false;
}

void ChartOutput::Take(const std::vector<Row>& rows)
{
    for (const Row& row : rows)
        for (std::size_t i = 0; i < addresses_.size(); ++i)
            if (addresses_[i] == row.result.index)
                lines_[i].samples.push_back({row.time, row.result.valid, row.result.temperature});
}

bool ChartOutput::Finish(std::ostream& err)
{
    file_->Stream() << SvgChart(port_, lines_);
    if (file_->Commit())
        return true;
    err << "ds162x-probe: cannot write " << path_ << ": " << file_->Error() << "\n";
    return false;
}

}  // namespace Probe

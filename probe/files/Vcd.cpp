#include "probe/files/Vcd.h"

namespace Vcd {

Writer::Writer(std::ostream& out, const std::string& timescale, const std::vector<std::string>& signals)
    : out_(out), levels_(signals.size(), true)
{
    out_ << "$version ds162x-probe $end\n"
         << "$timescale " << timescale << " $end\n"
         << "$scope module bus $end\n";
    for (std::size_t i = 0; i < signals.size(); ++i)
        out_ << "$var wire 1 " << Identifier(i) << ' ' << signals[i] << " $end\n";
    out_ << "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n";
    for (std::size_t i = 0; i < signals.size(); ++i)
        out_ << '1' << Identifier(i) << '\n';
    out_ << "$end\n";
}

void Writer::Set(std::uint64_t time, std::size_t signal, bool level)
{
    if (levels_[signal] == level)
        return;
    levels_[signal] = level;
    Stamp(time);
    out_ << (level ? '1' : '0') << Identifier(signal) << '\n';
}

void Writer::Finish(std::uint64_t time)
{
    if (time > lastStamp_)
        out_ << '#' << time << '\n';
    out_.flush();
}

void Writer::Stamp(std::uint64_t time)
{
    if (time == lastStamp_)
        return;
    out_ << '#' << time << '\n';
    lastStamp_ = time;
}

std::string Writer::Identifier(std::size_t index)
{
    // Printable ASCII from '!' on, as many characters as needed.
    std::string id;
    do {
        id += static_cast<char>('!' + index % 94);
        index /= 94;
    } while (index);
    return id;
}

}  // namespace Vcd

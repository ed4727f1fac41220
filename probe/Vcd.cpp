/*
 * Writes logic-level changes as a value change dump, and replaces a target file only once its new
 * content is written. Writer's constructor emits the header and each signal high at time 0; Set
 * then adds real changes only, so times must not go backwards between calls, and Finish marks the
 * end. AtomicFile collects output in a temporary beside the target, which its destructor deletes
 * unless Commit succeeded.
 */
#include "probe/Vcd.h"

#include <cstdio>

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
    // Base 94, lowest digit first: index 0 is "!", 93 is "~", and 94 is "!" followed by a double
    // quote.
    do {
        id += static_cast<char>('!' + index % 94);
        index /= 94;
    } while (index);
    return id;
}

// temporary_ is built from path_ because the parameter has been moved from, so path_ must be
// declared first.
AtomicFile::AtomicFile(std::string path)
    : path_(std::move(path)), temporary_(path_ + ".partial")
{
    stream_.open(temporary_, std::ios::binary | std::ios::trunc);
}

AtomicFile::~AtomicFile()
{
    if (committed_)
        return;
    if (stream_.is_open())
        stream_.close();
    std::remove(temporary_.c_str());
}

bool AtomicFile::Commit()
{
    stream_.flush();
    const bool written = static_cast<bool>(stream_);
    // Closed before the rename, and checked again because closing can fail too.
    stream_.close();
    if (!written || stream_.fail())
        return false;
#ifdef _WIN32
    std::remove(path_.c_str());  // rename does not replace on Windows
#endif
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0)
        return false;
    committed_ = true;
    return true;
}

}  // namespace Vcd

#include "probe/files/Rows.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include "probe/files/Csv.h"

namespace Probe {
namespace {

// Whether a row's time ("2026-12-23T...") begins at text[at].
bool TimeAt(const std::string& text, std::size_t at)
{
    if (at + 11 > text.size())
        return false;
    for (std::size_t i = 0; i < 11; ++i) {
        const char c = text[at + i];
        const bool ok = i == 4 || i == 7 ? c == '-' : i == 10 ? c == 'T' : std::isdigit(static_cast<unsigned char>(c));
        if (!ok)
            return false;
    }
    return true;
}

std::size_t LastRowStart(const std::string& tail)
{
    for (std::size_t at = tail.size(); at-- > 0;)
        if (tail[at] == '\n' && TimeAt(tail, at + 1))
            return at + 1;
    return 0;
}

}  // namespace

bool StreamRows::Write(const std::string& text)
{
    out_ << text;
    return static_cast<bool>(out_);
}

bool StreamRows::EndPeriod()
{
    out_.flush();
    return static_cast<bool>(out_);
}

AppendedRows::~AppendedRows() { Close(); }

void AppendedRows::Close()
{
    if (file_ != SystemFile::kNone)
        SystemFile::Close(file_);
    file_ = SystemFile::kNone;
}

bool AppendedRows::Open(const std::string& path, std::string& error)
{
    path_ = path;
    file_ = SystemFile::OpenAppend(path, created_, error);
    if (file_ == SystemFile::kNone)
        return false;
    if (SystemFile::IsRegular(file_) && !SystemFile::LockForAppend(file_)) {
        // Made here, maybe, but another logger took it first: it is theirs.
        error = "another ds162x-probe is logging into it";
        created_ = false;
        Discard();
        return false;
    }
    if (Prepare(error))
        return true;
    Discard();
    return false;
}

// Only a file's contents are looked at: a pipe or a device gets a header.
bool AppendedRows::Prepare(std::string& error)
{
    const std::uint64_t size = SystemFile::IsRegular(file_) ? SystemFile::Size(file_) : 0;
    needsHeader_ = size == 0;
    if (needsHeader_)
        return true;
    const std::string header(kCsvHeader);
    const std::string head = SystemFile::ReadAt(file_, 0, header.size());
    const bool cutHeader = size < header.size() && header.compare(0, head.size(), head) == 0;
    if (!cutHeader && head != header) {
        const std::string first = SystemFile::ReadAt(file_, 0, 200);
        error = "its first line is not this logger's header: \"" + first.substr(0, first.find('\n')) + "\"";
        return false;
    }
    const std::string mending = cutHeader ? header.substr(head.size()) : Mending(size);
    if (mending.empty() || Write(mending))
        return true;
    error = why_;
    return false;
}

// What ends a last row cut short: a line end, after a closing quote when the
// row was cut inside a quoted field. The row begins after the last line end
// that a row's time follows (a quoted field may hold line ends too, never
// before such a time); within the last 64 KiB, which no row comes near.
std::string AppendedRows::Mending(std::uint64_t size) const
{
    const std::uint64_t from = size > 65536 ? size - 65536 : 0;
    const std::string tail = SystemFile::ReadAt(file_, from, static_cast<std::size_t>(size - from));
    if (tail.empty() || tail.back() == '\n')
        return {};
    const auto quotes = std::count(tail.begin() + static_cast<std::ptrdiff_t>(LastRowStart(tail)), tail.end(), '"');
    return quotes % 2 ? "\"\n" : "\n";
}

void AppendedRows::Discard()
{
    // Looked at while open, removed once closed (Windows removes no open file).
    const bool ours = created_ && file_ != SystemFile::kNone && SystemFile::StillAt(file_, path_);
    created_ = false;
    Close();
    if (ours)
        SystemFile::Remove(path_);
}

bool AppendedRows::Write(const std::string& text) { return SystemFile::Write(file_, text.data(), text.size(), why_); }

bool AppendedRows::EndPeriod() { return SystemFile::Sync(file_, why_); }

std::string AppendedRows::Failure() const { return path_ + ": " + (why_.empty() ? std::string("input/output error") : why_); }

}  // namespace Probe

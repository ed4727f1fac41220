#include "probe/files/Rows.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include "probe/Messages.h"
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

std::string StreamRows::Failure() const { return "ds162x-probe: cannot write the standard output\n"; }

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
    if (OpenFile(error))
        return true;
    Discard();
    return false;
}

// The file at the name, locked, ready for rows, and that on the disk.
bool AppendedRows::OpenFile(std::string& error)
{
    error.clear();
    for (int tries = 0; !OpenLocked(error); ++tries) {
        if (tries == 10)
            error = "it was removed again and again as it was opened";
        if (!error.empty())
            return false;
    }
    if (Prepare(error) && SystemFile::Sync(file_, why_))
        return true;
    if (error.empty())
        error = why_;
    return false;
}

// The file at the name, opened and locked; false with no error when the
// file locked was no longer at the name: a logger that failed removed the
// file that it made before it let go of the lock, and the name is free.
bool AppendedRows::OpenLocked(std::string& error)
{
    file_ = SystemFile::OpenAppend(path_, created_, error);
    if (file_ == SystemFile::kNone)
        return false;
    regular_ = SystemFile::IsRegular(file_);
    if (regular_ && !SystemFile::LockForAppend(file_)) {
        // Made here, maybe, but another logger took it first: it is theirs.
        error = "another ds162x-probe is logging into it";
        created_ = false;
        return false;
    }
    if (!regular_ || SystemFile::StillAt(file_, path_))
        return true;
    Close();
    return false;
}

// Only a file's contents are looked at: a pipe or a device gets a header.
bool AppendedRows::Prepare(std::string& error)
{
    const std::uint64_t size = regular_ ? SystemFile::Size(file_) : 0;
    const std::string header(kCsvHeader);
    if (size == 0)
        return Append(header);
    const std::string head = SystemFile::ReadAt(file_, 0, header.size());
    const bool cutHeader = size < header.size() && header.compare(0, head.size(), head) == 0;
    if (!cutHeader && head != header) {
        const std::string first = SystemFile::ReadAt(file_, 0, 200);
        error = "its first line is not this logger's header: \"" + Shown(first.substr(0, first.find('\n'))) + "\"";
        return false;
    }
    const std::string mending = cutHeader ? header.substr(head.size()) : Mending(size);
    return mending.empty() || Append(mending);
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
    const bool ours = created_ && file_ != SystemFile::kNone;
    created_ = false;
    if (ours)
        SystemFile::RemoveAndClose(file_, path_);
    else
        Close();
    file_ = SystemFile::kNone;
}

bool AppendedRows::Write(const std::string& text)
{
    if ((inPeriod_ || BeginPeriod()) && Append(text))
        return true;
    CutPeriod();
    return false;
}

// Before the period's first row: the file at the name, and its size, to
// cut back to if the period cannot be written whole.
bool AppendedRows::BeginPeriod()
{
    inPeriod_ = true;
    if (!regular_)
        return true;
    if (!Follow())
        return false;
    periodStart_ = SystemFile::Size(file_);
    return periodStart_ > 0 || Append(kCsvHeader);  // emptied in place
}

// The file is the one at the name still, or the rows go on in the one that
// is there now.
bool AppendedRows::Follow()
{
    if (SystemFile::StillAt(file_, path_))
        return true;
    Close();
    if (notes_)
        *notes_ << "ds162x-probe: " << Shown(path_) << " was removed or replaced; the rows go on in the file "
                << "of that name now\n";
    std::string error;
    if (OpenFile(error))
        return true;
    why_ = error;
    Discard();
    return false;
}

bool AppendedRows::Append(const std::string& text)
{
    return file_ != SystemFile::kNone && SystemFile::Write(file_, text.data(), text.size(), why_);
}

// A period that could not be written whole leaves nothing of itself.
void AppendedRows::CutPeriod()
{
    inPeriod_ = false;
    if (file_ != SystemFile::kNone && regular_)
        SystemFile::Truncate(file_, periodStart_);
}

bool AppendedRows::EndPeriod()
{
    if (file_ == SystemFile::kNone)
        return false;
    inPeriod_ = false;
    if (SystemFile::Sync(file_, why_))
        return true;
    CutPeriod();
    return false;
}

std::string AppendedRows::Failure() const
{
    return CannotWrite(path_, why_.empty() ? std::string("input/output error") : why_);
}

}  // namespace Probe

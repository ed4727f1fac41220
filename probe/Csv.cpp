/*
 * Turns results into CSV text and writes it to a stream or to the end of a file. CsvRow builds a
 * complete line, Write takes it, and EndPeriod pushes out what is still buffered. For a file, Open
 * comes first, since Write and EndPeriod use the handle it sets; it also notes whether a header is
 * needed and whether Discard may delete the file.
 */
#include "probe/Csv.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sys/stat.h>

#include "probe/SystemFile.h"
#include "sensor/DisplayText.h"

namespace Probe {
namespace {

// The literal is in two parts because C is a hex digit and would otherwise be read as part of the
// \xB0 escape.
const std::string_view kUnit = "\xC2\xB0" "C";  // what the thermometer puts after the number

std::string Digits(unsigned value, int width)
{
    std::string text = std::to_string(value);
    // Pads but never cuts: 7 at width 3 gives 007, while a value with more digits than the width
    // keeps them all.
    if (static_cast<int>(text.size()) < width)
        text.insert(0, width - text.size(), '0');
    return text;
}

// The C library's words for the error a stream call left; a call that
// failed without one is taken for an input/output error.
std::string Reason(int error) { return std::strerror(error ? error : EIO); }

}  // namespace

std::string IsoTime(UtcTime time)
{
    using namespace std::chrono;
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    return Digits(static_cast<unsigned>(static_cast<int>(date.year())), 4) + '-' +
           Digits(static_cast<unsigned>(date.month()), 2) + '-' +
           Digits(static_cast<unsigned>(date.day()), 2) + 'T' +
           Digits(static_cast<unsigned>(clock.hours().count()), 2) + ':' +
           Digits(static_cast<unsigned>(clock.minutes().count()), 2) + ':' +
           Digits(static_cast<unsigned>(clock.seconds().count()), 2) + '.' +
           Digits(static_cast<unsigned>(clock.subseconds().count()), 3) + 'Z';
}

std::string CsvField(std::string_view text)
{
    // Only a comma, a quote or a line break forces quoting. Quotes inside are doubled, so a"b
    // becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string Celsius(const Result& result)
{
    if (!result.valid)
        return {};
    std::string text = DisplayText(true, result.temperature);
    // 21.563°C becomes 21.563; a text without the unit at its end is returned whole.
    if (std::string_view(text).ends_with(kUnit))
        text.resize(text.size() - kUnit.size());
    return text;
}

std::string CsvRow(UtcTime time, const std::string& port, const Result& result)
{
    // A failed reading keeps its row: the temperature field is empty and the last field holds the
    // reason instead of ok.
    return IsoTime(time) + ',' + CsvField(port) + ',' + std::to_string(result.index) + ',' +
           Celsius(result) + ',' + CsvField(result.valid ? "ok" : result.why) + '\n';
}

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

AppendedRows::~AppendedRows()
{
    if (file_)
        std::fclose(file_);
}

bool AppendedRows::Open(const std::string& path, std::string& error)
{
    path_ = path;
    struct stat info {};
    // Asked before fopen, because mode "ab" creates a missing file and the answer would then be
    // yes in either case.
    const bool existed = stat(path.c_str(), &info) == 0;
    const bool regular = existed && S_ISREG(info.st_mode);
    // Only a file's contents are looked at: a pipe or a device gets a header.
    bool lastRowCut = false;
    needsHeader_ = !(regular && info.st_size > 0);
    if (!needsHeader_) {
        std::ifstream in(path, std::ios::binary);
        // A last byte other than a line break means the last row was cut short. Open then ends
        // that line first, so that the next row does not run on from it.
        char last = '\n';
        in.seekg(-1, std::ios::end);
        lastRowCut = in.get(last) && last != '\n';
    }
    file_ = std::fopen(path.c_str(), "ab");
    if (!file_) {
        error = std::strerror(errno);
        return false;
    }
    created_ = !existed;
    if (lastRowCut && !Write("\n")) {
        error = why_;
        return false;
    }
    return true;
}

void AppendedRows::Discard()
{
    if (file_)
        std::fclose(file_);
    // Cleared so that the destructor does not close the stream a second time.
    file_ = nullptr;
    // Only a file that Open itself brought into being is removed; one that was there before keeps
    // its rows.
    if (created_)
        std::remove(path_.c_str());
    created_ = false;
}

bool AppendedRows::Write(const std::string& text)
{
    if (std::fwrite(text.data(), 1, text.size(), file_) == text.size())
        return true;
    why_ = Reason(errno);
    return false;
}

bool AppendedRows::EndPeriod()
{
    // The C library's buffer has to be emptied first, or the sync could miss rows still held in
    // the process.
    if (std::fflush(file_) != 0) {
        why_ = Reason(errno);
        return false;
    }
    return SystemFile::SyncToDisk(file_, why_);
}

std::string AppendedRows::Failure() const { return path_ + ": " + (why_.empty() ? Reason(0) : why_); }

}  // namespace Probe

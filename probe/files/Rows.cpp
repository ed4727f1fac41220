#include "probe/files/Rows.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sys/stat.h>

#include "probe/system/SystemFile.h"

namespace Probe {
namespace {

// The C library's words for the error a stream call left; a call that
// failed without one is taken for an input/output error.
std::string Reason(int error) { return std::strerror(error ? error : EIO); }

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

AppendedRows::~AppendedRows()
{
    if (file_)
        std::fclose(file_);
}

bool AppendedRows::Open(const std::string& path, std::string& error)
{
    path_ = path;
    struct stat info {};
    const bool existed = stat(path.c_str(), &info) == 0;
    const bool regular = existed && S_ISREG(info.st_mode);
    // Only a file's contents are looked at: a pipe or a device gets a header.
    bool lastRowCut = false;
    needsHeader_ = !(regular && info.st_size > 0);
    if (!needsHeader_) {
        std::ifstream in(path, std::ios::binary);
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
    file_ = nullptr;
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
    if (std::fflush(file_) != 0) {
        why_ = Reason(errno);
        return false;
    }
    return SystemFile::SyncToDisk(file_, why_);
}

std::string AppendedRows::Failure() const { return path_ + ": " + (why_.empty() ? Reason(0) : why_); }

}  // namespace Probe

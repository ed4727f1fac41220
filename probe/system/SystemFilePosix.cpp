// Whole files on POSIX: open(2) with O_CREAT | O_EXCL | O_NOFOLLOW, write(2),
// fsync(2), rename(2); a stream's file through fileno(3) and fsync(2).
#include "probe/system/SystemFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Probe::SystemFile {
namespace {

std::string Reason(int error) { return std::strerror(error); }

int Fd(Handle file) { return static_cast<int>(file); }

}  // namespace

std::string CheckTarget(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? "" : Reason(errno);
    if (S_ISDIR(st.st_mode))
        return Reason(EISDIR);
    if (!S_ISREG(st.st_mode))
        return "not a regular file";
    return "";
}

Handle CreateNew(const std::string& path, bool& taken, std::string& why)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    taken = fd < 0 && errno == EEXIST;
    if (fd < 0)
        why = Reason(errno);
    return fd < 0 ? kNone : fd;
}

bool Write(Handle file, const char* data, std::size_t size, std::string& why)
{
    while (size > 0) {
        const ssize_t n = ::write(Fd(file), data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            why = Reason(n < 0 ? errno : ENOSPC);
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SyncAndClose(Handle file, std::string& why)
{
    const bool synced = ::fsync(Fd(file)) == 0;
    if (!synced)
        why = Reason(errno);
    const bool closed = ::close(Fd(file)) == 0;
    if (synced && !closed)
        why = Reason(errno);
    return synced && closed;
}

void Close(Handle file) { ::close(Fd(file)); }

bool SyncToDisk(std::FILE* file, std::string& why)
{
    struct stat st {};
    if (::fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode) || ::fsync(fileno(file)) == 0)
        return true;
    why = Reason(errno);
    return false;
}

bool Replace(const std::string& from, const std::string& to, std::string& why)
{
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    why = Reason(errno);
    return false;
}

void Remove(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace Probe::SystemFile

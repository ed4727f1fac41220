#include "probe/WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace Probe {
namespace {

#ifdef _WIN32
int CreateExclusive(const std::string& name)
{
    return _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int ProcessId() { return _getpid(); }
bool SyncAndClose(int fd) { return (_commit(fd) == 0) & (_close(fd) == 0); }
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const int n = _write(fd, data, static_cast<unsigned>(size < 1u << 20 ? size : 1u << 20));
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
bool Replace(const std::string& from, const std::string& to)
{
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    errno = EACCES;
    return false;
}
#else
int CreateExclusive(const std::string& name)
{
    return open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
int ProcessId() { return static_cast<int>(getpid()); }
bool SyncAndClose(int fd) { return (fsync(fd) == 0) & (close(fd) == 0); }
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
bool Replace(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }
#endif

}  // namespace

WholeFile::~WholeFile() { Abandon(); }

bool WholeFile::Open(const std::string& path, std::string& error)
{
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        error = "not a regular file";
        return false;
    }
    path_ = path;
    // Named after the process, and the next number if a stale one is there.
    for (int n = ProcessId(), tries = 0; tries < 100; ++n, ++tries) {
        temporary_ = path + "." + std::to_string(n) + ".partial";
        fd_ = CreateExclusive(temporary_);
        if (fd_ >= 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    error = std::strerror(errno);
    temporary_.clear();
    return false;
}

bool WholeFile::Commit(const std::string& contents, std::string& error)
{
    bool ok = fd_ >= 0 && WriteAll(fd_, contents.data(), contents.size());
    int why = fd_ >= 0 ? errno : EBADF;
    if (fd_ >= 0 && !SyncAndClose(fd_) && ok) {
        ok = false;
        why = errno;
    }
    fd_ = -1;
    if (ok && !Replace(temporary_, path_)) {
        ok = false;
        why = errno;
    }
    if (!ok) {
        error = std::strerror(why);
        Abandon();
        return false;
    }
    temporary_.clear();
    return true;
}

void WholeFile::Abandon()
{
    if (fd_ >= 0) {
#ifdef _WIN32
        _close(fd_);
#else
        close(fd_);
#endif
    }
    fd_ = -1;
    if (!temporary_.empty())
        std::remove(temporary_.c_str());
    temporary_.clear();
}

}  // namespace Probe

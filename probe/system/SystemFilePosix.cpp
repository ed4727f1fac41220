// Files on POSIX: open(2) with O_CREAT | O_EXCL | O_NOFOLLOW, write(2),
// fsync(2), rename(2); the rows' file with O_APPEND | O_NOFOLLOW, flock(2),
// pread(2) and ftruncate(2).
#include "probe/system/SystemFile.h"

#include <fcntl.h>
#include <sys/file.h>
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

Handle OpenAppend(const std::string& path, bool& created, std::string& why)
{
    const int flags = O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;  // a pipe opens without a reader
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST)
        fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        why = errno == ELOOP ? "not a regular file" : Reason(errno);
        return kNone;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // the rows' writes wait for a slow reader
    return fd;
}

bool LockForAppend(Handle file) { return ::flock(Fd(file), LOCK_EX | LOCK_NB) == 0; }

bool IsRegular(Handle file)
{
    struct stat st {};
    return ::fstat(Fd(file), &st) == 0 && S_ISREG(st.st_mode);
}

std::uint64_t Size(Handle file)
{
    struct stat st {};
    return ::fstat(Fd(file), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

std::string ReadAt(Handle file, std::uint64_t offset, std::size_t size)
{
    std::string data(size, '\0');
    const ssize_t n = ::pread(Fd(file), data.data(), size, static_cast<off_t>(offset));
    data.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return data;
}

bool Sync(Handle file, std::string& why)
{
    if (!IsRegular(file) || ::fsync(Fd(file)) == 0)
        return true;
    why = Reason(errno);
    return false;
}

bool StillAt(Handle file, const std::string& path)
{
    struct stat open {}, named {};
    return ::fstat(Fd(file), &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

bool Truncate(Handle file, std::uint64_t size)
{
    return ::ftruncate(Fd(file), static_cast<off_t>(size)) == 0 && ::fsync(Fd(file)) == 0;
}

void RemoveAndClose(Handle file, const std::string& path)
{
    if (StillAt(file, path))
        ::unlink(path.c_str());
    ::close(Fd(file));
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

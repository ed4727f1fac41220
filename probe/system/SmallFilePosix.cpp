#include "probe/system/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Probe::SmallFile {

Opened::~Opened() { ::close(fd_); }

std::string Opened::Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

std::shared_ptr<const Opened> Open(const std::string& path, std::size_t longest, std::string& why)
{
    // Without O_NONBLOCK the open of a FIFO waits for a writer, for ever;
    // with it, nothing waits, and a regular file reads as ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    auto file = std::make_shared<const Opened>(fd);
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        return nullptr;
    }
    if (static_cast<std::size_t>(st.st_size) > longest) {
        why = "larger than " + std::to_string(longest) + " bytes";
        return nullptr;
    }
    return file;
}

bool Read(const std::string& path, std::size_t longest, std::string& text, std::string& why)
{
    text.clear();
    const auto file = Open(path, longest, why);
    if (!file)
        return false;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(file->Fd(), chunk, sizeof chunk);
        if (got == 0)
            return true;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            why = std::strerror(errno);
            text.clear();
            return false;
        }
        text.append(chunk, static_cast<std::size_t>(got));
        if (text.size() > longest) {  // it grew since it was looked at
            why = "larger than " + std::to_string(longest) + " bytes";
            text.clear();
            return false;
        }
    }
}

}  // namespace Probe::SmallFile

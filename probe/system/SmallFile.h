// A small file named by the user (a password, a CA certificate) opened
// without ever waiting: a FIFO or a device as the name opens at once and is
// refused, as is anything but a regular file or a file larger than asked
// for. POSIX only (the MQTT of the Linux build reads them).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace Probe::SmallFile {

// An open regular file, closed with the last copy; Path() names this very
// file for as long as it is open, whatever becomes of its name.
class Opened {
public:
    explicit Opened(int fd) : fd_(fd) {}
    ~Opened();
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;

    int Fd() const { return fd_; }
    std::string Path() const;

private:
    int fd_;
};

// path opened for reading; null with why when it cannot be, is not a
// regular file, or holds more than longest bytes.
std::shared_ptr<const Opened> Open(const std::string& path, std::size_t longest, std::string& why);

// The whole of path into text, on the same terms.
bool Read(const std::string& path, std::size_t longest, std::string& text, std::string& why);

}  // namespace Probe::SmallFile

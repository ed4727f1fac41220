// A file that appears whole or not at all. Its contents go into a temporary
// file beside it, created exclusively (never one that is there already), and
// the temporary replaces the target only when everything is written and on
// the disk. Opened before the work that fills it, so that a file that cannot
// be written stops the program before it has done anything.
#pragma once

#include <string>

namespace Probe {

class WholeFile {
public:
    WholeFile() = default;
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;
    ~WholeFile();  // an uncommitted temporary is removed

    // Refuses a target that exists and is not a regular file (a directory, a
    // device, a pipe), and fails when the temporary cannot be created. On
    // failure error says why.
    bool Open(const std::string& path, std::string& error);

    // Writes contents into the temporary and puts it in the target's place.
    bool Commit(const std::string& contents, std::string& error);

private:
    void Abandon();

    std::string path_;
    std::string temporary_;
    int fd_ = -1;
};

}  // namespace Probe

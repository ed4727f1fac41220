// A file written as a whole or not at all. The content goes to a temporary
// file created new beside the target (".NAME.<token>.partial", never an
// existing file, never through a link), which takes the target's place only
// on Commit. Until then a signal that ends the program removes it, and so
// does destroying an uncommitted file.
//
// A target that exists and is not a regular file (a directory, a device, a
// link, a pipe) is refused at once, before anything is written.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "probe/system/SystemFile.h"

namespace Probe {

class AtomicFile {
public:
    // The part of the temporary's name that differs on every try.
    using TokenSource = std::string (*)();
    static std::string RandomToken();

    explicit AtomicFile(std::string path, TokenSource token = RandomToken);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool IsOpen() const { return file_ != SystemFile::kNone; }
    std::ostream& Stream() { return stream_; }

    // Writes out, syncs, closes, renames; false when any of it failed.
    bool Commit();

    // Why the file could not be opened or committed, in the system's words.
    const std::string& Error() const { return error_; }

    const std::string& TemporaryPath() const { return temporary_; }

private:
    class Buffer;

    void Open(TokenSource token);
    void Discard();

    std::string path_;
    std::string temporary_;
    std::string error_;
    SystemFile::Handle file_ = SystemFile::kNone;
    std::unique_ptr<Buffer> buffer_;
    std::ostream stream_;
    bool committed_ = false;
};

// Puts text in the place of the file at path, whole, through an AtomicFile;
// false with the reason in why when it could not.
bool RewriteWhole(const std::string& path, const std::string& text, std::string& why);

// Why the file at path cannot be rewritten so now, in the system's words;
// empty when it can. The try leaves nothing behind.
std::string CannotRewrite(const std::string& path);

}  // namespace Probe

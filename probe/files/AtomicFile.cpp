#include "probe/files/AtomicFile.h"

#include <chrono>
#include <random>
#include <streambuf>
#include <vector>

#include "probe/system/Signals.h"

namespace Probe {
namespace {

#ifdef _WIN32
const char* const kSeparators = "\\/:";
#else
const char* const kSeparators = "/";
#endif

// Names tried before giving up: only other files in the way use them up.
constexpr int kNameTries = 100;

// The longest name a directory entry takes on the systems' usual file
// systems (bytes on ext4 and most others; NTFS counts UTF-16 units, which a
// name has no more of than bytes).
constexpr std::size_t kLongestName = 255;

// The target's name as the temporary's carries it: cut, at a character's
// start, so that ".NAME.<token>.partial" fits a directory entry whenever
// NAME does.
std::string NameForTemporary(const std::string& name, std::size_t tokenSize)
{
    const std::size_t room = kLongestName - tokenSize - std::string("...partial").size();
    if (name.size() <= room)
        return name;
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;  // not inside a UTF-8 sequence
    return name.substr(0, cut);
}

}  // namespace

// Collects what is written and hands it to the system in large pieces;
// remembers the first failure, after which nothing more is written.
class AtomicFile::Buffer : public std::streambuf {
public:
    explicit Buffer(SystemFile::Handle file) : file_(file), space_(1 << 16) { Empty(); }

    bool Drain()
    {
        const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
        Empty();
        if (!error_.empty())
            return false;
        return size == 0 || SystemFile::Write(file_, space_.data(), size, error_);
    }
    const std::string& Error() const { return error_; }

protected:
    int_type overflow(int_type c) override
    {
        if (!Drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() ? 0 : -1; }

private:
    void Empty() { setp(space_.data(), space_.data() + space_.size()); }

    SystemFile::Handle file_;
    std::vector<char> space_;
    std::string error_;
};

std::string AtomicFile::RandomToken()
{
    static std::mt19937_64 engine = [] {
        std::random_device device;
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        std::seed_seq seed{device(), device(), static_cast<unsigned>(now), static_cast<unsigned>(now >> 32)};
        return std::mt19937_64(seed);
    }();
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (std::uint64_t bits = engine(), i = 0; i < 12; ++i, bits >>= 4)
        token += digits[bits & 15];
    return token;
}

AtomicFile::AtomicFile(std::string path, TokenSource token) : path_(std::move(path)), stream_(nullptr)
{
    Open(token);
}

AtomicFile::~AtomicFile()
{
    if (!committed_)
        Discard();
}

void AtomicFile::Open(TokenSource token)
{
    error_ = SystemFile::CheckTarget(path_);
    if (!error_.empty())
        return;
    const std::size_t slash = path_.find_last_of(kSeparators);
    const std::string directory = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
    const std::string name = path_.substr(directory.size());
    for (int i = 0; i < kNameTries; ++i) {
        const std::string t = token();
        const std::string temporary = directory + "." + NameForTemporary(name, t.size()) + "." + t + ".partial";
        bool taken = false;
        const Signals::Hold hold;  // no signal between creating and naming it
        file_ = SystemFile::CreateNew(temporary, taken, error_);
        if (file_ != SystemFile::kNone) {
            temporary_ = temporary;
            Signals::RemoveOnSignal(temporary_);
            buffer_ = std::make_unique<Buffer>(file_);
            stream_.rdbuf(buffer_.get());
            error_.clear();
            return;
        }
        if (!taken)
            return;
    }
    error_ = "no free name for a temporary file beside it";
}

void AtomicFile::Discard()
{
    if (IsOpen())
        SystemFile::Close(file_);
    file_ = SystemFile::kNone;
    if (temporary_.empty())
        return;
    const Signals::Hold hold;
    SystemFile::Remove(temporary_);
    Signals::ForgetRemoval();
    temporary_.clear();
}

bool AtomicFile::Commit()
{
    if (!IsOpen())
        return false;
    stream_.flush();
    bool ok = buffer_->Drain();
    if (!ok)
        error_ = buffer_->Error();
    const SystemFile::Handle file = file_;
    file_ = SystemFile::kNone;
    if (!ok) {
        SystemFile::Close(file);
    } else if (SystemFile::SyncAndClose(file, error_)) {
        const Signals::Hold hold;
        error_ = SystemFile::CheckTarget(path_);  // it may have changed meanwhile
        if (error_.empty() && SystemFile::Replace(temporary_, path_, error_)) {
            Signals::ForgetRemoval();
            temporary_.clear();
            committed_ = true;
            return true;
        }
    }
    Discard();
    return false;
}

bool RewriteWhole(const std::string& path, const std::string& text, std::string& why)
{
    AtomicFile file(path);
    if (file.IsOpen()) {
        file.Stream() << text;
        if (file.Commit())
            return true;
    }
    why = file.Error();
    return false;
}

std::string CannotRewrite(const std::string& path)
{
    const AtomicFile file(path);
    return file.IsOpen() ? std::string() : file.Error();
}

}  // namespace Probe

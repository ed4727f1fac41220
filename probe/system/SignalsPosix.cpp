// The POSIX signals that end the probe. One handler serves both uses: during
// a graceful stop it notes the first signal; otherwise, and for a second
// one, it removes the named file, then raises the signal again with its
// default action. It is installed while either is wanted; the actions from
// before come back after.
#include "probe/system/Signals.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace Probe::Signals {
namespace {

const int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

std::string removal;                         // owns the name
const char* volatile removalPath = nullptr;  // what the handler reads
volatile sig_atomic_t graceful = 0;
volatile sig_atomic_t stopSignal = 0;

bool installed = false;
struct sigaction before[std::size(kEnding)];  // the actions ours replaced
sigset_t beforeHold;

sigset_t Ending()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : kEnding)
        sigaddset(&set, s);
    return set;
}

void OnEndingSignal(int signal)
{
    // A second one ends the program: a session that cannot get to a point
    // where it stops (a write waiting for a reader that never reads) goes.
    if (graceful && !stopSignal) {
        stopSignal = signal;
        return;
    }
    const int savedErrno = errno;
    if (const char* path = removalPath)
        ::unlink(path);  // async-signal-safe
    // Die as the signal would have killed us: the default action, raised
    // again; it is delivered as soon as this handler returns.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    ::raise(signal);
    errno = savedErrno;
}

// Called with the ending signals held back.
void Install()
{
    if (installed)
        return;
    installed = true;
    struct sigaction handler {};
    handler.sa_handler = OnEndingSignal;
    handler.sa_mask = Ending();  // one at a time
    // A write blocked on a full pipe goes on after the handler instead of
    // failing with EINTR; the logger's sleeps come in short slices, so a
    // stop still lands.
    handler.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kEnding); ++i) {
        ::sigaction(kEnding[i], nullptr, &before[i]);
        if (before[i].sa_handler != SIG_IGN)  // nohup and background jobs keep theirs
            ::sigaction(kEnding[i], &handler, nullptr);
    }
}

// The actions from before, once neither use needs the handler. Called with
// the ending signals held back.
void UninstallIfUnused()
{
    if (!installed || graceful || removalPath)
        return;
    installed = false;
    for (std::size_t i = 0; i < std::size(kEnding); ++i)
        if (before[i].sa_handler != SIG_IGN)
            ::sigaction(kEnding[i], &before[i], nullptr);
}

// The ending signals held back for one step; they come when it goes.
class Blocked {
public:
    Blocked()
    {
        const sigset_t ending = Ending();
        ::sigprocmask(SIG_BLOCK, &ending, &before_);
    }
    ~Blocked() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

private:
    sigset_t before_;
};

}  // namespace

void RemoveOnSignal(const std::string& path)
{
    const Blocked blocked;
    Install();
    removalPath = nullptr;
    removal = path;
    removalPath = removal.c_str();
}

void ForgetRemoval()
{
    const Blocked blocked;
    removalPath = nullptr;
    UninstallIfUnused();
}

Hold::Hold()
{
    const sigset_t ending = Ending();
    ::sigprocmask(SIG_BLOCK, &ending, &beforeHold);
}

Hold::~Hold() { ::sigprocmask(SIG_SETMASK, &beforeHold, nullptr); }

GracefulStop::GracefulStop()
{
    const Blocked blocked;
    stopSignal = 0;
    graceful = 1;
    Install();
}

GracefulStop::~GracefulStop()
{
    const Blocked blocked;
    graceful = 0;
    UninstallIfUnused();
}

bool StopRequested() { return stopSignal != 0; }

}  // namespace Probe::Signals

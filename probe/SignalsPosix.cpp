// The POSIX signals that end the probe: a handler removes the named file,
// then the signal is raised again with its default action.
#include "probe/Signals.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace Probe::Signals {
namespace {

const int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

std::string removal;                         // owns the name
const char* volatile removalPath = nullptr;  // what the handler reads
bool installed = false;
sigset_t beforeHold;

void OnEndingSignal(int signal)
{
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

void Install()
{
    if (installed)
        return;
    installed = true;
    struct sigaction handler {};
    handler.sa_handler = OnEndingSignal;
    sigemptyset(&handler.sa_mask);
    for (int s : kEnding)
        sigaddset(&handler.sa_mask, s);  // one removal at a time
    for (int s : kEnding) {
        struct sigaction before {};
        ::sigaction(s, nullptr, &before);
        if (before.sa_handler != SIG_IGN)  // nohup and background jobs keep theirs
            ::sigaction(s, &handler, nullptr);
    }
}

}  // namespace

void RemoveOnSignal(const std::string& path)
{
    Install();
    removalPath = nullptr;
    removal = path;
    removalPath = removal.c_str();
}

void ForgetRemoval() { removalPath = nullptr; }

Hold::Hold()
{
    sigset_t ending;
    sigemptyset(&ending);
    for (int s : kEnding)
        sigaddset(&ending, s);
    ::sigprocmask(SIG_BLOCK, &ending, &beforeHold);
}

Hold::~Hold() { ::sigprocmask(SIG_SETMASK, &beforeHold, nullptr); }

}  // namespace Probe::Signals

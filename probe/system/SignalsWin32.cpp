// The console events that end the probe on Windows: a console control
// handler removes the named file and leaves the event to the system's
// default handler, which ends the process with STATUS_CONTROL_C_EXIT.
// During a graceful stop it takes Ctrl+C and Ctrl+Break as stop requests,
// and so do the C runtime's SIGINT, SIGTERM and SIGBREAK (raise, and the
// runtime's own console handler).
//
// The handler runs on a thread of its own while the program goes on; the
// file is open for writing then, which is why it is opened sharing delete
// access: the removal takes effect once the process has closed it.
#include "probe/system/Signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <iterator>
#include <mutex>

namespace Probe::Signals {
namespace {

std::string removal;
std::atomic<const char*> removalPath{nullptr};
std::atomic<bool> graceful{false};
std::atomic<int> stopSignal{0};
bool installed = false;
std::mutex held;  // a Hold keeps the handler waiting

const int kStopping[] = {SIGINT, SIGTERM, SIGBREAK};
void (*before[std::size(kStopping)])(int) = {};  // the runtime's actions ours replaced

// Every console event ends the process by default: Ctrl+C, Ctrl+Break, the
// console closing, log-off and shut-down. The last three end it whatever
// the handler returns, so they are never a graceful stop.
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    const std::lock_guard<std::mutex> lock(held);
    if (graceful && (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)) {
        stopSignal = event == CTRL_C_EVENT ? SIGINT : SIGBREAK;
        return TRUE;
    }
    if (const char* path = removalPath.exchange(nullptr))
        DeleteFileA(path);
    return FALSE;  // on to the default handler, which ends the process
}

void Install()
{
    if (!installed)
        installed = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
}

extern "C" void OnStopSignal(int signal) { stopSignal = signal; }

}  // namespace

void RemoveOnSignal(const std::string& path)
{
    Install();
    removalPath = nullptr;
    removal = path;
    removalPath = removal.c_str();
}

void ForgetRemoval() { removalPath = nullptr; }

Hold::Hold() { held.lock(); }
Hold::~Hold() { held.unlock(); }

GracefulStop::GracefulStop()
{
    Install();
    stopSignal = 0;
    graceful = true;
    for (std::size_t i = 0; i < std::size(kStopping); ++i) {
        before[i] = std::signal(kStopping[i], OnStopSignal);
        if (before[i] == SIG_ERR)
            before[i] = SIG_DFL;
        else if (before[i] == SIG_IGN)
            std::signal(kStopping[i], SIG_IGN);  // stays ignored
    }
}

GracefulStop::~GracefulStop()
{
    for (std::size_t i = 0; i < std::size(kStopping); ++i)
        std::signal(kStopping[i], before[i]);
    graceful = false;
}

bool StopRequested() { return stopSignal != 0; }

}  // namespace Probe::Signals

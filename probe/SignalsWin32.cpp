// The console events that end the probe on Windows: a console control
// handler removes the named file and leaves the event to the system's
// default handler, which ends the process with STATUS_CONTROL_C_EXIT.
//
// The handler runs on a thread of its own while the program goes on; the
// file is open for writing then, which is why it is opened sharing delete
// access: the removal takes effect once the process has closed it.
#include "probe/Signals.h"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace Probe::Signals {
namespace {

std::string removal;
std::atomic<const char*> removalPath{nullptr};
bool installed = false;
std::mutex held;  // a Hold keeps the handler waiting

// Every console event ends the process by default: Ctrl+C, Ctrl+Break, the
// console closing, log-off and shut-down.
BOOL WINAPI OnConsoleEvent(DWORD)
{
    const std::lock_guard<std::mutex> lock(held);
    if (const char* path = removalPath.exchange(nullptr))
        DeleteFileA(path);
    return FALSE;  // on to the default handler, which ends the process
}

}  // namespace

void RemoveOnSignal(const std::string& path)
{
    if (!installed)
        installed = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
    removalPath = nullptr;
    removal = path;
    removalPath = removal.c_str();
}

void ForgetRemoval() { removalPath = nullptr; }

Hold::Hold() { held.lock(); }
Hold::~Hold() { held.unlock(); }

}  // namespace Probe::Signals

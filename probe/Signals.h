// What happens to the probe's own files when it is told to stop.
//
// The signals that end the probe are SIGINT, SIGTERM, SIGHUP and SIGPIPE on
// POSIX, and on Windows Ctrl+C, Ctrl+Break and the console window closing
// (or the session ending). By default each simply ends the program. While a
// file is named here, it is removed first, and the program then ends as the
// signal would have ended it (killed by that signal on POSIX, the system's
// Ctrl+C exit status on Windows). A signal that was ignored when the program
// started stays ignored.
//
// One file at a time: the temporary that a trace is written into before it
// takes the target's place.
#pragma once

#include <string>

namespace Probe::Signals {

// From now on, a signal that ends the program removes path first.
void RemoveOnSignal(const std::string& path);

// The file is the program's own business again (it was renamed or removed).
void ForgetRemoval();

// Holds the ending signals back while it lives, so that making or renaming
// the file and telling the handler happen as one step: a signal in between
// takes effect when the Hold goes. Not nested.
class Hold {
public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};

}  // namespace Probe::Signals

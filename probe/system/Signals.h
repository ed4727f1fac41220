// What the probe does when it is told to stop.
//
// The signals that end the probe are SIGINT, SIGTERM, SIGHUP and SIGPIPE on
// POSIX, and on Windows Ctrl+C, Ctrl+Break and the console window closing
// (or the session ending). By default each simply ends the program; the
// program's own handling is in place only while it is needed, and the
// signals are as they were again afterwards. A signal that was ignored when
// the program started stays ignored.
//
// Two things can be asked for, alone or together:
// - a file to remove: a signal that ends the program removes it first, and
//   the program then ends as the signal would have ended it (killed by that
//   signal on POSIX, the system's Ctrl+C exit status on Windows). One file
//   at a time: the temporary that a file is written into before it takes
//   its target's place.
// - a graceful stop: while a GracefulStop lives, a signal ends nothing; it
//   is noted, and the program asks StopRequested() at points where it can
//   finish cleanly. A named file stays, as it will still be finished. On
//   POSIX a second signal ends the program as above, for a session stuck
//   where it cannot stop (a write waiting for a reader that never reads). On
//   Windows the console closing cannot wait: the file is removed and the
//   program ends.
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

// While it lives, a signal asks for a stop instead of ending the program.
// Not nested.
class GracefulStop {
public:
    GracefulStop();   // no stop requested yet
    ~GracefulStop();  // the signals end the program again
    GracefulStop(const GracefulStop&) = delete;
    GracefulStop& operator=(const GracefulStop&) = delete;
};

// A signal came during the last (or the current) GracefulStop.
bool StopRequested();

}  // namespace Probe::Signals

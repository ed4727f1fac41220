// The adapter's self-test, before any chip: does CTS follow SDA? With SCL
// high and the bus otherwise idle, SDA is driven low and released again and
// again, and CTS is read after each change until it shows the new level.
// That tells apart a driver that reads CTS on request, one that reports it
// late (a status cached from the adapter's last report), and a CTS that
// never moves (a driver that does not report it, a line not wired, SDA held
// low). Nothing reads RTS (SCL) back, so that path it cannot show.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace AdapterCheck {

using Microseconds = std::chrono::microseconds;

// How the check tells the time and waits: the system's steady clock and
// sleep, or a simulated clock.
struct Timebase {
    Microseconds (*now)();
    void (*wait)(Microseconds);
};

enum class Verdict {
    AtOnce,        // CTS showed each change in the first sample after it
    Late,          // CTS showed each change, but only after a while
    StaysOn,       // CTS on whatever DTR did
    StaysOff,      // CTS off whatever DTR did
    Erratic,       // CTS followed some changes and not others
    NoAnswer,      // a driver call failed: no modem lines, or the adapter went
};

struct Result {
    Verdict verdict = Verdict::NoAnswer;
    int changes = 0;    // line changes made (two per cycle)
    int followed = 0;   // of them, those CTS showed in time
    Microseconds medianLag{0}, maxLag{0};  // from a change to the first sample that showed it
    int settleMs = 0;   // the --settle to use, when the lag calls for one
};

// How many times SDA goes low and high again, and how long CTS is given to
// follow each change.
inline constexpr int kCycles = 20;
inline constexpr Microseconds kPatience = std::chrono::milliseconds(50);

// How long the check goes on: --check's is the default; the learning at
// each open (CtsLearning) makes a shorter one, which also ends at the first
// change that CTS did not show in time (the verdict is no longer in doubt).
// Either way each change of SDA with SCL high is a start or a stop
// condition with no byte between: the chips on the bus ignore it.
struct Plan {
    int cycles = kCycles;
    Microseconds patience = kPatience;
    bool endAtMiss = false;
};

// Runs the check on the port the I2C module has open, its bus idle; leaves
// the bus idle (SCL and SDA high).
Result Run(const Timebase& time, const Plan& plan = {});

// The check's result in plain lines, for the port as the user named it.
std::vector<std::string> Lines(const std::string& port, const Result& result);

}  // namespace AdapterCheck

#include "probe/logger/Clock.h"

#include <algorithm>
#include <thread>

#include "probe/system/Signals.h"

namespace Probe {

using std::chrono::milliseconds;

UtcTime WatchClock::Utc() { return std::chrono::floor<milliseconds>(std::chrono::system_clock::now()); }

void WatchClock::SleepUntil(milliseconds when)
{
    // In slices, so that a stop request ends the wait within a tenth of a second.
    for (milliseconds left; !Signals::StopRequested() && (left = when - Now()) > milliseconds::zero();)
        std::this_thread::sleep_for(std::min(left, milliseconds(100)));
}

}  // namespace Probe

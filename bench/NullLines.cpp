// A serial driver that does nothing but count: it isolates the cost of the
// I2C module itself from the cost of a real driver call.
#include "bus/SerialLines.h"

namespace NullLines {
long calls = 0;  // visible outside, so the calls are not optimised away
}

namespace SerialLines {

Handle Open(const std::string&) { ++NullLines::calls; return 3; }
bool SetRts(Handle, bool) { ++NullLines::calls; return true; }
bool SetDtr(Handle, bool) { ++NullLines::calls; return true; }
bool GetCts(Handle, bool& on) { ++NullLines::calls; on = true; return true; }
bool Close(Handle) { ++NullLines::calls; return true; }
bool LastCallGone() { return false; }

}  // namespace SerialLines

/*
 * Answers the SerialLines calls from variables that the test-side setters and getters share. Port
 * calls append their token before anything can fail, so the log shows failed attempts too. A test
 * calls Reset, queues CTS answers, drives the bus code, then compares Joined with the expected
 * sequence. Nothing is locked, so use it from one thread at a time.
 */
#include "tests/FakeLines.h"

#include "bus/I2C.h"
#include "bus/SerialLines.h"

namespace FakeLines {
namespace {

std::vector<std::string> log;
std::deque<bool> script;
bool idleCts = true;
bool openFails = false;
bool callsFail = false;
bool callsGone = false;
bool rts = false;
bool dtr = false;
constexpr SerialLines::Handle kFakeHandle = 42;

void Delay() { log.emplace_back("d"); }

bool Usable(SerialLines::Handle port) { return port == kFakeHandle && !callsFail; }

}  // namespace

std::vector<std::string>& Log() { return log; }

std::string Joined()
{
    std::string s;
    for (const auto& t : log)
        s += (s.empty() ? "" : " ") + t;
    return s;
}

std::deque<bool>& CtsScript() { return script; }
void SetIdleCts(bool on) { idleCts = on; }
void SetOpenFails(bool fails) { openFails = fails; }
void SetCallsFail(bool fail) { callsFail = fail; }
// Sets both flags, so passing false also ends a failure begun with SetCallsFail.
void SetDeviceGone(bool gone) { callsFail = callsGone = gone; }
bool Rts() { return rts; }
bool Dtr() { return dtr; }

void Reset()
{
    log.clear();
    script.clear();
    idleCts = true;
    openFails = false;
    callsFail = false;
    callsGone = false;
    rts = dtr = false;
    // Hook, recorder and fault live in I2C; clearing the variables above would leave them as the
    // previous test did.
    I2C::SetBusDelayHook(Delay);
    I2C::SetLineRecorder(nullptr);
    I2C::ClearDriverFault();
}

}  // namespace FakeLines

namespace SerialLines {

Handle Open(const std::string& name)
{
    FakeLines::log.push_back("open:" + name);
    return FakeLines::openFails ? kInvalidHandle : FakeLines::kFakeHandle;
}

bool SetRts(Handle port, bool asserted)
{
    FakeLines::log.emplace_back(asserted ? "RTS+" : "RTS-");
    if (!FakeLines::Usable(port))
        return false;
    FakeLines::rts = asserted;
    return true;
}

bool SetDtr(Handle port, bool asserted)
{
    FakeLines::log.emplace_back(asserted ? "DTR+" : "DTR-");
    if (!FakeLines::Usable(port))
        return false;
    FakeLines::dtr = asserted;
    return true;
}

bool GetCts(Handle port, bool& ctsOn)
{
    FakeLines::log.emplace_back("CTS?");
    if (!FakeLines::Usable(port))
        return false;
    // With false, true queued and idle true, queries read false, true, then true from there on. A
    // failed query returned earlier and uses up no answer.
    if (FakeLines::script.empty()) {
        ctsOn = FakeLines::idleCts;
    } else {
        ctsOn = FakeLines::script.front();
        FakeLines::script.pop_front();
    }
    return true;
}

bool Close(Handle port)
{
    FakeLines::log.emplace_back("close");
    return port == FakeLines::kFakeHandle;
}

// Needs both flags: after SetDeviceGone(true), SetCallsFail(false) makes this false again.
bool LastCallGone() { return FakeLines::callsGone && FakeLines::callsFail; }

}  // namespace SerialLines

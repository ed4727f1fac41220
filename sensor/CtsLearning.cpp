#include "sensor/CtsLearning.h"

#include <algorithm>
#include <cstdio>

#include "bus/BusTime.h"
#include "bus/I2C.h"
#include "sensor/Sensor.h"

namespace CtsLearning {
namespace {

using AdapterCheck::Verdict;

struct State {
    bool fixed = false;
    PortList::Cts listed = PortList::Cts::Unknown;  // of the port last learnt
    AdapterCheck::Result measured;
    bool shown = false;     // the wait in force was shown to be what the adapter needs
    Microseconds wait{0};
    bool refused = false;   // the last reading Vet saw was refused for CTS
    std::uint64_t callsAtVet = 0;  // the I2C module's driver calls by then
    std::uint8_t goodAt = 0;  // the addresses whose last reading Vet saw was good
};
State state;

// A CTS that follows SDA within this is learnt; beyond it the waits would
// take a tick's whole time, and such an adapter is not trusted at all.
constexpr Microseconds kLearnPatience = std::chrono::milliseconds(25);

void SetWait(Microseconds wait)
{
    state.wait = wait;
    I2C::SetSettle(wait, BusTime::Wait);
}

// The first missing acknowledge at a byte whose last bit is 1 (every
// address byte of a read, on a CTS still showing that bit), or a
// configuration or reading no chip gives, on a line that did go high and a
// driver that answered every call: what a too short wait leaves.
bool ShowsLag(const I2C::Answers& a)
{
    if (!a.sdaSeenHigh)
        return false;
    if (a.nacked)
        return (a.firstNacked & 1) != 0;
    if (a.bytesRead >= 1 && !Sensor::PossibleConfig(a.firstRead))
        return true;
    return a.bytesRead >= 3 && !Sensor::PossibleReading(a.firstRead, a.secondRead, a.lastRead);
}

// Learns again after a doubtful reading, keeping the bus module's account
// of the reading for its diagnosis. Lines that said nothing this time (CTS
// stuck, a driver call failed: a fault of the moment, which the readings
// show by themselves) leave what was learnt before in force.
void LearnAgain()
{
    const I2C::Answers answers = I2C::BusAnswers();
    const State before = state;
    Learn(state.listed);
    const Verdict v = state.measured.verdict;
    const bool mute = v == Verdict::StaysOn || v == Verdict::StaysOff || v == Verdict::NoAnswer;
    if (mute && before.shown) {
        state = before;
        SetWait(before.wait);
    } else if (state.shown) {
        SetWait(std::max(state.wait, before.wait));  // the longer one: the lag was seen beyond before
    }
    I2C::RestoreAnswers(answers);
}

std::string Ms(Microseconds t)
{
    char text[32];
    const long long tenths = (t.count() + 50) / 100;
    if (tenths % 10 == 0)
        std::snprintf(text, sizeof text, "%lld ms", tenths / 10);
    else
        std::snprintf(text, sizeof text, "%lld.%lld ms", tenths / 10, tenths % 10);
    return text;
}

}  // namespace

Microseconds WaitFor(const AdapterCheck::Result& measured)
{
    if (measured.verdict != Verdict::Late)
        return Microseconds{0};
    const long long tenths = (2 * measured.maxLag.count() + 99) / 100;
    return Microseconds{tenths * 100};
}

AdapterCheck::Plan PlanFor(PortList::Cts listed)
{
    // A cached status is seen at a new phase of its report period at each
    // change: more changes catch the longest lag.
    const int cycles = listed == PortList::Cts::Cached ? 8 : 3;
    return {cycles, kLearnPatience, true};
}

void Fix(Microseconds settle)
{
    state = {};
    state.fixed = true;
    state.shown = true;
    SetWait(settle);
}

void LearnEachOpen()
{
    state = {};
    SetWait(Microseconds{0});
}

bool Fixed() { return state.fixed; }

void Learn(PortList::Cts listed)
{
    if (state.fixed)
        return;
    state.listed = listed;
    state.goodAt = 0;
    SetWait(Microseconds{0});  // the check samples on its own time
    if (I2C::LinesBatch()) {
        // A bit-bang chip samples its own pins, with no driver between: no
        // lag to learn, and its open has checked that CTS follows DTR.
        state.measured = {};
        state.measured.verdict = Verdict::AtOnce;
        state.shown = true;
        return;
    }
    state.measured = AdapterCheck::Run({BusTime::Now, BusTime::Wait}, PlanFor(listed));
    const Verdict v = state.measured.verdict;
    state.shown = v == Verdict::AtOnce || v == Verdict::Late;
    SetWait(WaitFor(state.measured));
}

namespace {

// Whether the reading Vet was given calls for learning the adapter again.
bool Doubtful(bool valid, bool lagged, std::uint8_t bit)
{
    if (!state.shown)
        return valid;  // a reading came through: is CTS to be trusted now?
    // Bits only a lag makes, or the first failure after a good reading at
    // the address (a lag grown past every acknowledge reads as no chip).
    return lagged || (!valid && (state.goodAt & bit));
}

}  // namespace

bool Vet(std::uint8_t index, bool valid)
{
    state.refused = false;
    if (state.fixed)
        return valid;
    const auto bit = static_cast<std::uint8_t>(1u << (index & 7));
    // A driver call that failed says why by itself, and the bits then are
    // partly the driver's fallback: no sign of a lag.
    const bool lagged = !I2C::DriverFaultSeen() && ShowsLag(I2C::BusAnswers());
    if (I2C::DriverFaultSeen() || !Doubtful(valid, lagged, bit)) {
        const bool good = valid && state.shown;
        state.goodAt = static_cast<std::uint8_t>(good ? state.goodAt | bit : state.goodAt & ~bit);
        return good;
    }
    const Microseconds before = state.wait;
    LearnAgain();
    // Blamed on CTS where the learning says so: not to be trusted, or
    // lagging longer than the wait was, or lagging where the bits say so.
    state.refused = !state.shown ? (valid || lagged) : (state.wait > before || (lagged && state.wait.count() > 0));
    state.goodAt = 0;  // learnt anew: every address starts again
    state.callsAtVet = I2C::DriverCalls();
    return false;
}

// Only until the next bus work: what follows is explained by itself.
bool RefusedForCts() { return state.refused && state.callsAtVet == I2C::DriverCalls(); }

std::string LagWords()
{
    const AdapterCheck::Result& m = state.measured;
    if (!state.shown) {
        if (m.verdict == Verdict::Erratic)
            return "CTS follows SDA only now and then (" + std::to_string(m.followed) + " of " +
                   std::to_string(m.changes) + " changes): check the wiring";
        return "CTS does not follow SDA: no reading can be trusted";
    }
    return "CTS lags by " + Ms(m.maxLag) + " \xE2\x80\x94 waiting " + Ms(state.wait) + " for it";
}

bool Shown() { return state.shown; }
Microseconds Wait() { return state.wait; }

}  // namespace CtsLearning

// Every adapter learnt at its open: before a reading is trusted, the port
// just opened is measured for how its CTS follows SDA (a short run of the
// adapter's self-test, AdapterCheck), and from then on the I2C module waits
// that long with a margin between SCL rising and each CTS sample
// (I2C::SetSettle). On an adapter whose CTS follows at once the wait is
// none, and every transaction's driver calls are what they were without
// the learning; the learning costs only line changes at the open.
//
// A reading is good only when it was taken with a wait the adapter was
// shown to need (or one the user set: Fix). A lag that outgrows the wait
// later (a busier hub, another device after a replug) shows in the reading's
// bits: a first missing acknowledge at a byte whose last bit is 1 (its last
// bit still on a lagging CTS), or bytes no DS1621 or DS1624 gives
// (Sensor::PossibleReading). Vet refuses that reading and learns the
// adapter again at once, so that the next reading comes with the new wait.
//
// One port at a time, on the thread that owns the I2C module's port.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "bus/PortList.h"
#include "sensor/AdapterCheck.h"

namespace CtsLearning {

using Microseconds = std::chrono::microseconds;

// The wait for a measured lag: twice the longest lag seen, in steps of
// 0.1 ms, none when CTS showed every change at once.
Microseconds WaitFor(const AdapterCheck::Result& measured);

// How long the learning goes on: longer where the port list knows the
// driver answers from a cached status; never skipped on the list's word.
AdapterCheck::Plan PlanFor(PortList::Cts listed);

// A wait set by the user (--settle): no learning from now on; readings are
// taken with it and trusted as far as their bits go.
void Fix(Microseconds settle);
// Back to learning every adapter (the default).
void LearnEachOpen();
bool Fixed();

// Measures the port the I2C module has just opened (what the port list
// shows of its driver: listed) and sets the wait. Does nothing while Fixed.
void Learn(PortList::Cts listed);

// After Sensor::ReadTemperature at index (valid: what it returned):
// whether the reading is good. Refused, and the adapter learnt again at
// once, when its bits show a lag beyond the wait, when it is the first
// failure at the address after a good reading (a lag grown past every
// acknowledge reads as no chip), or when the adapter has not been shown to
// follow SDA. The I2C module's driver fault and answers are left as they
// were after the reading. While Fixed, valid.
bool Vet(std::uint8_t index, bool valid);

// Whether the reading Vet just saw, with no bus work since, was refused
// for the adapter's CTS: the adapter not shown to follow SDA, or learnt
// again as lagging; LagWords says how.
bool RefusedForCts();
std::string LagWords();  // "CTS lags by 3.5 ms \u2014 waiting 7 ms for it"
// Whether the wait in force was shown to be what the adapter needs (or was
// set by the user).
bool Shown();
Microseconds Wait();

}  // namespace CtsLearning

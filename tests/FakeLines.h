// A serial driver for tests of the bus master: it opens nothing, records every
// driver call (and every settle delay, through the delay hook) as one token,
// and answers CTS queries from a script.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace FakeLines {

// Tokens: "open:NAME", "RTS+", "RTS-", "DTR+", "DTR-", "CTS?", "close",
// and "d" for a BusDelay.
std::vector<std::string>& Log();
std::string Joined();  // the log as one space-separated string

// CTS answers, one per query; when empty every query reads the idle level.
std::deque<bool>& CtsScript();
void SetIdleCts(bool on);

void SetOpenFails(bool fails);
void SetCallsFail(bool fail);  // every call after this fails
void SetDeviceGone(bool gone);  // every call fails, as on a removed device

// Clears log and script, restores the defaults and hooks the delay counter.
void Reset();

// Lines as the fake port sees them.
bool Rts();
bool Dtr();

}  // namespace FakeLines

// SerialLines on the simulated adapters: the handle of an open port is the
// adapter's own handle, and every call goes to the adapter holding it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bus/SerialLines.h"
#include "sim/Simulation.h"

namespace Sim {
namespace {

struct Registry {
    std::map<std::string, std::unique_ptr<Adapter>> adapters;
    // Adapters a replug replaced: their handles still reach them, and fail.
    std::vector<std::unique_ptr<Adapter>> unplugged;
    // Never reused, not even across Reset, so that a stale handle can never
    // reach a newer adapter. Far from -1 and from small file descriptors.
    SerialLines::Handle nextHandle = 0x1000;
    std::size_t totalCalls = 0;
    SerialLines::OpenFailure openFailure;  // why the last open failed
    bool lastCallGone = false;
};

// Function-local, so that a demo's static initialiser can attach adapters
// before main.
Registry& R()
{
    static Registry registry;
    return registry;
}

Adapter* ByHandle(SerialLines::Handle handle)
{
    Registry& r = R();
    ++r.totalCalls;
    for (const auto& [name, adapter] : r.adapters)
        if (adapter->Handle() == handle)
            return adapter.get();
    for (const auto& adapter : r.unplugged)
        if (adapter->Handle() == handle)
            return adapter.get();
    return nullptr;
}

// Notes whether a call that failed did so because its device has gone.
bool Noted(const Adapter* adapter, bool ok)
{
    R().lastCallGone = !ok && adapter && adapter->Unplugged();
    return ok;
}

}  // namespace

Adapter& Attach(const std::string& portName)
{
    Registry& r = R();
    auto& slot = r.adapters[portName];
    slot = std::make_unique<Adapter>(portName, r.nextHandle++);
    return *slot;
}

void Detach(const std::string& portName) { R().adapters.erase(portName); }

Adapter& Replug(const std::string& portName)
{
    Registry& r = R();
    auto& slot = r.adapters[portName];
    auto fresh = std::make_unique<Adapter>(portName, r.nextHandle++);
    if (slot) {
        slot->Unplug();
        slot->HandOverTo(*fresh);
        r.unplugged.push_back(std::move(slot));
    }
    slot = std::move(fresh);
    return *slot;
}

Adapter* Find(const std::string& portName)
{
    Registry& r = R();
    const auto it = r.adapters.find(portName);
    return it == r.adapters.end() ? nullptr : it->second.get();
}

void Reset()
{
    Registry& r = R();
    r.adapters.clear();
    r.unplugged.clear();
    r.totalCalls = 0;
    r.lastCallGone = false;
    Clock::Reset();
}

std::size_t TotalDriverCalls() { return R().totalCalls; }

}  // namespace Sim

namespace SerialLines {

Handle Open(const std::string& name)
{
    Sim::Registry& r = Sim::R();
    ++r.totalCalls;
    r.openFailure = {};
    Sim::Adapter* adapter = Sim::Find(name);
    std::string why;
    if (!adapter) {
        r.openFailure = {OpenFault::NoSuchPort, "no simulated adapter attached"};
        return kInvalidHandle;
    }
    if (adapter->Unplugged()) {
        r.openFailure = {OpenFault::NoSuchPort, "no such device"};
        return kInvalidHandle;
    }
    const bool inUse = adapter->IsOpen();
    if (!adapter->DriverOpen(why)) {
        r.openFailure = {inUse ? OpenFault::InUse : OpenFault::Other, why};
        return kInvalidHandle;
    }
    return adapter->Handle();
}

std::string DeviceOf(const std::string& name) { return name; }
OpenFailure LastOpenFailure() { return Sim::R().openFailure; }
bool LastCallGone() { return Sim::R().lastCallGone; }

bool SetRts(Handle port, bool asserted)
{
    Sim::Adapter* adapter = Sim::ByHandle(port);
    return Sim::Noted(adapter, adapter && adapter->DriverSetRts(asserted));
}

bool SetDtr(Handle port, bool asserted)
{
    Sim::Adapter* adapter = Sim::ByHandle(port);
    return Sim::Noted(adapter, adapter && adapter->DriverSetDtr(asserted));
}

bool GetCts(Handle port, bool& ctsOn)
{
    Sim::Adapter* adapter = Sim::ByHandle(port);
    return Sim::Noted(adapter, adapter && adapter->DriverGetCts(ctsOn));
}

bool Close(Handle port)
{
    Sim::Adapter* adapter = Sim::ByHandle(port);
    return Sim::Noted(adapter, adapter && adapter->DriverClose());
}

}  // namespace SerialLines

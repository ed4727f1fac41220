// Holds the bus thread in the middle of its work: in the settle delay after
// a chosen line change, until the test lets it go on. What the main thread
// does meanwhile happens while a transaction is under way.
#pragma once

#include <condition_variable>
#include <mutex>

#include "bus/I2C.h"

class BusGate {
public:
    // The bus thread stops at the settle delay after the next `delays` of
    // them (from now), until Release.
    static void HoldAfter(int delays)
    {
        const std::lock_guard<std::mutex> held(S().lock);
        S().left = delays;
        S().holding = false;
        S().open = false;
        I2C::SetBusDelayHook(&Delay);
    }
    // On the main thread: until the bus thread is held.
    static void WaitUntilHeld()
    {
        std::unique_lock<std::mutex> held(S().lock);
        S().changed.wait(held, [] { return S().holding; });
    }
    static void Release()
    {
        const std::lock_guard<std::mutex> held(S().lock);
        S().open = true;
        S().changed.notify_all();
    }
    static void Remove()
    {
        Release();
        I2C::SetBusDelayHook(nullptr);
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        int left = 0;
        bool holding = false;
        bool open = true;
    };
    static State& S()
    {
        static State state;
        return state;
    }
    static void Delay()
    {
        std::unique_lock<std::mutex> held(S().lock);
        if (S().open || --S().left > 0)
            return;
        S().holding = true;
        S().changed.notify_all();
        S().changed.wait(held, [] { return S().open; });
        S().holding = false;
    }
};

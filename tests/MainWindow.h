// The main window created as the main routine creates it: the application
// initialised, its title set, then the form, whose resource starts Timer1.
#pragma once

#include <chrono>

#include "ui/Unit1.h"

// Creates the main window so, calling ready() (when given) just before the
// form. Returns the moment right before the form, from which its timer's
// ticks count.
inline std::chrono::steady_clock::time_point CreateMainWindow(Forms::TApplication& app,
                                                              void (*ready)() = nullptr)
{
    app.Initialize();
    app.SetTitle("DS1621/1624");
    if (ready)
        ready();
    const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    app.CreateForm(Form1);
    return started;
}

// Lets the bus work asked for so far finish and shows what it found, as the
// message loop would once it got to it.
inline void SettleBus()
{
    if (BusThread)
        BusThread->WaitForIdle();
}

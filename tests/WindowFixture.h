// The desk the window tests of every widget set share: COM1 with a DS1621 at
// ADDR0 (21.5 degC), COM2 with a DS1624 at ADDR0 (-7.25 degC), both adapters
// recording, COM3 and COM4 with nothing plugged in, no other port unless
// BeforeCreation plugs one in; and the main window created as the main
// routine creates it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "sim/Simulation.h"
#include "tests/FakePorts.h"
#include "tests/MainWindow.h"

class WindowOnTwoPorts : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sim::Reset();
        com1 = &Sim::Attach("COM1");
        com1->AddDS1621(0).SetTemperature(21.5);
        com2 = &Sim::Attach("COM2");
        com2->AddDS1624(0).SetTemperature(-7.25);
        com1->StartRecording();
        com2->StartRecording();
        BeforeCreation();

        CreateMainWindow(app);
    }

    void TearDown() override { Sim::Reset(); }
    virtual void BeforeCreation() {}

    // A USB-serial adapter (kUsbPorts[0], or the name given) with a DS1621
    // at ADDR0 (33.5 degC), recording.
    Sim::Adapter& PlugInUsbAdapter(const std::string& name = kUsbPorts[0])
    {
        ports.Plug(name);
        Sim::Adapter& usb = Sim::Attach(name);
        usb.AddDS1621(0).SetTemperature(33.5);
        usb.StartRecording();
        return usb;
    }

    // COM1's chip now at 19 degC, the adapter slow (1 ms per call: 674 ms for
    // the tick's bus work) and the simulated time following real time; then
    // the reading tick's handler, on a cycle that has read once.
    void StartSlowTick()
    {
        com1->ThermometerAt(0)->SetTemperature(19.0);
        com1->SetCallLatency(std::chrono::milliseconds(1));
        Sim::Clock::FollowRealTime(true);
        Sim::Clock::Advance(std::chrono::milliseconds(1000));
        Form1->Timer1Timer(Form1->Timer1);
    }

    FakePorts ports;
    Forms::TApplication app;
    Sim::Adapter* com1 = nullptr;
    Sim::Adapter* com2 = nullptr;
};

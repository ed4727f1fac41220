// The thermometer's main window and its measurement cycle.
//
// Once a second Timer1 reads the conversion that the tick before started,
// shows it in temp and as the application title, and starts the next one.
// A change of port or address starts the cycle afresh. The port list offers
// COM1..COM4 and the ports the system has beyond them, found again each time
// it opens; temp's hint says where the reading came from, or why there is
// none.
//
// The bus work runs on BusThread, one job at a time in the order the
// handlers ask for it (BusWork.h), so that a slow adapter (a USB round trip
// per line change) never holds up the window; what it finds is shown on the
// main thread as soon as it is there.
#pragma once

#include <cstdint>

#include "ui/BusWork.h"
#include "ui/forms/Forms.h"
#include "ui/forms/Threads.h"

class TForm1 : public Forms::TForm {
public:
    // Published: the form resource fills these in and names these handlers.
    Forms::TTimer* Timer1 = nullptr;
    Forms::TLabel* temp = nullptr;
    Forms::TComboBox* ic_addr = nullptr;
    Forms::TComboBox* com_port = nullptr;
    Forms::TLabel* Label1 = nullptr;

    void Timer1Timer(Forms::TObject* Sender);
    void FormCreate(Forms::TObject* Sender);
    void FormClose(Forms::TObject* Sender, Forms::TCloseAction& Action);
    void com_portChange(Forms::TObject* Sender);
    void ic_addrChange(Forms::TObject* Sender);
    void com_portDropDown(Forms::TObject* Sender);

    // Reads the form resource; OnCreate runs FormCreate at its end.
    explicit TForm1(Forms::TComponent* Owner);
};

extern TForm1* Form1;

// An earlier tick started a conversion on the current port and address.
extern bool ConversionPending;
// The chip's address index 0..7: the selected item of ic_addr.
extern std::uint8_t SensorAddress;
// The thread that owns the port: every call into the I2C module runs there.
// Made by FormCreate, a component of Form1.
extern Forms::TWorkerThread* BusThread;

// Shows a reading (or the placeholder) in temp, then as the application
// title; and its hint, when it has one.
void ShowTemperature(const BusWork::Reading& reading);

// The port list's items: COM1..COM4, then the ports present now. The
// selected port stays selected, by name; one that has gone stays listed, at
// its place, as long as it is selected, and leaves at the first refresh after
// another is picked. Raises no change event.
void RefreshPortList();
// temp's hint for the port and address just chosen, once the bus thread has
// got to it: waiting for the first reading, or why the port did not open.
void ShowWaitingHint();

#include "ui/Unit1.h"

#include "bus/I2C.h"
#include "sensor/Sensor.h"
#include "sensor/DisplayText.h"
#include "ui/Unit1Resource.h"

using Forms::Application;
using Forms::TCloseAction;
using Forms::TObject;

TForm1* Form1 = nullptr;

bool ConversionPending = false;
std::uint8_t SensorAddress = 0;

TForm1::TForm1(Forms::TComponent* Owner) : TForm(Owner)
{
    Forms::TPublished published;
    published.Field("Timer1", Timer1)
        .Field("temp", temp)
        .Field("ic_addr", ic_addr)
        .Field("com_port", com_port)
        .Field("Label1", Label1)
        .Method("Timer1Timer", this, &TForm1::Timer1Timer)
        .Method("FormCreate", this, &TForm1::FormCreate)
        .Method("FormClose", this, &TForm1::FormClose)
        .Method("com_portChange", this, &TForm1::com_portChange)
        .Method("ic_addrChange", this, &TForm1::ic_addrChange);
    ReadForm(Form1Resource, published);
}

void TForm1::FormCreate(TObject*)
{
    SensorAddress = static_cast<std::uint8_t>(ic_addr->ItemIndex());
    I2C::OpenPort(com_port->Text());
    ConversionPending = false;
}

// A tick reads what the tick before started, then starts the next
// conversion: a reading always comes from a conversion one tick old, on the
// port and address selected now.
void TForm1::Timer1Timer(TObject*)
{
    if (ConversionPending)
        ShowTemperature();
    else
        ConversionPending = true;
    StartConversionAtSelected();
}

void TForm1::com_portChange(TObject*)
{
    I2C::ClosePort();
    I2C::OpenPort(com_port->Text());
    ConversionPending = false;
}

void TForm1::ic_addrChange(TObject*)
{
    ConversionPending = false;
    temp->SetCaption(kNoReading);
    Application->SetTitle(kNoReading);
    SensorAddress = static_cast<std::uint8_t>(ic_addr->ItemIndex());
}

void TForm1::FormClose(TObject*, TCloseAction&)
{
    I2C::ClosePort();
}

void ShowTemperature()
{
    double t = 0;
    const bool ok = Sensor::ReadTemperature(SensorAddress, t);
    const std::string text = DisplayText(ok, t);
    Form1->temp->SetCaption(text);
    Application->SetTitle(text);
}

void StartConversionAtSelected()
{
    Sensor::StartConversion(SensorAddress);
}

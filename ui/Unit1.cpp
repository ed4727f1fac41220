#include "ui/Unit1.h"

#include <algorithm>

#include "bus/I2C.h"
#include "bus/PortList.h"
#include "sensor/Diagnosis.h"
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
        .Method("ic_addrChange", this, &TForm1::ic_addrChange)
        .Method("com_portDropDown", this, &TForm1::com_portDropDown);
    ReadForm(Form1Resource, published);
}

void TForm1::FormCreate(TObject*)
{
    SensorAddress = static_cast<std::uint8_t>(ic_addr->ItemIndex());
    I2C::OpenPort(com_port->Text());
    ConversionPending = false;
    RefreshPortList();
    ShowWaitingHint();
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
    ShowWaitingHint();
}

void TForm1::ic_addrChange(TObject*)
{
    ConversionPending = false;
    temp->SetCaption(kNoReading);
    Application->SetTitle(kNoReading);
    SensorAddress = static_cast<std::uint8_t>(ic_addr->ItemIndex());
    ShowWaitingHint();
}

// Opening the list finds the ports again: an adapter plugged in since shows.
void TForm1::com_portDropDown(TObject*)
{
    RefreshPortList();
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
    // Before the tick's next start, which forgets the failed driver calls
    // this reading saw.
    Form1->temp->SetHint(Diagnosis::Hint(Form1->com_port->Text(), SensorAddress, ok));
}

void StartConversionAtSelected()
{
    Sensor::StartConversion(SensorAddress);
}

void RefreshPortList()
{
    Forms::TComboBox& list = *Form1->com_port;
    const std::string selected = list.Text();
    std::vector<std::string> items;
    for (const PortList::Port& port : PortList::Listed())
        items.push_back(port.name);
    auto at = std::find(items.begin(), items.end(), selected);
    if (at == items.end() && !selected.empty())
        at = items.insert(items.begin() + std::min<std::size_t>(list.ItemIndex(), items.size()), selected);
    if (items == list.Items())
        return;
    list.SetItems(items);
    list.SetItemIndex(at == items.end() ? -1 : static_cast<int>(at - items.begin()));
}

void ShowWaitingHint()
{
    Form1->temp->SetHint(Diagnosis::Waiting(Form1->com_port->Text(), SensorAddress));
}

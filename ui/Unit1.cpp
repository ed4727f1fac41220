#include "ui/Unit1.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "bus/PortList.h"
#include "sensor/DisplayText.h"
#include "ui/Unit1Resource.h"

using Forms::Application;
using Forms::TCloseAction;
using Forms::TObject;

TForm1* Form1 = nullptr;

bool ConversionPending = false;
std::uint8_t SensorAddress = 0;
Forms::TWorkerThread* BusThread = nullptr;

namespace {

// On the main thread only.
bool tickRunning = false;  // a tick's bus work was asked for and is not over
unsigned changes = 0;      // changes of port or address so far
std::vector<PortList::Port> listedPorts;  // as the port list was last read
// Each item of the list as shown, and the name of its port.
std::vector<std::pair<std::string, std::string>> itemPorts;

// What the list shows for a port: its name, and for a port the bit-bang back
// end drives, the chip too: "ttyUSB0 (FTDI FT232R, bit-bang)".
std::string ItemOf(const PortList::Port& port)
{
    return port.bitBang ? port.name + " (" + PortList::LineWords(port) + ")" : port.name;
}

// The name of the port whose item is selected.
std::string SelectedPort()
{
    const std::string item = Form1->com_port->Text();
    for (const auto& [shown, name] : itemPorts)
        if (shown == item)
            return name;
    return item;
}

BusWork::Selection Selected()
{
    const std::string port = SelectedPort();
    const auto listed = std::find_if(listedPorts.begin(), listedPorts.end(),
                                     [&](const PortList::Port& p) { return p.name == port; });
    return {port, SensorAddress,
            listed != listedPorts.end() ? *listed : PortList::Port{port, "", "", "", PortList::Cts::Unknown}};
}

// Has the bus thread do work, then shows the hint it gives, unless the
// port or the address changed again in the meantime.
void ShowHintOf(std::function<std::string()> work)
{
    const unsigned change = changes;
    BusThread->Post([work = std::move(work), change] {
        const std::string hint = work();
        BusThread->Queue([hint, change] {
            if (change == changes)
                Form1->temp->SetHint(hint);
        });
    });
}

// Back on the main thread at the end of a tick's bus work.
void TickDone(const BusWork::TickEnd& end, unsigned change)
{
    tickRunning = false;
    if (change != changes)
        return;  // the change started the cycle afresh already
    if (end.restarted)
        ConversionPending = false;
    if (!end.hint.empty())
        Form1->temp->SetHint(end.hint);
}

// The bus work of a tick, on the bus thread: the reading is shown as soon
// as it is made, before the next conversion is started.
void TickOnBus(const BusWork::Selection& at, bool read, unsigned change)
{
    const BusWork::TickEnd end = BusWork::Tick(at, read, [change](const BusWork::Reading& reading) {
        BusThread->Queue([reading, change] {
            if (change == changes)
                ShowTemperature(reading);
        });
    });
    BusThread->Queue([end, change] { TickDone(end, change); });
}

// A change of port or address: the cycle starts afresh, and nothing of an
// earlier tick is shown any more.
void RestartCycle()
{
    ++changes;
    ConversionPending = false;
    ShowTemperature({kNoReading, ""});
}

}  // namespace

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

// The port is open when the window first shows: FormCreate waits for its
// open, which costs three driver calls.
void TForm1::FormCreate(TObject*)
{
    SensorAddress = static_cast<std::uint8_t>(ic_addr->ItemIndex());
    BusThread = new Forms::TWorkerThread(this);
    tickRunning = false;
    RefreshPortList();  // the first open learns the adapter as its driver is listed
    const BusWork::Selection at = Selected();
    ShowHintOf([at] { return BusWork::Open(at); });
    ConversionPending = false;
    BusThread->WaitForIdle();
}

// A tick reads what the tick before started, then starts the next
// conversion: a reading always comes from a conversion one tick old, on the
// port and address selected now. A tick that comes while the last one's bus
// work is still under way is dropped, as a late WM_TIMER is: no backlog.
void TForm1::Timer1Timer(TObject*)
{
    if (tickRunning)
        return;
    tickRunning = true;
    const bool read = ConversionPending;
    ConversionPending = true;
    const BusWork::Selection at = Selected();
    const unsigned change = changes;
    BusThread->Post([at, read, change] { TickOnBus(at, read, change); });
}

// The old port is closed after the bus work under way, between transactions.
void TForm1::com_portChange(TObject*)
{
    RestartCycle();
    const BusWork::Selection at = Selected();
    ShowHintOf([at] { return BusWork::Reopen(at); });
}

void TForm1::ic_addrChange(TObject*)
{
    RestartCycle();
    SensorAddress = static_cast<std::uint8_t>(ic_addr->ItemIndex());
    ShowWaitingHint();
}

// Opening the list finds the ports again: an adapter plugged in since shows.
void TForm1::com_portDropDown(TObject*)
{
    RefreshPortList();
}

// Waits for the bus work under way (at most a tick's), drops what was asked
// for after it, and closes the port; nothing touches the port after this.
void TForm1::FormClose(TObject*, TCloseAction&)
{
    BusThread->CancelPending();
    BusThread->Post([] { BusWork::Close(); });
    BusThread->WaitForIdle();
    BusThread->Terminate();
    BusThread->WaitFor();
}

void ShowTemperature(const BusWork::Reading& reading)
{
    Form1->temp->SetCaption(reading.text);
    Application->SetTitle(reading.text);
    if (!reading.hint.empty())
        Form1->temp->SetHint(reading.hint);
}

void RefreshPortList()
{
    Forms::TComboBox& list = *Form1->com_port;
    const std::string selected = list.Text();
    const std::string selectedPort = SelectedPort();
    std::vector<std::string> items;
    std::vector<std::pair<std::string, std::string>> ports;
    // A port whose driver never reports CTS cannot carry the bus: not
    // offered (the probe's --list shows it, with the reason).
    listedPorts = PortList::Listed();
    for (const PortList::Port& port : listedPorts)
        if (port.cts != PortList::Cts::Never) {
            items.push_back(ItemOf(port));
            ports.emplace_back(items.back(), port.name);
        }
    auto at = std::find(items.begin(), items.end(), selected);
    if (at == items.end() && !selected.empty()) {
        at = items.insert(items.begin() + std::min<std::size_t>(list.ItemIndex(), items.size()), selected);
        ports.emplace_back(selected, selectedPort);
    }
    itemPorts = std::move(ports);
    if (items == list.Items())
        return;
    list.SetItems(items);
    list.SetItemIndex(at == items.end() ? -1 : static_cast<int>(at - items.begin()));
}

void ShowWaitingHint()
{
    const BusWork::Selection at = Selected();
    ShowHintOf([at] { return BusWork::Waiting(at); });
}

// The window on the Win32 widget set, run under Wine with an X display: the
// form's frame, size, place and owner, the application window behind the
// taskbar button, the lists as the combo boxes they are, the change events
// as the controls raise them for the user's keys and clicks, the cycle on
// real WM_TIMER messages through the program's message loop, minimising,
// the ways to close, and log-off. The chips are simulated.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/Simulation.h"
#include "tests/WindowFixture.h"
#include "ui/Unit1.h"
#include "ui/win32/Win32WidgetSet.h"

namespace {

using namespace std::chrono_literals;
using Win32Forms::Scale;

const std::wstring kCaption = L"DS1621/1624";
const std::wstring kPlaceholder = L"---.---\u00B0C";
const std::wstring kReading = L"21.500\u00B0C";

// ---- what the window system holds ---------------------------------------------

std::wstring TextOf(HWND window)
{
    // The length leaves out the terminator, but the buffer needs room for it: for the 11
    // characters of the caption 12 are allocated, and the resize cuts the text back to the 11
    // copied.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Window class names ignore case, so the name is raised to capitals and the tests compare with
// COMBOBOX whatever spelling the system reports.
std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    std::wstring s = name;
    std::transform(s.begin(), s.end(), s.begin(), ::towupper);
    return s;
}

LONG_PTR StyleOf(HWND window) { return ::GetWindowLongPtrW(window, GWL_STYLE); }
LONG_PTR ExStyleOf(HWND window) { return ::GetWindowLongPtrW(window, GWL_EXSTYLE); }

// Reads the items from the control itself, not from the form layer, so a difference between the
// two shows up.
std::vector<std::wstring> ItemsOf(HWND combo)
{
    std::vector<std::wstring> items;
    const auto n = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        std::wstring text(static_cast<std::size_t>(::SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            ::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
        items.push_back(text);
    }
    return items;
}

// Gives -1 when nothing is selected, as the control does.
int Selection(HWND combo) { return static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0)); }

// A child's window rectangle in its parent's client coordinates.
RECT PlaceIn(HWND child, HWND parent)
{
    // GetWindowRect answers in screen coordinates. The rectangle is then mapped as two points, its
    // corners, from the screen (the null window) to the parent.
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

LOGFONTW FontOf(HFONT font)
{
    LOGFONTW lf{};
    ::GetObjectW(font, sizeof lf, &lf);
    return lf;
}

// GetMenuState gives -1 for a command the menu does not have. A greyed command is still found, so
// this tests presence and not whether it can be picked.
bool HasCommand(HMENU menu, UINT command)
{
    return ::GetMenuState(menu, command, MF_BYCOMMAND) != static_cast<UINT>(-1);
}

// ---- what the user does ------------------------------------------------------

void Key(HWND target, UINT key)
{
    ::SendMessageW(target, WM_KEYDOWN, key, 1);
    ::SendMessageW(target, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

// Alt held with the key: the system key messages.
void AltKey(HWND target, UINT key)
{
    ::SendMessageW(target, WM_SYSKEYDOWN, key, 0x20000001);
    ::SendMessageW(target, WM_SYSKEYUP, key, static_cast<LPARAM>(0xE0000001u));
}

// A click on an item of the open list (the list window the combo box drops).
void ClickItem(HWND combo, int item)
{
    // The dropped list is a window of its own, which only GetComboBoxInfo names; the clicks go
    // there and not to the combo box.
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    // A failed assertion leaves only this function: the test is marked as failed, but its next
    // steps still run.
    ASSERT_TRUE(::GetComboBoxInfo(combo, &info));
    ASSERT_TRUE(::IsWindowVisible(info.hwndList)) << "the list is not open";
    RECT r{};
    ::SendMessageW(info.hwndList, LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
    // The middle of the item in the list's client coordinates. With rows 13 pixels high, item 2
    // covers 26 to 39 and is clicked at y = 32.
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ::SendMessageW(info.hwndList, WM_MOUSEMOVE, 0, at);
    ::SendMessageW(info.hwndList, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(info.hwndList, WM_LBUTTONUP, 0, at);
}

// ---- the program's message loop, with a probe ------------------------------------

// Runs TApplication::Run with a probe that the loop itself calls every
// 20 ms: a thread timer, whose WM_TIMER has no window and reaches the probe
// through DispatchMessage. The probe returns false when it has done its
// part. A loop still running after 15 s is ended and the test fails.
class LoopProbe {
public:
    using Probe = std::function<bool()>;

    // A timer callback gets no pointer of ours, so the probe is reached through static members and
    // only one Run can be active at a time. The tests check their results after this returns, when
    // the loop has ended.
    static void Run(Forms::TApplication& app, Probe probe)
    {
        current_ = &probe;
        done_ = false;
        start_ = ::GetTickCount64();
        app_ = &app;
        // Without a window the system ignores the id passed in and returns a new one, which
        // KillTimer needs.
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &LoopProbe::OnTimer);
        app.Run();
        ::KillTimer(nullptr, timer);
        // The pointer refers to the parameter of this call, so it must not outlive it.
        current_ = nullptr;
    }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
    {
        if (!current_)
            return;
        // Checked even when the probe is done: a loop that ignores the close request is caught
        // here too. The null pointer set below keeps the failure from being reported again on the
        // next timer message.
        if (::GetTickCount64() - start_ > 15000) {
            ADD_FAILURE() << "the message loop was still running after 15 s";
            current_ = nullptr;
            app_->Terminate();
            return;
        }
        // Once the probe has returned false it is not called again, so its last step, usually a
        // close request, is made once.
        if (!done_)
            done_ = !(*current_)();
    }

    static inline Probe* current_ = nullptr;
    static inline bool done_ = false;
    static inline ULONGLONG start_ = 0;
    static inline Forms::TApplication* app_ = nullptr;
};

// Every message the loop takes from the queue, as a thread hook sees it.
class MessageWatch {
public:
    // A hook of this kind sees messages taken from the queue, not those delivered by SendMessage.
    // The procedure lies in this program and watches its own thread, so no module handle is
    // needed.
    MessageWatch() { hook_ = ::SetWindowsHookExW(WH_GETMESSAGE, &MessageWatch::OnMessage, nullptr, ::GetCurrentThreadId()); }
    ~MessageWatch()
    {
        ::UnhookWindowsHookEx(hook_);
        // The list is static, because the hook procedure has no object; it is emptied so that the
        // next watch starts from nothing.
        seen_.clear();
    }
    // A copy would remove the same hook a second time and empty the list under the original.
    MessageWatch(const MessageWatch&) = delete;
    MessageWatch& operator=(const MessageWatch&) = delete;

    static int Count(UINT message, HWND window)
    {
        return static_cast<int>(std::count_if(seen_.begin(), seen_.end(), [&](const MSG& m) {
            return m.message == message && m.hwnd == window;
        }));
    }

private:
    static LRESULT CALLBACK OnMessage(int code, WPARAM wParam, LPARAM lParam)
    {
        // A message that is only peeked at stays in the queue and passes the hook again, so it is
        // recorded at its removal alone.
        if (code == HC_ACTION && wParam == PM_REMOVE)
            seen_.push_back(*reinterpret_cast<const MSG*>(lParam));
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    HHOOK hook_ = nullptr;
    static inline std::vector<MSG> seen_;
};

// ---- the fixture -------------------------------------------------------------------

class Win32Window : public WindowOnTwoPorts {
protected:
    void SetUp() override
    {
        WindowOnTwoPorts::SetUp();
        // The base fixture has created the form by now. Its peers are cast to the Win32 classes to
        // reach their window handles, and the assertion stops before a null one is used.
        appPeer = dynamic_cast<Win32Forms::Application*>(&app.Peer());
        window = dynamic_cast<Win32Forms::Window*>(&Form1->Peer());
        temp = dynamic_cast<Win32Forms::Label*>(&Form1->temp->Peer());
        label1 = dynamic_cast<Win32Forms::Label*>(&Form1->Label1->Peer());
        auto* timer = dynamic_cast<Win32Forms::Timer*>(&Form1->Timer1->Peer());
        auto* icAddr = dynamic_cast<Win32Forms::ComboBox*>(&Form1->ic_addr->Peer());
        auto* comPort = dynamic_cast<Win32Forms::ComboBox*>(&Form1->com_port->Peer());
        ASSERT_TRUE(appPeer && window && temp && label1 && timer && icAddr && comPort);
        appWindow = appPeer->Handle();
        form = window->Handle();
        timerWindow = timer->Handle();
        ic_addr = icAddr->Handle();
        com_port = comPort->Handle();

        // Put in place after creation, so a handler run during creation is not in the counts; the
        // record of the simulated port has to show that.
        CountHandlerRuns();
    }

    // Stands in for a handler: counts its runs, then runs it.
    template <class... Args>
    class Counted : public Forms::TObject {
    public:
        // The handler is saved before the event is pointed at this object. The event keeps the
        // address of this object, so it must not move; the fixture therefore builds its counters
        // in place inside the optionals.
        Counted(Forms::TMethod<Args...>& event, int& runs) : handler_(event), runs_(runs)
        {
            event = Forms::TMethod<Args...>(this, &Counted::Run);
        }
        void Run(Args... args)
        {
            // Counted before the handler runs, so the count stands whatever the handler goes on to
            // do.
            ++runs_;
            // A reference parameter, such as the close action, is handed on as a reference, so
            // what the handler decides reaches the form.
            handler_(args...);
        }

    private:
        Forms::TMethod<Args...> handler_;
        int& runs_;
    };

    // The change handlers and FormClose, counted as they run.
    void CountHandlerRuns()
    {
        portCounter.emplace(Form1->com_port->OnChange, portChanges);
        addressCounter.emplace(Form1->ic_addr->OnChange, addressChanges);
        closeCounter.emplace(Form1->OnClose, formCloses);
    }

    int Px(int design) const { return Scale(design, 96); }

    // Runs what is queued the way the program's loop does: Tab keys to the
    // form, everything else to its window.
    // The bus work the handlers asked for is let finish, and what it found
    // shown.
    void Settle() const
    {
        // A message that IsDialogMessage has handled must not be dispatched as well, or a Tab key
        // would act twice. The bus is settled last, because the handlers run by these messages are
        // what give it work.
        MSG m;
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (::IsDialogMessageW(form, &m))
                continue;
            ::TranslateMessage(&m);
            ::DispatchMessageW(&m);
        }
        SettleBus();
    }

    // A tick of the cycle in simulated time, as the loop would run it.
    void Tick()
    {
        // The clock moves first, so the handler finds its second already over. A reading takes two
        // ticks: the first starts a conversion, and the second reads its result and starts the
        // next.
        Sim::Clock::Advance(1000ms);
        Form1->Timer1Timer(Form1->Timer1);
        SettleBus();
    }

    // Counts since the adapter was created or its record was last cleared.
    static std::size_t CountCalls(const Sim::Adapter& a, Sim::Call call)
    {
        return static_cast<std::size_t>(std::count_if(a.Record().begin(), a.Record().end(),
                                                      [call](const Sim::Sample& s) { return s.call == call; }));
    }

    // Borrowed from the form and the application. When a test has run the loop to its end, Form1
    // is null and the form's peers are gone with it; from then on only the counters, the adapters
    // and the bare handle values may be used.
    Win32Forms::Application* appPeer = nullptr;
    Win32Forms::Window* window = nullptr;
    Win32Forms::Label* temp = nullptr;
    Win32Forms::Label* label1 = nullptr;
    HWND appWindow = nullptr, form = nullptr, timerWindow = nullptr, ic_addr = nullptr, com_port = nullptr;
    int portChanges = 0, addressChanges = 0, formCloses = 0;
    std::optional<Counted<Forms::TObject*>> portCounter, addressCounter;
    std::optional<Counted<Forms::TObject*, Forms::TCloseAction&>> closeCounter;
};

// ---- the form ------------------------------------------------------------------

TEST_F(Win32Window, FormIsAFixedTopMostDialogOfTheDesignedSize)
{
    EXPECT_EQ(TextOf(form), kCaption);

    const LONG_PTR style = StyleOf(form);
    // WS_CAPTION is made of two bits, and one of them alone means another kind of border, so the
    // value is compared and not just tested for non-zero.
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU) << "close box";
    EXPECT_FALSE(style & WS_THICKFRAME) << "resizable";
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_CHILD);

    const LONG_PTR ex = ExStyleOf(form);
    EXPECT_TRUE(ex & WS_EX_DLGMODALFRAME);
    EXPECT_TRUE(ex & WS_EX_TOPMOST);
    EXPECT_FALSE(ex & WS_EX_APPWINDOW) << "a taskbar button of its own";
    EXPECT_FALSE(ex & WS_EX_TOOLWINDOW);

    RECT client{};
    ::GetClientRect(form, &client);
    // The designed size is that of the client area; frame and caption come on top of it.
    EXPECT_EQ(client.right, Px(169));
    EXPECT_EQ(client.bottom, Px(96));

    // The window menu of a window that cannot change its size.
    HMENU menu = ::GetSystemMenu(form, FALSE);
    EXPECT_TRUE(HasCommand(menu, SC_CLOSE));
    EXPECT_TRUE(HasCommand(menu, SC_MOVE));
    for (UINT gone : {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE})
        EXPECT_FALSE(HasCommand(menu, gone)) << std::hex << gone;

    EXPECT_NE(::SendMessageW(form, WM_GETICON, ICON_BIG, 0), 0) << "the program's icon";
}

TEST_F(Win32Window, FormIsCentredOnTheDesktopWhenFirstShownOnly)
{
    Form1->Show();
    RECT r{};
    ::GetWindowRect(form, &r);
    // The middle of all screens together. With two screens 1920 wide, the first at 0, that is
    // 1920; if the second lies to the left, at -1920, it is 0.
    const int desktopX = ::GetSystemMetrics(SM_XVIRTUALSCREEN) + ::GetSystemMetrics(SM_CXVIRTUALSCREEN) / 2;
    const int desktopY = ::GetSystemMetrics(SM_YVIRTUALSCREEN) + ::GetSystemMetrics(SM_CYVIRTUALSCREEN) / 2;
    // One pixel of play, since halving an odd size rounds.
    EXPECT_NEAR((r.left + r.right) / 2, desktopX, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, desktopY, 1);

    ::SetWindowPos(form, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The form was moved to 10, 20 above; a second centring on this next Show would take it away
    // from there.
    Form1->Hide();
    Form1->Show();
    ::GetWindowRect(form, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
}

TEST_F(Win32Window, TheLabelsUseTheirFontsAndTheLayout)
{
    EXPECT_EQ(temp->Text(), kPlaceholder) << "as UTF-16, with U+00B0";
    const RECT t = temp->Bounds();
    EXPECT_EQ(t.left, Px(8));
    EXPECT_EQ(t.top, Px(16));
    EXPECT_EQ(t.right - t.left, Px(153));
    EXPECT_EQ(t.bottom - t.top, Px(33));
    EXPECT_TRUE(temp->Transparent());
    // Only the flags in the mask are compared. Left and top alignment have the value 0 and cannot
    // be tested for, so the flags that would override them have to be absent.
    EXPECT_EQ(temp->DrawFlags() & (DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_BOTTOM | DT_WORDBREAK),
              UINT{DT_CENTER | DT_SINGLELINE});
    EXPECT_EQ(temp->TextColor(), ::GetSysColor(COLOR_WINDOWTEXT));

    const LOGFONTW big = FontOf(temp->Font());
    EXPECT_STREQ(big.lfFaceName, L"Verdana");
    // A negative height asks for the height of the characters, a positive one for that of the
    // whole line cell.
    EXPECT_EQ(big.lfHeight, -Px(21));
    EXPECT_EQ(big.lfWeight, FW_BOLD);
    EXPECT_EQ(big.lfCharSet, EASTEUROPE_CHARSET);

    // Label1 and the lists: the form's font.
    for (HFONT f : {label1->Font(), reinterpret_cast<HFONT>(::SendMessageW(com_port, WM_GETFONT, 0, 0))}) {
        // The label is asked through its class and the combo box by message, so both routes have
        // to lead to the same font.
        const LOGFONTW small = FontOf(f);
        EXPECT_STREQ(small.lfFaceName, L"MS Sans Serif");
        EXPECT_EQ(small.lfHeight, -Px(11));
        EXPECT_EQ(small.lfWeight, FW_NORMAL);
        EXPECT_EQ(small.lfCharSet, DEFAULT_CHARSET);
    }
    EXPECT_FALSE(label1->Text().empty());
    EXPECT_EQ(label1->Bounds().top, Px(80));
}

// The form drawn as it is on the screen (WM_PRINTCLIENT into a bitmap): the
// button face everywhere, and the reading in the window-text colour, centred
// in temp's rectangle and at its top, on one line.
TEST_F(Win32Window, TempIsDrawnCentredOverTheButtonFace)
{
    // The placeholder would be narrower and not what is measured below, so two ticks bring a real
    // reading first.
    Tick();
    Tick();
    ASSERT_EQ(temp->Text(), kReading);

    RECT client{};
    ::GetClientRect(form, &client);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = client.right;
    bi.bmiHeader.biHeight = -client.bottom;  // rows from the top
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    ::SendMessageW(form, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    ::GdiFlush();
    // GDI may hold drawing back in a batch, so the bits may be read only after the flush above.
    // Rows of 32-bit pixels have no padding, which lets the lambda find a pixel at y * width + x.
    const auto* px = static_cast<const std::uint32_t*>(bits);
    const auto at = [&](int x, int y) {
        const std::uint32_t v = px[y * client.right + x];  // 0x00RRGGBB
        // The bitmap keeps red in the higher byte and a COLORREF in the lowest: 0x00FF8000 is
        // split into FF, 80 and 00 and comes out as 0x000080FF.
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    };

    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const COLORREF ink = ::GetSysColor(COLOR_WINDOWTEXT);
    const RECT t = temp->Bounds();
    const RECT l = label1->Bounds();
    // Starts inside out, so the first drawn pixel sets all four sides. Right and bottom lie one
    // past the last pixel, hence the x + 1 and y + 1 below.
    RECT drawn{client.right, client.bottom, -1, -1};
    int inkPixels = 0, outside = 0;
    for (int y = 0; y < client.bottom; ++y) {
        for (int x = 0; x < client.right; ++x) {
            if (at(x, y) == face)
                continue;
            const POINT p{x, y};
            if (::PtInRect(&l, p))
                continue;  // Label1's text
            if (!::PtInRect(&t, p)) {
                // The lists do not count here: they are child windows, and WM_PRINTCLIENT was sent
                // without PRF_CHILDREN.
                ++outside;
                continue;
            }
            drawn = RECT{std::min<LONG>(drawn.left, x), std::min<LONG>(drawn.top, y),
                         std::max<LONG>(drawn.right, x + 1), std::max<LONG>(drawn.bottom, y + 1)};
            // Smoothed edges of letters are mixtures of both colours. They widen the drawn
            // rectangle but are not counted as ink.
            if (at(x, y) == ink)
                ++inkPixels;
        }
    }
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);

    EXPECT_EQ(outside, 0) << "pixels other than the button face outside the labels";
    // Stops when no text was drawn, since the rectangle would still be inside out and the checks
    // below would mean nothing.
    ASSERT_GT(inkPixels, 20) << "no text in the window-text colour";
    EXPECT_NEAR((drawn.left + drawn.right) / 2.0, (t.left + t.right) / 2.0, 3.0) << "not centred";
    EXPECT_LT(drawn.top - t.top, Px(8)) << "not at the top";
    // Two lines of a font 21 high cannot fit into 24, so this proves a single line.
    EXPECT_LE(drawn.bottom - drawn.top, Px(24)) << "more than one line";
    EXPECT_GT(drawn.right - drawn.left, Px(60)) << "not the whole reading";
}

// ---- the application window ----------------------------------------------------

TEST_F(Win32Window, ApplicationWindowOwnsTheTaskbarButtonAndTheForm)
{
    // An owned window has no taskbar button by default and is hidden when its owner is minimised;
    // the minimising tests rest on this link.
    EXPECT_EQ(::GetWindow(form, GW_OWNER), appWindow);
    EXPECT_EQ(::GetWindow(appWindow, GW_OWNER), nullptr);

    const LONG_PTR style = StyleOf(appWindow);
    for (LONG_PTR bit : {LONG_PTR{WS_POPUP}, LONG_PTR{WS_CAPTION}, LONG_PTR{WS_SYSMENU}, LONG_PTR{WS_MINIMIZEBOX}})
        EXPECT_EQ(style & bit, bit) << std::hex << bit;
    EXPECT_FALSE(ExStyleOf(appWindow) & WS_EX_TOOLWINDOW) << "tool windows have no taskbar button";

    RECT r{};
    ::GetWindowRect(appWindow, &r);
    // The window has to be visible to get its button, so it is given no size instead of being
    // hidden.
    EXPECT_EQ(r.right - r.left, 0);
    EXPECT_EQ(r.bottom - r.top, 0);

    EXPECT_EQ(TextOf(appWindow), kCaption);
    EXPECT_NE(::SendMessageW(appWindow, WM_GETICON, ICON_BIG, 0), 0);

    // The button's menu.
    HMENU menu = ::GetSystemMenu(appWindow, FALSE);
    for (UINT kept : {SC_RESTORE, SC_MINIMIZE, SC_CLOSE})
        EXPECT_TRUE(HasCommand(menu, kept)) << std::hex << kept;
    for (UINT gone : {SC_MAXIMIZE, SC_SIZE})
        EXPECT_FALSE(HasCommand(menu, gone)) << std::hex << gone;

    // Visible, with its button, once the main form shows.
    EXPECT_FALSE(::IsWindowVisible(appWindow));
    Form1->Show();
    // Asks for the visible style, which a window of size zero has as well.
    EXPECT_TRUE(::IsWindowVisible(appWindow));
    EXPECT_TRUE(::IsWindowVisible(form));
}

TEST_F(Win32Window, TitleFollowsTheDisplayWhileTheCaptionStays)
{
    Tick();
    // The first tick only starts a conversion, so the title does not change yet.
    EXPECT_EQ(TextOf(appWindow), kCaption);
    Tick();
    EXPECT_EQ(temp->Text(), kReading);
    EXPECT_EQ(TextOf(appWindow), kReading) << "as UTF-16, with U+00B0";
    EXPECT_EQ(TextOf(form), kCaption);

    // End moves the closed list to its last item, ADDR7. The change handler then puts the
    // placeholder in place of the old reading, without waiting for a tick.
    Key(ic_addr, VK_END);
    Settle();
    EXPECT_EQ(temp->Text(), kPlaceholder);
    EXPECT_EQ(TextOf(appWindow), kPlaceholder);
    EXPECT_EQ(TextOf(form), kCaption);
}

// ---- the lists -----------------------------------------------------------------

TEST_F(Win32Window, ListsAreDropDownListsWithTheFirstItemSelected)
{
    struct Expected {
        HWND combo;
        // Left, top, width and height as designed. The height is not compared below; the height of
        // an item is checked instead.
        Forms::TRect design;
        std::vector<std::wstring> items;
    };
    const Expected lists[] = {
        {com_port, {8, 56, 73, 21}, {L"COM1", L"COM2", L"COM3", L"COM4"}},
        {ic_addr, {88, 56, 73, 21}, {L"ADDR0", L"ADDR1", L"ADDR2", L"ADDR3", L"ADDR4", L"ADDR5", L"ADDR6", L"ADDR7"}},
    };
    for (const Expected& e : lists) {
        SCOPED_TRACE(e.items.front());
        EXPECT_EQ(ClassOf(e.combo), L"COMBOBOX");
        const LONG_PTR style = StyleOf(e.combo);
        // The two lowest bits hold the kind of combo box as a number from 1 to 3, so the value has
        // to be compared: testing for any bit would accept the editable kinds.
        EXPECT_EQ(style & 3, CBS_DROPDOWNLIST) << "pick only";
        EXPECT_TRUE(style & WS_TABSTOP);
        EXPECT_EQ(::GetParent(e.combo), form);
        EXPECT_EQ(ItemsOf(e.combo), e.items);
        EXPECT_EQ(Selection(e.combo), 0);
        EXPECT_EQ(::SendMessageW(e.combo, CB_GETITEMHEIGHT, 0, 0), Px(13));

        const RECT r = PlaceIn(e.combo, form);
        EXPECT_EQ(r.left, Px(e.design.Left));
        EXPECT_EQ(r.top, Px(e.design.Top));
        EXPECT_EQ(r.right - r.left, Px(e.design.Width));

        // Open, the list shows every item without scrolling.
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        ASSERT_TRUE(::GetComboBoxInfo(e.combo, &info));
        ::SendMessageW(e.combo, CB_SHOWDROPDOWN, TRUE, 0);
        RECT list{};
        ::GetClientRect(info.hwndList, &list);
        // For the eight addresses the open list has to be at least 8 * 13 = 104 pixels high.
        EXPECT_GE(list.bottom, static_cast<LONG>(e.items.size()) * Px(13));
        ::SendMessageW(e.combo, CB_SHOWDROPDOWN, FALSE, 0);
    }
    Settle();
    EXPECT_EQ(portChanges + addressChanges, 0) << "opening and closing a list is no selection";
}

TEST_F(Win32Window, PortListComesFirstInTabOrder)
{
    // Dialog navigation follows the order of the child windows, and GW_CHILD gives the first of
    // them. With two tab stops, going on from the last comes back to the first, and so does going
    // backwards.
    EXPECT_EQ(::GetWindow(form, GW_CHILD), com_port) << "the first child: where Tab starts";
    EXPECT_EQ(::GetNextDlgTabItem(form, com_port, FALSE), ic_addr);
    EXPECT_EQ(::GetNextDlgTabItem(form, ic_addr, FALSE), com_port);
    EXPECT_EQ(::GetNextDlgTabItem(form, com_port, TRUE), ic_addr);
}

TEST_F(Win32Window, FocusGoesToThePortListWheneverTheFormBecomesActive)
{
    Form1->Show();
    Settle();
    EXPECT_EQ(::GetActiveWindow(), form);
    EXPECT_EQ(::GetFocus(), com_port);

    ::SetFocus(ic_addr);
    // A window of the same thread, so that activating it takes the activation from the form. The
    // focus was put on the address list before, which tells a focus set anew on the port list from
    // one merely restored.
    HWND other = ::CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                   nullptr, nullptr, nullptr);
    ::SetActiveWindow(other);
    EXPECT_NE(::GetFocus(), ic_addr);
    ::SetActiveWindow(form);
    EXPECT_EQ(::GetFocus(), com_port);
    ::DestroyWindow(other);
}

TEST_F(Win32Window, CreationAndTheProgramsSelectionsRaiseNoChange)
{
    Settle();
    // The record goes back to creation. A change raised while the lists were filled would have
    // closed and reopened the port, and this count would be higher.
    EXPECT_EQ(CountCalls(*com1, Sim::Call::Open), 1u) << "opened once, by FormCreate";
    EXPECT_EQ(CountCalls(*com1, Sim::Call::Close), 0u);
    EXPECT_EQ(portChanges + addressChanges, 0);

    // The selection is set in both ways open to a program, through the form layer and by message
    // to the control. Windows reports neither as a change.
    Form1->com_port->SetItemIndex(1);
    Form1->ic_addr->SetItemIndex(4);
    ::SendMessageW(com_port, CB_SETCURSEL, 3, 0);
    ::SendMessageW(ic_addr, CB_SETCURSEL, 7, 0);
    Settle();
    EXPECT_EQ(portChanges + addressChanges, 0);
    EXPECT_EQ(CountCalls(*com1, Sim::Call::Close), 0u);
    EXPECT_FALSE(com2->IsOpen());
    EXPECT_EQ(TextOf(appWindow), kCaption);
}

// What the user does to the port list, and what the program then sees: the
// selection, the change handler's runs, and which simulated port is open.
enum class Act { Down, OpenList, Return, Escape, AltDown, Click0, Click2 };

// One row of user actions and their outcome. The two counts can differ: with two arrow keys the
// handler runs twice, but COM1 is closed only once, since the second change leaves COM2.
struct UserSelection {
    const char* name;
    std::vector<Act> acts;
    int selected;     // the item selected afterwards
    int changeRuns;   // com_portChange
    int com1Closes;   // by com_portChange, on the wire
};

void PrintTo(const UserSelection& s, std::ostream* os) { *os << s.name; }

// Plays the acts on the real port list. Each act is settled before the next, so a handler's work
// on the bus is over and the following key meets a finished state.
class Win32UserSelection : public Win32Window, public ::testing::WithParamInterface<UserSelection> {
protected:
    void Do(Act act)
    {
        switch (act) {
        case Act::Down: Key(com_port, VK_DOWN); break;
        case Act::OpenList: Key(com_port, VK_F4); break;
        case Act::Return: Key(com_port, VK_RETURN); break;
        case Act::Escape: Key(com_port, VK_ESCAPE); break;
        case Act::AltDown: AltKey(com_port, VK_DOWN); break;
        case Act::Click0: ClickItem(com_port, 0); break;
        case Act::Click2: ClickItem(com_port, 2); break;
        }
        Settle();
    }
};

TEST_P(Win32UserSelection, RunsTheChangeHandlerOncePerSelection)
{
    Form1->Show();
    Settle();
    for (Act act : GetParam().acts)
        Do(act);

    const int selected = GetParam().selected;
    EXPECT_EQ(Selection(com_port), selected);
    EXPECT_EQ(portChanges, GetParam().changeRuns);
    // The control was asked above; here the form layer has to agree with it, or a handler would
    // open the wrong port.
    EXPECT_EQ(Form1->com_port->ItemIndex(), selected) << "the form layer knows the selection";
    // The handler closed and opened the port that is selected now (COM3 has
    // no adapter).
    EXPECT_EQ(com1->IsOpen(), selected == 0);
    EXPECT_EQ(com2->IsOpen(), selected == 1);
    // Picking the same item twice closes COM1 twice and opens it again each time, so it is open in
    // the end with two closes on record.
    EXPECT_EQ(CountCalls(*com1, Sim::Call::Close), static_cast<std::size_t>(GetParam().com1Closes));
}

INSTANTIATE_TEST_SUITE_P(
    PortList, Win32UserSelection,
    ::testing::Values(
        UserSelection{"arrow key on the closed list", {Act::Down}, 1, 1, 1},
        UserSelection{"open, Return: the same item again", {Act::OpenList, Act::Return}, 0, 1, 1},
        UserSelection{"Alt+Down, Return: the same item again", {Act::AltDown, Act::Return}, 0, 1, 1},
        UserSelection{"open, click the selected item", {Act::OpenList, Act::Click0}, 0, 1, 1},
        UserSelection{"open, arrow key, Return", {Act::OpenList, Act::Down, Act::Return}, 1, 1, 1},
        UserSelection{"open, two arrow keys, Return", {Act::OpenList, Act::Down, Act::Down, Act::Return}, 2, 2, 1},
        UserSelection{"open, click another item", {Act::OpenList, Act::Click2}, 2, 1, 1},
        UserSelection{"open, Escape", {Act::OpenList, Act::Escape}, 0, 0, 0},
        UserSelection{"the same item twice", {Act::OpenList, Act::Return, Act::OpenList, Act::Click0}, 0, 2, 2}),
    [](const ::testing::TestParamInfo<UserSelection>& info) { return "Case" + std::to_string(info.index); });

// The bus works beside the message loop: a tick's handler returns at once,
// and its reading comes through the loop (the bus thread posts to the
// application window).
TEST_F(Win32Window, TheBusWorksBesideTheMessageLoopAndItsReadingComesThroughIt)
{
    Tick();
    Tick();
    ASSERT_EQ(temp->Text(), kReading);
    StartSlowTick();
    EXPECT_TRUE(BusThread->Busy()) << "the handler does not wait for the bus";

    const std::wstring reading = L"19.000\u00B0C";
    // Measured on the real clock, since the bus thread is really running; the simulated one gives
    // no limit here.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    MSG m;
    // The queue is pumped by hand, because Settle waits for the bus itself and would hide whether
    // the reading came by message. The wait gives up every 50 ms, so the deadline is looked at
    // even when no message comes.
    while (temp->Text() != reading && std::chrono::steady_clock::now() < deadline) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&m);
            ::DispatchMessageW(&m);
        }
    }
    EXPECT_EQ(temp->Text(), reading);
    EXPECT_EQ(TextOf(appWindow), reading);
    SettleBus();
}

TEST_F(Win32Window, PickingTheSameAddressAgainShowsThePlaceholder)
{
    Form1->Show();
    Tick();
    Tick();
    ASSERT_EQ(TextOf(appWindow), kReading);

    // F4 opens the list and Return picks the item already selected. That still counts as a
    // selection: the handler runs, and the old reading goes.
    Key(ic_addr, VK_F4);
    Key(ic_addr, VK_RETURN);
    Settle();
    EXPECT_EQ(addressChanges, 1);
    EXPECT_EQ(Form1->ic_addr->ItemIndex(), 0);
    EXPECT_EQ(temp->Text(), kPlaceholder);
    EXPECT_EQ(TextOf(appWindow), kPlaceholder);
}

// ---- the ports present, and the reading's hint ------------------------------------

// A USB-serial adapter on COM5 plugged in before start-up.
class Win32WindowWithUsbAdapter : public Win32Window {
protected:
    // Runs before the form exists, so the adapter is already there when the form fills its port
    // list.
    void BeforeCreation() override { usb = &PlugInUsbAdapter(); }
    Sim::Adapter* usb = nullptr;
};

const std::vector<std::wstring> kFixedPorts = {L"COM1", L"COM2", L"COM3", L"COM4"};

// The expected list with further ports behind the fixed ones. FixedAnd({L"COM5"}) has five items,
// with COM5 at index 4, the index the tests click.
std::vector<std::wstring> FixedAnd(std::vector<std::wstring> more)
{
    std::vector<std::wstring> items = kFixedPorts;
    items.insert(items.end(), more.begin(), more.end());
    return items;
}

TEST_F(Win32WindowWithUsbAdapter, PortListShowsThePresentPortsAfterTheFixedFour)
{
    EXPECT_EQ(ItemsOf(com_port), FixedAnd({L"COM5"}));
    EXPECT_EQ(Selection(com_port), 0);
    // An extra port in the list must not change what is opened at the start: the first item, and
    // nothing else.
    EXPECT_EQ(CountCalls(*com1, Sim::Call::Open), 1u);
    EXPECT_FALSE(usb->IsOpen());

    // Picked from the open list, it is opened by its name.
    Form1->Show();
    Key(com_port, VK_F4);
    Settle();
    ClickItem(com_port, 4);
    Settle();
    EXPECT_EQ(portChanges, 1);
    EXPECT_EQ(Form1->com_port->Text(), "COM5");
    EXPECT_FALSE(com1->IsOpen());
    EXPECT_TRUE(usb->IsOpen());
}

TEST_F(Win32WindowWithUsbAdapter, OpeningTheListFindsNewPortsKeepsTheSelectionAndRaisesNoChange)
{
    Form1->Show();
    Key(com_port, VK_F4);
    ClickItem(com_port, 4);
    Settle();
    ASSERT_TRUE(usb->IsOpen());
    // From here on, any call on the port would be on record, so an empty record later proves that
    // refreshing the list left it alone.
    usb->ClearRecord();

    PlugInUsbAdapter("COM10");
    Key(com_port, VK_F4);
    Settle();
    // Ports are ordered by number; sorted as text, COM10 would come before COM5 and move the
    // selected item.
    EXPECT_EQ(ItemsOf(com_port), FixedAnd({L"COM5", L"COM10"}));
    EXPECT_EQ(Selection(com_port), 4);
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(::GetComboBoxInfo(com_port, &info));
    EXPECT_TRUE(::IsWindowVisible(info.hwndList));
    EXPECT_EQ(::SendMessageW(info.hwndList, LB_GETCOUNT, 0, 0), 6) << "the open list shows them";
    Key(com_port, VK_ESCAPE);
    Settle();
    // The one run comes from picking COM5 above; filling the list again must not add to it.
    EXPECT_EQ(portChanges, 1) << "the pick only, not the refresh";
    EXPECT_TRUE(usb->Record().empty()) << "the port was not reopened";

    // And the new one is there to pick.
    Key(com_port, VK_F4);
    ClickItem(com_port, 5);
    Settle();
    EXPECT_EQ(portChanges, 2);
    EXPECT_TRUE(Sim::Find("COM10")->IsOpen());
}

// The labels are painted by the form: the hint is a tool of the form's
// tooltip control, over temp's rectangle.
TEST_F(Win32Window, TheHintIsATooltipOverTheReadingLabel)
{
    HWND tips = window->Tooltip();
    EXPECT_EQ(ClassOf(tips), L"TOOLTIPS_CLASS32");
    EXPECT_EQ(::GetWindow(tips, GW_OWNER), form);
    EXPECT_TRUE(ExStyleOf(tips) & WS_EX_TOPMOST);
    ASSERT_EQ(::SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 1) << "temp's alone";

    TTTOOLINFOW tool{};
    // The size of the structure without its last member, which older versions of the common
    // controls accept too; they refuse the full size.
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    ASSERT_TRUE(::SendMessageW(tips, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool)));
    EXPECT_EQ(tool.hwnd, form);
    const RECT bounds = temp->Bounds();
    // The control knows nothing of the label, so this rectangle is all that ties the hint to it.
    // It has to match the place where the label is painted.
    EXPECT_TRUE(::EqualRect(&tool.rect, &bounds));
    const auto text = [&] {
        wchar_t buffer[256] = {};
        // The copy keeps the window and id that identify the tool, and only its text pointer is
        // turned to the buffer. The hint is fetched anew at each call, so the lambda shows every
        // later change.
        TTTOOLINFOW which = tool;
        which.lpszText = buffer;
        ::SendMessageW(tips, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&which));
        return std::wstring(buffer);
    };
    EXPECT_EQ(text(), L"COM1 ADDR0 (0x48): waiting for the first reading");
    Tick();
    Tick();
    EXPECT_EQ(text(), L"read from COM1 at ADDR0 (0x48)");
    // The driver fails from now on, so the next tick drops the reading, and the hint gives the
    // reason in place of the source.
    com1->FailDriverCallsNow();
    Tick();
    EXPECT_EQ(temp->Text(), kPlaceholder);
    EXPECT_EQ(text(), L"COM1 ADDR0 (0x48): the adapter stopped answering (a line change failed)");
}

// ---- through the program's message loop ----------------------------------------

TEST_F(Win32Window, TabAndShiftTabMoveBetweenTheLists)
{
    std::vector<HWND> focus;
    int step = 0;
    BYTE keys[256] = {};
    LoopProbe::Run(app, [&] {
        // The focus is noted before each step acts, so the effect of a key shows at the following
        // call, after the loop has handled it.
        focus.push_back(::GetFocus());
        HWND target = ::GetFocus();
        switch (step++) {
        case 0:
            ::PostMessageW(target, WM_KEYDOWN, VK_TAB, 0x000F0001);
            return true;
        case 1:
            ::GetKeyboardState(keys);
            // A posted key does not change the state of the keyboard, which is where the dialog
            // code looks for Shift; it is set by hand, the high bit meaning held down.
            keys[VK_SHIFT] = 0x80;
            ::SetKeyboardState(keys);
            ::PostMessageW(target, WM_KEYDOWN, VK_TAB, 0x000F0001);
            return true;
        default:
            // Shift is released again, since the keyboard state belongs to the thread and would
            // reach into the tests after this one.
            keys[VK_SHIFT] = 0;
            ::SetKeyboardState(keys);
            ::PostMessageW(form, WM_CLOSE, 0, 0);
            return false;
        }
    });
    EXPECT_EQ(focus, (std::vector<HWND>{com_port, ic_addr, com_port}));
}

TEST_F(Win32Window, CycleRunsOnTimerMessagesThroughTheLoop)
{
    // The ticks are real WM_TIMER messages here, so the simulated conversion has to take real time
    // as well.
    Sim::Clock::FollowRealTime(true);
    MessageWatch watch;
    std::vector<std::wstring> titles;
    std::vector<std::wstring> captions;
    LoopProbe::Run(app, [&] {
        const std::wstring title = TextOf(appWindow);
        // The probe comes many times between two ticks; a title is noted only when it differs from
        // the last, which leaves the sequence of changes.
        if (titles.empty() || titles.back() != title)
            titles.push_back(title);
        // Noted at every call, so a caption that changed only for a moment would be caught.
        captions.push_back(TextOf(form));
        if (title != kReading)
            return true;
        EXPECT_EQ(temp->Text(), kReading);
        ::PostMessageW(form, WM_CLOSE, 0, 0);
        return false;
    });
    // A tick that a busy machine delivers late leaves the next one too little
    // time for the conversion: the placeholder then, and the reading a tick later.
    if (titles.size() == 3 && titles[1] == kPlaceholder)
        titles.erase(titles.begin() + 1);
    EXPECT_EQ(titles, (std::vector<std::wstring>{kCaption, kReading}));
    EXPECT_TRUE(std::all_of(captions.begin(), captions.end(), [](const auto& c) { return c == kCaption; }));
    // One tick to start the conversion and one to read it: fewer than two would mean the reading
    // came some other way.
    EXPECT_GE(MessageWatch::Count(WM_TIMER, timerWindow), 2) << "the ticks came as WM_TIMER through the loop";
    EXPECT_EQ(formCloses, 1);
}

TEST_F(Win32Window, MinimisedWithItsTaskbarButtonItKeepsMeasuring)
{
    Sim::Clock::FollowRealTime(true);
    bool minimised = false, formHidden = false, restored = false, formBack = false;
    LoopProbe::Run(app, [&] {
        // First call: the message is sent, not posted, so the minimising is over when it returns
        // and its effect can be read at once.
        if (!minimised) {
            ::SendMessageW(appWindow, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            minimised = ::IsIconic(appWindow) != FALSE;
            formHidden = !::IsWindowVisible(form);
            return true;
        }
        // The title still shows the caption at this point, so a reading there can only have been
        // taken while the program was minimised.
        if (TextOf(appWindow) != kReading)
            return true;  // the timer runs on while minimised
        ::SendMessageW(appWindow, WM_SYSCOMMAND, SC_RESTORE, 0);
        restored = !::IsIconic(appWindow);
        formBack = ::IsWindowVisible(form) != FALSE;
        ::PostMessageW(form, WM_CLOSE, 0, 0);
        return false;
    });
    EXPECT_TRUE(minimised);
    EXPECT_TRUE(formHidden);
    EXPECT_TRUE(restored);
    EXPECT_TRUE(formBack);
}

// A click on the taskbar button (or Alt+Tab) activates the application
// window; the form takes over, with the focus on the port list.
TEST_F(Win32Window, ActivatingTheApplicationWindowActivatesTheForm)
{
    int step = 0;
    HWND active = nullptr, focus = nullptr;
    LoopProbe::Run(app, [&] {
        // The focus is first moved to the address list, so that finding it on the port list later
        // means the form put it there. The result is read at the next call, after the loop has
        // run.
        if (step++ == 0) {
            ::SetFocus(ic_addr);
            ::SetActiveWindow(appWindow);
            return true;
        }
        active = ::GetActiveWindow();
        focus = ::GetFocus();
        ::PostMessageW(form, WM_CLOSE, 0, 0);
        return false;
    });
    EXPECT_EQ(active, form);
    EXPECT_EQ(focus, com_port);
}

TEST_F(Win32Window, MinimisingTheFormMinimisesTheApplication)
{
    Form1->Show();
    ::SendMessageW(form, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(::IsIconic(appWindow));
    // The form's own minimise command is passed on to the application window. The form is then
    // hidden with its owner and does not become an icon itself.
    EXPECT_FALSE(::IsIconic(form));
    EXPECT_FALSE(::IsWindowVisible(form));
}

// Each way the user closes the window, posted as it reaches the program.
struct CloseWay {
    // A name for the output, and the request as messages. The request gets the application window,
    // the form and the window with the focus, and uses those it needs.
    const char* name;
    std::function<void(HWND appWindow, HWND form, HWND focus)> request;
};

void PrintTo(const CloseWay& w, std::ostream* os) { *os << w.name; }

class Win32Close : public Win32Window, public ::testing::WithParamInterface<CloseWay> {};

TEST_P(Win32Close, RunsFormCloseOnceAndEndsTheLoop)
{
    bool asked = false;
    LoopProbe::Run(app, [&] {
        // The focus is asked for inside the loop, when the form is shown and a list has it. The
        // request is made once; a loop that did not react would be ended by LoopProbe as a
        // failure.
        if (!asked)
            GetParam().request(appWindow, form, ::GetFocus());
        asked = true;
        return false;
    });
    // Holds for two requests at once too: the second must not run FormClose again.
    EXPECT_EQ(formCloses, 1);
    EXPECT_EQ(CountCalls(*com1, Sim::Call::Close), 1u) << "FormClose closed the port";
    EXPECT_EQ(Form1, nullptr) << "the form went with the end of the loop";
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, Win32Close,
    ::testing::Values(
        CloseWay{"close box or window menu",
                 [](HWND, HWND form, HWND) { ::PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        CloseWay{"Alt+F4 on the focused list",
                 [](HWND, HWND, HWND focus) {
                     ::PostMessageW(focus, WM_SYSKEYDOWN, VK_F4, 0x203E0001);
                 }},
        CloseWay{"Close on the taskbar button's menu",
                 [](HWND app, HWND, HWND) { ::PostMessageW(app, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        CloseWay{"the taskbar button's Close while minimised",
                 [](HWND app, HWND, HWND) {
                     ::SendMessageW(app, WM_SYSCOMMAND, SC_MINIMIZE, 0);
                     ::PostMessageW(app, WM_SYSCOMMAND, SC_CLOSE, 0);
                 }},
        CloseWay{"two requests at once",
                 [](HWND app, HWND form, HWND) {
                     ::PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
                     ::PostMessageW(app, WM_SYSCOMMAND, SC_CLOSE, 0);
                 }}),
    [](const ::testing::TestParamInfo<CloseWay>& info) { return "Way" + std::to_string(info.index); });

TEST_F(Win32Window, LogOffEndsTheLoopWithoutFormClose)
{
    int step = 0;
    LRESULT mayEnd = FALSE;
    bool stillRunning = false;
    LoopProbe::Run(app, [&] {
        switch (step++) {
        case 0:
            // Asking whether the session may end must change nothing, since it can still be called
            // off, as the next message does. The second step is reached only if the loop survived
            // both.
            mayEnd = ::SendMessageW(appWindow, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
            ::SendMessageW(appWindow, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);  // called off
            return true;
        case 1:
            stillRunning = true;
            ::SendMessageW(appWindow, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
            ::SendMessageW(appWindow, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
            // Nothing more is asked of the program: the loop has to end because of WM_ENDSESSION
            // alone, or LoopProbe reports it after 15 s.
            return false;
        default:
            return false;
        }
    });
    EXPECT_TRUE(mayEnd);
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(step, 2) << "the loop ended with the session";
    // The session's end is no close request, so neither FormClose nor the closing of the port that
    // goes with it may appear.
    EXPECT_EQ(formCloses, 0);
    EXPECT_EQ(CountCalls(*com1, Sim::Call::Close), 0u) << "the port is left as it is";
}

}  // namespace

// Text, sizes, colours, fonts and the icon for the Win32 widget set, and
// its one window class.
#include "ui/win32/Win32WidgetSet.h"

#include <algorithm>

namespace Win32Forms {

// Converts in two passes: the first call only measures, the second fills a string of exactly that
// length. The length is passed explicitly, so no terminator is counted in the result. Empty input
// measures as 0 and gives an empty string.
std::wstring Wide(const std::string& utf8)
{
    const int size = static_cast<int>(utf8.size());
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
    return wide;
}

// MulDiv multiplies in 64 bits and rounds to nearest: a design size of 10 at 96 on a 120 ppi
// screen is 12.5 and gives 13.
int Scale(int design, int designPpi)
{
    // Read on the first call and kept for the life of the process, so all sizes and fonts share
    // one scale.
    static const int screenPpi = [] {
        HDC screen = ::GetDC(nullptr);
        const int y = ::GetDeviceCaps(screen, LOGPIXELSY);
        ::ReleaseDC(nullptr, screen);
        return y > 0 ? y : 96;
    }();
    return ::MulDiv(design, screenPpi, designPpi > 0 ? designPpi : 96);
}

COLORREF ColorRefOf(Forms::TColor color)
{
    // System colours are looked up on each call, so a repaint picks up a changed scheme. Other
    // colours keep their low 24 bits, since a COLORREF needs a zero high byte.
    if (Forms::IsSystemColor(color))
        return ::GetSysColor(Forms::SystemColorIndex(color));
    return static_cast<COLORREF>(color & 0x00FFFFFF);
}

// A negative height asks for the character height (the cell without its
// internal leading), which is what the designer's Height means.
Font::Font(const Forms::TFont& font, int designPpi)
    : handle_(::CreateFontW(-std::max(1, Scale(font.Height, designPpi)), 0, 0, 0,
                            font.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, font.Charset,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_DONTCARE, Wide(font.Name).substr(0, LF_FACESIZE - 1).c_str()))
{
}

namespace {

// LR_SHARED: the system keeps one copy per size and frees it with the
// module; no DestroyIcon. Null when the program has none.
HICON ProgramIcon(int metric)
{
    const int size = ::GetSystemMetrics(metric);
    return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON,
                                           size, size, LR_SHARED));
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Stored before the lookup below, so WM_NCCREATE itself already reaches the target. That
    // happens inside CreateWindowExW, before the target's own window_ is assigned: handlers must
    // use the handle they are passed.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    if (MessageTarget* target = TargetOf(window))
        return target->HandleMessage(window, message, wParam, lParam);
    return ::DefWindowProcW(window, message, wParam, lParam);
}

ATOM WindowClass()
{
    // Registered on first use. No background brush is set, so painting the background is left to
    // the target.
    static const ATOM atom = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &WindowProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"FormsWindow";
        return ::RegisterClassExW(&wc);
    }();
    return atom;
}

}  // namespace

void SetProgramIcons(HWND window)
{
    ::SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(ProgramIcon(SM_CXICON)));
    ::SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(ProgramIcon(SM_CXSMICON)));
}

HWND CreateWindowFor(MessageTarget* target, DWORD exStyle, DWORD style, const std::wstring& text,
                     RECT place, HWND parent)
{
    return ::CreateWindowExW(exStyle, MAKEINTATOM(WindowClass()), text.c_str(), style, place.left,
                             place.top, place.right - place.left, place.bottom - place.top, parent,
                             nullptr, ::GetModuleHandleW(nullptr), target);
}

MessageTarget* TargetOf(HWND window)
{
    // The class is checked first because callers pass arbitrary handles, and another class's user
    // data is no MessageTarget pointer.
    if (!window || ::GetClassLongPtrW(window, GCW_ATOM) != WindowClass())
        return nullptr;
    return reinterpret_cast<MessageTarget*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Called from destructors: clearing the pointer first sends WM_DESTROY and what follows to
// DefWindowProc, not to an object being torn down.
void DestroyWindowOf(HWND window)
{
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    ::DestroyWindow(window);
}

}  // namespace Win32Forms

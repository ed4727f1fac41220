// Text, sizes, colours, fonts and the icon for the Win32 widget set.
#include "ui/win32/Win32WidgetSet.h"

#include <algorithm>

namespace Win32Forms {

const wchar_t* const kApplicationClass = L"FormsApplication";
const wchar_t* const kFormClass = L"FormsWindow";
const wchar_t* const kTimerClass = L"FormsTimer";

std::wstring Wide(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
    return wide;
}

int ScreenPixelsPerInch()
{
    static const int ppi = [] {
        HDC screen = ::GetDC(nullptr);
        const int y = ::GetDeviceCaps(screen, LOGPIXELSY);
        ::ReleaseDC(nullptr, screen);
        return y > 0 ? y : 96;
    }();
    return ppi;
}

int Scale(int design, int designPpi)
{
    if (designPpi <= 0)
        designPpi = 96;
    return ::MulDiv(design, ScreenPixelsPerInch(), designPpi);
}

COLORREF ColorRefOf(Forms::TColor color)
{
    if (Forms::IsSystemColor(color))
        return ::GetSysColor(Forms::SystemColorIndex(color));
    return static_cast<COLORREF>(color & 0x00FFFFFF);
}

GdiObject<HFONT> CreateFontOf(const Forms::TFont& font, int designPpi)
{
    // A negative height asks for the character height (the cell without its
    // internal leading), which is what the designer's Height means.
    const int height = -std::max(1, Scale(font.Height, designPpi));
    const std::wstring face = Wide(font.Name).substr(0, LF_FACESIZE - 1);
    return GdiObject<HFONT>(::CreateFontW(height, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL,
                                          FALSE, FALSE, FALSE, font.Charset, OUT_DEFAULT_PRECIS,
                                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                          DEFAULT_PITCH | FF_DONTCARE, face.c_str()));
}

HICON ProgramIcon(int size)
{
    // LR_SHARED: the system keeps one copy per size and frees it with the
    // module; no DestroyIcon.
    return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON,
                                           size, size, LR_SHARED));
}

void SetProgramIcons(HWND window)
{
    ::SendMessageW(window, WM_SETICON, ICON_BIG,
                   reinterpret_cast<LPARAM>(ProgramIcon(::GetSystemMetrics(SM_CXICON))));
    ::SendMessageW(window, WM_SETICON, ICON_SMALL,
                   reinterpret_cast<LPARAM>(ProgramIcon(::GetSystemMetrics(SM_CXSMICON))));
}

}  // namespace Win32Forms

// The small value types that the form layer and its backends share: colours,
// fonts, and the settings of forms and controls.
#pragma once

#include <cstdint>
#include <string>

namespace Forms {

// A colour: 0x00BBGGRR, or one of the desktop's own colours (high byte
// 0xFF, low byte the system colour number, as GetSysColor counts them).
using TColor = std::uint32_t;
inline constexpr TColor clSystemColor = 0xFF000000;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clBtnFace = clSystemColor | 15;

inline constexpr bool IsSystemColor(TColor c) { return (c & 0xFF000000) == clSystemColor; }
inline constexpr int SystemColorIndex(TColor c) { return static_cast<int>(c & 0xFF); }

// Character sets a font asks for (the Windows numbering). <windows.h> has
// the same names as macros with the same values; where it came first, its
// macros stand in for these (write them unqualified).
using TFontCharset = std::uint8_t;
#ifndef DEFAULT_CHARSET
inline constexpr TFontCharset DEFAULT_CHARSET = 1;
#endif
#ifndef EASTEUROPE_CHARSET
inline constexpr TFontCharset EASTEUROPE_CHARSET = 238;
#endif

// A font as the form designer states it. Height is the character height in
// pixels at the form's design resolution (PixelsPerInch); a backend scales
// it like every other design size.
struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = 11;
    bool Bold = false;
    TColor Color = clWindowText;
    TFontCharset Charset = DEFAULT_CHARSET;

    bool operator==(const TFont&) const = default;
};

// A rectangle in design pixels, relative to the parent's client area.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    bool operator==(const TRect&) const = default;
};

enum class TFormBorderStyle : std::uint8_t {
    bsNone,
    bsSingle,     // fixed size, full title bar
    bsSizeable,   // resizable, full title bar
    bsDialog,     // fixed size, dialog frame, title bar with a close box only
};

// The boxes of the title bar, as flags.
using TBorderIcons = std::uint8_t;
inline constexpr TBorderIcons biSystemMenu = 1;  // the system menu and close box
inline constexpr TBorderIcons biMinimize = 2;
inline constexpr TBorderIcons biMaximize = 4;

enum class TFormStyle : std::uint8_t { fsNormal, fsStayOnTop };

enum class TPosition : std::uint8_t {
    poDesigned,       // Left and Top as designed
    poDesktopCenter,  // centred on the desktop when first shown
};

enum class TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
enum class TTextLayout : std::uint8_t { tlTop, tlCenter, tlBottom };

enum class TComboBoxStyle : std::uint8_t {
    csDropDown,      // editable text with a list
    csDropDownList,  // pick only: the text is always the selected item
};

enum class TCloseAction : std::uint8_t { caNone, caHide, caFree, caMinimize };

}  // namespace Forms

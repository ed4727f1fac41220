// A form resource: a form's own settings and its components in creation
// order, as data, and the value types it is written in. TForm::ReadForm
// applies it: the form's settings, each component, Loaded for every
// component, then OnCreate. Labels centre their text at the top.
//
// Events are named by handler ("Timer1Timer"); components by the name of the
// form's field that receives them. Both are looked up in the form's
// TPublished table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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
};

// A rectangle in design pixels, relative to the parent's client area.
struct TRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

// The frames, places and list styles this program's forms have.
enum class TFormBorderStyle : std::uint8_t {
    bsDialog,  // fixed size, dialog frame, no minimise or maximise box
};
enum class TPosition : std::uint8_t {
    poDesktopCenter,  // the frame centred on the desktop when first shown
};
enum class TComboBoxStyle : std::uint8_t {
    csDropDownList,  // pick only: the text is always the selected item
};

// The boxes of the title bar, as flags.
using TBorderIcons = std::uint8_t;
inline constexpr TBorderIcons biSystemMenu = 1;  // the system menu and close box

enum class TFormStyle : std::uint8_t { fsNormal, fsStayOnTop };

enum class TCloseAction : std::uint8_t { caNone, caHide };

struct LabelResource {
    TRect Bounds;
    std::string Caption;
    bool Transparent = false;
    bool WordWrap = false;
    std::optional<TFont> Font;  // none: the form's font (ParentFont)
};

struct ComboBoxResource {
    TRect Bounds;
    TComboBoxStyle Style = TComboBoxStyle::csDropDownList;
    std::vector<std::string> Items;
    int ItemIndex = -1;
    int ItemHeight = 13;
    int TabOrder = 0;
    std::string OnChange;
    std::string OnDropDown;
};

struct TimerResource {
    bool Enabled = true;
    int Interval = 1000;
    std::string OnTimer;
};

struct ComponentResource {
    std::string Name;
    std::variant<LabelResource, ComboBoxResource, TimerResource> Settings;
};

struct FormResource {
    std::string Name;
    int ClientWidth = 0;
    int ClientHeight = 0;
    std::string Caption;
    TFormBorderStyle BorderStyle = TFormBorderStyle::bsDialog;
    TBorderIcons BorderIcons = biSystemMenu;
    TFormStyle FormStyle = TFormStyle::fsNormal;
    TPosition Position = TPosition::poDesktopCenter;
    TColor Color = clBtnFace;
    TFont Font;
    int PixelsPerInch = 96;
    std::string OnCreate;
    std::string OnClose;
    std::vector<ComponentResource> Components;
};

}  // namespace Forms

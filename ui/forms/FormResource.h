// A form resource: a form's own settings and its components in creation
// order, written as data once per form. TForm::ReadForm applies it: first
// the form's settings, then each component with its settings, then Loaded
// for every component, then OnCreate.
//
// Events are named by handler ("Timer1Timer"); components by the name of the
// form's field that receives them. Both are looked up in the form's
// TPublished table. A backend makes each peer from its part in one go.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ui/forms/Types.h"

namespace Forms {

struct LabelResource {
    TRect Bounds;
    std::string Caption;
    bool AutoSize = true;
    TAlignment Alignment = TAlignment::taLeftJustify;
    TTextLayout Layout = TTextLayout::tlTop;
    bool Transparent = false;
    bool WordWrap = false;
    std::optional<TFont> Font;  // none: the form's font (ParentFont)
};

struct ComboBoxResource {
    TRect Bounds;
    TComboBoxStyle Style = TComboBoxStyle::csDropDown;
    std::vector<std::string> Items;
    int ItemIndex = -1;
    int ItemHeight = 13;
    int TabOrder = 0;
    std::string OnChange;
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
    int Left = 0;
    int Top = 0;
    int ClientWidth = 0;
    int ClientHeight = 0;
    std::string Caption;
    TFormBorderStyle BorderStyle = TFormBorderStyle::bsSizeable;
    TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
    TFormStyle FormStyle = TFormStyle::fsNormal;
    TPosition Position = TPosition::poDesigned;
    TColor Color = clBtnFace;
    TFont Font;
    int PixelsPerInch = 96;
    int TextHeight = 13;  // the form font's text height at design time
    std::string OnCreate;
    std::string OnClose;
    std::vector<ComponentResource> Components;
};

}  // namespace Forms

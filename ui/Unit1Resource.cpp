#include "ui/Unit1Resource.h"

#include "sensor/DisplayText.h"

using namespace Forms;

// Sizes are pixels at 96 dots per inch, relative to the client area.
const FormResource Form1Resource = {
    .Name = "Form1",
    .ClientWidth = 169,
    .ClientHeight = 96,
    .Caption = "DS1621/1624",
    .BorderStyle = TFormBorderStyle::bsDialog,
    .BorderIcons = biSystemMenu,
    .FormStyle = TFormStyle::fsStayOnTop,
    .Position = TPosition::poDesktopCenter,
    .Color = clBtnFace,
    // The font named as a TFont, as the label's is: from a bare braced list
    // GCC 12 at -O3 warns that the name may be used uninitialized.
    .Font = TFont{.Name = "MS Sans Serif", .Height = 11, .Bold = false,
             .Color = clWindowText, .Charset = DEFAULT_CHARSET},
    .PixelsPerInch = 96,
    .OnCreate = "FormCreate",
    .OnClose = "FormClose",
    .Components = {
        {.Name = "temp",
         .Settings = LabelResource{
             .Bounds = {8, 16, 153, 33},
             .Caption = kNoReading,
             .Transparent = true,
             .WordWrap = false,
             .Font = TFont{.Name = "Verdana", .Height = 21, .Bold = true,
                           .Color = clWindowText, .Charset = EASTEUROPE_CHARSET},
         }},
        {.Name = "Label1",
         .Settings = LabelResource{
             .Bounds = {40, 80, 86, 13},
             .Caption = "Thermometer",
             .Transparent = false,
             .WordWrap = false,
             .Font = std::nullopt,  // the form's
         }},
        {.Name = "ic_addr",
         .Settings = ComboBoxResource{
             .Bounds = {88, 56, 73, 21},
             .Style = TComboBoxStyle::csDropDownList,
             .Items = {"ADDR0", "ADDR1", "ADDR2", "ADDR3", "ADDR4", "ADDR5", "ADDR6", "ADDR7"},
             .ItemIndex = 0,
             .ItemHeight = 13,
             .TabOrder = 1,
             .OnChange = "ic_addrChange",
             .OnDropDown = "",
         }},
        {.Name = "com_port",
         .Settings = ComboBoxResource{
             .Bounds = {8, 56, 73, 21},
             .Style = TComboBoxStyle::csDropDownList,
             .Items = {"COM1", "COM2", "COM3", "COM4"},
             .ItemIndex = 0,
             .ItemHeight = 13,
             .TabOrder = 0,
             .OnChange = "com_portChange",
             .OnDropDown = "com_portDropDown",
         }},
        {.Name = "Timer1",
         .Settings = TimerResource{.OnTimer = "Timer1Timer"}},
    },
};

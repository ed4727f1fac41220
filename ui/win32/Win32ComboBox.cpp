// Lists: a "COMBOBOX" child of the form, its change event taken from the
// notifications it sends. CBN_SELCHANGE comes for every change of the
// selection the user makes (arrow keys, typing, the wheel, another item
// picked from the open list), never for CB_SETCURSEL, and not when the user
// picks the item already selected: that pick shows only as CBN_SELENDOK.
// Windows does not promise the order of CBN_SELCHANGE, CBN_SELENDOK and
// CBN_CLOSEUP, so the pick is judged once all are in: on closing, the list
// posts itself a check, which the loop runs after that close's notifications.
#include "ui/win32/Win32WidgetSet.h"

#include <algorithm>

namespace Win32Forms {

// Made once; the font before the row height, since a new font makes the
// control measure its rows again.
ComboBox::ComboBox(Window& form, const Forms::ComboBoxResource& resource, const Forms::TFont& font,
                   Forms::TComboBox& events)
    : form_(form), events_(events), place_(form.Scaled(resource.Bounds)),
      itemHeight_(form.Scaled(resource.ItemHeight)), font_(font, form.PixelsPerInch())
{
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    window_ = ::CreateWindowExW(0, L"COMBOBOX", L"", style, place_.left, place_.top, place_.right - place_.left,
                                place_.bottom - place_.top, form_.Handle(),
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(form_.NextControlId())),
                                ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
    ::SendMessageW(window_, CB_SETITEMHEIGHT, 0, itemHeight_);
    SetItems(resource.Items);
    form_.Add(this, resource.TabOrder);
}

std::unique_ptr<Forms::ComboBoxPeer> Window::CreateComboBox(const Forms::ComboBoxResource& r,
                                                           const Forms::TFont& font, Forms::TComboBox& events)
{
    return std::make_unique<ComboBox>(*this, r, font, events);
}

ComboBox::~ComboBox()
{
    form_.Remove(this);
    ::DestroyWindow(window_);
}

// The height a combo box is given is that of the field and the open list
// together, which shows up to eight rows before it scrolls; the field keeps
// the height its font gives it.
void ComboBox::SetItems(const std::vector<std::string>& utf8)
{
    ::SendMessageW(window_, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : utf8)
        ::SendMessageW(window_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
    RECT field{};
    ::GetWindowRect(window_, &field);
    const int list = std::clamp(static_cast<int>(utf8.size()), 1, 8) * itemHeight_ + 2;
    ::SetWindowPos(window_, nullptr, place_.left, place_.top, place_.right - place_.left,
                   (field.bottom - field.top) + list, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ComboBox::Notify(WORD code)
{
    switch (code) {
    case CBN_DROPDOWN:
        reportedSinceDropDown_ = false;
        confirmed_ = false;
        events_.DroppingDown();
        return;
    case CBN_SELCHANGE:
        reportedSinceDropDown_ = true;
        events_.Selected(CurrentSelection());
        return;
    case CBN_SELENDOK:
        confirmed_ = true;
        break;
    case CBN_SELENDCANCEL:
    case CBN_CLOSEUP:
        break;
    default:
        return;
    }
    // The list closes: the pick is judged once all its notifications are in.
    if (!checkPosted_)
        ::PostMessageW(form_.Handle(), kCheckPick, reinterpret_cast<WPARAM>(window_), 0);
    checkPosted_ = true;
}

// The list has closed and told all it had to tell. A pick that changed
// nothing was the item already selected, picked again: a selection too.
// A list closed with Escape may have gone back to the item it showed before
// without a CBN_SELCHANGE: the form layer is told where it is.
void ComboBox::CheckPick()
{
    const int current = CurrentSelection();
    const bool pick = (confirmed_ && !reportedSinceDropDown_) || (current >= 0 && current != events_.ItemIndex());
    checkPosted_ = confirmed_ = false;
    reportedSinceDropDown_ = true;
    if (!pick)
        return;
    events_.Selected(current);
}

}  // namespace Win32Forms

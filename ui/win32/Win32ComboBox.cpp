// Lists: a "COMBOBOX" child of the form, and the change event taken from
// the notifications it sends.
//
// CBN_SELCHANGE comes for every change of the selection the user makes
// (arrow keys, typing, the wheel, picking another item from the open list)
// and never for CB_SETCURSEL. It does not come when the user opens the list
// and picks the item that is selected already; that pick shows only as
// CBN_SELENDOK. Windows does not promise the order of CBN_SELCHANGE,
// CBN_SELENDOK and CBN_CLOSEUP, so the pick is judged once all of them are
// in: on closing, the list posts itself a check, which the message loop
// runs after the notifications of that close.
#include "ui/win32/Win32WidgetSet.h"

#include <algorithm>

namespace Win32Forms {

namespace {

// Rows the open list shows before it scrolls.
constexpr int kDropDownRows = 8;

}  // namespace

// The list is made once, with its style, font, row height, items and place
// in the tab order.
ComboBox::ComboBox(Window& form, const Forms::ComboBoxResource& resource, const Forms::TFont& font,
                   Forms::ComboBoxEvents& events)
    : form_(form), events_(events), design_(resource.Bounds), itemHeight_(form.Scaled(resource.ItemHeight)),
      font_(font, form.PixelsPerInch())
{
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL;
    style |= resource.Style == Forms::TComboBoxStyle::csDropDownList ? CBS_DROPDOWNLIST
                                                                     : CBS_DROPDOWN | CBS_AUTOHSCROLL;
    const RECT r = form_.Scaled(design_);
    window_ = ::CreateWindowExW(0, L"COMBOBOX", L"", style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, form_.Handle(),
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(form_.NextControlId())),
                                ::GetModuleHandleW(nullptr), nullptr);
    // The font first: a new font makes the control measure its rows again.
    ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
    ::SendMessageW(window_, CB_SETITEMHEIGHT, 0, itemHeight_);
    SetItems(resource.Items);
    form_.Add(this, resource.TabOrder);
}

ComboBox::~ComboBox()
{
    form_.Remove(this);
    ::DestroyWindow(window_);
}

void ComboBox::SetItems(const std::vector<std::string>& utf8)
{
    ::SendMessageW(window_, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : utf8)
        ::SendMessageW(window_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
    items_ = static_cast<int>(utf8.size());
    itemIndex_ = -1;
    PlaceAndSize();
}

void ComboBox::SetItemIndex(int index)
{
    itemIndex_ = index;
    ::SendMessageW(window_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// The height a combo box is given is that of the field and the open list
// together; the field keeps the height its font gives it.
void ComboBox::PlaceAndSize()
{
    const RECT r = form_.Scaled(design_);
    RECT field{};
    ::GetWindowRect(window_, &field);
    const int listHeight = std::clamp(items_, 1, kDropDownRows) * itemHeight_ + 2;
    ::SetWindowPos(window_, nullptr, r.left, r.top, r.right - r.left,
                   (field.bottom - field.top) + listHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- the user's selections -------------------------------------------------------

int ComboBox::CurrentSelection() const
{
    return static_cast<int>(::SendMessageW(window_, CB_GETCURSEL, 0, 0));
}

// The user's selection, to the form layer.
void ComboBox::Report(int index)
{
    itemIndex_ = index;
    if (EventsOpen())
        events_.Selected(index);
}

void ComboBox::Notify(WORD code)
{
    switch (code) {
    case CBN_DROPDOWN:
        reportedSinceDropDown_ = false;
        confirmed_ = false;
        if (EventsOpen())
            events_.DroppingDown();
        return;
    case CBN_SELCHANGE:
        reportedSinceDropDown_ = true;
        Report(CurrentSelection());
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
    checkPosted_ = false;
    const int current = CurrentSelection();
    if (confirmed_ && !reportedSinceDropDown_)
        Report(current);
    else if (current >= 0 && current != itemIndex_)
        Report(current);
    confirmed_ = false;
    reportedSinceDropDown_ = true;
}

}  // namespace Win32Forms

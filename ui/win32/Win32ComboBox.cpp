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

ComboBox::ComboBox(Window& form, Forms::ComboBoxEvents& events)
    : form_(form), events_(events), id_(form.NextControlId())
{
    form_.AddComboBox(this);
    Create();
}

ComboBox::~ComboBox()
{
    form_.RemoveComboBox(this);
    Destroy();
}

// A list's style is fixed when its window is made: a change of style makes
// the window again, with everything it showed.
void ComboBox::Create()
{
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL;
    style |= style_ == Forms::TComboBoxStyle::csDropDownList ? CBS_DROPDOWNLIST
                                                             : CBS_DROPDOWN | CBS_AUTOHSCROLL;
    const RECT r = form_.Scaled(design_);
    window_ = ::CreateWindowExW(0, L"COMBOBOX", L"", style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, form_.Handle(),
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)),
                                ::GetModuleHandleW(nullptr), nullptr);
    ApplyFont();
    ApplyItems();
    form_.ArrangeTabOrder();
}

void ComboBox::Destroy()
{
    if (window_)
        ::DestroyWindow(window_);
    window_ = nullptr;
}

void ComboBox::SetBounds(const Forms::TRect& design)
{
    design_ = design;
    ApplyBounds();
}

void ComboBox::SetStyle(Forms::TComboBoxStyle style)
{
    if (style == style_ && window_)
        return;
    style_ = style;
    Destroy();
    Create();
}

void ComboBox::SetItems(const std::vector<std::string>& utf8)
{
    items_.clear();
    for (const std::string& item : utf8)
        items_.push_back(Wide(item));
    itemIndex_ = -1;
    ApplyItems();
}

void ComboBox::SetItemIndex(int index)
{
    itemIndex_ = index;
    ::SendMessageW(window_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void ComboBox::SetItemHeight(int designHeight)
{
    designItemHeight_ = designHeight;
    ApplyItemHeight();
    ApplyBounds();
}

void ComboBox::SetTabOrder(int position)
{
    tabOrder_ = position;
    form_.ArrangeTabOrder();
}

void ComboBox::SetFont(const Forms::TFont& font)
{
    font_ = font;
    hfont_ = CreateFontOf(font_, form_.PixelsPerInch());
    ApplyFont();
}

// ---- into the control ----------------------------------------------------------

// A new font makes the control measure its rows again: the item height is
// set once more after it.
void ComboBox::ApplyFont()
{
    if (hfont_.Get())
        ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(hfont_.Get()), TRUE);
    ApplyItemHeight();
    ApplyBounds();
}

void ComboBox::ApplyItems()
{
    ::SendMessageW(window_, CB_RESETCONTENT, 0, 0);
    for (const std::wstring& item : items_)
        ::SendMessageW(window_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    ::SendMessageW(window_, CB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
    ApplyBounds();
}

// The rows of the list; the field above them takes its height from the font.
void ComboBox::ApplyItemHeight()
{
    ::SendMessageW(window_, CB_SETITEMHEIGHT, 0, form_.Scaled(designItemHeight_));
}

// The height a combo box is given is that of the field and the open list
// together; the field keeps the height its font gives it.
void ComboBox::ApplyBounds()
{
    const RECT r = form_.Scaled(design_);
    RECT field{};
    ::GetWindowRect(window_, &field);
    const int rows = std::clamp(static_cast<int>(items_.size()), 1, kDropDownRows);
    const int listHeight = rows * form_.Scaled(designItemHeight_) + 2;
    ::SetWindowPos(window_, nullptr, r.left, r.top, r.right - r.left,
                   (field.bottom - field.top) + listHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- the user's selections -------------------------------------------------------

int ComboBox::CurrentSelection() const
{
    return static_cast<int>(::SendMessageW(window_, CB_GETCURSEL, 0, 0));
}

void ComboBox::Report(int index)
{
    itemIndex_ = index;
    if (EventsOpen())
        events_.Selected(index);
}

void ComboBox::PostCheckPick()
{
    if (checkPosted_)
        return;
    checkPosted_ = true;
    ::PostMessageW(form_.Handle(), kCheckPick, static_cast<WPARAM>(id_), 0);
}

void ComboBox::OnNotify(WORD code)
{
    switch (code) {
    case CBN_DROPDOWN:
        reportedSinceDropDown_ = false;
        confirmed_ = false;
        break;
    case CBN_SELCHANGE:
        reportedSinceDropDown_ = true;
        Report(CurrentSelection());
        break;
    case CBN_SELENDOK:
        confirmed_ = true;
        PostCheckPick();
        break;
    case CBN_SELENDCANCEL:
    case CBN_CLOSEUP:
        PostCheckPick();
        break;
    default:
        break;
    }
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

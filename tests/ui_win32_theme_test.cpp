// The manifest that the Windows programs carry asks for common controls 6,
// so that their lists are comctl32's combo boxes, which take the system's
// visual style, and not user32's classic ones. The system then loads
// comctl32 for a program when it creates its first combo box: no program
// imports it.
#include <windows.h>

#include <gtest/gtest.h>

TEST(CommonControls, AComboBoxComesFromComctl32Version6)
{
    ASSERT_EQ(::GetModuleHandleW(L"comctl32.dll"), nullptr) << "comctl32 was loaded before any control";
    HWND combo = ::CreateWindowW(L"ComboBox", L"", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 80, 100, nullptr, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(combo, nullptr);
    EXPECT_NE(::GetModuleHandleW(L"comctl32.dll"), nullptr) << "the combo box is user32's classic one";
    ::DestroyWindow(combo);
}

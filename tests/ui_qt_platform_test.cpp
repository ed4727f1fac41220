// The platform that the Qt window asks for, by the environment it starts
// in: X11 wherever there is an X display (XWayland on a Wayland desktop),
// unless the user chose one.
#include <gtest/gtest.h>

#include <string>

#include "ui/qt/Platform.h"

namespace {

struct Environment {
    const char* qpaPlatform;  // QT_QPA_PLATFORM; null: unset
    const char* display;      // DISPLAY; null: unset
    std::string platform;     // what -platform gets; empty: Qt chooses
};

TEST(Platform, XcbWhereThereIsAnXDisplayAndTheUserChoseNone)
{
    const Environment cases[] = {
        {nullptr, ":0", "xcb;wayland"},  // X11, or Wayland with XWayland
        {"", ":1", "xcb;wayland"},       // empty is unset, as Qt has it
        {nullptr, nullptr, ""},          // pure Wayland: native
        {nullptr, "", ""},
        {"wayland", ":0", ""},           // the user's choice stands
        {"xcb", nullptr, ""},
        {"offscreen", ":0", ""},
    };
    for (const Environment& e : cases)
        EXPECT_EQ(QtForms::PlatformFor(e.qpaPlatform, e.display), e.platform)
            << "QT_QPA_PLATFORM=" << (e.qpaPlatform ? e.qpaPlatform : "(unset)")
            << " DISPLAY=" << (e.display ? e.display : "(unset)");
}

}  // namespace

#include "ui/qt/Platform.h"

namespace QtForms {

namespace {

bool IsSet(const char* variable) { return variable && *variable; }  // Qt takes empty as unset

}  // namespace

// X11 first; Wayland should the X display not answer (a stale DISPLAY).
std::string PlatformFor(const char* qpaPlatform, const char* display)
{
    if (IsSet(qpaPlatform) || !IsSet(display))
        return {};
    return "xcb;wayland";
}

}  // namespace QtForms

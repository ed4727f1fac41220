// Which Qt platform the window runs on. On a Wayland desktop that offers
// XWayland as well (an X display is set), the program asks for X11: there
// its window stays on top, the taskbar shows the reading as the window's
// icon name, and an X11 tray takes its status icon; a Wayland compositor
// lets a client neither keep itself on top nor give its taskbar entry a
// text apart from its title. A platform the user chose stands.
#pragma once

#include <string>

namespace QtForms {

// The platform list for Qt's -platform option, given the environment's
// QT_QPA_PLATFORM and DISPLAY (null when unset); empty: Qt's own choice.
std::string PlatformFor(const char* qpaPlatform, const char* display);

}  // namespace QtForms

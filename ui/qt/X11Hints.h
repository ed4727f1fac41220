// What the Qt window tells an X11 window manager beyond what Qt itself says:
// the icon name sent at once, and the Motif functions apart from the
// frame's boxes. Off X11 (offscreen, Wayland) each does only its Qt part.
#pragma once

#include <QString>
#include <QWidget>

#include "ui/forms/FormResource.h"

namespace QtForms::X11 {

// The window's icon name, which taskbars and icon boxes show, sent to the
// window system now, not when the message loop next waits: the window may
// be minimised, and no repaint would carry it.
void ShowIconName(QWidget& window, const QString& name);

// A dialog frame shows no minimise box, yet the program is minimised from
// its taskbar entry: Qt ties the boxes and the functions together in the
// Motif hints, so they are written again here, before the window is mapped.
void AllowMinimiseFromTaskbar(QWidget& window, Forms::TBorderIcons icons);

}  // namespace QtForms::X11

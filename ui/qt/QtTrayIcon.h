// The program's status icon, for panels that show status icons rather than
// the icon names of windows (a status-notifier host, or an X11 system tray).
#pragma once

#include <QSystemTrayIcon>
#include <QWidget>

namespace QtForms {

// The program's icon beside the window it stands for, which owns it: the
// application title goes on its tooltip (SetTrayToolTip); a click brings
// the window back and raises it; its menu's Quit asks the window to
// close, as the close box does. Null where the desktop has no tray and none
// can come; where an X11 tray may start later, it shows nowhere until then.
QSystemTrayIcon* MakeTrayIcon(QWidget& window);

// The tooltip, also while it shows.
void SetTrayToolTip(QSystemTrayIcon& tray, const QString& text);

}  // namespace QtForms

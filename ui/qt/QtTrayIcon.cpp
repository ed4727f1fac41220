#include "ui/qt/QtTrayIcon.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QToolTip>

namespace QtForms {

QSystemTrayIcon* MakeTrayIcon(QWidget& window)
{
    // On X11 Qt watches for a system tray and docks the icon in one that
    // starts later; elsewhere there is one now or none.
    if (!QSystemTrayIcon::isSystemTrayAvailable() && QApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* tray = new QSystemTrayIcon(QApplication::windowIcon(), &window);
    auto* menu = new QMenu(&window);
    menu->addAction(QStringLiteral("Quit"), &window, &QWidget::close);
    tray->setContextMenu(menu);
    QObject::connect(tray, &QSystemTrayIcon::activated, &window, [&window](QSystemTrayIcon::ActivationReason why) {
        if (why != QSystemTrayIcon::Trigger)
            return;
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.raise();
        window.activateWindow();
    });
    tray->show();
    return tray;
}

// A tooltip keeps the text it opened with: the icon's, open under the
// pointer, takes the new one in place.
void SetTrayToolTip(QSystemTrayIcon& tray, const QString& text)
{
    if (QToolTip::isVisible() && QToolTip::text() == tray.toolTip())
        QToolTip::showText(QCursor::pos(), text);
    tray.setToolTip(text);
}

}  // namespace QtForms

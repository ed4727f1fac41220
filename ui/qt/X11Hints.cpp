#include "ui/qt/X11Hints.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

#include <xcb/xcb.h>

namespace QtForms::X11 {

using namespace Forms;

namespace {

xcb_connection_t* Connection()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;  // null: not on X11
}

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status. The
// window manager may move and minimise the dialog frame, and close it when
// it has a close box; it may neither resize nor maximise it.
struct MotifHints {
    std::uint32_t flags, functions, decorations, inputMode, status;
};

MotifHints MotifHintsOf(TBorderIcons icons)
{
    constexpr std::uint32_t kFunctions = 1, kDecorations = 2;
    constexpr std::uint32_t kMove = 4, kMinimise = 8, kClose = 32;
    constexpr std::uint32_t kBorder = 2, kTitle = 8, kMenu = 16;
    const bool menu = icons & biSystemMenu;
    return {kFunctions | kDecorations, kMove | kMinimise | (menu ? kClose : 0u), kBorder | kTitle | (menu ? kMenu : 0u),
            0, 0};
}

}  // namespace

void ShowIconName(QWidget& window, const QString& name)
{
    window.setWindowIconText(name);
    // Qt buffers requests in its xcb connection until the event loop waits.
    if (xcb_connection_t* connection = Connection())
        xcb_flush(connection);
}

void AllowMinimiseFromTaskbar(QWidget& window, TBorderIcons icons)
{
    xcb_connection_t* connection = Connection();
    if (!connection)
        return;
    static const char name[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return;
    const MotifHints hints = MotifHintsOf(icons);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<std::uint32_t>(window.winId()), atom->atom,
                        atom->atom, 32, 5, &hints);
    std::free(atom);
}

}  // namespace QtForms::X11

#include "ui/qt/X11Hints.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <dlfcn.h>
#include <xcb/xcb.h>
#endif

namespace QtForms::X11 {

using namespace Forms;

namespace {

#if defined(__linux__)

// The few libxcb entry points used here, taken from the libxcb that Qt's
// platform plugin has loaded already, so the program links nothing more.
struct Xcb {
    decltype(&::xcb_flush) flush = nullptr;
    decltype(&::xcb_intern_atom) internAtom = nullptr;
    decltype(&::xcb_intern_atom_reply) internAtomReply = nullptr;
    decltype(&::xcb_change_property) changeProperty = nullptr;
};

template <class F>
void Find(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
}

const Xcb& XcbCalls()
{
    static const Xcb xcb = [] {
        Xcb calls;
        if (void* library = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD)) {
            Find(library, "xcb_flush", calls.flush);
            Find(library, "xcb_intern_atom", calls.internAtom);
            Find(library, "xcb_intern_atom_reply", calls.internAtomReply);
            Find(library, "xcb_change_property", calls.changeProperty);
        }
        return calls;
    }();
    return xcb;
}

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

#endif

}  // namespace

void ShowIconName(QWidget& window, const QString& name)
{
    window.setWindowIconText(name);
#if defined(__linux__)
    // Qt buffers requests in its xcb connection until the event loop waits.
    const Xcb& xcb = XcbCalls();
    if (xcb_connection_t* connection = Connection(); connection && xcb.flush)
        xcb.flush(connection);
#endif
}

void AllowMinimiseFromTaskbar(QWidget& window, TBorderIcons icons)
{
#if defined(__linux__)
    const Xcb& xcb = XcbCalls();
    xcb_connection_t* connection = Connection();
    if (!connection || !xcb.internAtom || !xcb.internAtomReply || !xcb.changeProperty)
        return;
    static const char name[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* atom = xcb.internAtomReply(
        connection, xcb.internAtom(connection, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return;
    const MotifHints hints = MotifHintsOf(icons);
    constexpr std::uint8_t kReplace = 0;
    xcb.changeProperty(connection, kReplace, static_cast<std::uint32_t>(window.winId()), atom->atom,
                       atom->atom, 32, 5, &hints);
    std::free(atom);
#else
    (void)window, (void)icons;
#endif
}

}  // namespace QtForms::X11

#pragma once
// Whether a window can be opened, decided before the toolkit starts: the
// toolkit ends the process when its display cannot be reached, and a program
// started without one should say so in a line instead.
#include <string>

namespace tarnwick {

struct TDisplayCheck {
    bool Usable = false;
    // When usable and the toolkit would otherwise pick a display that does not
    // answer: the platform to ask it for ("wayland"); else empty.
    std::string Platform;
};

// Reads DISPLAY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR and QT_QPA_PLATFORM. A display
// of this machine counts only when its socket accepts a connection; a display on
// another host is taken on trust. A platform that needs no display server
// (QT_QPA_PLATFORM=offscreen and the like) is usable as it is.
TDisplayCheck CheckDisplay();

} // namespace tarnwick

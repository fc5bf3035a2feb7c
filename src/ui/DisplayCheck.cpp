#include "ui/DisplayCheck.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tarnwick {
namespace {

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A connection to a local socket, by path or (leading '@') in the abstract namespace.
bool socketAnswers(const std::string& name)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (name.empty() || name.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.data(), name.size());
    socklen_t length = sizeof(sa_family_t) + name.size();
    if (name.front() == '@')
        address.sun_path[0] = '\0';
    else
        length += 1;
    // Without blocking: a server whose queue is full (busy or hung) still
    // counts as there, and the check never waits for it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 || errno == EAGAIN ||
                    errno == EINPROGRESS;
    ::close(fd);
    return ok;
}

bool x11Usable(const std::string& display)
{
    if (display.empty())
        return false;
    const auto colon = display.rfind(':');
    if (colon == std::string::npos)
        return false;
    const std::string host = display.substr(0, colon);
    if (!host.empty() && host != "unix")
        return true;   // over the network: only the toolkit can tell
    std::string number = display.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const std::string path = "/tmp/.X11-unix/X" + number;
    return socketAnswers(path) || socketAnswers("@" + path);
}

bool waylandUsable(const std::string& display)
{
    if (display.empty())
        return false;
    if (display.front() == '/')
        return socketAnswers(display);
    const std::string runtime = env("XDG_RUNTIME_DIR");
    return !runtime.empty() && socketAnswers(runtime + "/" + display);
}

} // namespace

TDisplayCheck CheckDisplay()
{
    TDisplayCheck result;
    const std::string platform = env("QT_QPA_PLATFORM");
    const bool x11 = x11Usable(env("DISPLAY"));
    const bool wayland = waylandUsable(env("WAYLAND_DISPLAY"));
    if (!platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0) {
        result.Usable = true;   // offscreen, vnc, linuxfb ...: the toolkit's own business
        return result;
    }
    if (platform.rfind("xcb", 0) == 0)
        result.Usable = x11;
    else if (platform.rfind("wayland", 0) == 0)
        result.Usable = wayland;
    else {
        result.Usable = x11 || wayland;
        if (!x11 && wayland)
            result.Platform = "wayland";
    }
    return result;
}

} // namespace tarnwick

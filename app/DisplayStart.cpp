#include "DisplayStart.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace app {

namespace {

constexpr int kNoDisplay = 1;

// What Qt says while it starts: kept back, and shown only when the start succeeds, so a
// failed start prints nothing but the program's own line.
std::string* g_heldBack = nullptr;

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

[[noreturn]] void explainNoDisplay()
{
    const std::string x11 = environmentValue("DISPLAY");
    const std::string wayland = environmentValue("WAYLAND_DISPLAY");
    const std::string reason =
        x11.empty() && wayland.empty()
            ? "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)"
            : "cannot open the window on the display \"" + (x11.empty() ? wayland : x11) +
                  "\" (is it running, and may this user use it?)";
    std::fprintf(stderr,
                 "tarvo_k7_power: %s; the window needs a screen: start it in a desktop session. "
                 "Without one (a server, a remote shell), tarvo_k7_ctl does the same work.\n",
                 reason.c_str());
    std::fflush(stderr);
    ::_exit(kNoDisplay);
}

void holdBack(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg)
        explainNoDisplay();
    *g_heldBack += qFormatLogMessage(type, context, message).toStdString() + '\n';
}

}  // namespace

std::unique_ptr<QApplication> startOnDisplay(int& argc, char** argv)
{
    std::string heldBack;
    g_heldBack = &heldBack;
    const QtMessageHandler previous = qInstallMessageHandler(holdBack);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    g_heldBack = nullptr;
    std::fputs(heldBack.c_str(), stderr);
    return application;
}

}  // namespace app

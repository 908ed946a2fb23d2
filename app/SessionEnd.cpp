#include "SessionEnd.h"

#include "MainWindow.h"
#include "toolkit/ApplicationServices.h"

#include <QGuiApplication>

#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#ifdef Q_OS_UNIX
#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace {
int wakeFds[2] = {-1, -1};  // the handler writes a byte to wake the window, the window reads it

// Said when a second signal ends the window at once: whatever ran is cut off, so the
// window cannot tell what it left the supply in.
constexpr char stoppedAtOnceNotice[] =
    "tarvo_k7_power: stopped at once: the state of the supply on pin 9 is unknown; run 'tarvo_k7_ctl status' to "
    "read it\n";

// Inside the signal handler: the window does the rest.
void wakeWindow(const core::TerminationSignal&)
{
    const unsigned char wake = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFds[1], &wake, 1);
}
}  // namespace
#endif

namespace app {

SessionEnd::SessionEnd(MainWindow& window) : QObject(&window), m_window(window)
{
    connect(&window, &MainWindow::endApproved, this, [](int exitCode) { QCoreApplication::exit(exitCode); });
}

void SessionEnd::watch(MainWindow& window)
{
    auto* sessionEnd = new SessionEnd(window);  // owned by the window
    sessionEnd->watchSession();
    sessionEnd->watchSignals();
}

// The desktop's log-off or shutdown query (an X session manager, Windows' end of session).
void SessionEnd::watchSession()
{
#if QT_CONFIG(sessionmanager)
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { sessionEnding(); },
            Qt::DirectConnection);
#endif
}

// A window on Windows has no console to be interrupted from: there only the session ends it.
void SessionEnd::watchSignals()
{
#ifdef Q_OS_UNIX
    if (wakeFds[0] >= 0 || ::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;  // one watch per program; without a pipe the signals keep their default action
    auto* notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char wake = 0;
        while (::read(wakeFds[0], &wake, 1) == 1) {
            // A box open now would wait for a click that may never come: it goes, and the
            // end runs as with no box (its text goes to standard error).
            applicationServices().dismissOpenBoxes();
            endProgram(core::terminationExitStatus());
        }
    });
    core::catchTerminationSignals({wakeWindow, stoppedAtOnceNotice});
#endif
}

void SessionEnd::endProgram(int exitCode)
{
    if (m_ending)
        return;
    m_ending = true;
    m_window.endProgram(window::CloseCause::Signal, exitCode);
}

void SessionEnd::sessionEnding()
{
    if (!m_ending)
        m_window.endProgram(window::CloseCause::SessionEnd, 0);
}

}  // namespace app

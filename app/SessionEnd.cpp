#include "SessionEnd.h"

#include "MainWindow.h"
#include "toolkit/ApplicationServices.h"

#include <QGuiApplication>

#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace {
// SIGQUIT is the terminal's Ctrl+\: ended by its default, the window would leave the
// supply on without a word.
constexpr std::array<int, 4> terminationSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
std::array<bool, 4> handled = {};  // a signal ignored at start (nohup) stays ignored
int wakeFds[2] = {-1, -1};         // the handler writes the signal's number, the window reads it

// Said when a second signal ends the window at once: whatever ran is cut off, so the
// window cannot tell what it left the supply in.
constexpr char stoppedAtOnceNotice[] =
    "tarvo_k7_power: stopped at once: the state of the supply on pin 9 is unknown; run 'tarvo_k7_ctl status' to "
    "read it\n";
volatile sig_atomic_t signalled = 0;

// Only async-signal-safe calls here. The first signal wakes the window, which does the
// rest; a second one says so (but after a hang-up, when nobody reads the terminal) and
// ends the program as that signal does by default, so that the shell sees how it ended.
void onTerminationSignal(int signal)
{
    const int savedErrno = errno;
    if (signalled == 0) {
        signalled = signal;
        const auto number = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = ::write(wakeFds[1], &number, 1);
        errno = savedErrno;
        return;
    }
    if (signal != SIGHUP) {
        [[maybe_unused]] const ssize_t told = ::write(STDERR_FILENO, stoppedAtOnceNotice, sizeof stoppedAtOnceNotice - 1);
    }
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal);  // blocked while this handler runs: delivered as it returns
    errno = savedErrno;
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

void SessionEnd::watchSignals()
{
#ifdef Q_OS_UNIX
    if (wakeFds[0] >= 0 || ::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;  // one watch per program; without a pipe the signals keep their default action
    auto* notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char number = 0;
        while (::read(wakeFds[0], &number, 1) == 1) {
            // A box open now would wait for a click that may never come: it goes, and the
            // end runs as with no box (its text goes to standard error).
            applicationServices().dismissOpenBoxes();
            endProgram(128 + number);
        }
    });

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : terminationSignals)
        sigaddset(&action.sa_mask, signal);  // one handler at a time
    for (std::size_t i = 0; i < terminationSignals.size(); ++i) {
        struct sigaction current {};
        ::sigaction(terminationSignals[i], nullptr, &current);
        handled[i] = current.sa_handler != SIG_IGN;
        if (handled[i])
            ::sigaction(terminationSignals[i], &action, nullptr);
    }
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

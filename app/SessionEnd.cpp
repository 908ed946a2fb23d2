#include "SessionEnd.h"

#include "MainWindow.h"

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
constexpr std::array<int, 3> terminationSignals = {SIGTERM, SIGHUP, SIGINT};
std::array<bool, 3> handled = {};  // a signal ignored at start (nohup) stays ignored
int wakeFds[2] = {-1, -1};         // the handler writes the signal's number, the window reads it

// Only async-signal-safe calls here. The first signal puts the default action back, so
// that a second one ends the program at once, and wakes the window, which does the rest.
void onTerminationSignal(int signal)
{
    const int savedErrno = errno;
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (std::size_t i = 0; i < terminationSignals.size(); ++i) {
        if (handled[i])
            ::sigaction(terminationSignals[i], &standard, nullptr);
    }
    const auto number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(wakeFds[1], &number, 1);
    errno = savedErrno;
}
}  // namespace
#endif

SessionEnd::SessionEnd(MainWindow& form) : QObject(&form), m_form(form)
{
    connect(&form, &MainWindow::endApproved, this, [](int exitCode) { QCoreApplication::exit(exitCode); });
}

void SessionEnd::watch(MainWindow& form)
{
    auto* sessionEnd = new SessionEnd(form);  // owned by the window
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
        while (::read(wakeFds[0], &number, 1) == 1)
            endProgram(128 + number);
    });

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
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
    m_form.endProgram(window::CloseCause::Signal, exitCode);
}

void SessionEnd::sessionEnding()
{
    if (!m_ending)
        m_form.endProgram(window::CloseCause::SessionEnd, 0);
}

// The program's end when a termination signal arrives (core/TerminationSignals.h says which
// ones, their exit statuses and what a second one does; the window only wakes on the first):
// an operation under way stops before its supply command (or runs to its end after it), a
// box that is open goes, the window's close check runs, so a supply that is on is switched
// off, then the program ends with the signal's status. A second signal while that runs ends
// the program at once. When the desktop session asks to end, the close check runs too, but
// the program ends only when the session does: the user may still cancel the log-off.
#pragma once

#include <QObject>

namespace app {

class MainWindow;

class SessionEnd : public QObject {
    Q_OBJECT
public:
    // Watches for both from now on, for the life of `window`.
    static void watch(MainWindow& window);

    // Runs the close check as soon as no operation holds the cable, then ends the event
    // loop with `exitCode`. Later requests are ignored: one end is enough.
    void endProgram(int exitCode);
    // The session asks to end: the close check, and the window stays until it does.
    void sessionEnding();

private:
    explicit SessionEnd(MainWindow& window);
    void watchSession();
    void watchSignals();

    MainWindow& m_window;
    bool m_ending = false;
};

}  // namespace app

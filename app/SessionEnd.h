// The program's end when the desktop session ends or a termination signal arrives
// (SIGTERM, SIGHUP, SIGINT on POSIX systems): the window's close check runs first, so a
// supply that is on is switched off, then the program ends. A second signal while that
// runs ends the program at once.
#pragma once

#include <QObject>

class MainWindow;

class SessionEnd : public QObject {
    Q_OBJECT
public:
    // Watches for both from now on, for the life of `form`.
    static void watch(MainWindow& form);

    // Runs the close check as soon as no operation holds the cable, then ends the event
    // loop with `exitCode`. Later requests are ignored: one end is enough.
    void endProgram(int exitCode);

private:
    explicit SessionEnd(MainWindow& form);
    void watchSession();
    void watchSignals();
    void endWhenIdle();

    MainWindow& m_form;
    int m_exitCode = 0;
    bool m_ending = false;
};

#pragma once

// tarvo_k7_power.exe (64-bit) under Wine on the suite's X server, worked as a user works
// it: real X clicks and keys (xdotool) on the window, and read from outside by
// window_probe.exe, which lists every control with its state and text, the port list and
// the status panels.

#include "WineCable.h"

#include <QMap>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

struct WindowReading {
    struct Control {
        QString className;
        bool visible = false;
        bool enabled = false;
        bool checked = false;
        QRect rect;  // in the window's client area
        QString text;
    };
    QMap<int, Control> controls;  // by control identifier
    QStringList portLines;
    int selectedLine = -1;
    QStringList panels;
    QSize client;
    QSize outer;  // frame included
    int dpi = 0;
    int focusId = 0;         // the control with the keyboard focus; 0: none
    QStringList toolTips;    // the program's tool tips on the screen

    bool valid() const { return !controls.isEmpty(); }
    // The control whose text is `text` ("&Activate"), or a default one when none is.
    Control byText(const QString& text) const;
    int idOf(const QString& text) const;  // -1 when none
    QString guidance() const;              // the multi-line edit's text, "\r\n" between lines
};

class WineWindow {
public:
    static inline const QString title = QStringLiteral("USB <> Tarvo Rv60, rev 1.01");

    explicit WineWindow(WineCable& wine) : m_wine(wine) {}
    // The Wine rig with the cable, its processes on this process's X display. Null, with
    // `why`, when there is no display or Wine cannot be run.
    static std::unique_ptr<WineCable> cableOnDisplay(QString& why);
    ~WineWindow();  // kills the window when it still runs
    WineWindow(const WineWindow&) = delete;
    WineWindow& operator=(const WineWindow&) = delete;

    // Starts the window and waits until X shows it. False (with `why`) when it never came.
    bool start(QString& why);
    // Starts the program with `arguments` and waits until X shows a window titled
    // `windowTitle` (a box the program shows instead of its window).
    bool start(QString& why, const QStringList& arguments, const QString& windowTitle);
    bool running() const;
    // Waits for the program's end; its exit code, or -1 when it did not end in time.
    int waitForEnd(int limitMs);

    WindowReading read() const;
    // Any top-level window of the prefix by its title (a box), read as the window is.
    WindowReading read(const QString& windowTitle) const;
    // Reads until `ready` holds or `limitMs` pass; the last reading either way.
    WindowReading readUntil(const std::function<bool(const WindowReading&)>& ready, int limitMs) const;

    // A left click on the middle of the control with this caption, through X.
    bool click(const QString& caption);
    bool clickAt(const QPoint& clientPoint, bool doubleClick = false, const QString& heldKey = {});
    bool keys(const QString& xdotoolKeys);
    // The pointer moved over this point of the client area, through X; no click.
    bool moveMouseTo(const QPoint& clientPoint);
    // When the last click was sent to the X server (the clock of the cable's record).
    std::chrono::steady_clock::time_point lastClickAt() const { return m_lastClickAt; }
    bool screenshot(const QString& file) const;
    // Texts measured against the window's guidance text and status panels (or a box's text)
    // by window_probe.exe --measure: `requests` are its input lines, the answer its output
    // lines.
    QStringList measure(const QStringList& requests, const QString& windowTitle = title) const;
    // Whether a message box of the program (titled "Tarvo_K7_Power") is on the screen.
    bool boxShown() const;

private:
    QString xdotool(const QStringList& arguments) const;

    WineCable& m_wine;
    std::unique_ptr<QProcess> m_process;
    QString m_xWindow;
    std::chrono::steady_clock::time_point m_lastClickAt;
};

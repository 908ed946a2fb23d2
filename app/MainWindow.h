// The main window: a view of the window model (window/). It draws what the model shows,
// hands it the user's events and runs the cable operations the model asks for. Its
// pieces live in files by concern:
//   MainWindow.cpp          creation, the design's settings, event binding, drawing
//   PortListRefresh.cpp     the port list's refresh and the user's choice of a port
//   WindowOperations.cpp    Activate and the supply operations, run as the model asks
//   ExpertControls.cpp      the reveal of the expert controls
//   WindowClose.cpp         the close: request, termination signal, end of the session
#pragma once

#include "SerialPort.h"
#include "CommandChannel.h"
#include "ModelProgress.h"
#include "WindowModel.h"
#include "SlicedWaiting.h"

#include <QKeySequence>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

namespace Ui {
class MainWindow;
}
class QTimer;

// Runs the operation `request` names on the cable through `channel`.
void runOnCable(core::CommandChannel& channel, const window::OperationRequest& request, core::CableRun& found);

// The keyboard's way to the expert controls, as far from casual reach as the Ctrl double
// click on the voltage panel.
inline const QKeySequence expertRevealKeys{Qt::CTRL | Qt::SHIFT | Qt::Key_V};

// Status bar panels, left to right.
enum StatusPanel { PortPanel = 0, LinkPanel = 1, PowerPanel = 2, VoltagePanel = 3, IdentityPanel = 4 };

class MainWindow : public QWidget, private window::ProgressView {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // What the window shows and why, as plain values.
    const window::WindowModel& model() const { return m_model; }

    // The channel to the cable that the window's operations use (the serial component
    // behind it, the window's waits and what it shows of them).
    core::CommandChannel& cableChannel() { return *m_channel; }
    const core::CommandChannel& cableChannel() const { return *m_channel; }

    // A termination signal or the end of the desktop session: the close check runs as soon
    // as no operation holds the cable; for a signal, endApproved(exitCode) follows it.
    void endProgram(window::CloseCause cause, int exitCode);

    // The program ends without its close check: the toolkit calls exit() after the display
    // went away. Switches off what the close check would, on a port of its own with plain
    // blocking waits: the window's waits would run the event loop again. Qt is not touched.
    void switchOffAtExit();

signals:
    // The close check after a termination signal is done: the program may end now.
    void endApproved(int exitCode);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyDesignSettings();
    void bindEvents();
    template <class Source, class Signal>
    void bind(Source* source, Signal signal, void (MainWindow::*handler)());

    // Draws what the model shows. The program's own changes to the controls raise no
    // user events meanwhile.
    void draw() override;
    // What a running operation's reports need of the window besides drawing.
    void tellOpenFailure(const std::string& message) override;
    void beep() override;
    void drawBusyCursor(bool busy);
    void setEnabledKeepingFocusHarmless(QWidget* control, bool enabled);

    // The user's events, handed to the model.
    void refreshPortList();
    void onPortChosen();
    void onActivateClicked();
    void onSupplyChoiceClicked();
    void onResetClicked();
    void onStoreDefaultClicked();
    void onPowerOffClicked();
    void onExitClicked();
    void onStatusBarMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers keys, bool doubleClick, int x, int y);

    // Runs the operation the model asked for, then every one that follows from it (the
    // close check's switch-offs); follow() says whether the window may close then, finish()
    // closes it (or ends the program for a termination signal).
    void run(const std::optional<window::OperationRequest>& request);
    bool follow(const window::Requests& requests);
    void finish(const window::Requests& requests);
    void reportFailure(const std::string& text, bool unattended);

    // Shows the supply group, Reset and Store Default, widening the window.
    void revealExpertControls();
    // The same from the keyboard, which then takes the focus into the supply group.
    void revealExpertControlsByKeyboard();

    std::unique_ptr<Ui::MainWindow> ui;
    QTimer* m_portRefreshTimer = nullptr;
    window::WindowModel m_model;
    bool m_drawing = false;
    QPointer<QWidget> m_busyCursorControl;
    std::optional<int> m_exitCode;  // a termination signal asked to end with it
    // The operation under way and what it found so far, for a program that ends in it.
    const window::OperationRequest* m_running = nullptr;
    core::CableRun* m_runningFound = nullptr;

    // The waits of the operations (responsive, over as soon as the cable answered), woken
    // by serialPort's events; made before serialPort.
    std::unique_ptr<core::SlicedWaiting> m_waiting;
    std::unique_ptr<SerialPort> serialPort;
    window::ModelProgress m_progress{m_model, *this};
    std::unique_ptr<core::CommandChannel> m_channel;  // on serialPort, waiting on m_waiting, showing through m_progress
};

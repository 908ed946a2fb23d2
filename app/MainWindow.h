// The main window: a view of the window's session (window/Session.h), which runs
// everything that is not the Qt window's own. The window draws what the session's model
// shows, hands it the user's events, and supplies its boxes, beep, a call on its thread
// and its close. Its pieces live in files by concern:
//   MainWindow.cpp          creation, the design's settings, event binding, drawing
//   WidgetSurface.cpp       the widgets as the portable drawing reaches them
//   WindowServices.cpp      the boxes, the beep, the call on its thread the session asks for
//   ExpertControls.cpp      the mouse's way to the expert controls
//   WindowClose.cpp         the close: request, termination signal, end of the session
#pragma once

#include "CommandChannel.h"
#include "Session.h"
#include "View.h"
#include "WidgetSurface.h"
#include "WindowDesign.h"
#include "WindowDrawing.h"
#include "WindowModel.h"

#include <QKeySequence>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

namespace Ui {
class MainWindow;
}

namespace app {

// The keyboard's way to the expert controls, as far from casual reach as the Ctrl double
// click on the voltage panel.
inline const QKeySequence expertRevealKeys{Qt::CTRL | Qt::SHIFT | Qt::Key_V};

// Status bar panels, left to right.
using window::design::StatusPanel;
using enum window::design::StatusPanel;

class MainWindow : public QWidget, private window::View {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // What the window shows and why, as plain values.
    const window::WindowModel& model() const { return m_session.model(); }

    // The channel to the cable that the window's operations use (the serial component
    // behind it, the worker's waits and what it shows of them), while none runs.
    core::CommandChannel& cableChannel() { return m_session.channel(); }
    const core::CommandChannel& cableChannel() const { return m_session.channel(); }

    // A termination signal or the end of the desktop session: the close check runs as soon
    // as no operation holds the cable; for a signal, endApproved(exitCode) follows it.
    void endProgram(window::CloseCause cause, int exitCode);

    // The program ends without its close check: the toolkit calls exit() after the display
    // went away (window::Session::switchOffAtExit()). Qt is not touched.
    void switchOffAtExit();

signals:
    // The close check after a termination signal is done: the program may end now.
    void endApproved(int exitCode);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Enter and Escape that no control took (window/DialogKeys.h).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyDesignSettings();
    void bindEvents();
    template <class Source, class Signal, class Handler>
    void bind(Source* source, Signal signal, Handler handler);

    // window::View. draw() shows what the model shows (window::WindowDrawing); the
    // program's own changes to the controls raise no user events meanwhile.
    void draw(const window::ShownWindow& shown) override;
    void messageBox(const std::string& text) override;
    void errorBox(const std::string& text) override;
    bool askRetry(const std::string& question) override;
    void beep() override;
    void postToWindowThread(std::function<void()> call) override;
    void closeWindow() override;

    // A Ctrl double click on the voltage panel reveals the expert controls.
    void onStatusBarMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers keys, bool doubleClick, int x, int y);

    std::unique_ptr<Ui::MainWindow> ui;
    WidgetSurface m_surface{*this, *ui};
    window::WindowDrawing m_drawing{m_surface};
    bool m_drawingNow = false;
    std::optional<int> m_exitCode;   // a termination signal asked to end with it
    bool* m_closeAnswer = nullptr;   // while a close event asks the session: whether it may close
    window::Session m_session{*this};
};

}  // namespace app

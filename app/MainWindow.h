// The main window: every control of the tool, the state that the handlers share, and
// the handlers themselves. The handlers' bodies live in files by concern:
//   MainWindow.cpp   creation, destruction, event binding, the busy gate
//   WindowStateRules.cpp   applyStateRules
//   PortListRefresh.cpp    refreshPortList, onPortChosen
//   CommandChannel.cpp     openPort, closePort, sendCommand, ReadSupplyStatus
//   WindowWaits.cpp        waitForInput, waitForOutputEmpty, onBytesReceived, onOutputEmpty
//   CableIdentification.cpp onActivateClicked, identifyCable
//   SupplyCommands.cpp     onSupplyChoiceClicked, onResetClicked, onStoreDefaultClicked, onPowerOffClicked
//   ExpertControls.cpp     onStatusBarMouseDown, the expert keys, closeCheck
//   SessionEnd.cpp         the close check at the end of the session or on a termination signal
//   WindowCableLink.cpp    how the core's cable operations wait and what the window shows of them
// The cable operations themselves are the core's (core/); the handlers run them and keep
// the window's state.
#pragma once

#include "SerialPort.h"
#include "CommandChannel.h"
#include "SupplyOperation.h"
#include "WindowCableLink.h"
#include "toolkit/ChoiceListBox.h"
#include "toolkit/ItemRadioGroup.h"
#include "toolkit/ManualResetEvent.h"
#include "toolkit/MemoBox.h"
#include "toolkit/PanelStatusBar.h"
#include "toolkit/MouseModifiers.h"

#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

namespace Ui {
class MainWindow;
}

// The keyboard's way to the expert controls, as far from casual reach as the Ctrl double
// click on the voltage panel.
inline const QKeySequence expertRevealKeys{Qt::CTRL | Qt::SHIFT | Qt::Key_V};

// Status bar panels, left to right.
enum StatusPanel { PortPanel = 0, LinkPanel = 1, PowerPanel = 2, VoltagePanel = 3, IdentityPanel = 4 };

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Controls and components, as the window description creates them.
    std::unique_ptr<SerialPort> serialPort;
    QPushButton* storeDefaultButton = nullptr;
    QPushButton* activateButton = nullptr;
    QPushButton* resetButton = nullptr;
    QPushButton* exitButton = nullptr;
    ItemRadioGroup* supplyChoices = nullptr;
    QTimer* portRefreshTimer = nullptr;
    PanelStatusBar* statusBar = nullptr;
    ChoiceListBox* portList = nullptr;
    QLabel* portListLabel = nullptr;
    QPushButton* powerOffButton = nullptr;
    MemoBox* guidanceText = nullptr;

    // State shared by the handlers. Flags are bytes: 0 false, anything else true.
    std::uint8_t cableDetected = 0;
    std::uint8_t updatingSupplyChoice = 0;
    QString lastPortEntry;
    std::unique_ptr<ManualResetEvent> bytesReceivedEvent;
    std::unique_ptr<ManualResetEvent> outputEmptyEvent;
    std::unique_ptr<ManualResetEvent> idleEvent;  // the busy gate: signalled while no operation runs

    // Handlers, bound to their events by name in bindEvents(). Each may raise; the
    // binding runs it through the error guard.
    void initialize(QObject* Sender);
    void releaseEvents(QObject* Sender);
    void closeCheck(QObject* Sender, bool& CanClose);
    void onActivateClicked(QObject* Sender);
    void onSupplyChoiceClicked(QObject* Sender);
    void onResetClicked(QObject* Sender);
    void onStoreDefaultClicked(QObject* Sender);
    void onPowerOffClicked(QObject* Sender);
    void onExitClicked(QObject* Sender);
    void onPortChosen(QObject* Sender);
    void onStatusBarMouseDown(QObject* Sender, Qt::MouseButton Button, MouseModifiers Shift, int X, int Y);
    void refreshPortList(QObject* Sender);
    void applyStateRules(QObject* Sender);
    void onBytesReceived(QObject* Sender, int Count);
    void onOutputEmpty(QObject* Sender);

    // Command channel and cable protocol.
    bool openPort(int BaudRate);
    void closePort();
    void waitForInput(int TimeMs, int Count);
    bool waitForOutputEmpty(int TimeMs);
    void sendCommand(const std::string& Text, int Count);
    bool ReadSupplyStatus(std::string& PowerState, std::string& VoltageText);
    void identifyCable();

    // The close check, as closing the window runs it: switches a running supply off. False
    // when it failed (its error box shown) or asked to keep the window.
    bool runCloseCheck();
    // True while no operation holds the cable.
    bool isIdle() const { return idleEvent && idleEvent->waitFor(0); }

    // Panel texts by index.
    QString panelText(StatusPanel panel) const { return statusBar->panelText(panel); }
    void setPanelText(StatusPanel panel, const QString& text) { statusBar->setPanelText(panel, text); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyDesignSettings();
    void bindEvents();
    template <class Source, class Signal>
    void bind(Source* source, Signal signal, void (MainWindow::*handler)(QObject*));

    // Busy gate: takes it when no operation runs (a zero wait), or reports busy.
    bool takeBusyGate();
    void releaseBusyGate();

    // Hourglass on the control that holds the focus, for the run of an operation.
    void showBusyCursor();
    void restoreCursor();

    QString selectedPortEntry() const;
    QString selectedPortName() const;  // the entry's first word, the port that openPort opens
    // An operation's result counts only while the port it talked to is still the chosen one:
    // the port list stays clickable during a run.
    bool isSelectedPort(const QString& portName) const { return portName == selectedPortName(); }

    // Shows and enables the supply group, Reset and Store Default, widening the window.
    void revealExpertControls();
    // The same from the keyboard, which then takes the focus into the supply group.
    void revealExpertControlsByKeyboard();

    // The status panels an operation writes from what it read.
    void showSupplyStatus(const std::string& PowerState, const std::string& VoltageText);
    static QString identityPanelText(const std::string& identity, const std::string& version);

    // One supply command followed by a status read (the four supply operations).
    void runSupplyOperation(const core::SupplyCommand& command, bool isPowerOff, QObject* Sender);

    friend class WindowCableLink;

    std::unique_ptr<Ui::MainWindow> ui;
    QPointer<QWidget> m_busyCursorControl;
    bool lastOpenDenied = false;  // the last open failed: this user may not use the port
    WindowCableLink m_cableLink{*this};
    std::unique_ptr<core::CommandChannel> m_channel;  // on serialPort, waiting and showing through m_cableLink
};

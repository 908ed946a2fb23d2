// The main window: every control of the tool, the state that the handlers share, and
// the handlers themselves. The handlers' bodies live in files by concern:
//   utarvo_k7_power1.cpp   creation, destruction, event binding, the busy gate
//   WindowStateRules.cpp   MiseAJourForm
//   PortListRefresh.cpp    Timer1Timer, ListBoxCOMChange
//   CommandChannel.cpp     OpenPort ... SendCommand, ReadSupplyStatus, Comm1RxChar, Comm1TxEmpty
//   CableIdentification.cpp ButtonActivateClick, IdentifyCable
//   SupplyCommands.cpp     RadioGroup1Click, ButtonResetClick, ButtonDefaultClick, ButtonPowerOFFClick
//   ExpertControls.cpp     StatusBar1MouseDown, the expert keys, FormCloseQuery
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
#include "toolkit/ShiftState.h"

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
class TForm1;
}

// The keyboard's way to the expert controls, as far from casual reach as the Ctrl double
// click on the voltage panel.
inline const QKeySequence expertRevealKeys{Qt::CTRL | Qt::SHIFT | Qt::Key_V};

// Status bar panels, left to right.
enum StatusPanel { PortPanel = 0, LinkPanel = 1, PowerPanel = 2, VoltagePanel = 3, IdentityPanel = 4 };

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Controls and components, as the window description creates them.
    std::unique_ptr<SerialPort> Comm1;
    QPushButton* ButtonDefault = nullptr;
    QPushButton* ButtonActivate = nullptr;
    QPushButton* ButtonReset = nullptr;
    QPushButton* ButtonExit = nullptr;
    ItemRadioGroup* RadioGroup1 = nullptr;
    QTimer* Timer1 = nullptr;
    PanelStatusBar* StatusBar1 = nullptr;
    ChoiceListBox* ListBoxCOM = nullptr;
    QLabel* LabelBox = nullptr;
    QPushButton* ButtonPowerOFF = nullptr;
    MemoBox* MemoInfo = nullptr;

    // State shared by the handlers. Flags are bytes: 0 false, anything else true.
    std::uint8_t CableDetected = 0;
    std::uint8_t UpdatingSupplyChoice = 0;
    QString LastPortItem;
    std::unique_ptr<ManualResetEvent> RxEvent;
    std::unique_ptr<ManualResetEvent> TxEmptyEvent;
    std::unique_ptr<ManualResetEvent> IdleEvent;  // the busy gate: signalled while no operation runs

    // Handlers, bound to their events by name in bindEvents(). Each may raise; the
    // binding runs it through the error guard.
    void FormCreate(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void FormCloseQuery(QObject* Sender, bool& CanClose);
    void ButtonActivateClick(QObject* Sender);
    void RadioGroup1Click(QObject* Sender);
    void ButtonResetClick(QObject* Sender);
    void ButtonDefaultClick(QObject* Sender);
    void ButtonPowerOFFClick(QObject* Sender);
    void ButtonExitClick(QObject* Sender);
    void ListBoxCOMChange(QObject* Sender);
    void StatusBar1MouseDown(QObject* Sender, Qt::MouseButton Button, ShiftState Shift, int X, int Y);
    void Timer1Timer(QObject* Sender);
    void MiseAJourForm(QObject* Sender);
    void Comm1RxChar(QObject* Sender, int Count);
    void Comm1TxEmpty(QObject* Sender);

    // Command channel and cable protocol.
    bool OpenPort(int BaudRate);
    void ClosePort();
    void WaitForInput(int TimeMs, int Count);
    bool WaitForTxEmpty(int TimeMs);
    void SendCommand(const std::string& Text, int Count);
    bool ReadSupplyStatus(std::string& PowerState, std::string& VoltageText);
    void IdentifyCable();

    // The close check, as closing the window runs it: switches a running supply off. False
    // when it failed (its error box shown) or asked to keep the window.
    bool runCloseCheck();
    // True while no operation holds the cable.
    bool isIdle() const { return IdleEvent && IdleEvent->waitFor(0); }

    // Panel texts by index.
    QString panelText(StatusPanel panel) const { return StatusBar1->panelText(panel); }
    void setPanelText(StatusPanel panel, const QString& text) { StatusBar1->setPanelText(panel, text); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyDesignSettings();
    void bindEvents();
    template <class Source, class Signal>
    void bind(Source* source, Signal signal, void (TForm1::*handler)(QObject*));

    // Busy gate: takes it when no operation runs (a zero wait), or reports busy.
    bool takeBusyGate();
    void releaseBusyGate();

    // Hourglass on the control that holds the focus, for the run of an operation.
    void showBusyCursor();
    void restoreCursor();

    QString selectedPortEntry() const;
    QString selectedPortName() const;  // the entry's first word, the port that OpenPort opens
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

    std::unique_ptr<Ui::TForm1> ui;
    QPointer<QWidget> m_busyCursorControl;
    bool lastOpenDenied = false;  // the last open failed: this user may not use the port
    WindowCableLink m_cableLink{*this};
    std::unique_ptr<core::CommandChannel> m_channel;  // on Comm1, waiting and showing through m_cableLink
};

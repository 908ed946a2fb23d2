// The real window wired to a simulated TARVO K7 cable on a simulated USB serial port:
// real port listing, real serial component, real termios, umockdev underneath.
#pragma once

#include "CableOnPort.h"
#include "CableOperation.h"
#include "CableRecord.h"
#include "RecordingPrompter.h"
#include "UsbTestbed.h"
#include "MainWindow.h"
#include "WindowControls.h"

#include <QStringList>
#include <QtTest>

#include <functional>
#include <memory>

// The port name at the front of a port list line of a test's own making ("ttyUSB0 TARVO K7
// on bus USB"): everything before its first blank, the whole line when it has none.
inline std::string portNameAtFront(const std::string& line)
{
    return line.substr(0, line.find(' '));
}

class CableRig {
public:
    explicit CableRig(const std::string& ttyName = "ttyUSB0")
    {
        applicationServices().setTitle(QStringLiteral("Tarvo_K7_Power"));
        testbed.addUsbSerialAdapter(ttyName, "TARVO K7");
        port = std::make_unique<sim::CableOnPort>(testbed, ttyName);
        window = std::make_unique<MainWindow>();
    }
    ~CableRig()
    {
        window.reset();  // the window first: it may still hold the port
        otherPort.reset();
        port.reset();
    }

    // Plugs a second cable in beside the first, before the window is shown.
    sim::CableOnPort& plugOtherCable(const std::string& ttyName = "ttyUSB1")
    {
        testbed.addUsbSerialAdapter(ttyName, "TARVO K7");
        otherPort = std::make_unique<sim::CableOnPort>(testbed, ttyName);
        return *otherPort;
    }

    // Shows the window; its first refresh picks the lone cable.
    void showWindow()
    {
        window->show();
        QTEST_ASSERT(controlsOf(*window).portList->selectedIndex() == 1);
    }

    sim::SimulatedCable& cable() { return port->cable(); }

    // The control that starts an operation; `item` is the option of the supply choice.
    QAbstractButton* control(core::Operation operation, int item = -1) const
    {
        switch (operation) {
        case core::Operation::Activate:
            return controlsOf(*window).activateButton;
        case core::Operation::SupplyChoice:
            return controlsOf(*window).supplyChoices->button(item);
        case core::Operation::Reset:
            return controlsOf(*window).resetButton;
        case core::Operation::StoreDefault:
            return controlsOf(*window).storeDefaultButton;
        case core::Operation::PowerOff:
            return controlsOf(*window).powerOffButton;
        case core::Operation::Status:  // no control: the window reads the status as part of Activate
            break;
        }
        return nullptr;
    }

    // Clicks Activate and waits for its run's end.
    void activate()
    {
        QTest::mouseClick(controlsOf(*window).activateButton, Qt::LeftButton);
        QTEST_ASSERT(operationsOver(*window));
    }

    // The expert gesture as the status bar reports it: the second press of a Ctrl double
    // click on the voltage panel.
    void revealExpertControls()
    {
        emit controlsOf(*window).statusBar->mouseDown(Qt::LeftButton, Qt::ControlModifier, true, 210, 9);
    }

    // The user clicks a port entry (also the one already selected), which makes it the
    // remembered choice.
    void clickPortEntry(int index)
    {
        ChoiceListBox* list = controlsOf(*window).portList;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(index)).center());
    }

    // Opens the port of the selected line through the window's channel, while no operation
    // runs; the window then takes what the open reported, as it takes its worker's reports.
    // The suites put lines of their own making into the list: the name is what comes before
    // the first blank.
    bool openChosenPort(int rate)
    {
        const QListWidgetItem* chosen = controlsOf(*window).portList->currentItem();
        const bool opened =
            window->cableChannel().open(portNameAtFront(chosen ? chosen->text().toStdString() : std::string()), rate);
        QCoreApplication::processEvents();
        return opened;
    }

    // The port list's refresh, run now rather than on its timer's next tick.
    void refreshPortList() { QMetaObject::invokeMethod(controlsOf(*window).portRefreshTimer, "timeout", Qt::DirectConnection); }

    QStringList commands() const { return cablerecord::commands(*port); }
    bool dtrOffForEveryCommand() const { return cablerecord::dtrOffForEveryCommand(*port); }

    // Puts the cable's supply in a state before the test starts, unrecorded.
    void presetSupply(const std::string& command)
    {
        cable().receive(command);
        cable().clearRecord();
    }

    QString memo() const { return controlsOf(*window).guidanceText->exactText(); }

    // What keeps the window from the not-detected state after a run; empty when it is in
    // it: no cable detected, blank status panels, no supply control enabled, the port
    // closed and no operation running.
    QString notDetectedStateDeviation() const
    {
        const MainWindow& window = *this->window;
        if (window.model().state().detected)
            return QStringLiteral("the cable is detected");
        for (StatusPanel which : {portPanel, linkPanel, powerPanel, voltagePanel}) {
            if (panel(which) != QLatin1String(" ---"))
                return QStringLiteral("panel %1 reads '%2'").arg(int(which)).arg(panel(which));
        }
        const QList<const QWidget*> supplyControls = {controlsOf(window).supplyChoices, controlsOf(window).resetButton, controlsOf(window).storeDefaultButton};
        for (const QWidget* control : supplyControls) {
            if (control->isEnabled())
                return control->objectName() + QStringLiteral(" is enabled");
        }
        // Power OFF stays offered exactly while a supply this window switched on may be on.
        const bool mayBeOn = !window.model().state().portsSwitchedOn.empty();
        if (controlsOf(window).powerOffButton->isEnabled() != mayBeOn)
            return QStringLiteral("powerOffButton is %1").arg(mayBeOn ? "disabled, the supply may be on" : "enabled");
        if (window.cableChannel().isOpen())
            return QStringLiteral("the port is open");
        if (window.model().state().busy)
            return QStringLiteral("an operation still runs");
        return {};
    }
    QString panel(StatusPanel which) const { return panelTextOf(*window, which); }

    RecordingPrompter prompter;
    sim::UsbTestbed testbed;
    std::unique_ptr<sim::CableOnPort> port;
    std::unique_ptr<sim::CableOnPort> otherPort;  // see plugOtherCable
    std::unique_ptr<MainWindow> window;
};

// Runs `step` once from inside a running operation, as soon as the cable has received
// `command`, so during the wait that follows it (the operation's waits process messages).
class OnceCommandArrived {
public:
    OnceCommandArrived(CableRig& rig, const QString& command, std::function<void()> step)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, &rig, command, step = std::move(step)] {
            if (!rig.commands().contains(command))
                return;
            m_poll.stop();
            ran = true;
            step();
        });
        m_poll.start(5);
    }
    bool ran = false;

private:
    QTimer m_poll;
};

// The window's session against a window that only records what it is asked to do: the
// real serial component and termios on a umockdev port, the simulated cable behind it. One
// table of cases for what both windows share: the operation, how the cable behaves, whether
// a close comes while the operation runs and whether anybody is at the screen for it ->
// the commands the cable receives, the boxes or the lines on standard error, and whether
// the window is let go.
#include "CableOnPort.h"
#include "CableOperation.h"
#include "CableRecord.h"
#include "CaughtStandardError.h"
#include "FaultSchedules.h"
#include "PortHolder.h"
#include "Session.h"
#include "SupplyTable.h"
#include "UsbTestbed.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <memory>
#include <optional>
#include <random>
#include <utility>

namespace {

// A window that draws nothing: it keeps what it was asked to show and to say.
struct RecordingView : window::View {
    std::optional<window::ShownWindow> shown;
    int draws = 0;
    QStringList boxes;  // "message: ...", "error: ...", "retry: ..." in the order asked
    bool closed = false;
    // Run once, from the window's loop while an operation runs, as soon as `meanwhileWhen`
    // holds (none: at once, before the worker's first report is taken): what the user (or
    // the system) does while an operation runs.
    std::function<void()> meanwhile;
    std::function<bool()> meanwhileWhen;

    // The window's message loop while the session's operations run, until they are over:
    // the worker's reports are taken and drawn on this thread, as a window takes them.
    void settle(const window::Session& session)
    {
        QDeadlineTimer limit(60'000);
        while (session.model().state().busy && !limit.hasExpired()) {
            if (meanwhile && (!meanwhileWhen || meanwhileWhen()))
                std::exchange(meanwhile, nullptr)();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QThread::msleep(1);
        }
    }

    void draw(const window::ShownWindow& drawn) override
    {
        shown = drawn;
        ++draws;
    }
    void messageBox(const std::string& text) override { boxes << "message: " + QString::fromLatin1(text.c_str()); }
    void errorBox(const std::string& text) override { boxes << "error: " + QString::fromLatin1(text.c_str()); }
    bool askRetry(const std::string& question) override
    {
        boxes << "retry: " + QString::fromLatin1(question.c_str());
        return false;  // Cancel: close all the same
    }
    void beep() override {}
    void postToWindowThread(std::function<void()> call) override
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
    }
    void closeWindow() override { closed = true; }
};

enum class Cable {
    Answers,
    Silent,           // no reply to anything
    GarbledVoltage,   // the voltage reply is no number
    GoneBefore,       // pulled out before the click: the port does not open
    PulledOutDuring,  // pulled out in the middle of the state reply
    PulledOutSwitchedOn,  // the same, in the state reply after Activate switched the supply on
};

// BySignal comes as soon as the click has returned (the worker opens the port meanwhile), BySignalWhileIdentifying
// while the cable holds its version reply back, BySignalAfterSupplyCommand once the run's
// supply command ("m9", "m0", ...) went out.
enum class CloseMeanwhile { None, ByUser, BySignal, BySignalWhileIdentifying, BySignalAfterSupplyCommand };

}  // namespace

Q_DECLARE_METATYPE(core::Operation)
Q_DECLARE_METATYPE(Cable)
Q_DECLARE_METATYPE(CloseMeanwhile)
Q_DECLARE_METATYPE(sim::Relay)

class SessionTest : public QObject {
    Q_OBJECT
private slots:
    void operationAndClose_data();
    void operationAndClose();
    void signalBeforeAVoltageLeavesNothingOn();
    void supplyClick_data();
    void supplyClick();
    void otherHolderAtSupplyClick_data();
    void otherHolderAtSupplyClick();
    void readBackOtherThanAsked_data();
    void readBackOtherThanAsked();
    void commandsBeforeAnyActivate_data();
    void commandsBeforeAnyActivate();
    void sessionEndWaitsForTheRunAndTheSwitchOff();
    void guardedHandlerFailure();
    void activateWithoutReadAfterReset();
    void randomFaultSchedules();
};

void SessionTest::operationAndClose_data()
{
    QTest::addColumn<core::Operation>("operation");
    QTest::addColumn<int>("item");
    QTest::addColumn<Cable>("cable");
    QTest::addColumn<CloseMeanwhile>("close");
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("standardError");
    QTest::addColumn<bool>("closed");

    using Op = core::Operation;
    const QString activated = "mI mV mA mU m9 mA mU";
    const QString notANumber =
        "The cable's voltage reading '1x.4' is not a number. Check its connection, then try again.";
    const QString gone = "Serial port ttyUSB0 not available (maybe removed)...";
    const QString stoppedBeforeTheSupply =
        "tarvo_k7_power: the operation under way stopped before its supply command, as the signal asked; it did "
        "not switch the supply on pin 9";

    QTest::newRow("Activate") << Op::Activate << -1 << Cable::Answers << CloseMeanwhile::None << activated
                              << QStringList() << QString() << false;
    QTest::newRow("Activate, the user closes meanwhile: switched off, then closed")
        << Op::Activate << -1 << Cable::Answers << CloseMeanwhile::ByUser << activated + " m0 mA mU" << QStringList()
        << QString() << true;
    // A signal before the supply command stops the run there: nothing to switch off.
    QTest::newRow("Activate, a signal as it opens the port: nothing sent, then closed")
        << Op::Activate << -1 << Cable::Answers << CloseMeanwhile::BySignal << "" << QStringList()
        << stoppedBeforeTheSupply + "\n" << true;
    QTest::newRow("Activate, a signal while it identifies the cable: no m9, then closed")
        << Op::Activate << -1 << Cable::Answers << CloseMeanwhile::BySignalWhileIdentifying << "mI mV"
        << QStringList()
        << stoppedBeforeTheSupply + "\n" << true;
    QTest::newRow("Activate, a signal after m9: runs to its end, switched off, then closed")
        << Op::Activate << -1 << Cable::Answers << CloseMeanwhile::BySignalAfterSupplyCommand
        << activated + " m0 mA mU" << QStringList() << QString() << true;
    QTest::newRow("8V, a signal before m8: no m8; the close switches off what Activate left on")
        << Op::SupplyChoice << 4 << Cable::Answers << CloseMeanwhile::BySignal << "m0 mA mU" << QStringList()
        << stoppedBeforeTheSupply + "\n" << true;
    QTest::newRow("Activate, no answer") << Op::Activate << -1 << Cable::Silent << CloseMeanwhile::None << "mI"
                                         << QStringList() << QString() << false;
    QTest::newRow("Activate, no answer, the user closes meanwhile: nothing to switch off")
        << Op::Activate << -1 << Cable::Silent << CloseMeanwhile::ByUser << "mI" << QStringList() << QString()
        << true;
    QTest::newRow("Activate, garbled voltage: the error box")
        << Op::Activate << -1 << Cable::GarbledVoltage << CloseMeanwhile::None << "mI mV mA mU"
        << QStringList{"error: " + notANumber} << QString() << false;
    QTest::newRow("Activate, garbled voltage, a signal meanwhile: stopped before the supply")
        << Op::Activate << -1 << Cable::GarbledVoltage << CloseMeanwhile::BySignalWhileIdentifying << "mI mV"
        << QStringList()
        << stoppedBeforeTheSupply + "\n" << true;
    QTest::newRow("Activate, pulled out: the guidance says it, no box")
        << Op::Activate << -1 << Cable::PulledOutDuring << CloseMeanwhile::None << "mI mV mA" << QStringList()
        << QString() << false;
    QTest::newRow("8V") << Op::SupplyChoice << 4 << Cable::Answers << CloseMeanwhile::None << "m8 mA mU"
                        << QStringList() << QString() << false;
    QTest::newRow("8V, the user closes meanwhile: switched off, then closed")
        << Op::SupplyChoice << 4 << Cable::Answers << CloseMeanwhile::ByUser << "m8 mA mU m0 mA mU" << QStringList()
        << QString() << true;
    // The close's switch-off is not read back either: the supply may be on, and the user
    // decides, told once why (Cancel here).
    const window::SwitchOffMiss garbledMiss{"ttyUSB0", false, true, true, notANumber.toStdString(), {}};
    QTest::newRow("Reset, garbled voltage, the user closes meanwhile: the error, then Retry or Cancel")
        << Op::Reset << -1 << Cable::GarbledVoltage << CloseMeanwhile::ByUser << "mR mA mU m0 mA mU"
        << QStringList{"error: " + notANumber, "retry: " + QString::fromStdString(window::switchOffMissQuestion(garbledMiss))}
        << QString() << true;
    // (The failed Power OFF treats the port as chosen anew: the close asks who answers there.)
    QTest::newRow("Power OFF, garbled voltage, a signal meanwhile: retried, then the may-be-on line")
        << Op::PowerOff << -1 << Cable::GarbledVoltage << CloseMeanwhile::BySignalAfterSupplyCommand
        << "m0 mA mU " + QStringList(1 + window::closeRetryCount, "mI mV m0 mA mU").join(' ') << QStringList()
        << notANumber + "\n" + QString::fromStdString(window::switchOffMissReport(garbledMiss)) + "\n" << true;
    QTest::newRow("Store Default") << Op::StoreDefault << -1 << Cable::Answers << CloseMeanwhile::None
                                   << "mE mA mU" << QStringList() << QString() << false;
    QTest::newRow("Power OFF") << Op::PowerOff << -1 << Cable::Answers << CloseMeanwhile::None << "m0 mA mU"
                               << QStringList() << QString() << false;
    QTest::newRow("Power OFF, the user closes meanwhile: nothing left on")
        << Op::PowerOff << -1 << Cable::Answers << CloseMeanwhile::ByUser << "m0 mA mU" << QStringList()
        << QString() << true;
    QTest::newRow("Power OFF, pulled out: no box, the failed read only echoes the unplug")
        << Op::PowerOff << -1 << Cable::PulledOutDuring << CloseMeanwhile::None << "m0 mA" << QStringList()
        << QString() << false;
    QTest::newRow("Power OFF, the port gone: the message box")
        << Op::PowerOff << -1 << Cable::GoneBefore << CloseMeanwhile::None << "" << QStringList{"message: " + gone}
        << QString() << false;
    // A cable that is gone feeds nothing: no retries, and the unplug needs no more words
    // than the guidance gives it.
    QTest::newRow("Activate, pulled out after switching on, a signal meanwhile: closed, nothing left to switch off")
        << Op::Activate << -1 << Cable::PulledOutSwitchedOn << CloseMeanwhile::BySignalAfterSupplyCommand
        << activated.chopped(3)
        << QStringList() << QString() << true;
}

void SessionTest::operationAndClose()
{
    QFETCH(core::Operation, operation);
    QFETCH(int, item);
    QFETCH(Cable, cable);
    QFETCH(CloseMeanwhile, close);

    sim::UsbTestbed testbed;
    testbed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    auto port = std::make_unique<sim::CableOnPort>(testbed, "ttyUSB0");
    port->cable().setRelay(sim::Relay::Phase2Unpowered);
    RecordingView view;
    window::Session session(view);
    session.windowShown();
    QVERIFY(view.shown);
    QCOMPARE(view.shown->selectedLine, 1);  // the lone cable, chosen
    if (operation != core::Operation::Activate) {
        session.activateClicked();
        view.settle(session);
        QVERIFY(session.model().state().detected);
        QVERIFY(view.shown->powerOffEnabled);
        session.expertRevealed();
        port->cable().clearRecord();
    }
    QCOMPARE(view.boxes, QStringList());

    switch (cable) {
    case Cable::Answers: break;
    case Cable::Silent:
        for (char letter : {'I', 'V', 'A', 'U'})
            port->cable().injectFault(letter, sim::Fault::silence());
        break;
    case Cable::GarbledVoltage: port->cable().injectFault('U', sim::Fault::replace("1x.4V\r")); break;
    case Cable::GoneBefore: port->unplug(); break;
    case Cable::PulledOutDuring: port->cable().injectFault('A', sim::Fault::unplugAfter(1)); break;
    case Cable::PulledOutSwitchedOn: port->cable().injectFault('A', sim::Fault::unplugAfter(1), 1, 1); break;
    }
    bool closeAsked = close == CloseMeanwhile::None;
    if (close != CloseMeanwhile::None) {
        const window::CloseCause cause =
            close == CloseMeanwhile::ByUser ? window::CloseCause::User : window::CloseCause::Signal;
        view.meanwhile = [&session, &closeAsked, cause] {
            QVERIFY(session.model().state().busy);
            session.closeRequested(cause);
            closeAsked = true;
        };
        if (close == CloseMeanwhile::BySignalWhileIdentifying)
            port->cable().injectFault('V', sim::Fault::late(std::chrono::milliseconds(300)));
        if (close == CloseMeanwhile::BySignalWhileIdentifying)
            view.meanwhileWhen = [&port] { return cablerecord::commands(*port).contains("mV"); };
        if (close == CloseMeanwhile::BySignalAfterSupplyCommand) {
            view.meanwhileWhen = [&port] {
                const QStringList sent = cablerecord::commands(*port);
                return std::any_of(sent.begin(), sent.end(),
                                   [](const QString& command) { return core::changesTheSupply(command.toStdString()); });
            };
        }
    }

    CaughtStandardError told;
    switch (operation) {
    case core::Operation::Activate: session.activateClicked(); break;
    case core::Operation::SupplyChoice: session.supplyChoiceClicked(item); break;
    case core::Operation::Reset: session.resetClicked(); break;
    case core::Operation::StoreDefault: session.storeDefaultClicked(); break;
    case core::Operation::PowerOff: session.powerOffClicked(); break;
    case core::Operation::Status: QFAIL("the window has no status operation");
    }
    view.settle(session);

    QFETCH(QString, commands);
    QFETCH(QStringList, boxes);
    QFETCH(QString, standardError);
    QFETCH(bool, closed);
    QVERIFY(closeAsked);
    QCOMPARE(cablerecord::commands(*port).join(' '), commands);
    QCOMPARE(view.boxes, boxes);
    QCOMPARE(told.text(), standardError);
    QCOMPARE(view.closed, closed);
    if (cable == Cable::PulledOutDuring && operation == core::Operation::Activate)  // in the command line's words
        QVERIFY2(view.shown->guidance.find("The cable on ttyUSB0 was unplugged.") != std::string::npos,
                 view.shown->guidance.c_str());
    QVERIFY(!session.model().state().busy);
    QVERIFY(!session.channel().isOpen());
}

// A relay on its own supply: Activate switches nothing on. A signal that stops the 8 V
// choice before "m8" leaves nothing this window switched on, so the close sends nothing.
void SessionTest::signalBeforeAVoltageLeavesNothingOn()
{
    sim::UsbTestbed testbed;
    testbed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    sim::CableOnPort port(testbed, "ttyUSB0");
    port.cable().setRelay(sim::Relay::Phase2OwnSupply);
    RecordingView view;
    window::Session session(view);
    session.windowShown();
    session.activateClicked();
    view.settle(session);
    QVERIFY(session.model().state().detected);
    QVERIFY(session.model().state().portsSwitchedOn.empty());
    session.expertRevealed();
    port.cable().clearRecord();

    bool signalled = false;
    view.meanwhile = [&] {
        session.closeRequested(window::CloseCause::Signal);
        signalled = true;
    };
    CaughtStandardError told;
    session.supplyChoiceClicked(4);
    view.settle(session);

    QVERIFY(signalled);
    QCOMPARE(cablerecord::commands(port), QStringList());
    QVERIFY(!port.cable().supplyOn());
    QVERIFY(session.model().state().portsSwitchedOn.empty());
    QVERIFY(view.closed);
    QVERIFY(told.text().startsWith("tarvo_k7_power: the operation under way stopped before its supply command"));
}

// A click on a supply option, as both windows hand it on: the option already checked chooses
// nothing new, and while an operation runs the click is turned away without drawing, so the
// option shows the click until the operation's next report is drawn.
void SessionTest::supplyClick_data()
{
    QTest::addColumn<int>("clicked");
    QTest::addColumn<bool>("duringReset");
    QTest::addColumn<QString>("commands");
    QTest::addColumn<int>("checked");

    QTest::newRow("another option") << 5 << false << "m9 mA mU" << 5;
    QTest::newRow("the option already checked") << 4 << false << "" << 4;
    QTest::newRow("another option while Reset runs") << 2 << true << "mR mA mU" << 0;  // back to the stored Stop
    QTest::newRow("the option already checked while Reset runs") << 4 << true << "mR mA mU" << 0;
}

void SessionTest::supplyClick()
{
    QFETCH(int, clicked);
    QFETCH(bool, duringReset);
    QFETCH(QString, commands);
    QFETCH(int, checked);

    sim::UsbTestbed testbed;
    testbed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    sim::CableOnPort port(testbed, "ttyUSB0");
    port.cable().setRelay(sim::Relay::Phase2Unpowered);
    RecordingView view;
    window::Session session(view);
    session.windowShown();
    session.activateClicked();
    view.settle(session);
    session.expertRevealed();
    session.supplyChoiceClicked(4);
    view.settle(session);
    QCOMPARE(view.shown->supplyChecked, 4);  // 8V, read back as delivered
    port.cable().clearRecord();

    if (duringReset) {
        bool clickedMeanwhile = false;
        view.meanwhile = [&] {
            const int drawsBefore = view.draws;
            session.supplyChoiceClicked(clicked);
            QCOMPARE(view.draws, drawsBefore);  // nothing drawn: the option keeps showing the click
            clickedMeanwhile = true;
        };
        session.resetClicked();
        view.settle(session);
        QVERIFY(clickedMeanwhile);
    } else {
        session.supplyChoiceClicked(clicked);
        view.settle(session);
    }
    QCOMPARE(cablerecord::commands(port).join(' '), commands);
    QCOMPARE(view.shown->supplyChecked, checked);
    QCOMPARE(view.boxes, QStringList());
}

// A supply click after Activate: the watch on the listed port's node vouches that no other
// program opened it since Activate's look found nobody, and the command goes out without a new
// look. A program that opened the node since is looked for: one that holds it is named and the
// cable gets nothing; one that closed it again is no holder, and its look renews the vouch.
void SessionTest::otherHolderAtSupplyClick_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("looked");
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QStringList>("boxes");

    QTest::newRow("nobody opened the port") << "nothing" << false << "m8 mA mU" << QStringList();
    QTest::newRow("another program opened it after the listing and holds it: caught")
        << "holder keeps it" << true << ""
        << QStringList{"message: Serial port ttyUSB0 not available (maybe in used)... Held by tarvo_port_hold (process %1)."};
    QTest::newRow("another program opened and closed it again: no holder, but a look")
        << "holder closed again" << true << "m8 mA mU" << QStringList();
}

void SessionTest::otherHolderAtSupplyClick()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, looked);
    QFETCH(QString, commands);
    QFETCH(QStringList, boxes);

    sim::UsbTestbed testbed;
    testbed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    sim::CableOnPort port(testbed, "ttyUSB0");
    port.cable().setRelay(sim::Relay::Phase2Unpowered);
    RecordingView view;
    window::Session session(view);
    // Whether the open's look was one to make: a pass over /proc is not over after one step.
    serial::SerialPort& comm = session.channel().comm();
    std::atomic<bool> lookMade = false;  // set on the session's worker thread
    comm.runHolderLook = [&lookMade](const serial::SerialPort::HolderLookStep& look) {
        lookMade = !look(std::chrono::steady_clock::now());
        while (!look(std::chrono::steady_clock::now() + std::chrono::milliseconds(8))) {
        }
    };
    session.windowShown();
    session.activateClicked();
    view.settle(session);
    QVERIFY(lookMade);  // the port's first open looks
    session.expertRevealed();
    port.cable().clearRecord();

    std::unique_ptr<PortHolder> holder;
    if (meanwhile != "nothing") {
        holder = std::make_unique<PortHolder>(QStringLiteral("/dev/ttyUSB0"), *testbed.modemLines("ttyUSB0"));
        QVERIFY(holder->waitUntilHeld());
        if (meanwhile == "holder closed again") {
            holder.reset();
            QTRY_COMPARE(testbed.modemLines("ttyUSB0")->openCount(), 0);
        }
    }
    lookMade = false;
    session.supplyChoiceClicked(4);
    view.settle(session);
    QCOMPARE(lookMade.load(), looked);
    QCOMPARE(cablerecord::commands(port).join(' '), commands);
    if (holder)
        boxes.replaceInStrings("%1", QString::number(holder->pid()));
    QCOMPARE(view.boxes, boxes);
    QVERIFY(!session.channel().isOpen());

    // Once the holder is gone, the next click looks once more, and then the vouch holds again.
    const bool held = holder != nullptr;
    holder.reset();
    for (const int item : {2, 3}) {
        port.cable().clearRecord();
        lookMade = false;
        session.supplyChoiceClicked(item);
        view.settle(session);
        QCOMPARE(lookMade.load(), held && item == 2);
        QCOMPARE(cablerecord::commands(port).size(), 3);
    }
}

// After Activate, a supply option whose read-back the simulated cable makes other than
// asked (or as asked on a relay with its own supply): the guidance says what the cable read
// and Power OFF stays offered while the supply is on.
void SessionTest::readBackOtherThanAsked_data()
{
    QTest::addColumn<sim::Relay>("relay");
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("notTaken");  // the cable drops the option's command
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QString>("guidance");
    QTest::addColumn<QString>("powerPanel");

    const QString switchOff = "Power OFF switches it off; so does closing the window.";
    QTest::newRow("Stop the cable does not take: still on")
        << sim::Relay::Phase2Unpowered << int(core::stopItem) << true << "m0 mA mU"
        << "ttyUSB0 reads back Power ON, 10.4V on pin 9: the supply is still on.\r\nTry Power OFF again; if it "
           "stays on, unplug the cable."
        << " Power  ON";
    QTest::newRow("8V on a phase 1 relay: held down")
        << sim::Relay::Phase1Unpowered << 4 << false << "m8 mA mU"
        << "ttyUSB0 reads back Power ON, 5.5V on pin 9: the setting is not delivered, the relay on the cable (its "
           "link is up) holds the voltage down, as a phase 1 relay does."
        << " Power  ON";
    QTest::newRow("8V on a relay with its own supply: the cable feeds pin 9 now")
        << sim::Relay::Phase2OwnSupply << 4 << false << "m8 mA mU"
        << "Power ON, 9.0V on pin 9 of ttyUSB0.\r\n" + switchOff << " Power  ON";
}

void SessionTest::readBackOtherThanAsked()
{
    QFETCH(sim::Relay, relay);
    QFETCH(int, item);
    QFETCH(bool, notTaken);
    QFETCH(QString, commands);
    QFETCH(QString, guidance);
    QFETCH(QString, powerPanel);

    sim::UsbTestbed testbed;
    testbed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    sim::CableOnPort port(testbed, "ttyUSB0");
    port.cable().setRelay(relay);
    RecordingView view;
    window::Session session(view);
    session.windowShown();
    session.activateClicked();
    view.settle(session);
    QVERIFY(session.model().state().detected);
    session.expertRevealed();
    port.cable().clearRecord();
    if (notTaken)
        port.cable().injectFault(core::supplySettings[std::size_t(item)].command[1], sim::Fault::notTaken(), 1);

    session.supplyChoiceClicked(item);
    view.settle(session);
    QCOMPARE(cablerecord::commands(port).join(' '), commands);
    QCOMPARE(QString::fromStdString(view.shown->guidance), guidance);
    QCOMPARE(QString::fromStdString(view.shown->powerPanel), powerPanel);
    QVERIFY(view.shown->powerOffEnabled);
    QCOMPARE(view.boxes, QStringList());
    QVERIFY(!session.channel().isOpen());
}

// The expert controls revealed in a fresh window, before any Activate: a supply command, Reset
// or Store Default first asks who answers ("mI", "mV"), and goes out only to a TARVO K7;
// Store Default never to a prototype. Once stored, the guidance says what the cable does at
// its next power-up.
void SessionTest::commandsBeforeAnyActivate_data()
{
    QTest::addColumn<core::Operation>("operation");
    QTest::addColumn<QString>("cable");  // "answers", "silent", "prototype"
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QString>("guidance");

    using Op = core::Operation;
    const QString stored =
        QString::fromStdString(window::storedDefaultText("ttyUSB0", {core::SupplyState::On, 10.4}));
    const QString notOffered = QString::fromStdString(window::storeDefaultNotOfferedText);
    QTest::newRow("Store Default") << Op::StoreDefault << "answers" << "mI mV mE mA mU" << stored;
    QTest::newRow("Store Default, nobody answers") << Op::StoreDefault << "silent" << "mI" << "";
    QTest::newRow("Store Default, a prototype") << Op::StoreDefault << "prototype" << "mI mV" << notOffered;
    QTest::newRow("Reset") << Op::Reset << "answers" << "mI mV mR mA mU" << "";
    QTest::newRow("Reset, nobody answers") << Op::Reset << "silent" << "mI" << "";
    QTest::newRow("10.4V, nobody answers") << Op::SupplyChoice << "silent" << "mI" << "";
    QTest::newRow("10.4V, a prototype") << Op::SupplyChoice << "prototype" << "mI mV m9 mA mU" << "";
}

void SessionTest::commandsBeforeAnyActivate()
{
    QFETCH(core::Operation, operation);
    QFETCH(QString, cable);
    QFETCH(QString, commands);
    QFETCH(QString, guidance);

    sim::UsbTestbed testbed;
    testbed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    sim::CableOnPort port(testbed, "ttyUSB0");
    port.cable().setRelay(sim::Relay::Phase2Unpowered);
    if (cable == "silent")
        port.cable().injectFault('I', sim::Fault::silence());
    if (cable == "prototype")
        port.cable().setVersionReply(std::nullopt);
    // The cable is at 10.4 V already (set by another program): what Store Default stores.
    if (operation == core::Operation::StoreDefault && cable == "answers") {
        port.cable().receive("m9");
        port.cable().clearRecord();
    }
    RecordingView view;
    window::Session session(view);
    session.windowShown();
    session.expertRevealed();
    QVERIFY(view.shown->storeDefaultEnabled);  // the reveal enables them all

    switch (operation) {
    case core::Operation::StoreDefault: session.storeDefaultClicked(); break;
    case core::Operation::Reset: session.resetClicked(); break;
    case core::Operation::SupplyChoice: session.supplyChoiceClicked(core::highestItem); break;
    default: QFAIL("not a row of this table");
    }
    view.settle(session);
    QCOMPARE(cablerecord::commands(port).join(' '), commands);
    if (!guidance.isEmpty())
        QCOMPARE(QString::fromStdString(view.shown->guidance), guidance);
    if (cable == "silent") {
        QCOMPARE(view.shown->identityPanel, std::string(" NOT detected."));
        QVERIFY(!view.shown->powerOffEnabled);  // nothing went out that could switch it on
    }
    QCOMPARE(view.boxes, QStringList());
    QVERIFY(!session.channel().isOpen());
}

// Where the process may end as soon as the window's thread lets go (Windows' WM_ENDSESSION),
// the end of the desktop session waits there, with no message loop, for the Activate under
// way (its read-back held back) and the close check's switch-off after it.
void SessionTest::sessionEndWaitsForTheRunAndTheSwitchOff()
{
    sim::UsbTestbed testbed;
    testbed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    sim::CableOnPort port(testbed, "ttyUSB0");
    port.cable().setRelay(sim::Relay::Phase2Unpowered);
    port.cable().injectFault('U', sim::Fault::late(std::chrono::milliseconds(300)), 1, 1);
    RecordingView view;
    window::Session session(view);
    session.windowShown();
    session.activateClicked();
    QVERIFY(port.waitForCommands(1, std::chrono::seconds(5)));
    QVERIFY(session.model().state().busy);

    CaughtStandardError told;
    session.closeRequested(window::CloseCause::SessionEnd);
    session.finishTheCloseCheckNow();

    QCOMPARE(cablerecord::commands(port).join(' '), QString("mI mV mA mU m9 mA mU m0 mA mU"));
    QVERIFY(!port.cable().supplyOn());
    QVERIFY(!view.closed);  // the window ends with the desktop session
    QVERIFY(!session.model().state().busy);
    QCOMPARE(view.boxes, QStringList());
    QCOMPARE(told.text(), QString());
}

// A failure inside a handler goes no further than the guard: the default error box tells it,
// and the next handler runs. (With nobody at the screen it goes to standard error through the
// same telling, as the rows of operationAndClose with a signal show.)
void SessionTest::guardedHandlerFailure()
{
    RecordingView view;
    window::Session session(view);
    QVERIFY(!session.guarded([] { throw std::runtime_error(" Error while sending byte on serial port"); }));
    QVERIFY(!session.guarded([] { throw 42; }));
    bool ranAfter = false;
    QVERIFY(session.guarded([&] { ranAfter = true; }));
    QVERIFY(ranAfter);
    QCOMPARE(view.boxes, (QStringList{"error:  Error while sending byte on serial port", "error: Unexpected failure"}));
}

// Reset brings back a stored default of 8 V; an Activate after it identifies the cable but
// cannot read its state: the guidance does not leave it at "not detected", it says that the
// supply this program left on still delivers power, and Power OFF stays offered.
void SessionTest::activateWithoutReadAfterReset()
{
    sim::UsbTestbed testbed;
    testbed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    sim::CableOnPort port(testbed, "ttyUSB0");
    port.cable().setRelay(sim::Relay::Phase2Unpowered);
    port.cable().setStoredDefault(sim::Supply::V8);
    RecordingView view;
    window::Session session(view);
    session.windowShown();
    session.expertRevealed();
    session.resetClicked();
    view.settle(session);
    QCOMPARE(cablerecord::commands(port).join(' '), QString("mI mV mR mA mU"));
    QVERIFY(port.cable().supplyOn());
    QVERIFY(view.shown->activateEnabled);
    port.cable().clearRecord();
    port.cable().injectFault('A', sim::Fault::append("#"), 2);

    session.activateClicked();
    view.settle(session);
    QCOMPARE(cablerecord::commands(port).join(' '), QString("mI mV mA mU"));
    QVERIFY(port.cable().supplyOn());
    QCOMPARE(QString::fromStdString(view.shown->guidance),
             QString("TARVO K7 USB Cable on ttyUSB0 still delivers power.\r\nPower OFF switches it off; so does closing "
                     "the window."));
    QVERIFY(view.shown->powerOffEnabled);
    QCOMPARE(view.boxes.size(), 1);  // the failed read's error box
    QVERIFY(!session.channel().isOpen());
}

namespace {

// Whether the window says that the supply is on, or may be on: the power panel, or the guidance.
bool windowSaysOn(const window::ShownWindow& shown)
{
    if (shown.powerPanel.find("ON") != std::string::npos)
        return true;
    for (const char* words : {"Power ON", "is on", "still on", "may", "powers", "delivers power"})
        if (shown.guidance.find(words) != std::string::npos)
            return true;
    return false;
}

}  // namespace

// What the window shows agrees with the cable's final state after every operation of a
// random sequence, whatever faults the cable's line met (a reply muted, garbled, cut or
// late, a supply command not taken, a stored default that comes back at a reset): a supply
// that is on is said (the power panel, or the guidance: on, or may be on) and Power OFF, or
// the close's switch-off, is left for it; the guidance says the cable powers the relay only
// while its supply is on; a power panel that shows OFF while it is on comes with a "may".
// Only enabled controls are clicked. Random schedules from a fixed seed (TARVO_FAULT_SEED
// sets another); a failure names the seed, the schedule and what the window showed.
void SessionTest::randomFaultSchedules()
{
    const unsigned seed = faultschedule::seed(20270106u);
    std::mt19937 random(seed);
    const auto pick = [&random](int count) { return faultschedule::pick(random, count); };
    static const sim::Relay relays[] = {sim::Relay::None, sim::Relay::Phase1Unpowered, sim::Relay::Phase2Unpowered,
                                        sim::Relay::Phase2OwnSupply, sim::Relay::ShortCircuit};
    static const char* relayNames[] = {"nothing", "phase 1 unpowered", "phase 2 unpowered", "phase 2 own supply",
                                       "short circuit"};
    static const sim::Supply defaults[] = {sim::Supply::Off, sim::Supply::V10_4, sim::Supply::V8};
    enum Click { Activate, Supply, Reset, StoreDefault, PowerOff, ClickCount };
    constexpr int scheduleCount = 60;
    for (int index = 0; index < scheduleCount; ++index) {
        const int relay = pick(std::size(relays));
        const sim::Supply storedDefault = defaults[pick(std::size(defaults))];
        QString words = QString("relay: %1; stored default: m%2").arg(relayNames[relay]).arg(QChar(char(storedDefault)));

        sim::UsbTestbed testbed;
        testbed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
        sim::CableOnPort port(testbed, "ttyUSB0");
        sim::SimulatedCable& cable = port.cable();
        cable.setRelay(relays[relay]);
        cable.setStoredDefault(storedDefault);
        RecordingView view;
        window::Session session(view);
        session.windowShown();
        session.expertRevealed();

        const int clicks = 2 + pick(3);
        for (int step = 0; step < clicks; ++step) {
            const Click click = Click(pick(ClickCount));
            const int item = pick(core::supplyChoiceCount);
            const window::ShownWindow before = *view.shown;
            const bool enabled = std::array<bool, ClickCount>{before.activateEnabled, before.supplyChoicesEnabled,
                                                              before.resetEnabled, before.storeDefaultEnabled,
                                                              before.powerOffEnabled}[click];
            static const char ownLetters[] = {'9', 0, 'R', 'E', '0'};
            const char own = click == Supply ? core::supplySettings[std::size_t(item)].command[1] : ownLetters[click];
            static const char* clickNames[] = {"Activate", "", "Reset", "Store Default", "Power OFF"};
            words += "\n  then " + (click == Supply ? QString::fromStdString(core::supplyChoiceLabels[std::size_t(item)])
                                                    : QString(clickNames[click]));
            if (!enabled) {
                words += " (disabled: not clicked)";
                continue;
            }
            cable.clearFaults();
            cable.clearRecord();
            faultschedule::inject(cable, faultschedule::drawFaults(random, own, words));
            switch (click) {
            case Activate: session.activateClicked(); break;
            case Supply: session.supplyChoiceClicked(item); break;
            case Reset: session.resetClicked(); break;
            case StoreDefault: session.storeDefaultClicked(); break;
            case PowerOff: session.powerOffClicked(); break;
            case ClickCount: break;
            }
            view.settle(session);
            cable.clearFaults();

            const window::ShownWindow& shown = *view.shown;
            const bool on = cable.supplyOn();
            const QByteArray said =
                QString("seed %1, schedule %2: %3\ncable got: %4; its supply is %5\npower panel: '%6'\nguidance: '%7'\n"
                        "Power OFF %8; boxes: %9")
                    .arg(seed)
                    .arg(index)
                    .arg(words, cablerecord::commands(port).join(' '), on ? "on" : "off",
                         QString::fromStdString(shown.powerPanel), QString::fromStdString(shown.guidance),
                         shown.powerOffEnabled ? "enabled" : "disabled", view.boxes.join(" | "))
                    .toUtf8();
            QVERIFY2(!session.model().state().busy, said.data());
            QVERIFY2(!session.channel().isOpen(), said.data());
            if (on) {
                QVERIFY2(windowSaysOn(shown), said.data());
                QVERIFY2(shown.powerOffEnabled || session.model().state().portsSwitchedOn.count("ttyUSB0"), said.data());
                if (shown.powerPanel.find("OFF") != std::string::npos)
                    QVERIFY2(shown.guidance.find("may") != std::string::npos, said.data());
            } else {
                QVERIFY2(shown.guidance.find("powers") == std::string::npos, said.data());
                QVERIFY2(shown.guidance.find("already delivers power") == std::string::npos, said.data());
            }
        }
        // Half the schedules end in a close: a supply still on is switched off, or the
        // question says that it may still be on (Cancel here: closed all the same).
        if (pick(2)) {
            words += "\n  then the close";
            view.boxes.clear();
            cable.clearRecord();
            session.closeRequested(window::CloseCause::User);
            view.settle(session);
            const bool on = cable.supplyOn();
            const QByteArray said = QString("seed %1, schedule %2: %3\ncable got: %4; its supply is %5\nboxes: %6")
                                        .arg(seed)
                                        .arg(index)
                                        .arg(words, cablerecord::commands(port).join(' '), on ? "on" : "off",
                                             view.boxes.join(" | "))
                                        .toUtf8();
            QVERIFY2(view.closed, said.data());
            if (on)
                QVERIFY2(std::any_of(view.boxes.begin(), view.boxes.end(),
                                     [](const QString& box) { return box.startsWith("retry: "); }),
                         said.data());
        }
    }
}

QTEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"

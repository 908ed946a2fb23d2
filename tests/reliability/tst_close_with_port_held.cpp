// The usual day: Activate switched the supply on, then the technician's serial software
// took the port, then the technician closes this tool. The close's switch-off cannot open
// the port; the tool must not end as if the supply were off. The user is told after the
// open's own box and chooses Retry or Cancel (close all the same); a termination signal
// retries for a few seconds, then ends and says so on standard error.
#include "CaughtStandardError.h"
#include "CableRig.h"
#include "PortLock.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>
#include <unistd.h>

namespace {
const QString portInUse = QStringLiteral("Serial port ttyUSB0 not available (maybe in used)...");
// The window's own words, as the README quotes them.
const QString stillOnReport = QStringLiteral(
    "The supply on pin 9 of ttyUSB0 is still on: switching it off did not reach the TARVO K7 USB cable.");
const QString stillOnQuestion =
    stillOnReport + QStringLiteral("\r\nRetry once the port is free, or Cancel to close the window and leave the supply on.");
// After a signal the close tries again "for about three seconds": at least this long,
// and a time that a technician would still call a few seconds at most.
constexpr std::chrono::milliseconds retriesAtLeast{2500};
constexpr std::chrono::milliseconds retriesAtMost{15000};

// The window with the supply switched on by Activate, and another program holding the port.
void switchOnThenLoseThePort(CableRig& rig, std::optional<PortLock>& holder)
{
    rig.cable().setRelay(sim::Relay::Phase2Unpowered);
    rig.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    rig.activate();
    QVERIFY(rig.cable().supplyOn());
    rig.cable().clearRecord();
    holder.emplace("/dev/ttyUSB0");
    QVERIFY(holder->held());
}
// The holder lets go once the switch-off has missed twice (the window's waits run `watch`
// between the tries).
void letGoAfterTwoMisses(QTimer& watch, CableRig& rig, std::optional<PortLock>& holder)
{
    QObject::connect(&watch, &QTimer::timeout, [&rig, &holder] {
        if (rig.window->model().state().closeRetries >= 2)
            holder->release();
    });
    watch.start(10);
}
}  // namespace

class CloseWithPortHeldTest : public QObject {
    Q_OBJECT
private slots:
    void userDecides_data();
    void userDecides();
    void signalRetriesThenEnds_data();
    void signalRetriesThenEnds();
    void signalRetriesForAboutThreeSeconds_data();
    void signalRetriesForAboutThreeSeconds();
    void questionInTheDesktopsOwnBox();
    void signalWhileABoxIsOpen_data();
    void signalWhileABoxIsOpen();
};

// `answers`: the user's, in turn (true: Retry). `freeAtRetry`: the holder lets go as the
// user is asked for the n-th time (0: never).
void CloseWithPortHeldTest::userDecides_data()
{
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<int>("freeAtQuestion");
    QTest::addColumn<QString>("commands");

    QTest::newRow("retry once the serial software let go") << QList<bool>{true} << 1 << "m0 mA mU";
    QTest::newRow("retry while still held, then retry again") << QList<bool>{true, true} << 2 << "m0 mA mU";
    QTest::newRow("close anyway") << QList<bool>{false} << 0 << "";
    QTest::newRow("retry while still held, then close anyway") << QList<bool>{true, false} << 0 << "";
}

void CloseWithPortHeldTest::userDecides()
{
    QFETCH(QList<bool>, answers);
    QFETCH(int, freeAtQuestion);
    QFETCH(QString, commands);

    CableRig rig;
    std::optional<PortLock> holder;
    switchOnThenLoseThePort(rig, holder);
    rig.prompter.retryAnswers = answers;
    rig.prompter.onQuestion = [&] {
        if (rig.prompter.questions.size() == freeAtQuestion)
            holder->release();
    };

    QVERIFY(!rig.window->close());  // the close check runs first
    QVERIFY(operationsOver(*rig.window));

    QVERIFY(!rig.window->isVisible());
    QCOMPARE(rig.commands().join(' '), commands);
    QCOMPARE(rig.cable().supplyOn(), commands.isEmpty());
    QCOMPARE(rig.prompter.questions.size(), answers.size());
    for (const RecordingPrompter::Box& question : rig.prompter.questions) {
        QCOMPARE(question.caption, QStringLiteral("Tarvo_K7_Power"));
        QCOMPARE(question.text, stillOnQuestion);
    }
    // The open's own box, unchanged, before each question.
    QCOMPARE(rig.prompter.messageTexts(), QStringList(answers.size(), portInUse));
    QVERIFY(rig.prompter.errors.isEmpty());
    QVERIFY(!rig.window->cableChannel().isOpen());
}

// A termination signal: no box; the switch-off is tried again for a few seconds.
void CloseWithPortHeldTest::signalRetriesThenEnds_data()
{
    QTest::addColumn<bool>("holderLetsGo");
    QTest::newRow("the serial software lets go meanwhile") << true;
    QTest::newRow("the port stays held") << false;
}

void CloseWithPortHeldTest::signalRetriesThenEnds()
{
    QFETCH(bool, holderLetsGo);

    CableRig rig;
    std::optional<PortLock> holder;
    switchOnThenLoseThePort(rig, holder);
    QTimer watch;
    if (holderLetsGo)
        letGoAfterTwoMisses(watch, rig, holder);

    QSignalSpy end(rig.window.get(), &MainWindow::endApproved);
    CaughtStandardError standardError;
    rig.window->endProgram(window::CloseCause::Signal, 143);
    QVERIFY(operationsOver(*rig.window));
    const QString told = standardError.text();

    QCOMPARE(end.count(), 1);
    QCOMPARE(end.at(0).at(0).toInt(), 143);
    QVERIFY(rig.prompter.messages.isEmpty());
    QVERIFY(rig.prompter.questions.isEmpty());
    QVERIFY2(told.startsWith(portInUse), qPrintable(told));
    if (holderLetsGo) {
        QCOMPARE(rig.commands().join(' '), QStringLiteral("m0 mA mU"));
        QVERIFY(!rig.cable().supplyOn());
        QVERIFY2(!told.contains(stillOnReport), qPrintable(told));
        QCOMPARE(told.count(portInUse), 1);  // once: the retries do not repeat it
    } else {
        QVERIFY(rig.commands().isEmpty());
        QVERIFY(rig.cable().supplyOn());
        QVERIFY2(told.endsWith(stillOnReport + "\n"), qPrintable(told));
        QCOMPARE(told.count(portInUse), 1);  // once, then the still-on line
    }
}

// The retries' length as the cable sees it: a holder that lets go 2.5 s after the signal
// still gets the switch-off through; one that holds on sees the window end a few seconds
// after the signal, and the supply said to be on.
void CloseWithPortHeldTest::signalRetriesForAboutThreeSeconds_data()
{
    QTest::addColumn<int>("letGoAfterMs");  // -1: never
    QTest::addColumn<QString>("commands");
    QTest::newRow("the serial software lets go 2.5 s after the signal") << int(retriesAtLeast.count()) << "m0 mA mU";
    QTest::newRow("the port stays held") << -1 << "";
}

void CloseWithPortHeldTest::signalRetriesForAboutThreeSeconds()
{
    QFETCH(int, letGoAfterMs);
    QFETCH(QString, commands);

    CableRig rig;
    std::optional<PortLock> holder;
    switchOnThenLoseThePort(rig, holder);
    QTimer letGo;
    letGo.setSingleShot(true);
    letGo.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5 % early
    QObject::connect(&letGo, &QTimer::timeout, [&] { holder->release(); });

    CaughtStandardError standardError;
    const auto signalAt = std::chrono::steady_clock::now();
    if (letGoAfterMs >= 0)
        letGo.start(letGoAfterMs);
    rig.window->endProgram(window::CloseCause::Signal, 143);
    QVERIFY(operationsOver(*rig.window));
    const auto endedAfter = std::chrono::steady_clock::now() - signalAt;
    const QString told = standardError.text();

    QCOMPARE(rig.commands().join(' '), commands);
    if (letGoAfterMs >= 0) {
        const auto switchOffAfter = rig.port->received().front().time - signalAt;
        QVERIFY2(switchOffAfter >= retriesAtLeast,
                 qPrintable(QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(switchOffAfter).count())));
        QVERIFY(!rig.cable().supplyOn());
    } else {
        QVERIFY2(endedAfter >= retriesAtLeast && endedAfter <= retriesAtMost,
                 qPrintable(QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(endedAfter).count())));
        QVERIFY(rig.cable().supplyOn());
        QVERIFY2(told.endsWith(stillOnReport + "\n"), qPrintable(told));
    }
}

// The close's question in the desktop's own box, not the recorder: a warning with Retry
// (the default) and Cancel; Retry once the port is free switches the supply off.
void CloseWithPortHeldTest::questionInTheDesktopsOwnBox()
{
    CableRig rig;
    std::optional<PortLock> holder;
    switchOnThenLoseThePort(rig, holder);
    applicationServices().setPrompter(nullptr);  // the boxes the user sees

    QStringList seen;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        const bool question = box->button(QMessageBox::Retry) != nullptr;
        seen << QStringLiteral("%1|%2|%3").arg(box->windowTitle(), box->text()).arg(int(box->icon()));
        if (!question) {
            box->button(QMessageBox::Ok)->click();
            return;
        }
        if (box->defaultButton() != box->button(QMessageBox::Retry) || !box->button(QMessageBox::Cancel))
            seen << QStringLiteral("not Retry (default) and Cancel");
        holder->release();
        box->defaultButton()->click();
    });
    answerer.start(20);

    QVERIFY(!rig.window->close());  // the close check runs first
    QVERIFY(operationsOver(*rig.window));

    QCOMPARE(seen, (QStringList{QStringLiteral("Tarvo_K7_Power|%1|%2").arg(portInUse).arg(int(QMessageBox::NoIcon)),
                                QStringLiteral("Tarvo_K7_Power|%1|%2").arg(stillOnQuestion).arg(int(QMessageBox::Warning))}));
    QVERIFY(!rig.window->isVisible());
    QCOMPARE(rig.commands().join(' '), QStringLiteral("m0 mA mU"));
    QVERIFY(!rig.cable().supplyOn());
}

// The user closes, and a termination signal comes while a box waits for a click (the open
// failure's box, or the Retry / Cancel question): the window closes the box, and the close
// goes on as for a signal: it tries again for a few seconds, says on standard error what it
// left, and the program ends with the signal's status, whatever the box answered.
void CloseWithPortHeldTest::signalWhileABoxIsOpen_data()
{
    QTest::addColumn<bool>("atQuestion");  // else at the open failure's box
    QTest::addColumn<bool>("holderLetsGo");
    QTest::newRow("the question open, the port stays held") << true << false;
    QTest::newRow("the question open, the serial software lets go meanwhile") << true << true;
    QTest::newRow("the open failure's box open, the port stays held") << false << false;
}

void CloseWithPortHeldTest::signalWhileABoxIsOpen()
{
    QFETCH(bool, atQuestion);
    QFETCH(bool, holderLetsGo);

    CableRig rig;
    std::optional<PortLock> holder;
    switchOnThenLoseThePort(rig, holder);
    QSignalSpy end(rig.window.get(), &MainWindow::endApproved);
    bool signalled = false;
    const auto signalComes = [&] {
        if (std::exchange(signalled, true))
            return;
        rig.window->endProgram(window::CloseCause::Signal, 143);
        QCOMPARE(end.count(), 0);  // nothing ends inside the box
    };
    (atQuestion ? rig.prompter.onQuestion : rig.prompter.onMessage) = signalComes;
    QTimer watch;
    if (holderLetsGo)
        letGoAfterTwoMisses(watch, rig, holder);

    CaughtStandardError standardError;
    rig.window->close();  // Cancel, as a box that a signal closed answers
    QVERIFY(operationsOver(*rig.window));
    const QString told = standardError.text();

    QVERIFY(signalled);
    QCOMPARE(end.count(), 1);
    QCOMPARE(end.at(0).at(0).toInt(), 143);
    QCOMPARE(rig.prompter.questions.size(), atQuestion ? 1 : 0);  // no question after the signal
    QCOMPARE(rig.prompter.messageTexts(), QStringList{portInUse});  // the open failure's box, once
    if (holderLetsGo) {
        QCOMPARE(rig.commands().join(' '), QStringLiteral("m0 mA mU"));
        QVERIFY(!rig.cable().supplyOn());
        QVERIFY2(!told.contains(stillOnReport), qPrintable(told));
    } else {
        QVERIFY(rig.commands().isEmpty());
        QVERIFY(rig.cable().supplyOn());
        QVERIFY2(told.endsWith(stillOnReport + "\n"), qPrintable(told));
    }
    QVERIFY(!rig.window->cableChannel().isOpen());
}

QTEST_MAIN(CloseWithPortHeldTest)
#include "tst_close_with_port_held.moc"

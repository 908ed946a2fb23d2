// What a run means, from what the run found and what its channel and the port list know
// of it: the supply as the run left it, whether the run may have left it on, the verdict,
// the read-back, the cause and box of a failure, and whether the port or the cable went.
#include "CableProtocol.h"
#include "RunMeaning.h"
#include "SupplyTable.h"

#include <QtTest>

#include <stdexcept>

using core::Operation;

namespace {

// A run as the core leaves it, and what its channel and the port list say of it.
struct RunCase {
    core::CableRun run;
    Operation operation = Operation::Status;
    int supplyItem = -1;
    bool identifyFirst = true;
    bool portInUse = false;      // the open failed: another program has the port
    bool heldElsewhere = false;  // found held after the open
    bool portLost = false;
    bool listedWhenChosen = true;
    bool listedNow = true;
    QString raised;              // "", "send failed", "read error", "garbled", "stopped"
    bool toldElsewhere = false;
};

core::CableRun opened()
{
    core::CableRun run;
    run.port = "ttyUSB0";
    run.opened = true;
    return run;
}

core::CableRun answered()
{
    core::CableRun run = opened();
    run.identified = true;
    run.identity = "USBRV60";
    run.version = "V1.02";
    return run;
}

// The cable answered and its last status read shows `on` at `volts`, DSR as given.
core::CableRun read(bool on, double volts, bool dsr = true)
{
    core::CableRun run = answered();
    run.detected = true;
    run.supply = core::SupplyReading{on ? core::SupplyState::On : core::SupplyState::Off, volts};
    run.dsr = dsr;
    return run;
}

core::CableRun withVerdict(core::CableRun run, core::Verdict verdict, bool switchedOn)
{
    run.verdict = verdict;
    run.supplyCommandSent = switchedOn;
    return run;
}

// A supply command went out and no status read came back after it.
core::CableRun notReadBack(core::CableRun run)
{
    run.supplyCommandSent = true;
    run.supplyUnconfirmed = true;
    run.detected = false;
    run.supply.reset();
    return run;
}

core::CableRun commandReadBack(bool on, double volts, bool dsr = false)
{
    core::CableRun run = read(on, volts, dsr);
    run.supplyCommandSent = true;
    return run;
}

std::exception_ptr raisedBy(const QString& raised)
{
    if (raised == "send failed")
        return std::make_exception_ptr(
            serial::SerialError(serial::SerialFault::TimedOut, " Error while sending byte on serial port", 0));
    if (raised == "read error")
        return std::make_exception_ptr(serial::SerialError(serial::SerialFault::IoError, "Read error (Error: 5) ", 5));
    if (raised == "garbled")
        return std::make_exception_ptr(
            CableProtocol::NumberFormatError("The cable's voltage reading '1x.4' is not a number."));
    if (raised == "stopped")
        return std::make_exception_ptr(core::Interrupted());
    return nullptr;
}

QString supplyWords(const core::RunMeaning& meaning)
{
    switch (meaning.supply) {
    case core::SupplyKnown::Off:
        return "off";
    case core::SupplyKnown::On:
        return QString("on at %1").arg(meaning.reading->volts);
    case core::SupplyKnown::MayBeOn:
        return "may be on";
    case core::SupplyKnown::Unknown:
        break;
    }
    return "unknown";
}

QString readBackWords(const std::optional<core::ReadBackMeaning>& readBack)
{
    if (!readBack)
        return "-";
    switch (*readBack) {
    case core::ReadBackMeaning::AsAsked: return "as asked";
    case core::ReadBackMeaning::StillOn: return "still on";
    case core::ReadBackMeaning::StayedOff: return "stayed off";
    case core::ReadBackMeaning::HeldDownByRelay: return "held down";
    case core::ReadBackMeaning::TooLow: return "too low";
    case core::ReadBackMeaning::TooHigh: return "too high";
    }
    return "?";
}

}  // namespace

Q_DECLARE_METATYPE(RunCase)

class RunMeaningTest : public QObject {
    Q_OBJECT
private slots:
    void meaningOfARun_data();
    void meaningOfARun();
};

void RunMeaningTest::meaningOfARun_data()
{
    QTest::addColumn<RunCase>("facts");
    QTest::addColumn<QString>("supply");    // the supply as known after the run
    QTest::addColumn<bool>("leftOn");       // this run may have left it on
    QTest::addColumn<QString>("verdict");   // verdictCode
    QTest::addColumn<QString>("readBack");
    QTest::addColumn<QString>("cause");     // failureWords, "-" for none
    QTest::addColumn<QString>("box");       // the default error box, "-" for none
    QTest::addColumn<QString>("gone");      // "port", "cable" (and the port), "-"

    using core::Verdict;
    const QString statusUnread = "The TARVO K7 cable on ttyUSB0 answered, but its supply status could not be read";
    const QString sendFailed = " Error while sending byte on serial port";
    const QString unplugged = "The cable on ttyUSB0 was unplugged";
#ifdef _WIN32
    const QString inUse = "ttyUSB0 is in use by another program, or you may not open it";
#else
    const QString inUse = "ttyUSB0 is in use by another program";
#endif

    const auto status = [](core::CableRun run) { return RunCase{run, Operation::Status}; };
    const auto activate = [](core::CableRun run) { return RunCase{run, Operation::Activate}; };
    const auto supply = [](int item, core::CableRun run) { return RunCase{run, Operation::SupplyChoice, item}; };
    const auto off = [](core::CableRun run) { return RunCase{run, Operation::PowerOff}; };
    const auto reset = [](core::CableRun run) { return RunCase{run, Operation::Reset}; };

    // What the cable said stands.
    QTest::newRow("status: own supply, phase 2")
        << status(withVerdict(read(false, 10.4), Verdict::OwnSupplyPhase2, false)) << "off" << false
        << "own-supply-phase-2" << "-" << "-" << "-" << "-";
    QTest::newRow("activate: already on, not switched by the run")
        << activate(withVerdict(read(true, 10.4), Verdict::SupplyAlreadyOn, false)) << "on at 10.4" << false
        << "already-on" << "-" << "-" << "-" << "-";
    QTest::newRow("activate: switched on, powers phase 2")
        << activate(withVerdict(read(true, 10.4), Verdict::PowersPhase2, true)) << "on at 10.4" << true
        << "powers-phase-2" << "-" << "-" << "-" << "-";
    QTest::newRow("activate: switched on and off again, short circuit")
        << activate(withVerdict(read(false, 0.0, false), Verdict::ShortCircuit, true)) << "off" << false
        << "short-circuit" << "-" << "-" << "-" << "-";
    QTest::newRow("activate: the read after \"m9\" failed")
        << activate(notReadBack(withVerdict(answered(), Verdict::PowerNotConfirmed, true))) << "may be on" << true
        << "not-detected" << "-" << statusUnread << "-" << "-";
    QTest::newRow("reset: a stored default on comes back")
        << reset(commandReadBack(true, 10.4)) << "on at 10.4" << true << "not-detected" << "as asked" << "-" << "-"
        << "-";
    QTest::newRow("8 V, a phase 1 relay holds it down")
        << supply(4, commandReadBack(true, 5.5, true)) << "on at 5.5" << true << "not-detected" << "held down" << "-"
        << "-" << "-";
    QTest::newRow("power off reads back on") << off(commandReadBack(true, 10.4)) << "on at 10.4" << true
                                             << "not-detected" << "still on" << "-" << "-" << "-";
    QTest::newRow("power off reads back off") << off(commandReadBack(false, 0.0)) << "off" << false << "not-detected"
                                              << "as asked" << "-" << "-" << "-";

    // What went wrong, and what may be left on.
    RunCase sendFails = supply(core::highestItem, answered());
    sendFails.raised = "send failed";
    QTest::newRow("10.4 V: the send failed, it may have gone out in part")
        << sendFails << "unknown" << true << "not-detected" << "-"
        << "Talking to the cable on ttyUSB0 failed (Error while sending byte on serial port)" << sendFailed << "-";
    QTest::newRow("10.4 V: no TARVO K7 answered, nothing sent")
        << supply(core::highestItem, opened()) << "unknown" << false << "not-detected" << "-"
        << "No TARVO K7 answered on ttyUSB0" << "-" << "-";
    RunCase garbled = status(answered());
    garbled.raised = "garbled";
    QTest::newRow("status: a reading that is no number")
        << garbled << "unknown" << false << "not-detected" << "-"
        << "The cable's voltage reading '1x.4' is not a number." << "The cable's voltage reading '1x.4' is not a number."
        << "-";
    RunCase inUseCase = activate(core::CableRun{"ttyUSB0"});
    inUseCase.portInUse = true;
    QTest::newRow("the port is in use") << inUseCase << "unknown" << false << "not-detected" << "-" << inUse << "-"
                                        << "-";
    RunCase held = activate(withVerdict(read(true, 10.4), Verdict::PowersPhase2, true));
    held.heldElsewhere = true;
    held.portInUse = true;
    QTest::newRow("found held after the open: as a port that did not open")
        << held << "unknown" << false << "not-detected" << "-" << inUse << "-" << "-";

    // The cable pulled out: one cause, no box for the port's echo of it.
    RunCase pulled = supply(core::highestItem, notReadBack(answered()));
    pulled.raised = "read error";
    pulled.portLost = true;
    pulled.listedNow = false;
    QTest::newRow("pulled out after 10.4 V") << pulled << "unknown" << false << "not-detected" << "-" << unplugged
                                             << "-" << "cable";
    RunCase lost = supply(core::highestItem, notReadBack(answered()));
    lost.portLost = true;
    QTest::newRow("the port went away, still listed")
        << lost << "may be on" << true << "not-detected" << "-" << unplugged << "-" << "port";
    RunCase unlisted = status(opened());
    unlisted.listedWhenChosen = false;
    unlisted.listedNow = false;
    QTest::newRow("a named port that was never listed")
        << unlisted << "unknown" << false << "not-detected" << "-" << "No TARVO K7 answered on ttyUSB0" << "-" << "-";
    RunCase readOnThenGone = off(commandReadBack(true, 10.4));
    readOnThenGone.listedNow = false;
    QTest::newRow("power off reads back on, then the cable is gone")
        << readOnThenGone << "unknown" << false << "not-detected" << "still on" << "-" << "-" << "cable";
    RunCase stopped = supply(core::highestItem, answered());
    stopped.raised = "stopped";
    stopped.toldElsewhere = true;
    stopped.listedNow = false;
    // Stopped before its first supply command: nothing went out that could have left it on.
    QTest::newRow("10.4 V stopped as asked: told elsewhere, nothing left on")
        << stopped << "unknown" << false << "not-detected" << "-" << "-" << "-" << "-";
}

void RunMeaningTest::meaningOfARun()
{
    QFETCH(RunCase, facts);
    QFETCH(QString, supply);
    QFETCH(bool, leftOn);
    QFETCH(QString, verdict);
    QFETCH(QString, readBack);
    QFETCH(QString, cause);
    QFETCH(QString, box);
    QFETCH(QString, gone);

    core::RunFacts given{facts.run, facts.operation, facts.supplyItem, facts.identifyFirst};
    if (facts.portInUse)
        given.openFailure = serial::SerialError(serial::SerialFault::InUse, "busy", 16);
    given.openFailureText = "Serial port ttyUSB0 not available (maybe in used)...";
    given.heldElsewhere = facts.heldElsewhere;
    given.portLost = facts.portLost;
    given.listedWhenChosen = facts.listedWhenChosen;
    given.listedNow = facts.listedNow;
    given.raised = raisedBy(facts.raised);
    given.toldElsewhere = facts.toldElsewhere;
    const core::RunMeaning meaning = core::meaningOf(given);

    QCOMPARE(supplyWords(meaning), supply);
    QCOMPARE(meaning.mayHaveLeftOn, leftOn);
    QCOMPARE(QString(core::verdictCode(meaning.verdict)), verdict);
    QCOMPARE(readBackWords(meaning.readBack), readBack);
    QCOMPARE(meaning.failure ? QString::fromStdString(core::failureWords(*meaning.failure)) : QString("-"), cause);
    QCOMPARE(meaning.errorBoxText ? QString::fromStdString(*meaning.errorBoxText) : QString("-"), box);
    QCOMPARE(meaning.cableGone ? "cable" : meaning.portGone ? "port" : "-", gone);
    QCOMPARE(meaning.heldElsewhere, facts.heldElsewhere);
    // A run that left a failure behind went wrong; one that reached its result has no cause.
    if (meaning.failure)
        QVERIFY(meaning.wentWrong);
    if (!meaning.wentWrong)
        QVERIFY(!meaning.failure && !meaning.errorBoxText);
    // The supply of a cable that is gone feeds nothing: no run left it on.
    if (meaning.cableGone)
        QVERIFY(meaning.supply == core::SupplyKnown::Unknown && !meaning.mayHaveLeftOn);
}

QTEST_GUILESS_MAIN(RunMeaningTest)
#include "tst_run_meaning.moc"

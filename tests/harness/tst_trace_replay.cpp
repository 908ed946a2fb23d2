// A trace replayed: tarvo_k7_sim --replay TRACE answers as the traced cable did, so a
// technician's trace reproduces the case on another machine. The traces are written by
// tarvo_k7_ctl against the simulated cable, then replayed through the harness with the
// same command; the harness's log tells when each command came and each reply went out.
#include "TraceLines.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using namespace tracelines;

struct HarnessRun {
    int exitCode = -1;
    QString out;
    QString err;
    QString log;
};

// tarvo_k7_sim with `options`, then tarvo_k7_ctl with `ctlArguments`; the cable's log is
// kept in `logPath`.
HarnessRun runHarness(const QStringList& options, const QStringList& ctlArguments, const QString& logPath)
{
    QProcess harness;
    harness.start(QStringLiteral(TARVO_K7_SIM),
                  QStringList{"--no-console", "--log", logPath} + options + QStringList{"--ctl"} + ctlArguments);
    QTEST_ASSERT(harness.waitForStarted(5000));
    QTEST_ASSERT(harness.waitForFinished(60000));
    QFile log(logPath);
    QTEST_ASSERT(log.open(QIODevice::ReadOnly));
    return {harness.exitStatus() == QProcess::NormalExit ? harness.exitCode() : -1,
            QString::fromUtf8(harness.readAllStandardOutput()), QString::fromUtf8(harness.readAllStandardError()),
            QString::fromUtf8(log.readAll())};
}

// The trace as the Windows build writes it: CR LF line ends (and, for a program whose
// locale said so, a decimal comma).
void asWindowsWritesIt(const QString& path)
{
    QFile file(path);
    QTEST_ASSERT(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    text.replace('\n', "\r\n");
    static const QRegularExpression point(QStringLiteral("^(\\d+)\\.(\\d)\\t"), QRegularExpression::MultilineOption);
    const QString withCommas = QString::fromUtf8(text).replace(point, QStringLiteral("\\1,\\2\t"));
    QTEST_ASSERT(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(withCommas.toUtf8());
}

// For each reply the replayed cable sent: its command, and when the command came and when
// the reply went (ms on the harness's clock).
struct ReplayedReply {
    QString command;
    qint64 commandMs = -1;
    qint64 sentMs = -1;
};

QList<ReplayedReply> repliesIn(const QString& log)
{
    static const QRegularExpression commandLine(QStringLiteral("^\\s*(\\d+) ms  (m.)  DTR="));
    static const QRegularExpression replyLine(
        QStringLiteral("^\\s*(\\d+) ms  -> (m.)  \\d+ bytes"));
    std::map<QString, QList<qint64>> commandTimes;
    QList<ReplayedReply> replies;
    for (const QString& line : log.split('\n')) {
        if (const auto command = commandLine.match(line); command.hasMatch())
            commandTimes[command.captured(2)] << command.captured(1).toLongLong();
        else if (const auto reply = replyLine.match(line); reply.hasMatch())
            replies.append({reply.captured(2), -1, reply.captured(1).toLongLong()});
    }
    std::sort(replies.begin(), replies.end(),
              [](const ReplayedReply& a, const ReplayedReply& b) { return a.sentMs < b.sentMs; });
    // The log's lines are written as they are taken, not strictly by time: pair each reply
    // with the latest of its commands that came no later than it went.
    for (ReplayedReply& reply : replies)
        for (const qint64 time : commandTimes[reply.command])
            if (time <= reply.sentMs)
                reply.commandMs = std::max(reply.commandMs, time);
    return replies;
}

struct TracedReply {
    QString command;
    double delayMs = 0;  // from the command's send to the read of its reply
};

// Each reply a trace holds, with its command and how long after it the reply was read.
QList<TracedReply> tracedReplies(const QList<TraceLine>& lines)
{
    QList<TracedReply> replies;
    QString command;
    double sent = -1;
    for (const TraceLine& line : lines) {
        if (line.what == "send") {
            command = line.detail.mid(1, line.detail.size() - 2);
            sent = line.ms;
        } else if (line.what == "reply" && sent >= 0) {
            replies.append({command, line.ms - sent});
        }
    }
    return replies;
}

// Generous: the replayed cable may be late on a loaded machine, never early.
constexpr qint64 kLateAllowedMs = 3000;

}  // namespace

class TraceReplayTest : public QObject {
    Q_OBJECT

private slots:
    void replayGivesTheTracedRun_data();
    void replayGivesTheTracedRun();
    void replayReportsACommandTheTraceLacks();
};

void TraceReplayTest::replayGivesTheTracedRun_data()
{
    QTest::addColumn<QStringList>("cable");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("fromWindows");
    QTest::newRow("phase 2 relay without power") << QStringList{"--relay", "phase2-unpowered"} << 0 << false;
    QTest::newRow("garbled voltage") << QStringList{"--relay", "phase2-unpowered", "--fault", "U:garble"} << 3 << false;
    QTest::newRow("phase 2 relay, trace from Windows") << QStringList{"--relay", "phase2-unpowered"} << 0 << true;
}

// The replay ends as the traced run did (verdict, exit status, what the program printed),
// with the same commands, and each reply goes out no sooner than its traced delay after
// its command.
void TraceReplayTest::replayGivesTheTracedRun()
{
    QFETCH(QStringList, cable);
    QFETCH(int, exitCode);
    QFETCH(bool, fromWindows);
    QTemporaryDir dir;
    const QString traced = dir.filePath("traced.txt");
    const QString replayed = dir.filePath("replayed.txt");

    const HarnessRun original = runHarness(cable, {"--trace", traced, "activate"}, dir.filePath("traced.log"));
    QCOMPARE(original.exitCode, exitCode);
    const QList<TraceLine> tracedLines = readTrace(traced);
    if (fromWindows)
        asWindowsWritesIt(traced);

    const HarnessRun replay = runHarness({"--replay", traced}, {"--trace", replayed, "activate"}, dir.filePath("replay.log"));
    QVERIFY2(!replay.log.contains("replay:"), qPrintable(replay.log));
    QCOMPARE(replay.exitCode, exitCode);
    QCOMPARE(replay.out, original.out);
    const QList<TraceLine> replayedLines = readTrace(replayed);
    QCOMPARE(sentCommands(replayedLines), sentCommands(tracedLines));
    QCOMPARE(lastDetail(replayedLines, "verdict"), lastDetail(tracedLines, "verdict"));
    QCOMPARE(lastDetail(replayedLines, "exit"), QString::number(exitCode));
    // The program read what the traced program read, in the same order.
    QStringList tracedReadings, replayedReadings;
    for (const TraceLine& line : tracedLines)
        if (line.what == "reply" || line.what == "line")
            tracedReadings << line.what + ' ' + line.detail;
    for (const TraceLine& line : replayedLines)
        if (line.what == "reply" || line.what == "line")
            replayedReadings << line.what + ' ' + line.detail;
    QCOMPARE(replayedReadings, tracedReadings);

    // Each reply the cable sent (every one here has bytes), no sooner than the delay the
    // trace gives it after its command, and not much later; the program read it in time.
    const QList<TracedReply> expected = tracedReplies(tracedLines);
    const QList<ReplayedReply> sent = repliesIn(replay.log);
    const QList<TracedReply> read = tracedReplies(replayedLines);
    QCOMPARE(sent.size(), expected.size());
    QCOMPARE(read.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const qint64 floorMs = qint64(std::floor(expected[i].delayMs));
        QCOMPARE(sent[i].command, expected[i].command);
        QVERIFY2(sent[i].commandMs >= 0, qPrintable(sent[i].command + " answered with no command before it"));
        const qint64 after = sent[i].sentMs - sent[i].commandMs;
        // The log's times are whole milliseconds: one may be lost to their rounding.
        QVERIFY2(after >= floorMs - 1 && after <= floorMs + kLateAllowedMs,
                 qPrintable(QStringLiteral("%1 answered %2 ms after it came, traced %3 ms")
                                .arg(sent[i].command).arg(after).arg(expected[i].delayMs)));
        // The program stamps its send after the write, maybe after the cable took it: only
        // the upper bound holds there.
        QVERIFY2(read[i].delayMs <= expected[i].delayMs + kLateAllowedMs,
                 qPrintable(QStringLiteral("%1 read %2 ms after it was sent, traced %3 ms")
                                .arg(read[i].command).arg(read[i].delayMs).arg(expected[i].delayMs)));
    }
}

// A status trace holds no switch-on: replayed for activate, the cable stays silent to the
// "m9" (which has no reply to miss: not reported) and to the second "mA" after it, which
// is reported in the log and on standard error.
void TraceReplayTest::replayReportsACommandTheTraceLacks()
{
    QTemporaryDir dir;
    const QString traced = dir.filePath("status.txt");
    const HarnessRun status =
        runHarness({"--no-pacing", "--relay", "phase2-unpowered"}, {"--trace", traced, "status"}, dir.filePath("status.log"));
    QCOMPARE(status.exitCode, 1);
    QCOMPARE(sentCommands(readTrace(traced)), QStringList({"mI", "mV", "mA", "mU"}));

    const QString replayed = dir.filePath("replayed.txt");
    const HarnessRun replay = runHarness({"--replay", traced}, {"--trace", replayed, "activate"}, dir.filePath("replay.log"));
    const QString missing =
        QStringLiteral("replay: mA is not answered: the trace holds 1 \"mA\", this is number 2; the cable stays silent");
    QVERIFY2(replay.log.contains(missing), qPrintable(replay.log));
    QVERIFY2(replay.err.contains("tarvo_k7_sim: " + missing), qPrintable(replay.err));
    QVERIFY2(!replay.log.contains("m9 is not answered") && !replay.log.contains("m0 is not answered"),
             qPrintable(replay.log));
    // What it held was given as traced, and the switch-on got no reply.
    const QList<TraceLine> lines = readTrace(replayed);
    QCOMPARE(sentCommands(lines).mid(0, 5), QStringList({"mI", "mV", "mA", "mU", "m9"}));
    QVERIFY(eventsOf(lines).contains("reply \"USBRV60\\r\" (8 of 8 bytes)"));
    QVERIFY(replay.exitCode > 1);
    QCOMPARE(lastDetail(lines, "exit"), QString::number(replay.exitCode));
}

QTEST_GUILESS_MAIN(TraceReplayTest)
#include "tst_trace_replay.moc"

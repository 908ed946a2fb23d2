// --trace FILE, the record for support: tarvo_k7_ctl and the window's command line start
// it, and the core's command channel writes every open and close, command, reply and line
// change to it with its time, in the order the cable saw them.
#include "CommandLine.h"
#include "CoreRig.h"
#include "CtlRig.h"
#include "Activation.h"
#include "Trace.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

struct TraceLine {
    double ms = -1;
    QString what;
    QString detail;
};

QList<TraceLine> readTrace(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<TraceLine> lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split('\t');
        bool number = false;
        const double ms = fields.value(0).toDouble(&number);
        lines.append({number && fields.size() == 3 ? ms : -1, fields.value(1), fields.value(2)});
    }
    return lines;
}

// "what detail" per event, times left out.
QStringList eventsOf(const QList<TraceLine>& lines)
{
    QStringList events;
    for (const TraceLine& line : lines)
        events << line.what + ' ' + line.detail;
    return events;
}

// Every line has a time, and time never runs back.
bool timesInOrder(const QList<TraceLine>& lines)
{
    double last = 0;
    for (const TraceLine& line : lines) {
        if (line.ms < last)
            return false;
        last = line.ms;
    }
    return !lines.isEmpty();
}

QStringList sentCommands(const QList<TraceLine>& lines)
{
    QStringList sent;
    for (const TraceLine& line : lines) {
        if (line.what == "send")
            sent << line.detail.mid(1, line.detail.size() - 2);
    }
    return sent;
}

}  // namespace

class TraceTest : public QObject {
    Q_OBJECT

private slots:
    void ctlRecordsTheWholeRun();
    void ctlRefusesATraceItCannotWrite();
    void windowOptionHandsTheTraceToTheCore();
};

void TraceTest::ctlRecordsTheWholeRun()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("trace.txt");
    CtlRig rig;
    rig.plugCable();

    const CtlResult result = rig.run({"--trace", path, "status"});
    QCOMPARE(result.exitCode, 1);
    const QList<TraceLine> lines = readTrace(path);
    QVERIFY(timesInOrder(lines));
    const QStringList events = eventsOf(lines);
    QCOMPARE(events.value(0), QStringLiteral("trace tarvo_k7_ctl " TARVO_VERSION " status"));
    QCOMPARE(events.mid(1, 5), QStringList({"open ttyUSB0 at 300 baud", "line DTR off", "send \"mI\"",
                                            "reply \"USBRV60\\r\" (8 of 8 bytes)", "send \"mV\""}));
    QVERIFY2(events.contains("line DSR off"), qPrintable(events.join('\n')));
    QCOMPARE(events.last(), QStringLiteral("close /dev/ttyUSB0"));
    // What the trace says was sent is what the cable received, in its order.
    QCOMPARE(sentCommands(lines), rig.commands());
}

void TraceTest::ctlRefusesATraceItCannotWrite()
{
    CtlRig rig;
    rig.plugCable();
    const CtlResult result = rig.run({"--trace", "/nonexistent/dir/trace.txt", "activate"});
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.err, QStringLiteral("tarvo_k7_ctl: cannot write the trace /nonexistent/dir/trace.txt\n"));
    QVERIFY(rig.commands().isEmpty());
}

// The window's --trace starts the core's trace; its operations then record to it.
void TraceTest::windowOptionHandsTheTraceToTheCore()
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath("window.txt").toLocal8Bit();
    const char* arguments[] = {"tarvo_k7_power", "--trace", path.constData(), "-platform", "offscreen"};
    QCOMPARE(answerCommandLine(5, const_cast<char* const*>(arguments)), std::nullopt);
    {
        CoreRig rig;
        core::CableRun run;
        core::readCableStatus(rig.channel, "ttyUSB0", run);
        QCOMPARE(sentCommands(readTrace(path)), rig.commands());
    }
    core::setTrace(nullptr);
    const QStringList events = eventsOf(readTrace(path));
    QCOMPARE(events.value(0), QStringLiteral("trace tarvo_k7_power " TARVO_VERSION));
    QCOMPARE(events.value(1), QStringLiteral("open ttyUSB0 at 300 baud"));
    QCOMPARE(events.last(), QStringLiteral("close /dev/ttyUSB0"));
}

QTEST_GUILESS_MAIN(TraceTest)
#include "tst_trace.moc"

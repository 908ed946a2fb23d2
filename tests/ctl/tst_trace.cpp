// --trace FILE, the record for support: tarvo_k7_ctl and the window's command line start
// it, and the core's command channel writes every open and close, command, reply and line
// change to it with its time, in the order the cable saw them.
#include "CaughtStandardError.h"
#include "CommandLine.h"
#include "CoreRig.h"
#include "CtlRig.h"
#include "Activation.h"
#include "GuidanceTexts.h"
#include "Trace.h"
#include "TraceLines.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

namespace {

using namespace tracelines;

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

// The reader end of a FIFO: opened before the program opens its trace there, it reads what
// comes until a text shows, then goes away as a viewer that was closed.
class FifoReader {
public:
    explicit FifoReader(const QString& path)
    {
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~FifoReader() { closeNow(); }
    bool isOpen() const { return m_fd >= 0; }
    // Reads until `text` came (true) or 15 s passed, then closes the reader end.
    bool readUntilThenClose(const QByteArray& text)
    {
        QElapsedTimer clock;
        clock.start();
        char buffer[512];
        while (!m_read.contains(text) && clock.elapsed() < 15000) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got > 0)
                m_read.append(buffer, got);
            else
                ::usleep(2000);
        }
        closeNow();
        return m_read.contains(text);
    }

private:
    void closeNow()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int m_fd = -1;
    QByteArray m_read;
};

// Where a trace that fails goes: /dev/full, or a FIFO whose reader goes away once it has
// read a given text.
struct FailingTrace {
    explicit FailingTrace(bool fifo) : path(fifo ? dir.filePath("viewer") : QStringLiteral("/dev/full"))
    {
        if (fifo)
            reader = std::make_unique<FifoReader>(path);
    }
    bool ready() const { return !reader || reader->isOpen(); }
    // True at once for /dev/full.
    bool readerGoesAfter(const QByteArray& text) { return !reader || reader->readUntilThenClose(text); }
    // What `program` says once on standard error.
    QString stoppedLine(const QString& program, const QString& reason) const
    {
        return program + ": tracing stopped: cannot write the trace " + path + " (" + reason + ")\n";
    }

    QTemporaryDir dir;
    const QString path;
    std::unique_ptr<FifoReader> reader;
};

// How a shell starts a program: a closed pipe ends it unless it says otherwise.
void closedPipesEndByDefault()
{
    std::signal(SIGPIPE, SIG_DFL);
}

const QString nothingConnectedActivate = "mI mV mA mU m9 mA mU m0 mR mA mU";

// The header after the "trace" line: when it was written, which program, on what.
constexpr int kHeaderLines = 3;

// What the header must say: a date (UTC, to the second) between `before` and `after`, the
// program with this build's version, and the platform as Qt sees it.
QString headerProblem(const QStringList& events, const QString& program, const QDateTime& before,
                      const QDateTime& after)
{
    const QString date = events.value(1).section(' ', 1);
    if (!events.value(1).startsWith("date ") ||
        !QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$").match(date).hasMatch())
        return "no well-formed date: " + events.value(1);
    const QDateTime when = QDateTime::fromString(date, Qt::ISODate);
    if (!when.isValid() || when < before.addMSecs(-before.time().msec()) || when > after)
        return "the date " + date + " is not the time of the run";
    if (events.value(2) != "program " + program + " " TARVO_VERSION)
        return "not the program and its version: " + events.value(2);
    const QString platform = "platform Linux " + QSysInfo::kernelVersion() + " " + QSysInfo::currentCpuArchitecture() +
                             ", " + QString::number(QSysInfo::WordSize) + "-bit build";
    if (events.value(3) != platform)
        return "not " + platform + ": " + events.value(3);
    return {};
}

// The verdict line's text as the user read it.
QString untraced(QString quoted)
{
    quoted = quoted.mid(1, quoted.size() - 2);
    return quoted.replace("\\r", "\r").replace("\\n", "\n").replace("\\\"", "\"");
}

}  // namespace

class TraceTest : public QObject {
    Q_OBJECT

private slots:
    void ctlRecordsTheWholeRun();
    void ctlTraceHasAHeader();
    void ctlTraceEndsWithTheVerdictAndExitStatus_data();
    void ctlTraceEndsWithTheVerdictAndExitStatus();
    void windowTraceHasAHeaderAndEndsWithItsVerdict();
    void ctlRefusesATraceItCannotWrite();
    void traceToAFifoWithoutReaderIsRefusedAtOnce();
    void windowOptionHandsTheTraceToTheCore();
    void ctlTraceThatCannotBeWritten_data();
    void ctlTraceThatCannotBeWritten();
    void windowTraceThatCannotBeWritten_data();
    void windowTraceThatCannotBeWritten();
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
    QCOMPARE(events.mid(1 + kHeaderLines, 5), QStringList({"open ttyUSB0 at 300 baud", "line DTR off", "send \"mI\"",
                                            "reply \"USBRV60\\r\" (8 of 8 bytes)", "send \"mV\""}));
    QVERIFY2(events.contains("line DSR off"), qPrintable(events.join('\n')));
    QCOMPARE(events.value(events.size() - 3), QStringLiteral("close /dev/ttyUSB0"));
    // What the trace says was sent is what the cable received, in its order.
    QCOMPARE(sentCommands(lines), rig.commands());
}

void TraceTest::ctlTraceHasAHeader()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("trace.txt");
    CtlRig rig;
    rig.plugCable();
    const QDateTime before = QDateTime::currentDateTimeUtc();
    rig.run({"--trace", path, "status"});
    const QDateTime after = QDateTime::currentDateTimeUtc();
    const QStringList events = eventsOf(readTrace(path));
    QCOMPARE(events.value(0), QStringLiteral("trace tarvo_k7_ctl " TARVO_VERSION " status"));
    const QString problem = headerProblem(events, "tarvo_k7_ctl", before, after);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(events.value(1 + kHeaderLines), QStringLiteral("open ttyUSB0 at 300 baud"));
}

void TraceTest::ctlTraceEndsWithTheVerdictAndExitStatus_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("relay");
    QTest::addColumn<QString>("voltageReply");  // empty: the model's
    QTest::addColumn<int>("exitCode");
    QTest::newRow("status, nothing connected") << "status" << int(sim::Relay::None) << "" << 1;
    QTest::newRow("activate, phase 2 unpowered") << "activate" << int(sim::Relay::Phase2Unpowered) << "" << 0;
    QTest::newRow("activate, garbled voltage") << "activate" << int(sim::Relay::Phase2Unpowered) << "#0.0V\r" << 3;
}

// The last two lines: what the user read (the JSON report's verdict, or its error) and the
// exit status the program ended with, after the port was closed.
void TraceTest::ctlTraceEndsWithTheVerdictAndExitStatus()
{
    QFETCH(QString, command);
    QFETCH(int, relay);
    QFETCH(QString, voltageReply);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    const QString path = dir.filePath("trace.txt");
    CtlRig rig;
    rig.plugCable();
    rig.cable().setRelay(sim::Relay(relay));
    if (!voltageReply.isEmpty())
        rig.cable().injectFault('U', sim::Fault::replace(voltageReply.toStdString()));

    const CtlResult result = rig.run({"--json", "--trace", path, command});
    QCOMPARE(result.exitCode, exitCode);
    // What the user read: the verdict, or for a failure without one what went wrong.
    const QJsonObject report = QJsonDocument::fromJson(result.out.toUtf8()).object();
    const QString verdict = report.value("verdict").isNull() ? report.value("error").toString().trimmed()
                                                             : report.value("verdict").toString();
    QVERIFY(!verdict.isEmpty());
    const QList<TraceLine> lines = readTrace(path);
    QVERIFY(timesInOrder(lines));
    QCOMPARE(lines.size() > 2 ? lines.at(lines.size() - 3).what : QString(), QStringLiteral("close"));
    QCOMPARE(lines.value(lines.size() - 2).what, QStringLiteral("verdict"));
    // The trace keeps the program's own words (line breaks "\r\n", a leading blank); the
    // report gives them as plain lines.
    QCOMPARE(untraced(lines.value(lines.size() - 2).detail).replace("\r\n", "\n").trimmed(), verdict);
    QCOMPARE(eventsOf(lines).last(), "exit " + QString::number(exitCode));
}

// Whether the process has a handler of its own for `signal` (its /proc status, SigCgt).
static bool catchesSignal(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

// The window's trace: the same header, and at the program's end the guidance it showed
// last and its exit code (here after a termination signal, before any operation).
void TraceTest::windowTraceHasAHeaderAndEndsWithItsVerdict()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("window.txt");
    CtlRig rig;
    rig.plugCable();
    QProcess window;
    const QDateTime before = QDateTime::currentDateTimeUtc();
    window.start(QStringLiteral(TARVO_K7_POWER), {"--trace", path, "-platform", "offscreen"});
    QVERIFY(window.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(eventsOf(readTrace(path)).size() > kHeaderLines, 10000);
    const QDateTime after = QDateTime::currentDateTimeUtc();
    // The trace starts before the window exists; SIGTERM is the window's to handle only
    // once it catches it (before that, the default action ends a program that did nothing).
    QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(window.processId(), SIGTERM), 20000);
    window.terminate();
    QVERIFY(window.waitForFinished(20000));
    QCOMPARE(window.exitStatus(), QProcess::NormalExit);

    const QStringList events = eventsOf(readTrace(path));
    QCOMPARE(events.value(0), QStringLiteral("trace tarvo_k7_power " TARVO_VERSION));
    const QString problem = headerProblem(events, "tarvo_k7_power", before, after);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(events.size(), 1 + kHeaderLines + 2);
    // The signal may come before or after the first look at the ports chose the lone cable.
    const QString verdict = untraced(readTrace(path).value(1 + kHeaderLines).detail);
    QVERIFY2(verdict == QString::fromStdString(core::selectCableText) ||
                 verdict == QString::fromStdString(core::connectRelayText),
             qPrintable(events.join('\n')));
    QCOMPARE(events.last(), "exit " + QString::number(window.exitCode()));
}

void TraceTest::ctlRefusesATraceItCannotWrite()
{
    CtlRig rig;
    rig.plugCable();
    const CtlResult result = rig.run({"--trace", "/nonexistent/dir/trace.txt", "activate"});
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.err,
             QStringLiteral("tarvo_k7_ctl: cannot write the trace /nonexistent/dir/trace.txt (No such file or directory)\n"));
    QVERIFY(rig.commands().isEmpty());
}

// A FIFO that nobody reads: the trace's open does not wait for a reader (which might never
// come); the program says so and ends at once, before it opens the port. The window the same.
void TraceTest::traceToAFifoWithoutReaderIsRefusedAtOnce()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("viewer");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    CtlRig rig;
    rig.plugCable();
    const CtlResult result = rig.run({"--trace", fifo, "activate"}, [](QProcess& program) {
        if (!program.waitForFinished(10000))
            program.kill();  // it waits for a reader
    });
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.err,
             "tarvo_k7_ctl: cannot write the trace " + fifo + " (nobody reads the FIFO: start its reader first)\n");
    QVERIFY(rig.commands().isEmpty());

    const QByteArray localPath = QFile::encodeName(fifo);
    const char* arguments[] = {"tarvo_k7_power", "--trace", localPath.constData()};
    CaughtStandardError err;
    QCOMPARE(app::answerCommandLine(3, const_cast<char* const*>(arguments)), std::optional<int>(2));
    QVERIFY2(err.text().contains("cannot write the trace " + fifo + " (nobody reads the FIFO"), qPrintable(err.text()));
    QVERIFY(!core::tracing());
}

// The window's --trace starts the core's trace; its operations then record to it.
void TraceTest::windowOptionHandsTheTraceToTheCore()
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath("window.txt").toLocal8Bit();
    const char* arguments[] = {"tarvo_k7_power", "--trace", path.constData(), "-platform", "offscreen"};
    QCOMPARE(app::answerCommandLine(5, const_cast<char* const*>(arguments)), std::nullopt);
    {
        CoreRig rig;
        core::CableRun run;
        core::readCableStatus(rig.channel, "ttyUSB0", run);
        QCOMPARE(sentCommands(readTrace(path)), rig.commands());
    }
    core::setTrace(nullptr);
    const QStringList events = eventsOf(readTrace(path));
    QCOMPARE(events.value(0), QStringLiteral("trace tarvo_k7_power " TARVO_VERSION));
    QCOMPARE(events.value(1 + kHeaderLines), QStringLiteral("open ttyUSB0 at 300 baud"));
    QCOMPARE(events.last(), QStringLiteral("close /dev/ttyUSB0"));
}

void TraceTest::ctlTraceThatCannotBeWritten_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk") << false << "No space left on device";
    QTest::newRow("FIFO whose reader goes after m9") << true << "Broken pipe";
}

// A trace that fails is a failure of the trace, not of the command: activate on a cable
// with no relay runs its whole fallback and leaves the supply off, ends with its own exit
// status, and standard error says once that tracing stopped.
void TraceTest::ctlTraceThatCannotBeWritten()
{
    QFETCH(bool, fifo);
    QFETCH(QString, reason);
    FailingTrace trace(fifo);
    QVERIFY(trace.ready());
    CtlRig rig;
    rig.plugCable();

    bool readerSawTheSwitchOn = false;
    const CtlResult result = rig.run(
        {"--trace", trace.path, "activate"},
        [&](QProcess&) { readerSawTheSwitchOn = trace.readerGoesAfter("send\t\"m9\""); }, closedPipesEndByDefault);
    QVERIFY(readerSawTheSwitchOn);
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(rig.commands().join(' '), nothingConnectedActivate);
    QVERIFY(!rig.cable().supplyOn());
    QVERIFY2(result.err.contains(trace.stoppedLine("tarvo_k7_ctl", reason)), qPrintable(result.err));
    QCOMPARE(result.err.count("tracing stopped"), 1);
    QVERIFY2(result.out.startsWith("TARVO K7 Cable not connected to Rv60 Relay"), qPrintable(result.out));
}

void TraceTest::windowTraceThatCannotBeWritten_data()
{
    ctlTraceThatCannotBeWritten_data();
}

// The window's trace the same: its operation runs to its end, the trace stops, and
// standard error says so once.
void TraceTest::windowTraceThatCannotBeWritten()
{
    QFETCH(bool, fifo);
    QFETCH(QString, reason);
    FailingTrace trace(fifo);
    QVERIFY(trace.ready());
    closedPipesEndByDefault();
    const QByteArray localPath = QFile::encodeName(trace.path);
    const char* arguments[] = {"tarvo_k7_power", "--trace", localPath.constData(), "-platform", "offscreen"};

    CaughtStandardError err;
    QCOMPARE(app::answerCommandLine(5, const_cast<char* const*>(arguments)), std::nullopt);
    QVERIFY(trace.readerGoesAfter("trace\ttarvo_k7_power"));
    CoreRig rig;
    core::CableRun run;
    core::readCableStatus(rig.channel, "ttyUSB0", run);
    const bool stillTracing = core::tracing();
    core::setTrace(nullptr);
    const QString told = err.text();

    QVERIFY(run.detected);
    QCOMPARE(rig.commands().join(' '), QStringLiteral("mI mV mA mU"));
    QVERIFY(!stillTracing);
    QCOMPARE(told, trace.stoppedLine("tarvo_k7_power", reason));
}

QTEST_GUILESS_MAIN(TraceTest)
#include "tst_trace.moc"

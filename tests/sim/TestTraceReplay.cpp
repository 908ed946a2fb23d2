// Reading a trace back for a replay: which bytes each command got, after how long, and the
// DSR level the program read after it.
#include "TestSuites.h"
#include "SimulatedCable.h"
#include "TraceReplay.h"

#include <QtTest>

#include <sstream>

namespace {

sim::TraceReplay replayOf(const std::string& trace)
{
    std::istringstream in(trace);
    return sim::TraceReplay(in);
}

// An activate as tarvo_k7_ctl traced it, with a reply cut short and bytes it escaped.
const std::string kTrace = "0.0\ttrace\ttarvo_k7_ctl 1.01 activate\n"
                           "0.1\tdate\t2026-12-30T17:33:11Z\n"
                           "46.3\topen\tttyUSB0 at 300 baud\n"
                           "49.4\tline\tDTR off\n"
                           "50.0\tsend\t\"mI\"\n"
                           "381.8\treply\t\"USBRV60\\r\" (8 of 8 bytes)\n"
                           "382.3\tsend\t\"mV\"\n"
                           "682.3\treply\t\"V1\" (2 of 6 bytes)\n"
                           "682.9\tsend\t\"mA\"\n"
                           "882.0\treply\t\"\\x01\\\"\\\\\\n\" (4 of 4 bytes)\n"
                           "882.1\tline\tDSR off\n"
                           "883.1\tsend\t\"m9\"\n"
                           "1149.5\tsend\t\"mA\"\n"
                           "1351.9\treply\t\" ON\\r\" (4 of 4 bytes)\n"
                           "1352.0\tline\tDSR on\n"
                           "1352.7\tclose\t/dev/ttyUSB0\n"
                           "1352.8\tverdict\t\"done\"\n"
                           "1352.8\texit\t0\n";

std::string asWindowsWritesIt(std::string trace)
{
    std::string windows;
    for (const char c : trace)
        windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return windows;
}

}  // namespace

class TestTraceReplay : public QObject {
    Q_OBJECT

private slots:
    void readsEachCommandsAnswers_data()
    {
        QTest::addColumn<bool>("fromWindows");
        QTest::newRow("Linux") << false;
        QTest::newRow("Windows (CR LF)") << true;
    }

    void readsEachCommandsAnswers()
    {
        QFETCH(bool, fromWindows);
        sim::TraceReplay replay = replayOf(fromWindows ? asWindowsWritesIt(kTrace) : kTrace);
        QCOMPARE(replay.commandCount(), std::size_t(5));
        QCOMPARE(replay.initialDsr(), std::optional<bool>(false));

        const auto identity = replay.next("mI").answer;
        QVERIFY(identity);
        QCOMPARE(identity->bytes, std::string("USBRV60\r"));
        QCOMPARE(identity->delay.count(), 331);
        QVERIFY(!identity->dsrOn);
        // Cut short: the wait ran out, the bytes had come before it: sent at once.
        const auto version = replay.next("mV").answer;
        QCOMPARE(version->bytes, std::string("V1"));
        QCOMPARE(version->delay.count(), 0);
        const auto firstState = replay.next("mA").answer;
        QCOMPARE(firstState->bytes, std::string("\x01\"\\\n"));
        QCOMPARE(firstState->dsrOn, std::optional<bool>(false));
        const auto switchOn = replay.next("m9").answer;
        QCOMPARE(switchOn->bytes, std::string());
        const auto secondState = replay.next("mA").answer;
        QCOMPARE(secondState->bytes, std::string(" ON\r"));
        QCOMPARE(secondState->delay.count(), 202);
        QCOMPARE(secondState->dsrOn, std::optional<bool>(true));
    }

    void tellsWhatTheTraceLacks()
    {
        sim::TraceReplay replay = replayOf(kTrace);
        QCOMPARE(replay.next("mR").missing, std::string("the trace holds no \"mR\""));
        QVERIFY(replay.next("m9").answer);
        const sim::TraceReplay::Next again = replay.next("m9");
        QVERIFY(!again.answer);
        QCOMPARE(again.missing, std::string("the trace holds 1 \"m9\", this is number 2"));
    }

    void decimalCommaReads()
    {
        sim::TraceReplay replay = replayOf("10,0\tsend\t\"mI\"\n110,5\treply\t\"USBRV60\\r\" (8 of 8 bytes)\n");
        QCOMPARE(replay.next("mI").answer->delay.count(), 100);
    }

    void refusesWhatIsNoTrace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no command") << "0.0\ttrace\ttarvo_k7_ctl 1.01 status\n";
        QTest::newRow("not a trace line") << "garbage\n";
        QTest::newRow("reply without counts") << "1.0\tsend\t\"mI\"\n2.0\treply\t\"USBRV60\\r\"\n";
        QTest::newRow("bad escape") << "1.0\tsend\t\"m\\q\"\n";
    }

    void refusesWhatIsNoTrace()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(sim::TraceReplayError, replayOf(text.toStdString()));
    }

    void refusesWhatNoCableSends_data()
    {
        QTest::addColumn<QByteArray>("trace");
        QTest::addColumn<QString>("message");
        const QByteArray identify = "1.0\tsend\t\"mI\"\n";
        const auto reply = [](const QByteArray& time, const QByteArray& bytes) {
            return time + "\treply\t\"" + bytes + "\" (" + QByteArray::number(bytes.size()) + " of " +
                   QByteArray::number(bytes.size()) + " bytes)\n";
        };
        QTest::newRow("a reply of 65 bytes")
            << identify + reply("2.0", QByteArray(65, 'x'))
            << "line 2: a reply of 65 bytes; a cable's has at most 64: 2.0\\x09reply\\x09\"" + QString(49, 'x') + "...";
        QTest::newRow("a reply of 10 MB")
            << identify + reply("2.0", QByteArray(10 << 20, 'x')) << "line 2: longer than 4096 bytes: 2.0\\x09reply";
        QTest::newRow("a reply 11 s after its command")
            << identify + reply("11001.0", "USBRV60\\r")
            << "line 2: a reply more than 10000 ms after its command; no cable's comes so late: 11001.0\\x09reply";
        QTest::newRow("a reply 1e16 ms after its command")
            << identify + reply("10000000000000000.0", "USBRV60\\r") << "line 2: a reply more than 10000 ms after";
        QTest::newRow("a time of 1e300 digits")
            << identify + reply(QByteArray(300, '9'), "USBRV60\\r") << "line 2: a reply more than 10000 ms after";
        for (const char* time : {"inf", "nan", "1e3", "-5", "+5", "0x10", "5.", ".5", "1.5e2"})
            QTest::addRow("a time of %s", time)
                << identify + reply(time, "USBRV60\\r") << "line 2: not a trace line (time, tab, event, tab, detail)";
        QTest::newRow("a terminal sequence in a line")
            << QByteArray("\x1b]0;owned\x07 tab-less\n") << "line 1: not a trace line (time, tab, event, tab, "
                                                          "detail): \\x1B]0;owned\\x07 tab-less";
    }

    // A trace is an input too: a reply no cable sends, a time that is no number of
    // milliseconds or a line without end is refused with its line number and the line's
    // start, made visible and short.
    void refusesWhatNoCableSends()
    {
        QFETCH(QByteArray, trace);
        QFETCH(QString, message);
        try {
            replayOf(trace.toStdString());
            QFAIL("the trace was taken");
        } catch (const sim::TraceReplayError& error) {
            const QString what = QString::fromStdString(error.what());
            QVERIFY2(what.startsWith(message), qPrintable(what));
            QVERIFY2(what.size() < 300 && !what.contains(QChar(0x1b)), qPrintable(what));
        }
    }

    // The cable answers from the replay, sets DSR with the reply, and reports a miss.
    void cableAnswersFromTheReplay()
    {
        sim::SimulatedCable cable;
        std::vector<std::string> missed;
        std::istringstream in(kTrace);
        cable.replayFrom(std::make_shared<sim::TraceReplay>(in),
                         [&](const std::string& command, const std::string&) { missed.push_back(command); });
        QVERIFY(!cable.dsr());
        const std::vector<sim::Reply> replies = cable.receive("mImVmAmRm9mU");
        QCOMPARE(replies.size(), std::size_t(3));
        QCOMPARE(replies[0].bytes, std::string("USBRV60\r"));
        QCOMPARE(replies[0].delay.count(), 331);
        QCOMPARE(replies[2].dsrOn, std::optional<bool>(false));
        // mR has no reply to miss: only the voltage reading is.
        QCOMPARE(missed, std::vector<std::string>{"mU"});
        QVERIFY(cable.supplyOn());  // the model's supply followed the m9
    }
};

int runTestTraceReplay(int argc, char** argv)
{
    TestTraceReplay test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestTraceReplay.moc"

// The window program's command line, run as a user runs it: the real program with no
// display in its environment. Help and version are answered on the terminal, mistakes
// end in one line with exit code 2, and a missing display is explained in one line.
#include <QDir>
#include <QProcess>
#include <QtTest>

#include <unistd.h>

namespace {

// Runs the window program as a child process and compares its exit code and both text streams with
// exact expectations. Most tests go through run(), which starts the program, waits for its end and
// fills this value; the closed-streams test drives a QProcess itself because it looks at the
// program while it still runs. An exitCode of -1 means that no normal exit was seen. It equals
// none of the expected codes 0, 1 and 2, so a hang or a crash fails the comparison.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// This environment less everything that could lead Qt to a display.
QProcessEnvironment withoutDisplay()
{
    // Works on a copy, so the test process keeps its own variables and the child still gets the
    // others, such as a library path.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

// Blocks until the program has ended. The default environment is built anew for each call that
// leaves it out.
Outcome run(const QStringList& arguments, const QProcessEnvironment& environment = withoutDisplay())
{
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TARVO_POWER_PROGRAM), arguments);
    // False after ten seconds, and also when the program could not be started. Both give the
    // default Outcome, with -1 and empty texts. The wait after kill() lets the child end before
    // its QProcess is destroyed.
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished();
        return {};
    }
    // exitCode() means something only after a normal exit, so a crash is turned into -1 here.
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromLocal8Bit(program.readAllStandardOutput()),
            QString::fromLocal8Bit(program.readAllStandardError())};
}

// A display number with no X server behind it.
QString unusedDisplay()
{
    // An X server keeps a socket named after its number in this directory. The first number
    // without one is taken: if X4000 exists and X4001 does not, the answer is ":4001".
    for (int number = 4000; number < 4100; ++number)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
            return QStringLiteral(":%1").arg(number);
    // With all hundred numbers taken the text is empty, which missingDisplayIsExplainedInOneLine()
    // treats as leaving DISPLAY unset.
    return {};
}

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order declared. One ending in _data fills a table, and its
    // namesake then runs once for each row.
    void answersOnTheTerminal_data();
    void answersOnTheTerminal();
    void helpListsTheKeys();
    void mistakeEndsInOneLine_data();
    void mistakeEndsInOneLine();
    void missingDisplayIsExplainedInOneLine_data();
    void missingDisplayIsExplainedInOneLine();
    void closedStandardStreamsAreTheNullDevice();
};

void CommandLineTest::answersOnTheTerminal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expectedStart");
    const QString version = QStringLiteral("tarvo_k7_power 1.01\n");
    const QString usage = QStringLiteral("Usage: tarvo_k7_power [OPTION]...\n");
    QTest::newRow("--version") << QStringList{"--version"} << version;
    QTest::newRow("-V") << QStringList{"-V"} << version;
    QTest::newRow("--help") << QStringList{"--help"} << usage;
    QTest::newRow("-h") << QStringList{"-h"} << usage;
    // Qt's own options may come first, with the value as a separate word or after "=", and do not
    // count as mistakes.
    QTest::newRow("after Qt's options") << QStringList{"-style", "fusion", "-reverse", "--style=fusion", "--version"} << version;
    QTest::newRow("first question wins") << QStringList{"--version", "--help"} << version;
}

void CommandLineTest::answersOnTheTerminal()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expectedStart);
    const Outcome outcome = run(arguments);
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY2(outcome.out.startsWith(expectedStart), qPrintable(outcome.out));
    QCOMPARE(outcome.err, QString());
    // The expected start tells the two kinds of row apart. Help is long, so it is only searched
    // for a few names; a version answer must match to the last character.
    if (expectedStart.startsWith(QLatin1String("Usage")))
        for (const char* mentioned : {"--version", "tarvo_k7_ctl", "60-tarvo-k7.rules"})
            QVERIFY2(outcome.out.contains(QLatin1String(mentioned)), mentioned);
    else
        QCOMPARE(outcome.out, expectedStart);
}

// Someone who cannot reach the mouse, or does not know the hidden expert controls, finds
// every key in --help; a script author finds the program without a window.
void CommandLineTest::helpListsTheKeys()
{
    const Outcome outcome = run({QStringLiteral("--help")});
    QCOMPARE(outcome.exitCode, 0);
    const qsizetype start = outcome.out.indexOf(QLatin1String("\nKeys:\n"));
    QVERIFY2(start >= 0, qPrintable(outcome.out));
    // The section ends at the first blank line after its heading.
    const qsizetype end = outcome.out.indexOf(QLatin1String("\n\n"), start + 1);
    QVERIFY(end > start);
    // The + 1 takes in the first newline of the blank line. Without it the last key's line would
    // lack the "\n" that the pattern below demands.
    const QString keys = outcome.out.mid(start, end + 1 - start);  // each line with its "\n"
    const std::pair<const char*, const char*> expected[] = {
        {"Alt+A", "Activate"},
        {"Alt+P", "Power OFF"},
        {"Alt+E", "Exit (switches a running supply off first)"},
        {"Ctrl+Shift+V", "show the expert controls and put the focus on the supply"},
        {"Alt+R, Alt+S", "Reset, Store Default (once the expert controls show)"},
    };
    for (const auto& [key, action] : expected) {
        // The texts are escaped because "+" and the parentheses are operators in a pattern.
        // "Alt+A" must stand after two blanks, followed by at least two more and then "Activate"
        // up to the line's end, so a longer action text does not pass.
        const QRegularExpression line(QStringLiteral("\n  %1 {2,}%2\n")
                                          .arg(QRegularExpression::escape(QLatin1String(key)),
                                               QRegularExpression::escape(QLatin1String(action))));
        QVERIFY2(keys.contains(line), key);
    }
    QVERIFY2(outcome.out.contains(QLatin1String("tarvo_k7_ctl does the same work:\nsee tarvo_k7_ctl(1).")),
             qPrintable(outcome.out));
}

void CommandLineTest::mistakeEndsInOneLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    const QString hint = QStringLiteral("; see 'tarvo_k7_power --help'\n");
    QTest::newRow("unknown long option") << QStringList{"--frobnicate"}
                                         << "tarvo_k7_power: unknown option '--frobnicate'" + hint;
    QTest::newRow("unknown short option") << QStringList{"-x"} << "tarvo_k7_power: unknown option '-x'" + hint;
    // The mistake stands before the question, so it is reported and --help is not answered.
    QTest::newRow("before a question") << QStringList{"--port", "--help"}
                                       << "tarvo_k7_power: unknown option '--port'" + hint;
    // Plain -reverse is accepted in answersOnTheTerminal_data(); it takes no value, so this form
    // is unknown.
    QTest::newRow("value on a Qt flag") << QStringList{"-reverse=yes"}
                                        << "tarvo_k7_power: unknown option '-reverse=yes'" + hint;
    QTest::newRow("stray argument") << QStringList{"/dev/ttyUSB0"}
                                    << "tarvo_k7_power: unexpected argument '/dev/ttyUSB0'" + hint;
    QTest::newRow("lone dashes") << QStringList{"--"} << "tarvo_k7_power: unknown option '--'" + hint;
    // Nothing follows -platform, so the message names the missing value instead of calling the
    // option unknown.
    QTest::newRow("Qt option without its value") << QStringList{"-platform"}
                                                 << "tarvo_k7_power: option '-platform' needs a value" + hint;
}

void CommandLineTest::mistakeEndsInOneLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    const Outcome outcome = run(arguments);
    QCOMPARE(outcome.exitCode, 2);
    // Compared whole, so a second line or a warning from Qt would fail the test as well.
    QCOMPARE(outcome.err, expected);
    QCOMPARE(outcome.out, QString());
}

void CommandLineTest::missingDisplayIsExplainedInOneLine_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("expectedReason");
    QTest::newRow("none set") << QString()
                              << QStringLiteral("no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    // Chosen once while the table is filled, so the display tried and the one quoted in the
    // message are the same.
    const QString unused = unusedDisplay();
    QTest::newRow("set, nobody there")
        << unused << "cannot open the window on the display \"" + unused + "\" (is it running, and may this user use it?)";
}

void CommandLineTest::missingDisplayIsExplainedInOneLine()
{
    QFETCH(QString, display);
    QFETCH(QString, expectedReason);
    QProcessEnvironment environment = withoutDisplay();
    // withoutDisplay() has removed any inherited DISPLAY, so the program sees either this one or
    // none.
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    const Outcome outcome = run({}, environment);
    // Exit code 1 keeps a missing display apart from a mistake on the command line, which gives 2.
    QCOMPARE(outcome.exitCode, 1);
    QCOMPARE(outcome.err, "tarvo_k7_power: " + expectedReason +
                              "; the window needs a screen: start it in a desktop session. "
                              "Without one (a server, a remote shell), tarvo_k7_ctl does the same work.\n");
    QCOMPARE(outcome.out, QString());
}

// A caller that closed standard input, output and error (cron, a service manager): the
// window takes them on the null device before it opens anything, so that neither its
// display's connection nor the port, opened later, ever takes their numbers.
void CommandLineTest::closedStandardStreamsAreTheNullDevice()
{
    QProcessEnvironment environment = withoutDisplay();
    // Qt's offscreen platform needs no display, so the window comes up and keeps running while its
    // descriptors are read.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess window;
    window.setProcessEnvironment(environment);
    // Runs in the child just before the program is executed, after QProcess has connected its
    // pipes to 0, 1 and 2, so closing them here undoes that. Code at this point must keep to calls
    // allowed after a fork, such as close().
    window.setChildProcessModifier([] {
        for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            ::close(descriptor);
    });
    window.start(QStringLiteral(TARVO_POWER_PROGRAM), {});
    QVERIFY(window.waitForStarted(5000));
    const QString descriptors = QStringLiteral("/proc/%1/fd/").arg(window.processId());
    // Up once it has opened files of its own beside the three.
    QTRY_VERIFY_WITH_TIMEOUT(QDir(descriptors).entryList(QDir::System | QDir::NoDotAndDotDot).size() > 4, 10000);
    // The links under /proc exist only while the process lives, so they are read before it is told
    // to end.
    QStringList targets;
    for (const char* descriptor : {"0", "1", "2"})
        targets << QFile::symLinkTarget(descriptors + descriptor);
    window.terminate();
    // kill() returns nothing, so the comma passes on the result of the second wait. The process is
    // stopped before the targets are compared, so a wrong target does not leave it running.
    QVERIFY(window.waitForFinished(10000) || (window.kill(), window.waitForFinished(5000)));
    QCOMPARE(targets, QStringList({"/dev/null", "/dev/null", "/dev/null"}));
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"

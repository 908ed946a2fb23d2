// tarvo_k7_ctl end to end: the real program, the real serial component and port listing
// on umockdev, the simulated cable.
#include "ActivationScenarios.h"
#include "CablePauseChecks.h"
#include "CtlRig.h"
#include "ModemLines.h"
#include "PortHolder.h"
#include "PortLock.h"
#include "UnprivilegedRow.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

#include <csignal>
#include <memory>

using scenarios::Scenario;
using sim::Fault;

namespace {
// The command line's own message for each cause where the window says "not detected".
const QString noAnswer = "No TARVO K7 answered on ttyUSB0: check that this is the cable's port (tarvo_k7_ctl list), "
                         "or name another with --port.\n";
const QString statusUnreadable = "The TARVO K7 cable on ttyUSB0 answered, but its supply status could not be read. "
                                 "Check its connection, then try again.\n";
const QString garbledVoltage =
    "The cable's voltage reading '1x.4' is not a number. Check its connection, then try again.\n";
const QString unplugged =
    "The cable on ttyUSB0 was unplugged while the command ran: plug it in again, then run tarvo_k7_ctl status.\n";
// A voltage setting that the read-back does not show.
QString notDelivered(const QString& setting, const QString& readBack)
{
    return "The supply was set to " + setting + " V, but it reads back " + readBack +
           " on pin 9: the setting is not delivered (short circuit?). Check what is connected to pin 9; "
           "tarvo_k7_ctl off switches the supply off.\n";
}
// The same where the link is up: a relay that the supply powers loads it down.
QString heldDown(const QString& setting, const QString& readBack)
{
    return "The supply was set to " + setting + " V, but it reads back " + readBack +
           " on pin 9: the setting is not delivered, the relay on the cable (its link is up) holds the voltage down, "
           "as a phase 1 relay does. tarvo_k7_ctl off switches the supply off.\n";
}
const QString switchedOffAgain = "The supply was switched off again and reads back Power OFF, 0.0V on pin 9.\n";

// A function and not a constant, because the process number in the message is known only at run
// time. The holder is this test process itself, through PortLock, so its own number is the one
// that the program has to report.
QString heldByThisTest()
{
    // The name test_ctl is written out, so the text matches only while the test's process goes by
    // that name.
    return QString("ttyUSB0 is in use by another program: close it, then run the command again. "
                   "Held by test_ctl (process %1). tarvo_k7_ctl doctor tells more.\n")
        .arg(QCoreApplication::applicationPid());
}

// The program's command for an operation of the pause table.
QStringList argumentsFor(const cable_pauses::PauseCase& pauseCase)
{
    static const QStringList settings = {"stop", "4.5", "5.2", "5.5", "8", "10.4"};
    switch (pauseCase.operation) {
    case core::Operation::Status:
        return {"status"};
    case core::Operation::Activate:
        return {"activate"};
    case core::Operation::SupplyChoice:
        return {"supply", settings.at(pauseCase.item)};
    case core::Operation::Reset:
        return {"reset"};
    case core::Operation::StoreDefault:
        return {"store-default"};
    case core::Operation::PowerOff:
        break;
    }
    return {"off"};
}

// Runs a case of the pause table as the program, each command a process of its own: a
// supply command on a cable that "activate" has switched on. The supply commands first
// check that a TARVO K7 answers; the pauses come after that.
void runByTheProgram(const cable_pauses::PauseCase& pauseCase, std::vector<sim::ReceivedCommand>& received)
{
    CtlRig rig;
    sim::CableOnPort& port = rig.plugCable();
    rig.cable().setRelay(pauseCase.relay);
    if (pauseCase.operation != core::Operation::Activate) {
        QCOMPARE(rig.run({"activate"}).exitCode, 0);
        rig.cable().clearRecord();
    }
    const CtlResult result = rig.run(argumentsFor(pauseCase));
    QCOMPARE(result.exitStatus, QProcess::NormalExit);  // the verdict may be "no power" (1)
    received = port.received();
    if (pauseCase.operation != core::Operation::Activate) {
        QVERIFY(received.size() >= 2 && received[0].text == "mI" && received[1].text == "mV");
        received.erase(received.begin(), received.begin() + 2);
    }
}

int signalNumber(const QString& name)
{
    if (name == "SIGHUP")
        return SIGHUP;
    return name == "SIGINT" ? SIGINT : name == "SIGQUIT" ? SIGQUIT : SIGTERM;
}

// How the program names the signal to the user.
QString spokenName(const QString& signalName)
{
    return signalName == "SIGINT" ? "Ctrl+C" : signalName;
}

// The notice written the moment the first signal comes, before any supply command went out.
QString stoppingNotice(const QString& signalName)
{
    const QString stopping = "stopping before the next command; the supply is not switched; ";
    return signalName == "SIGINT" ? stopping + "press Ctrl+C again to stop at once\n"
                                  : signalName + ": " + stopping + "a second signal stops it at once\n";
}

// The ports and cables of a failure row. Returns a lock on the port when another program
// is to hold it.
std::unique_ptr<PortLock> setUpFailure(CtlRig& rig, const QString& situation)
{
    if (situation == "no port")
        return nullptr;
    rig.plugCable();
    if (situation.endsWith("after the switch-on"))
        rig.cable().setRelay(sim::Relay::Phase2Unpowered);
    if (situation == "two ports")
        rig.plugCable("ttyUSB1");
    else if (situation == "garbled voltage")
        rig.cable().injectFault('U', sim::Fault::replace("1x.4V\r"));
    else if (situation == "pulled out")
        rig.cable().injectFault('U', sim::Fault::unplugAfter(2));
    else if (situation == "no state reply")
        rig.cable().injectFault('A', sim::Fault::silence());
    else if (situation == "silent cable")
        scenarios::setUp(rig.cable(), Scenario::SilentCable);
    else if (situation == "line unreadable")
        rig.testbed.modemLines("ttyUSB0")->setLineReadFailure([] { return true; });
    // Failures once "m9" has gone out to a relay that the supply would power.
    else if (situation == "garbled voltage after the switch-on")
        rig.cable().injectFault('U', sim::Fault::replace("1x.4V\r"), 1, 1);
    else if (situation == "no voltage after the switch-on")
        rig.cable().injectFault('U', sim::Fault::silence(), -1, 1);
    else if (situation == "no state reply after the switch-on")
        rig.cable().injectFault('A', sim::Fault::silence(), -1, 1);
    else if (situation == "port held")
        return std::make_unique<PortLock>("/dev/ttyUSB0");
    return nullptr;
}
}  // namespace

class CtlTest : public QObject {
    Q_OBJECT
private slots:
    void helpAndVersion();
    void commandHelp_data();
    void commandHelp();
    void helpAsJson_data();
    void helpAsJson();
    void manPageSections();
    void usageErrors_data();
    void usageErrors();
    void commands_data();
    void commands();
    void json();
    void jsonValues_data();
    void jsonValues();
    void verdictCodes_data();
    void verdictCodes();
    void progressReadsAsProgress();
    void failuresInBothOutputModes_data();
    void failuresInBothOutputModes();
    void deviceTextReachesTheTerminalOnlyAsText();
    void resultThatCannotBeWritten_data();
    void resultThatCannotBeWritten();
    void listsThePorts();
    void portChoice_data();
    void portChoice();
    void portThatCannotBeOpened();
    void portWithoutPermission();
    void unreadableVoltage_data();
    void unreadableVoltage();
    void portHeldWithoutLock_data();
    void portHeldWithoutLock();
    void wrongReplyIsNamed_data();
    void wrongReplyIsNamed();
    void unpluggedAtAnyStep_data();
    void unpluggedAtAnyStep();
    void interruptedBeforeTheSupply_data();
    void interruptedBeforeTheSupply();
    void interruptedDuringActivate_data();
    void interruptedDuringActivate();
    void secondInterruptionEndsAtOnce();
    void signalIgnoredAtStartStaysIgnored_data();
    void signalIgnoredAtStartStaysIgnored();
    void standardOutputWithoutReader_data();
    void standardOutputWithoutReader();
    void standardStreamsClosedByTheCaller_data();
    void standardStreamsClosedByTheCaller();
    void pausesAsTheCableSeesThem_data() { cable_pauses::addPauseCaseRows(); }
    void pausesAsTheCableSeesThem() { cable_pauses::checkPauseCase(runByTheProgram); }
};

void CtlTest::helpAndVersion()
{
    CtlRig rig;
    const CtlResult help = rig.run({"--help"});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.startsWith("Usage: tarvo_k7_ctl [--port NAME] [--json] COMMAND\n"));
    for (const char* line : {"  0    ready:", "  1    the cable answered,", "  2    usage:", "  3    cable not detected:",
                                "  4    port error:", "  130  interrupted by Ctrl+C"})
        QVERIFY2(help.out.contains(QString("\n") + line), line);
    QVERIFY(help.err.isEmpty());
    for (const char* mentioned : {"\n  help [COMMAND] ", "ttyUSB0 or /dev/ttyUSB0 (Windows: COM5)"})
        QVERIFY2(help.out.contains(mentioned), mentioned);

    // The help command and a question met before any mistake answer alike.
    for (const QStringList& asked : {QStringList{"help"}, QStringList{"--help", "status", "--frob"},
                                     QStringList{"-jh"}}) {
        const CtlResult same = rig.run(asked);
        QVERIFY2(same.exitCode == 0 && same.out == help.out && same.err.isEmpty(), qPrintable(asked.join(' ')));
    }

    const CtlResult version = rig.run({"--version"});
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out, QStringLiteral("tarvo_k7_ctl 1.01\n"));
}

void CtlTest::commandHelp_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("usage");       // the help's first line
    QTest::addColumn<QString>("exitStatus");  // a line of its exit statuses
    QTest::addColumn<QStringList>("options"); // the options it lists, --help aside

    const QStringList cableOptions = {"--port NAME", "--json", "--trace FILE"};
    QTest::newRow("list") << "list" << "Usage: tarvo_k7_ctl [--json] list"
                          << "  3    no USB serial port is present\n" << QStringList{"--json", "--trace FILE"};
    QTest::newRow("status") << "status" << "Usage: tarvo_k7_ctl [--port NAME] [--json] status"
                            << "  1    the cable answered, but the relay has no power" << cableOptions;
    QTest::newRow("activate") << "activate" << "Usage: tarvo_k7_ctl [--port NAME] [--json] activate"
                              << "  5    the supply was switched on and a step failed" << cableOptions;
    QTest::newRow("supply") << "supply" << "Usage: tarvo_k7_ctl [--port NAME] [--json] supply SETTING"
                            << "  7    a voltage was set, but the supply reads back off" << cableOptions;
    QTest::newRow("reset") << "reset" << "Usage: tarvo_k7_ctl [--port NAME] [--json] reset"
                           << "  0    the supply was reset and read back\n" << cableOptions;
    QTest::newRow("store-default") << "store-default" << "Usage: tarvo_k7_ctl [--port NAME] [--json] store-default"
                                   << "  1    the cable does not offer it (prototype firmware)" << cableOptions;
    QTest::newRow("off") << "off" << "Usage: tarvo_k7_ctl [--port NAME] [--json] off"
                         << "  0    the supply was switched off and read back off\n" << cableOptions;
    QTest::newRow("doctor") << "doctor" << "Usage: tarvo_k7_ctl [--port NAME] [--json] doctor [--probe]"
                            << "  0    a port is ready to use\n" << cableOptions + QStringList{"--probe"};
    QTest::newRow("help") << "help" << "Usage: tarvo_k7_ctl help [COMMAND]" << "  0    the help was shown\n"
                          << QStringList{};
}

// help COMMAND and COMMAND --help give that command's own help, not the whole one: its usage
// line, what it does, its options and exit statuses. Nothing is opened.
void CtlTest::commandHelp()
{
    QFETCH(QString, command);
    QFETCH(QString, usage);
    QFETCH(QString, exitStatus);
    QFETCH(QStringList, options);

    CtlRig rig;
    rig.plugCable();
    const QString whole = rig.run({"--help"}).out;
    const CtlResult help = rig.run({"help", command});
    QCOMPARE(help.exitCode, 0);
    QCOMPARE(help.err, QString());
    QVERIFY2(help.out.startsWith(usage + "\n"), qPrintable(help.out));
    QVERIFY2(help.out != whole && help.out.size() < whole.size() / 2, qPrintable(help.out));
    const qsizetype optionsAt = help.out.indexOf("\nOptions:\n");
    const qsizetype statusesAt = help.out.indexOf("\nExit status:\n");
    QVERIFY2(optionsAt > usage.size() + 1 && statusesAt > optionsAt, qPrintable(help.out));  // what it does first
    QVERIFY2(help.out.indexOf(exitStatus) > statusesAt, qPrintable(exitStatus));
    QCOMPARE(help.out.count(QRegularExpression("\n {2}(-\\w, |    )--")), options.size() + 1);
    for (const QString& option : options + QStringList{"--help"})
        QVERIFY2(help.out.contains(QRegularExpression("\n {2}(-\\w, |    )" + QRegularExpression::escape(option) + " ")),
                 qPrintable(option));

    // The same help however it is asked for; a question before any mistake is answered.
    // The --help option is text, --json or not; the help command with --json is an object (helpAsJson).
    for (const QStringList& asked : {QStringList{command, "--help"}, QStringList{"-j", command, "--help"},
                                     QStringList{command, "-h", "--frob"}}) {
        const CtlResult same = rig.run(asked);
        QVERIFY2(same.exitCode == 0 && same.out == help.out && same.err.isEmpty(), qPrintable(asked.join(' ')));
    }
    QVERIFY(rig.commands().isEmpty());
}

namespace {

// The "Exit status:" block of a plain help, each status with its lines joined by blanks, as
// the JSON object writes them: {{0, "ready: ..."}, ...}.
QJsonArray plainExitStatuses(const QString& help)
{
    QJsonArray statuses;
    const QString block = help.mid(help.indexOf("\nExit status:\n") + 14);
    static const QRegularExpression statusLine("^  (\\d+) +(.*)$");
    for (const QString& line : block.split('\n')) {
        const QRegularExpressionMatch match = statusLine.match(line);
        if (match.hasMatch())
            statuses.append(QJsonObject{{"status", match.captured(1).toInt()}, {"means", match.captured(2)}});
        else if (line.startsWith("       ") && !statuses.isEmpty())
            statuses[statuses.size() - 1] = QJsonObject{
                {"status", statuses.last()["status"]},
                {"means", statuses.last()["means"].toString() + " " + line.trimmed()}};
        else
            break;  // the note after a command's statuses
    }
    return statuses;
}

}  // namespace

void CtlTest::helpAsJson_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("topic");  // empty: every command
    QTest::newRow("whole help") << QStringList{"--json", "help"} << QString();
    QTest::newRow("one command's, --json after it") << QStringList{"help", "supply", "--json"} << "supply";
    QTest::newRow("doctor's") << QStringList{"-j", "help", "doctor"} << "doctor";
}

// The help command with --json writes one object: the commands, their options and exit
// statuses, the very facts of the plain help (which --help and -jh still give). Nothing is opened.
void CtlTest::helpAsJson()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, topic);
    CtlRig rig;
    rig.plugCable();
    const CtlResult result = rig.run(arguments);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(result.out.toUtf8(), &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(result.out));
    QCOMPARE(object["command"].toString(), QStringLiteral("help"));
    QVERIFY(topic.isEmpty() ? object["topic"].isNull() : object["topic"].toString() == topic);
    QCOMPARE(object["outcome"].toString(), QStringLiteral("ready"));
    QCOMPARE(object["exit_status"].toInt(-1), 0);
    QVERIFY(object["error"].isNull());
    const QString whole = rig.run({"--help"}).out;
    QCOMPARE("Usage: " + object["usage"].toString(), whole.section('\n', 0, 0));
    QCOMPARE(object["exit_statuses"].toArray(), plainExitStatuses(whole));

    const QStringList every = {"list", "status", "activate", "supply", "reset", "store-default", "off", "doctor", "help"};
    QStringList names;
    for (const QJsonValue entry : object["commands"].toArray()) {
        const QJsonObject command = entry.toObject();
        const QString name = command["name"].toString();
        names << name;
        const QString plain = rig.run({"help", name}).out;
        QCOMPARE("Usage: " + command["usage"].toString(), plain.section('\n', 0, 0));
        const QString description = plain.section("\nOptions:\n", 0, 0).section('\n', 1).simplified();
        QCOMPARE(command["description"].toString(), description);
        QCOMPARE(command["exit_statuses"].toArray(), plainExitStatuses(plain));
        const QJsonArray options = command["options"].toArray();
        QCOMPARE(options.size(), plain.count(QRegularExpression("\n {2}(-\\w, |    )--")));
        for (const QJsonValue optionValue : options) {
            const QJsonObject option = optionValue.toObject();
            const QString flags = (option["short"].isNull() ? "    " : option["short"].toString() + ", ") +
                                  option["option"].toString() +
                                  (option["value"].isNull() ? "" : " " + option["value"].toString());
            const QString firstWords = option["means"].toString().section(' ', 0, 3);
            QVERIFY2(plain.contains(QRegularExpression("\n  " + QRegularExpression::escape(flags) + " +" +
                                                       QRegularExpression::escape(firstWords))),
                     qPrintable(flags + ": " + option["means"].toString()));
        }
    }
    QCOMPARE(names, topic.isEmpty() ? every : QStringList{topic});
    QVERIFY(rig.commands().isEmpty());
}

// The exit statuses, the last block of --help, get the man page's own section for them,
// between OPTIONS and FILES.
void CtlTest::manPageSections()
{
#ifdef TARVO_K7_CTL_MAN_PAGE
    QProcess unzip;
    unzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), QStringLiteral(TARVO_K7_CTL_MAN_PAGE)});
    QVERIFY(unzip.waitForFinished(10000) && unzip.exitCode() == 0);
    const QString page = QString::fromUtf8(unzip.readAllStandardOutput());
    const qsizetype options = page.indexOf(QLatin1String("\n.SH OPTIONS\n"));
    const qsizetype exitStatus = page.indexOf(QLatin1String("\n.SH \"EXIT STATUS\"\n.TP\n0\nready:"));
    const qsizetype files = page.indexOf(QLatin1String("\n.SH FILES\n"));
    QVERIFY2(options > 0 && exitStatus > options && files > exitStatus, qPrintable(page));
    const qsizetype lastStatus = page.indexOf(QLatin1String("\n.TP\n130\ninterrupted by Ctrl+C"));
    QVERIFY(lastStatus > exitStatus && lastStatus < files);
    const qsizetype unplugged = page.indexOf(QLatin1String("or the cable was unplugged while the"));
    QVERIFY2(unplugged > exitStatus && unplugged < page.indexOf(QLatin1String("\n.TP\n4\n")), qPrintable(page));
    QVERIFY(!page.contains(QLatin1String("Exit status:")));
#else
    QSKIP("this build makes no man page (help2man not found, or a cross build)");
#endif
}

void CtlTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("asksForJson");  // the line itself holds a --json, which still counts
    const QString options = "; options: --port NAME, --json, --trace FILE, --help, --version, and doctor's --probe";

    QTest::newRow("no command") << QStringList{}
                                << "a command is needed: list, status, activate, supply, reset, store-default, off, "
                                   "doctor or help" << false;
    QTest::newRow("unknown command")
        << QStringList{"start"}
        << "unknown command 'start'; commands: list, status, activate, supply, reset, store-default, off, doctor, help"
        << false;
    QTest::newRow("unknown option") << QStringList{"status", "--frob"} << "unknown option '--frob'" + options << false;
    QTest::newRow("unknown option in a cluster") << QStringList{"-jx", "status"}
                                                 << "unknown option '-x' in '-jx'" + options << true;
    QTest::newRow("unknown option before --help") << QStringList{"--frob", "--help"}
                                                  << "unknown option '--frob'" + options << false;
    QTest::newRow("value on a flag") << QStringList{"status", "--json=yes"} << "--json takes no value" << false;
    QTest::newRow("two commands") << QStringList{"status", "activate"}
                                  << "one command at a time: 'status' and 'activate' were given" << false;
    QTest::newRow("stray argument") << QStringList{"status", "x"} << "'status' takes no argument, not 'x'" << false;
    QTest::newRow("help for two commands") << QStringList{"help", "status", "activate"}
                                           << "one command at a time: 'status' and 'activate' were given" << false;
    QTest::newRow("unknown command after help")
        << QStringList{"help", "frob"}
        << "unknown command 'frob'; commands: list, status, activate, supply, reset, store-default, off, doctor, help"
        << false;
    QTest::newRow("supply without a setting") << QStringList{"supply"}
                                              << "supply needs a setting: stop, 4.5, 5.2, 5.5, 8 or 10.4" << false;
    QTest::newRow("supply with two settings") << QStringList{"supply", "8", "10.4"}
                                              << "'supply' takes one setting; '10.4' is one too many" << false;
    QTest::newRow("supply at 9 V, quoted") << QStringList{"supply", "9"}
                                           << "the supply setting is stop, 4.5, 5.2, 5.5, 8 or 10.4, not '9'"
                                           << false;
    QTest::newRow("supply at 10.45 V") << QStringList{"supply", "10.45"}
                                       << "the supply setting is stop, 4.5, 5.2, 5.5, 8 or 10.4, not '10.45'"
                                       << false;
    QTest::newRow("supply after --: a setting, not an option")
        << QStringList{"supply", "--", "-8"} << "the supply setting is stop, 4.5, 5.2, 5.5, 8 or 10.4, not '-8'"
        << false;
    QTest::newRow("supply with a decimal comma") << QStringList{"supply", "10,4"}
                                                 << "'10,4' has a decimal comma: use 10.4" << false;
    QTest::newRow("supply with a decimal comma and a unit") << QStringList{"supply", "5,20V"}
                                                            << "'5,20V' has a decimal comma: use 5.2" << false;
    QTest::newRow("--port without a value") << QStringList{"status", "--port"} << "--port needs a port name"
                                            << false;
    QTest::newRow("--port followed by an option") << QStringList{"--port", "--json", "status"}
                                                  << "--port needs a port name" << true;
    QTest::newRow("-p at the end of a cluster") << QStringList{"status", "-jp"} << "-p needs a port name" << true;
    QTest::newRow("--trace without a value") << QStringList{"status", "--trace"} << "--trace needs a file name"
                                             << false;
    QTest::newRow("--trace with an empty value") << QStringList{"status", "--trace="} << "--trace needs a file name"
                                                 << false;
    QTest::newRow("--port twice") << QStringList{"--port", "ttyUSB0", "-pttyUSB1", "status"}
                                  << "--port is given twice: 'ttyUSB0', then 'ttyUSB1'" << false;
    QTest::newRow("list with --port") << QStringList{"list", "--port", "ttyUSB0"}
                                      << "list shows every USB serial port; --port does not go with it" << false;
    QTest::newRow("--probe without doctor") << QStringList{"--probe", "status"}
                                            << "--probe goes with doctor only, not with 'status'" << false;
    // The user's words come back as visible text, and short.
    QTest::newRow("unknown command holding a terminal sequence")
        << QStringList{"\x1b]0;owned\x07"}
        << "unknown command '\\x1B]0;owned\\x07'; commands: list, status, activate, supply, reset, store-default, "
           "off, doctor, help" << false;
    QTest::newRow("stray argument of 1000 bytes")
        << QStringList{"status", QString(1000, 'x')}
        << "'status' takes no argument, not '" + QString(40, 'x') + "...'" << false;
    QTest::newRow("--port of 100 KB") << QStringList{"--port", QString(100000, 'a'), "status"}
                                      << "--port '" + QString(40, 'a') +
                                             "...': too long for a port name (100000 bytes; at most 255)"
                                      << false;
    QTest::newRow("--port with a line feed") << QStringList{"--port", "tty\nUSB0", "status"}
                                             << "--port 'tty\\x0AUSB0': not a serial port; name a port as ttyUSB0 or "
                                                "/dev/ttyUSB0" << false;
    // "-pj": the p takes the rest of its cluster as the port name.
    QTest::newRow("-pj ttyUSB0: the j taken as the port")
        << QStringList{"-pj", "ttyUSB0", "status"}
        << "unknown command 'ttyUSB0'; commands: list, status, activate, supply, reset, store-default, off, doctor, "
           "help; -p took 'j' as the port; did you mean -jp ttyUSB0?" << false;
    QTest::newRow("-jpj: a port taken after a j")
        << QStringList{"-jpj"}
        << "a command is needed: list, status, activate, supply, reset, store-default, off, doctor or help; "
           "-p took 'j' as the port; did you mean -jjp NAME?" << true;
}

// One line on standard error, exit status 2, the port not even opened. With --json (here
// first on the line) the same line, and one object on standard output that carries it.
void CtlTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(bool, asksForJson);
    // Each row runs twice, as written and with --json in front, on a new rig each time. Rows whose
    // own line holds a --json expect the JSON object in both runs.
    for (const bool addJson : {false, true}) {
        const bool json = addJson || asksForJson;
        CtlRig rig;
        rig.plugCable();
        // Put first so that it is read before the mistake; behind it, the option might not be
        // reached.
        const CtlResult result = rig.run(addJson ? QStringList{"--json"} + arguments : arguments);
        QCOMPARE(result.exitCode, 2);
        // Compared in full, so a progress line or a second message on standard error would fail
        // here. The table holds just the part between the program's name and the pointer to
        // --help.
        QCOMPARE(result.err, "tarvo_k7_ctl: " + message + " (see tarvo_k7_ctl --help)\n");
        QVERIFY(rig.commands().isEmpty());
        QVERIFY(rig.cable().lineChanges().empty());  // an open raises DTR
        if (!json) {
            QCOMPARE(result.out, QString());
            continue;
        }
        // The whole of standard output is parsed. Text around the object, or a second object after
        // it, is a parse error, which is how "one object" is checked.
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(result.out.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(result.out));
        QCOMPARE(object["outcome"].toString(), QStringLiteral("usage"));
        // JSON carries the bare message, without the "tarvo_k7_ctl: " prefix and the hint at
        // --help that the line on standard error has.
        QCOMPARE(object["error"].toString(), message);
    }
}

void CtlTest::commands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QString>("preset");  // supply command the cable got before
    QTest::addColumn<QString>("expectedCommands");
    QTest::addColumn<QString>("out");
    QTest::addColumn<int>("exitCode");

    const QString powersPhase2 = "TARVO K7 Cable powers Tarvo Rv60 Phase 2 Relay\nSerial software can be used.\n";
    QTest::newRow("status, supply on")
        << QStringList{"status"} << Scenario::SupplyAlreadyOn << "" << "mI mV mA mU"
        << "TARVO K7 USB Cable already delivers power\nSerial software can be used.\n" << 0;
    QTest::newRow("status, unpowered relay: nothing switched")
        << QStringList{"status"} << Scenario::Phase2Unpowered << "" << "mI mV mA mU"
        << "Cable not connected or unpowered device connected\n"
           "Connect the TARVO K7 cable to the Tarvo Rv60 relay, then run tarvo_k7_ctl activate to switch its supply "
           "on.\n"
        << 1;
    QTest::newRow("activate, unpowered phase 2 relay")
        << QStringList{"activate"} << Scenario::Phase2Unpowered << "" << "mI mV mA mU m9 mA mU" << powersPhase2 << 0;
    QTest::newRow("activate, relay with its own supply")
        << QStringList{"activate"} << Scenario::Phase1OwnSupply << "" << "mI mV mA mU"
        << "Tarvo Rv60 phase 1 with auxiliary supply powered detected\nTARVO K7 power not activated.\n"
           "Serial software can be used.\n"
        << 0;
    QTest::newRow("activate, short circuit")
        << QStringList{"activate"} << Scenario::ShortCircuit << "" << "mI mV mA mU m9 mA mU m0 mR mA mU"
        << "Short Circuit on USB Cable or internal default\n" << 1;
    QTest::newRow("activate, short circuit, the reset brings a stored default back on")
        << QStringList{"activate"} << Scenario::ShortCircuitWithStoredDefaultOn << ""
        << "mI mV mA mU m9 mA mU m0 mR mA mU m0 mA mU" << "Short Circuit on USB Cable or internal default\n" << 1;
    QTest::newRow("activate, cable that does not answer")
        << QStringList{"activate"} << Scenario::SilentCable << "" << "mI" << noAnswer << 3;
    QTest::newRow("activate, status unreadable after the fallback")
        << QStringList{"activate"} << Scenario::StatusAfterResetFailsToo << ""
        << "mI mV mA mU m9 mA m0 mR mA m0 mA mU" << statusUnreadable + switchedOffAgain << 3;
    QTest::newRow("supply 10.4") << QStringList{"supply", "10.4"} << Scenario::NothingConnected << ""
                                 << "mI mV m9 mA mU" << "Power ON, 10.4V on pin 9\n" << 0;
    QTest::newRow("supply 4.5V, as the window writes it")
        << QStringList{"supply", "4.5V"} << Scenario::NothingConnected << "" << "mI mV m4 mA mU"
        << "Power ON, 4.5V on pin 9\n" << 0;
    // The same value however it is written.
    QTest::newRow("supply 8.0") << QStringList{"supply", "8.0"} << Scenario::NothingConnected << ""
                                << "mI mV m8 mA mU" << "Power ON, 8.0V on pin 9\n" << 0;
    QTest::newRow("supply 8V") << QStringList{"supply", "8V"} << Scenario::NothingConnected << ""
                               << "mI mV m8 mA mU" << "Power ON, 8.0V on pin 9\n" << 0;
    QTest::newRow("supply 10.40") << QStringList{"supply", "10.40"} << Scenario::NothingConnected << ""
                                  << "mI mV m9 mA mU" << "Power ON, 10.4V on pin 9\n" << 0;
    QTest::newRow("supply 5.50v") << QStringList{"supply", "5.50v"} << Scenario::NothingConnected << ""
                                  << "mI mV m6 mA mU" << "Power ON, 5.5V on pin 9\n" << 0;
    // A read-back below the setting's threshold (where the window's supply choice gives the
    // setting up) is not the setting: its own outcome, the state said.
    QTest::newRow("supply 10.4 into a short circuit: not delivered")
        << QStringList{"supply", "10.4"} << Scenario::ShortCircuit << "" << "mI mV m9 mA mU"
        << notDelivered("10.4", "Power ON, 0.1V") << 7;
    QTest::newRow("supply 4.5 into a short circuit: not delivered")
        << QStringList{"supply", "4.5"} << Scenario::ShortCircuit << "" << "mI mV m4 mA mU"
        << notDelivered("4.5", "Power ON, 0.1V") << 7;
    QTest::newRow("supply 10.4 reading 8.0 V, link up: below 9 V, not delivered, held down")
        << QStringList{"supply", "10.4"} << Scenario::PoweredAt8_0 << "" << "mI mV m9 mA mU"
        << heldDown("10.4", "Power ON, 8.0V") << 7;
    QTest::newRow("supply 8 reading 8.0 V: delivered")
        << QStringList{"supply", "8"} << Scenario::PoweredAt8_0 << "" << "mI mV m8 mA mU"
        << "Power ON, 8.0V on pin 9\n" << 0;
    QTest::newRow("supply 5.5 reading 3.0 V, link up: not delivered, held down")
        << QStringList{"supply", "5.5"} << Scenario::PoweredAt3_0 << "" << "mI mV m6 mA mU"
        << heldDown("5.5", "Power ON, 3.0V") << 7;
    QTest::newRow("supply stop on a short circuit: carried out")
        << QStringList{"supply", "stop"} << Scenario::ShortCircuit << "m9" << "mI mV m0 mA mU"
        << "Power OFF, 0.0V on pin 9\n" << 0;
    QTest::newRow("supply off, as stop") << QStringList{"supply", "off"} << Scenario::NothingConnected << "m9"
                                         << "mI mV m0 mA mU" << "Power OFF, 0.0V on pin 9\n" << 0;
    QTest::newRow("supply stop") << QStringList{"supply", "stop"} << Scenario::NothingConnected << "m9"
                                 << "mI mV m0 mA mU" << "Power OFF, 0.0V on pin 9\n" << 0;
    QTest::newRow("reset: the state the supply came back in")
        << QStringList{"reset"} << Scenario::NothingConnected << "m9" << "mI mV mR mA mU"
        << "The supply was reset and came back Power OFF, 0.0V on pin 9\n" << 0;
    QTest::newRow("store-default: what it stored")
        << QStringList{"store-default"} << Scenario::NothingConnected << "m8" << "mI mV mE mA mU"
        << "Stored as the cable's power-up default: Power ON, 8.0V on pin 9\n" << 0;
    QTest::newRow("store-default, prototype firmware: not sent")
        << QStringList{"store-default"} << Scenario::PrototypeFirmware << "" << "mI mV"
        << "This TARVO K7 cable gives no firmware version (prototype): storing the power-up default is not "
           "offered.\n"
        << 1;
    QTest::newRow("off") << QStringList{"off"} << Scenario::NothingConnected << "m9" << "mI mV m0 mA mU"
                         << "Power OFF, 0.0V on pin 9\n" << 0;
    QTest::newRow("off, another device on the port: nothing but mI")
        << QStringList{"off"} << Scenario::WrongIdentity << "m9" << "mI" << noAnswer << 3;
}

void CtlTest::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(Scenario, scenario);
    QFETCH(QString, preset);
    QFETCH(QString, expectedCommands);
    QFETCH(QString, out);
    QFETCH(int, exitCode);

    CtlRig rig;
    rig.plugCable();
    if (!preset.isEmpty()) {
        rig.cable().receive(preset.toStdString());
        rig.cable().clearRecord();
    }
    scenarios::setUp(rig.cable(), scenario);

    const CtlResult result = rig.run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(rig.commands().join(' '), expectedCommands);
    QCOMPARE(result.out, out);
    QTRY_COMPARE(rig.testbed.modemLines("ttyUSB0")->openCount(), 0);  // told the testbed after the exit
    QVERIFY(!rig.ports.at("ttyUSB0")->dtr());
    if (expectedCommands.startsWith("mI mV"))
        QVERIFY2(result.err.contains("ttyUSB0: USBRV60 "), qPrintable(result.err));
    // Switching off once more after the reset is said as a step.
    const bool offAgain = expectedCommands.contains(QRegularExpression("mR mA( mU)? m0"));
    QVERIFY2(result.err.contains("\nswitching the supply on pin 9 off again\n") == offAgain, qPrintable(result.err));
}

void CtlTest::json()
{
    CtlRig rig;
    rig.plugCable();
    rig.cable().setRelay(sim::Relay::Phase2Unpowered);
    const CtlResult result = rig.run({"activate", "--json"});
    QCOMPARE(result.exitCode, 0);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject object = document.object();
    QCOMPARE(object["command"].toString(), QStringLiteral("activate"));
    // isNull() is true for a JSON null but not for a field that is absent, which reads as
    // undefined. These checks therefore also prove that the field is there.
    QVERIFY(object["setting"].isNull());
    QCOMPARE(object["port"].toString(), QStringLiteral("ttyUSB0"));
    QVERIFY(object["ports"].isNull());
    QCOMPARE(object["identity"].toString(), QStringLiteral("USBRV60"));
    QCOMPARE(object["version"].toString(), QStringLiteral("V1.02"));
    // Compared as a JSON value, because toBool() would turn an absent or null field into false as
    // well and so hide the difference.
    QCOMPARE(object["prototype"], QJsonValue(false));
    QCOMPARE(object["supply"].toString(), QStringLiteral("ON"));
    QCOMPARE(object["voltage"].toDouble(), 10.4);
    QCOMPARE(object["dsr"].toBool(), true);
    // The same text as in text mode, with the line break inside it kept and the final one dropped.
    QCOMPARE(object["verdict"].toString(),
             QStringLiteral("TARVO K7 Cable powers Tarvo Rv60 Phase 2 Relay\nSerial software can be used."));
    QCOMPARE(object["outcome"].toString(), QStringLiteral("ready"));
    QCOMPARE(object["exit_status"].toInt(), 0);
    QVERIFY(object["error"].isNull());
    QVERIFY(object["interrupted"].isNull());
    // Progress still goes to standard error.
    QVERIFY(result.err.contains("identifying the cable...\n"));

    // Destroys the simulated cable while the testbed keeps its adapter. From here on the rig's
    // cable() and commands() would throw for ttyUSB0, so the rest looks at the program's output
    // alone.
    rig.ports.clear();  // a cable that is gone: the port is there, nothing answers
    const CtlResult silent = rig.run({"status", "--json", "--port", "/dev/ttyUSB0"});
    QCOMPARE(silent.exitCode, 3);
    const QJsonObject nothing = QJsonDocument::fromJson(silent.out.toUtf8()).object();
    // The port was named by its device path; the field holds the short name, as it does when the
    // program finds the port by itself.
    QCOMPARE(nothing["port"].toString(), QStringLiteral("ttyUSB0"));
    QVERIFY(nothing["identity"].isNull());
    QVERIFY(nothing["prototype"].isNull());
    QVERIFY(nothing["supply"].isNull());
    QVERIFY(nothing["voltage"].isNull());
    QCOMPARE(nothing["dsr"].toBool(), false);
    QCOMPARE(nothing["outcome"].toString(), QStringLiteral("not-detected"));
}

void CtlTest::jsonValues_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QString>("expected");  // the fields that the row is about, as JSON

    QTest::newRow("supply 8.0: the setting in a field of its own, in volts")
        << QStringList{"supply", "8.0"} << Scenario::NothingConnected
        << R"({"command": "supply", "setting": 8, "verdict": "Power ON, 8.0V on pin 9", "supply": "ON", "voltage": 8})";
    QTest::newRow("supply off: setting 0")
        << QStringList{"supply", "off"} << Scenario::NothingConnected
        << R"({"command": "supply", "setting": 0, "supply": "OFF", "voltage": 0})";
    QTest::newRow("supply 10.4 into a short circuit: the reading, not delivered")
        << QStringList{"supply", "10.4"} << Scenario::ShortCircuit
        << R"({"setting": 10.4, "verdict": "Power ON, 0.1V on pin 9", "supply": "ON", "voltage": 0.1,
              "outcome": "not-delivered", "exit_status": 7,
              "error": "The supply was set to 10.4 V, but it reads back Power ON, 0.1V on pin 9: the setting is not delivered (short circuit?). Check what is connected to pin 9; tarvo_k7_ctl off switches the supply off."})";
    QTest::newRow("prototype firmware: no version, the flag")
        << QStringList{"status"} << Scenario::PrototypeFirmware
        << R"({"command": "status", "setting": null, "identity": "USBRV60", "version": null, "prototype": true})";
    QTest::newRow("list: the ports, no verdict")
        << QStringList{"list"} << Scenario::NothingConnected
        << R"({"command": "list", "verdict": null, "outcome": "ready", "identity": null, "dsr": null,
              "ports": [{"port": "ttyUSB0", "entry": "ttyUSB0 TARVO K7 on bus USB"}]})";
    QTest::newRow("usage error: one object too")
        << QStringList{"supply", "9"} << Scenario::NothingConnected
        << R"({"command": null, "outcome": "usage", "exit_status": 2,
              "error": "the supply setting is stop, 4.5, 5.2, 5.5, 8 or 10.4, not '9'"})";
}

// Every object has the same fields, with plain values: a script reads them without
// knowing the window's texts.
void CtlTest::jsonValues()
{
    QFETCH(QStringList, arguments);
    QFETCH(Scenario, scenario);
    QFETCH(QString, expected);

    CtlRig rig;
    rig.plugCable();
    scenarios::setUp(rig.cable(), scenario);
    const CtlResult result = rig.run(arguments + QStringList{"--json"});
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(result.out.toUtf8(), &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(result.out));

    const QStringList fields = {"command", "setting", "port",    "ports",   "identity", "version",     "prototype",
                                "supply",  "voltage", "dsr",     "verdict", "verdict_code", "outcome",  "exit_status",
                                "error", "interrupted"};
    QStringList keys = object.keys();
    QStringList sortedFields = fields;
    keys.sort();
    sortedFields.sort();
    QCOMPARE(keys, sortedFields);
    const QJsonObject wanted = QJsonDocument::fromJson(expected.toUtf8()).object();
    QVERIFY2(!wanted.isEmpty(), qPrintable(expected));
    for (auto field = wanted.begin(); field != wanted.end(); ++field)
        QVERIFY2(object[field.key()] == field.value(), qPrintable(field.key() + ": " + result.out));
}

void CtlTest::verdictCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<int>("dsrOnAt");       // DSR is forced on once the cable has this many commands; 0: never
    QTest::addColumn<QString>("code");      // "verdict_code"; empty: null
    QTest::addColumn<QString>("verdict");   // "verdict"; empty: null
    QTest::addColumn<QString>("error");     // "error"; empty: null
    QTest::addColumn<QString>("outcome");

    const QString serialSoftware = "\nSerial software can be used.";
    const QString ownSupply = " with auxiliary supply powered";
    const QString notActivated = "\nTARVO K7 power not activated." + serialSoftware;
    QTest::newRow("status, supply already on") << QStringList{"status"} << Scenario::SupplyAlreadyOn << 0 << "already-on"
        << "TARVO K7 USB Cable already delivers power" + serialSoftware << "" << "ready";
    QTest::newRow("status, phase 1 with its own supply") << QStringList{"status"} << Scenario::Phase1OwnSupply << 0
        << "own-supply-phase-1" << "Tarvo Rv60 phase 1" + ownSupply + " detected" + notActivated << "" << "ready";
    QTest::newRow("status, phase 2 with its own supply") << QStringList{"status"} << Scenario::Phase2OwnSupply << 0
        << "own-supply-phase-2" << "Tarvo Rv60 phase 2" + ownSupply + notActivated << "" << "ready";
    QTest::newRow("status, unknown device") << QStringList{"status"} << Scenario::OwnSupplyAt3_0 << 0
        << "unknown-device" << "Unknown device connected" << "" << "not-ready";
    QTest::newRow("status, unpowered relay") << QStringList{"status"} << Scenario::Phase2Unpowered << 0 << "unpowered"
        << "Cable not connected or unpowered device connected" << "" << "not-ready";
    QTest::newRow("activate, powers phase 2") << QStringList{"activate"} << Scenario::Phase2Unpowered << 0
        << "powers-phase-2" << "TARVO K7 Cable powers Tarvo Rv60 Phase 2 Relay" + serialSoftware << "" << "ready";
    QTest::newRow("activate, powers phase 1") << QStringList{"activate"} << Scenario::Phase1Unpowered << 0
        << "powers-phase-1" << "TARVO K7 Cable powers Tarvo Rv60 Phase 1 Relay" + serialSoftware << "" << "ready";
    QTest::newRow("activate, short circuit") << QStringList{"activate"} << Scenario::ShortCircuit << 0
        << "short-circuit" << "Short Circuit on USB Cable or internal default" << "" << "not-ready";
    QTest::newRow("activate, nothing on the cable") << QStringList{"activate"} << Scenario::NothingConnected << 0
        << "relay-not-connected" << "TARVO K7 Cable not connected to Rv60 Relay... Please connect and retry" << ""
        << "not-ready";
    // 3.0 V without DSR after "m9", DSR on after the reset ("mR", the 9th command): neither
    // a short circuit nor a missing relay, no verdict beyond the attempt.
    QTest::newRow("activate, power not confirmed") << QStringList{"activate"} << Scenario::PoweredAt3_0WithoutDsr << 9
        << "power-not-confirmed" << "Activate TARVO K7 Power..." << "" << "not-ready";
    // No cable found or its status unreadable: the word says so, and the failure's own
    // message takes the place of the window's text, which would send the user elsewhere.
    QTest::newRow("status, nothing answers") << QStringList{"status"} << Scenario::SilentCable << 0 << "not-detected"
        << "" << noAnswer.chopped(1) << "not-detected";
    QTest::newRow("status, status unreadable") << QStringList{"status"} << Scenario::StateReplyTooShort << 0
        << "not-detected" << "" << statusUnreadable.chopped(1) << "not-detected";
    QTest::newRow("activate, status unreadable after the fallback") << QStringList{"activate"}
        << Scenario::StatusAfterResetFailsToo << 0 << "not-detected" << "" << statusUnreadable.chopped(1)
        << "not-detected";
    // No verdict of the relay's power: a supply command's result, a prototype's store-default.
    QTest::newRow("supply 10.4") << QStringList{"supply", "10.4"} << Scenario::NothingConnected << 0 << ""
        << "Power ON, 10.4V on pin 9" << "" << "ready";
    QTest::newRow("store-default, prototype firmware") << QStringList{"store-default"} << Scenario::PrototypeFirmware
        << 0 << "" << "This TARVO K7 cable gives no firmware version (prototype): storing the power-up default is "
                      "not offered." << "" << "not-ready";
}

// Each verdict as a word of its own beside its text; a failure's error never beside a text
// that says something else.
void CtlTest::verdictCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(Scenario, scenario);
    QFETCH(int, dsrOnAt);
    QFETCH(QString, code);
    QFETCH(QString, verdict);
    QFETCH(QString, error);
    QFETCH(QString, outcome);

    CtlRig rig;
    sim::CableOnPort& port = rig.plugCable();
    scenarios::setUp(rig.cable(), scenario);
    const CtlResult result = rig.run(arguments + QStringList{"--json"}, [&](QProcess&) {
        if (dsrOnAt > 0) {
            QVERIFY(port.waitForCommands(std::size_t(dsrOnAt), std::chrono::seconds(10)));
            port.setDsr(true);
        }
    });
    const QJsonObject object = QJsonDocument::fromJson(result.out.toUtf8()).object();
    const auto textOrNull = [](const QString& text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); };
    QCOMPARE(object["verdict_code"], textOrNull(code));
    QCOMPARE(object["verdict"], textOrNull(verdict));
    QCOMPARE(object["error"], textOrNull(error));
    QCOMPARE(object["outcome"].toString(), outcome);
}

// A normal Activate that switches the supply on: each step as progress, no alarm among them.
void CtlTest::progressReadsAsProgress()
{
    CtlRig rig;
    rig.plugCable();
    rig.cable().setRelay(sim::Relay::Phase2Unpowered);
    const CtlResult result = rig.run({"activate"});
    QCOMPARE(result.exitCode, 0);
    // The whole of standard error is pinned, so a warning between the steps would fail here. The
    // last line gives the state after the switching on, not the unpowered one found first.
    QCOMPARE(result.err, QStringLiteral("identifying the cable...\n"
                                        "reading its supply...\n"
                                        "no power on pin 9 yet; switching on at 10.4 V\n"
                                        "ttyUSB0: USBRV60 V1.02, Power ON, 10.4V, link Connected\n"));
}

void CtlTest::failuresInBothOutputModes_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expectedCommands");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("message");  // the text mode's answer and the JSON error; empty: not pinned

    // Each cause its own message, where the window says "not detected... Try an other COM port".
    QTest::newRow("status, garbled voltage reply")
        << "garbled voltage" << QStringList{"status"} << 3 << "mI mV mA mU" << "not-detected" << garbledVoltage;
    QTest::newRow("activate, garbled voltage reply")
        << "garbled voltage" << QStringList{"activate"} << 3 << "mI mV mA mU" << "not-detected" << garbledVoltage;
    QTest::newRow("status, silent cable")
        << "silent cable" << QStringList{"status"} << 3 << "mI" << "not-detected" << noAnswer;
    QTest::newRow("status, cable pulled out during the voltage reply")
        << "pulled out" << QStringList{"status"} << 3 << "mI mV mA mU" << "not-detected" << unplugged;
    QTest::newRow("activate, port held by another program")
        << "port held" << QStringList{"activate"} << 4 << "" << "port-error" << heldByThisTest();
    QTest::newRow("status, no USB serial port")
        << "no port" << QStringList{"status"} << 3 << "" << "not-detected" << "";
    QTest::newRow("activate, two ports and no --port")
        << "two ports" << QStringList{"activate"} << 4 << "" << "port-error" << "";
    // The command went out, so the supply may be on: not "try another port".
    const QString mayBeOn = "The supply command reached the TARVO K7 cable, but its state could not be read back:\n"
                            "the supply on pin 9 may be on. Check the cable, then run tarvo_k7_ctl status.\n";
    QTest::newRow("supply 8, garbled voltage reply after it")
        << "garbled voltage" << QStringList{"supply", "8"} << 5 << "mI mV m8 mA mU" << "unconfirmed" << mayBeOn;
    QTest::newRow("off, no state reply after it")
        << "no state reply" << QStringList{"off"} << 5 << "mI mV m0 mA" << "unconfirmed" << mayBeOn;
    // Unplugged after the command: the cable that is gone feeds nothing. An unplug, as at
    // any other step.
    QTest::newRow("supply 8, cable pulled out during the voltage reply")
        << "pulled out" << QStringList{"supply", "8"} << 3 << "mI mV m8 mA mU" << "not-detected" << unplugged;
    // Once "m9" has gone out, a failure switches the supply off again where the cable still
    // answers; where that cannot be read back, the supply may be on.
    QTest::newRow("activate, garbled voltage reply after the switch-on")
        << "garbled voltage after the switch-on" << QStringList{"activate"} << 3
        << "mI mV mA mU m9 mA mU m0 mA mU" << "not-detected" << garbledVoltage + switchedOffAgain;
    QTest::newRow("activate, no voltage reply after the switch-on, nor after switching off again")
        << "no voltage after the switch-on" << QStringList{"activate"} << 5 << "mI mV mA mU m9 mA mU m0 mA mU"
        << "unconfirmed" << mayBeOn;
    QTest::newRow("activate, no state reply after the switch-on, the reset, nor after switching off again")
        << "no state reply after the switch-on" << QStringList{"activate"} << 5 << "mI mV mA mU m9 mA m0 mR mA m0 mA"
        << "unconfirmed" << mayBeOn;
    // A line that cannot be read is no "off": nothing is switched on.
    QTest::newRow("activate, DSR line unreadable")
        << "line unreadable" << QStringList{"activate"} << 4 << "mI mV mA mU" << "port-error"
        << "Talking to the cable on ttyUSB0 failed (Error reading the DSR line (Error: 5)). Check the cable, then "
           "try again.\n";
    QTest::newRow("unknown option") << "cable" << QStringList{"status", "--frob"} << 2 << "" << "usage" << "";
    // An unset shell variable is not "any port"; nothing is opened.
    QTest::newRow("empty --port") << "cable" << QStringList{"status", "--port", ""} << 2 << "" << "usage" << "";
    QTest::newRow("--port of no tty") << "cable" << QStringList{"activate", "--port", "/dev/null"} << 2 << ""
                                      << "usage" << "";
    QTest::newRow("--port outside /dev") << "cable" << QStringList{"activate", "--port", "/tmp/ttyUSB0"} << 2 << ""
                                         << "usage" << "";
    QTest::newRow("--port of Windows") << "cable" << QStringList{"off", "--port", "COM5"} << 2 << "" << "usage"
                                       << "";
}

// Every failure ends alike in text and in JSON: the same exit status and commands; JSON
// gives exactly one object whose "error" says why, in the words the text mode answers with.
void CtlTest::failuresInBothOutputModes()
{
    QFETCH(QString, situation);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, expectedCommands);
    QFETCH(QString, outcome);
    QFETCH(QString, message);

    QString textAnswer;
    for (const bool json : {false, true}) {
        CtlRig rig;
        const std::unique_ptr<PortLock> otherProgram = setUpFailure(rig, situation);
        const CtlResult result = rig.run(json ? arguments + QStringList{"--json"} : arguments);
        const char* mode = json ? "json" : "text";
        // The window's text sends the user to another port: never beside the failure's own.
        QVERIFY2(!result.out.contains("Try an other COM port"), qPrintable(result.out));
        QVERIFY2(result.exitStatus == QProcess::NormalExit, mode);
        QVERIFY2(result.exitCode == exitCode, qPrintable(QString("%1: exit %2").arg(mode).arg(result.exitCode)));
        if (rig.ports.count("ttyUSB0")) {
            QCOMPARE(rig.commands().join(' '), expectedCommands);
            if (outcome == "usage")  // not even opened: an open raises DTR
                QVERIFY(rig.cable().lineChanges().empty());
        }
        if (!json) {
            textAnswer = result.out;
            if (outcome == "usage") {
                QVERIFY(!result.err.isEmpty());  // why, on standard error
                QCOMPARE(result.out, QString());
            } else if (message.isEmpty()) {
                QVERIFY(!result.out.isEmpty());  // the answer, on standard output
            } else {
                QCOMPARE(result.out, message);
                QVERIFY2(!result.err.contains(message), qPrintable(result.err));  // said once
            }
            continue;
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(), qPrintable(result.out));
        const QJsonObject object = document.object();
        QVERIFY2(!object["error"].toString().isEmpty(), qPrintable(result.out));
        // The text mode's answer, without what it adds about the supply it read back.
        if (!message.isEmpty())
            QCOMPARE(object["error"].toString() + "\n", QString(message).remove(switchedOffAgain));
        if (outcome != "usage")  // the text mode's answer says the same
            QVERIFY2(textAnswer.contains(object["error"].toString()), qPrintable(textAnswer));
        if (outcome == "not-detected" && !expectedCommands.isEmpty())
            QVERIFY2(object["verdict"].isNull(), qPrintable(result.out));
        QCOMPARE(object["outcome"].toString(), outcome);
        QCOMPARE(object["exit_status"].toInt(), exitCode);
        // A supply read back after the last supply command stands; no other reading does.
        QCOMPARE(object["supply"], message.contains(switchedOffAgain) ? QJsonValue("OFF") : QJsonValue());
        if (expectedCommands.isEmpty())  // no port was read: no line either
            QVERIFY(object["dsr"].isNull());
    }
}

// A product string and a version reply with escape sequences in them: the terminal gets
// them as visible text; JSON carries them as they came, escaped by JSON itself.
void CtlTest::deviceTextReachesTheTerminalOnlyAsText()
{
    CtlRig rig;
    // Added by hand because plugCable() has a fixed product string. ESC ]0; up to BEL is the
    // sequence that sets the window title in common terminals, so printing it raw would change the
    // title instead of showing the name.
    rig.testbed.addUsbSerialAdapter("ttyUSB0", "TARVO\x1b]0;owned\x07 K7");
    rig.ports["ttyUSB0"] = std::make_unique<sim::CableOnPort>(rig.testbed, "ttyUSB0");
    // A relay with its own supply makes status end with 0, so the exit codes below say nothing
    // about the odd texts except that they do no harm.
    rig.cable().setRelay(sim::Relay::Phase2OwnSupply);
    rig.cable().setVersionReply("V1.\x1b[\r");

    const CtlResult list = rig.run({"list"});
    QCOMPARE(list.exitCode, 0);
    // The one byte 0x1B becomes the four visible characters \x1B; the rest of the string stays as
    // it was, and so the name can still be recognised.
    QCOMPARE(list.out, QStringLiteral("ttyUSB0 TARVO\\x1B]0;owned\\x07 K7 on bus USB\n"));

    const CtlResult status = rig.run({"status"});
    QCOMPARE(status.exitCode, 0);
    QVERIFY2(status.err.contains("ttyUSB0: USBRV60 V1.\\x1B[, Power OFF, 9.0V"), qPrintable(status.err));
    QVERIFY(!status.out.contains(QChar(0x1b)) && !status.err.contains(QChar(0x1b)));
    QVERIFY(!list.err.contains(QChar(0x1b)));

    const CtlResult json = rig.run({"status", "--json"});
    QCOMPARE(json.exitCode, 0);
    // Parsing undoes the JSON escape, so the value holds the real ESC character again, while the
    // raw output checked next has none.
    QCOMPARE(QJsonDocument::fromJson(json.out.toUtf8()).object()["version"].toString(), QStringLiteral("V1.\x1b["));
    QVERIFY(!json.out.contains(QChar(0x1b)));
}

void CtlTest::resultThatCannotBeWritten_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The rows cover three kinds of result: a verdict as text, a JSON object and the port list.
    QTest::newRow("status") << QStringList{"status"};
    QTest::newRow("status --json") << QStringList{"status", "--json"};
    QTest::newRow("list") << QStringList{"list"};
}

// A full disk or a closed pipe on standard output is a failure, not success.
void CtlTest::resultThatCannotBeWritten()
{
    QFETCH(QStringList, arguments);
    CtlRig rig;
    rig.plugCable();
    // With this relay status would otherwise end with 0, so the 6 below can only come from the
    // failed writing.
    rig.cable().setRelay(sim::Relay::Phase2OwnSupply);
    // On Linux, writes to /dev/full fail with "no space left on device". The output no longer
    // passes through the rig, so result.out is empty and only standard error can be checked.
    rig.standardOutputFile = "/dev/full";
    const CtlResult result = rig.run(arguments);
    QCOMPARE(result.exitCode, 6);
    QVERIFY2(result.err.contains("tarvo_k7_ctl: the result could not be written to standard output"),
             qPrintable(result.err));
}

void CtlTest::listsThePorts()
{
    CtlRig rig;
    // A built-in port, which must not appear in the list.
    rig.testbed.addPnpSerialPort("ttyS0");
    // Added before ttyUSB0 on purpose: the list below still begins with ttyUSB0, so its order does
    // not follow the order of plugging in.
    rig.testbed.addUsbSerialAdapter("ttyUSB1", "FT232R USB UART");
    rig.plugCable("ttyUSB0");

    const CtlResult text = rig.run({"list"});
    QCOMPARE(text.exitCode, 0);
    QCOMPARE(text.out, QStringLiteral("ttyUSB0 TARVO K7 on bus USB\nttyUSB1 FT232R USB UART on bus USB\n"));

    const CtlResult json = rig.run({"list", "--json"});
    QCOMPARE(json.exitCode, 0);
    const QJsonArray ports = QJsonDocument::fromJson(json.out.toUtf8()).object()["ports"].toArray();
    QCOMPARE(ports.size(), 2);
    QCOMPARE(ports[1].toObject()["port"].toString(), QStringLiteral("ttyUSB1"));
    QCOMPARE(ports[1].toObject()["entry"].toString(), QStringLiteral("ttyUSB1 FT232R USB UART on bus USB"));
    // Listing sends the cable nothing, even when it is plugged in and ready.
    QVERIFY(rig.commands().isEmpty());
}

void CtlTest::portChoice_data()
{
    QTest::addColumn<int>("usbPorts");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("errContains");
    QTest::addColumn<QString>("talkedTo");  // the port whose cable got "mI", or empty

    // No port chosen: the whole answer on standard output, nothing on standard error.
    const QString nonePresent = "Please connect a TARVO K7 USB cable to an USB port...\n"
                                "No USB serial port is present. A port that is not listed can be named with --port NAME.\n";
    QTest::newRow("none present") << 0 << QStringList{"status"} << 3 << nonePresent << "" << "";
    QTest::newRow("none present: list says so") << 0 << QStringList{"list"} << 3 << nonePresent << "" << "";
    QTest::newRow("two present") << 2 << QStringList{"activate"} << 4
                                 << "Please select the right COM port for TARVO K7 USB Cable.\n"
                                    "Several USB serial ports are present; choose one with --port NAME:\n"
                                    "  ttyUSB0 TARVO K7 on bus USB\n  ttyUSB1 TARVO K7 on bus USB\n"
                                 << "" << "";
    QTest::newRow("two present, one named") << 2 << QStringList{"status", "--port", "ttyUSB1"} << 0 << ""
                                            << "ttyUSB1: USBRV60 V1.02" << "ttyUSB1";
    QTest::newRow("named by its device path") << 2 << QStringList{"--port", "/dev/ttyUSB1", "status"} << 0 << ""
                                              << "ttyUSB1: USBRV60 V1.02" << "ttyUSB1";
    // The grammar's other ways to name it: after the command, attached, after "--".
    QTest::newRow("--port=NAME after the command") << 2 << QStringList{"status", "--port=ttyUSB1"} << 0 << ""
                                                   << "ttyUSB1: USBRV60 V1.02" << "ttyUSB1";
    QTest::newRow("-pNAME") << 2 << QStringList{"-pttyUSB1", "status"} << 0 << "" << "ttyUSB1: USBRV60 V1.02"
                            << "ttyUSB1";
    QTest::newRow("options ended by --") << 2 << QStringList{"--port", "ttyUSB1", "--", "status"} << 0 << ""
                                         << "ttyUSB1: USBRV60 V1.02" << "ttyUSB1";
    QTest::newRow("the lone one") << 1 << QStringList{"status"} << 0 << "" << "ttyUSB0: USBRV60 V1.02"
                                  << "ttyUSB0";
}

void CtlTest::portChoice()
{
    QFETCH(int, usbPorts);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, errContains);
    QFETCH(QString, talkedTo);

    CtlRig rig;
    rig.testbed.addPnpSerialPort("ttyS0");  // a built-in port is never a choice
    for (int i = 0; i < usbPorts; ++i) {
        rig.plugCable("ttyUSB" + std::to_string(i));
        rig.cable("ttyUSB" + std::to_string(i)).setRelay(sim::Relay::Phase2OwnSupply);
    }

    const CtlResult result = rig.run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    if (!out.isEmpty())
        QCOMPARE(result.out, out);
    QVERIFY2(result.err.contains(errContains), qPrintable(result.err));
    if (talkedTo.isEmpty())
        QCOMPARE(result.err, QString());
    for (const auto& [tty, port] : rig.ports) {
        const bool expected = QString::fromStdString(tty) == talkedTo;
        QCOMPARE(!port->commands().empty(), expected);
    }
}

void CtlTest::portThatCannotBeOpened()
{
    CtlRig rig;
    rig.plugCable();
    PortLock otherProgram("/dev/ttyUSB0");
    // Without this, a lock that failed would show up further down as a wrong exit code with no
    // hint at the cause.
    QVERIFY(otherProgram.held());

    const CtlResult result = rig.run({"activate"});
    QCOMPARE(result.exitCode, 4);
    // The program that holds the port (this test) is named.
    QCOMPARE(result.out, heldByThisTest());
    // Not even "identifying the cable..." is printed, since that step needs an open port. The
    // reason is on standard output, once.
    QCOMPARE(result.err, QString());
    QVERIFY(rig.commands().isEmpty());
}

// A voltage reply that is no number: the technician reads what the cable sent and what to
// look at, and the cable counts as not detected.
void CtlTest::unreadableVoltage_data()
{
    QTest::addColumn<QString>("reply");  // to "mU"; empty: none at all
    QTest::addColumn<QString>("error");

    QTest::newRow("garbled") << "1x.4V\r" << garbledVoltage;
    QTest::newRow("none") << "" << "No voltage reading came from the cable. Check its connection, then try again.\n";
    // Forms a number reader takes but the cable never sends.
    const QString notANumber = "' is not a number. Check its connection, then try again.\n";
    QTest::newRow("exponent") << "1E30V\r" << "The cable's voltage reading '1E30" + notANumber;
    QTest::newRow("sign") << "-1.5V\r" << "The cable's voltage reading '-1.5" + notANumber;
    QTest::newRow("more digits than dd.d") << "1.23V\r" << "The cable's voltage reading '1.23" + notANumber;
    // The reading is the cable's text: quoted on one line, its line feed visible.
    QTest::newRow("a line feed in it")
        << "1\n.4V\r" << "The cable's voltage reading '1\\x0A.4' is not a number. Check its connection, then try again.\n";
}

void CtlTest::unreadableVoltage()
{
    QFETCH(QString, reply);
    QFETCH(QString, error);

    CtlRig rig;
    rig.plugCable();
    // The empty reply of the row stands for silence, a cable that sends nothing at all, not for a
    // reply of no characters.
    rig.cable().injectFault('U', reply.isEmpty() ? sim::Fault::silence() : sim::Fault::replace(reply.toStdString()));

    const CtlResult result = rig.run({"status"});
    QCOMPARE(result.exitCode, 3);
    QCOMPARE(rig.commands().join(' '), QStringLiteral("mI mV mA mU"));
    QCOMPARE(result.out, error);
    // The last line gives the identity and version but no supply state, unlike after a good
    // reading, where ", Power ON, 10.4V, link Connected" or the like follows.
    QCOMPARE(result.err, QStringLiteral("identifying the cable...\nreading its supply...\nttyUSB0: USBRV60 V1.02\n"));
}

// A reply longer than its length, or a byte after a command that has none, puts the next
// reply out of step: the message names the reply that was wrong, not the one read after it;
// a garbled version reply is no "No TARVO K7 answered" where "mI" answered as one.
void CtlTest::wrongReplyIsNamed_data()
{
    QTest::addColumn<char>("letter");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("expectedCommands");
    QTest::addColumn<QString>("error");

    const QString answered = "The TARVO K7 cable on ttyUSB0 answered, but ";
    const QString check = ". Check its connection, then try again.\n";
    QTest::newRow("garbled version reply")
        << 'V' << Fault::replace("X1.02\r") << "mI mV" << answered + "the version reply was garbled" + check;
    QTest::newRow("a byte after the identity reply")
        << 'I' << Fault::append("#") << "mI mV" << answered + "1 byte came after the identity reply" + check;
    QTest::newRow("two bytes after the version reply")
        << 'V' << Fault::append("#\r") << "mI mV mA" << answered + "2 bytes came after the version reply" + check;
    QTest::newRow("two bytes after the state reply")
        << 'A' << Fault::append("#\r") << "mI mV mA mU"
        << "The cable's voltage reading '#\\x0D00' is not a number: 2 bytes came after the state reply" + check;
}

void CtlTest::wrongReplyIsNamed()
{
    QFETCH(char, letter);
    QFETCH(Fault, fault);
    QFETCH(QString, expectedCommands);
    QFETCH(QString, error);

    CtlRig rig;
    rig.plugCable();
    rig.cable().injectFault(letter, fault);
    const CtlResult result = rig.run({"status"});
    QCOMPARE(result.exitCode, 3);
    QCOMPARE(rig.commands().join(' '), expectedCommands);
    QCOMPARE(result.out, error);
}

// The user may not use the port: the message says how to get the permission, and does
// not send the user to another port.
void CtlTest::portWithoutPermission()
{
    CtlRig rig;
    rig.plugCable();
    // Root may open anything: the program then runs as nobody, whom the mode keeps out.
    const bool root = geteuid() == 0;
    // Root is not bound by the mode bits, so the program has to run as another user, whom 0600
    // keeps out. When the test is not root, the file belongs to the same user as the program, and
    // 0600 would let it in; hence 0000.
    QVERIFY(unprivileged::setPortMode(rig.testbed.rootDir(), "ttyUSB0", root ? 0600 : 0000));

    // The empty second argument skips whileRunning. The last one is run in the child between fork
    // and exec, so the test process itself keeps its own user.
    const CtlResult result = rig.run({"activate"}, {}, [root] {
        if (root)
            unprivileged::becomeNobody();
    });
    QCOMPARE(result.exitCode, 4);
    QCOMPARE(result.out, QStringLiteral("You may not open ttyUSB0. Install the device rule 60-tarvo-k7.rules and plug "
                                        "the cable in again. tarvo_k7_ctl doctor tells more.\n"));
    QCOMPARE(result.err, QString());
    QVERIFY(rig.commands().isEmpty());
}

void CtlTest::portHeldWithoutLock_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("questions");  // what the cable got: none of it changes the supply
    QTest::newRow("status") << QStringList{"status"} << "mI mV mA mU";
    QTest::newRow("activate, no power: no m9") << QStringList{"activate"} << "mI mV mA mU";
    QTest::newRow("supply 8: no m8") << QStringList{"supply", "8"} << "mI mV";
    QTest::newRow("off: no m0") << QStringList{"off"} << "mI mV";
}

// A program that has the port open without any lock (a terminal program) is found while the
// cable is identified: the command fails as for a port that cannot be opened, the holder
// named, and nothing that acts on the supply reaches the port.
void CtlTest::portHeldWithoutLock()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, questions);
    for (const bool json : {false, true}) {
        CtlRig rig;
        rig.plugCable();
        scenarios::setUp(rig.cable(), Scenario::Phase2Unpowered);
        PortHolder terminal(QStringLiteral("/dev/ttyUSB0"), *rig.testbed.modemLines("ttyUSB0"));
        QVERIFY(terminal.waitUntilHeld());
        const CtlResult result = rig.run(json ? arguments + QStringList{"--json"} : arguments);
        const QString message = QString("ttyUSB0 is in use by another program: close it, then run the command again. "
                                        "Held by tarvo_port_hold (process %1). tarvo_k7_ctl doctor tells more.")
                                    .arg(terminal.pid());
        QVERIFY2(result.exitCode == 4, qPrintable(QString::number(result.exitCode) + ": " + result.out));
        QCOMPARE(rig.commands().join(' '), questions);
        // The steps of the identification, but no verdict on the held port, and no switch-on.
        QVERIFY2(result.err.startsWith("identifying the cable...\n"), qPrintable(result.err));
        for (const char* notSaid : {"switching on", "unpowered", "Power"})
            QVERIFY2(!result.err.contains(notSaid), qPrintable(result.err));
        if (!json) {
            QCOMPARE(result.out, message + "\n");
            continue;
        }
        const QJsonObject answer = QJsonDocument::fromJson(result.out.toUtf8()).object();
        QCOMPARE(answer.value("outcome").toString(), QStringLiteral("port-error"));
        QCOMPARE(answer.value("error").toString(), message);
    }
}

void CtlTest::unpluggedAtAnyStep_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<char>("step");          // the command whose reply the unplug cuts off
    QTest::addColumn<int>("bytesBefore");    // of that reply, sent before the cable goes
    QTest::addColumn<QString>("firstCommands");  // what the cable got up to the unplug

    QTest::newRow("activate, at mI") << QStringList{"activate"} << Scenario::Phase2Unpowered << 'I' << 3 << "mI";
    QTest::newRow("activate, at mV") << QStringList{"activate"} << Scenario::Phase2Unpowered << 'V' << 2
                                     << "mI mV";
    QTest::newRow("activate, at mA") << QStringList{"activate"} << Scenario::Phase2Unpowered << 'A' << 1
                                     << "mI mV mA";
    QTest::newRow("activate, at mU") << QStringList{"activate"} << Scenario::Phase2Unpowered << 'U' << 2
                                     << "mI mV mA mU";
    QTest::newRow("activate, right after m9") << QStringList{"activate"} << Scenario::NothingConnected << '9' << 0
                                              << "mI mV mA mU m9";
    QTest::newRow("supply 8, right after m8") << QStringList{"supply", "8"} << Scenario::NothingConnected << '8'
                                              << 0 << "mI mV m8";
}

// The cable pulled out while a command runs, whatever the step: the same words and the same
// exit status, and no firmware version made up from the reply that never came.
void CtlTest::unpluggedAtAnyStep()
{
    QFETCH(QStringList, arguments);
    QFETCH(Scenario, scenario);
    QFETCH(char, step);
    QFETCH(int, bytesBefore);
    QFETCH(QString, firstCommands);

    for (const bool json : {false, true}) {
        CtlRig rig;
        sim::CableOnPort& port = rig.plugCable();
        scenarios::setUp(rig.cable(), scenario);
        rig.cable().injectFault(step, sim::Fault::unplugAfter(std::size_t(bytesBefore)));
        const CtlResult result = rig.run(json ? arguments + QStringList{"--json"} : arguments);
        const char* mode = json ? "json" : "text";
        QVERIFY(!port.pluggedIn());
        QVERIFY2(rig.commands().join(' ') == firstCommands, qPrintable(rig.commands().join(' ')));
        QVERIFY2(result.exitStatus == QProcess::NormalExit, mode);
        QVERIFY2(result.exitCode == 3, qPrintable(QString("%1: exit %2, %3").arg(mode).arg(result.exitCode)
                                                      .arg(result.out)));
        if (!json) {
            QCOMPARE(result.out, unplugged);
            continue;
        }
        const QJsonObject object = QJsonDocument::fromJson(result.out.toUtf8()).object();
        QCOMPARE(object["error"].toString() + "\n", unplugged);
        QCOMPARE(object["outcome"].toString(), QStringLiteral("not-detected"));
        QVERIFY2(object["prototype"] != QJsonValue(true), qPrintable(result.out));
        // The version the cable gave before it went, or none; never one made up.
        QVERIFY2(object["version"].isNull() || object["version"] == QJsonValue("V1.02"), qPrintable(result.out));
        QVERIFY2(object["supply"].isNull(), qPrintable(result.out));
    }
}

void CtlTest::interruptedBeforeTheSupply_data()
{
    QTest::addColumn<QString>("signalName");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<char>("step");  // the signal comes while the program waits for this reply
    QTest::addColumn<QString>("expectedCommands");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("activate, Ctrl+C at mI")
        << "SIGINT" << QStringList{"activate"} << Scenario::NothingConnected << 'I' << "mI" << 130;
    QTest::newRow("activate, SIGTERM at mV")
        << "SIGTERM" << QStringList{"activate"} << Scenario::NothingConnected << 'V' << "mI mV" << 143;
    QTest::newRow("activate, Ctrl+C at mU: no switch-on")
        << "SIGINT" << QStringList{"activate"} << Scenario::NothingConnected << 'U' << "mI mV mA mU" << 130;
    QTest::newRow("supply 10.4, SIGTERM at mV: no m9")
        << "SIGTERM" << QStringList{"supply", "10.4"} << Scenario::NothingConnected << 'V' << "mI mV" << 143;
    QTest::newRow("off, Ctrl+C at mI: no m0")
        << "SIGINT" << QStringList{"off"} << Scenario::NothingConnected << 'I' << "mI" << 130;
    QTest::newRow("activate, SIGQUIT (Ctrl+\\) at mU: no switch-on")
        << "SIGQUIT" << QStringList{"activate"} << Scenario::NothingConnected << 'U' << "mI mV mA mU" << 131;
    QTest::newRow("supply 8, SIGQUIT at mV: no m8")
        << "SIGQUIT" << QStringList{"supply", "8"} << Scenario::NothingConnected << 'V' << "mI mV" << 131;
}

// An interruption before any supply command stops the command at its next step: nothing
// more reaches the cable, the port is closed, and the program says so. The cable holds the
// reply back a while, so that the signal surely comes while the program waits for it.
void CtlTest::interruptedBeforeTheSupply()
{
    QFETCH(QString, signalName);
    QFETCH(QStringList, arguments);
    QFETCH(Scenario, scenario);
    QFETCH(char, step);
    QFETCH(QString, expectedCommands);
    QFETCH(int, exitCode);

    CtlRig rig;
    sim::CableOnPort& port = rig.plugCable();
    scenarios::setUp(rig.cable(), scenario);
    rig.cable().injectFault(step, sim::Fault::late(std::chrono::milliseconds(200)));
    const std::size_t atStep = std::size_t(expectedCommands.count(' ') + 1);

    const CtlResult result = rig.run(arguments, [&](QProcess& program) {
        QVERIFY(port.waitForCommands(atStep, std::chrono::seconds(10)));
        ::kill(pid_t(program.processId()), signalNumber(signalName));
    });

    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(rig.commands().join(' '), expectedCommands);
    QVERIFY2(!result.err.contains("switching on"), qPrintable(result.err));
    // Told at once that the command stops, not that it is being finished.
    QVERIFY2(result.err.contains(stoppingNotice(signalName)), qPrintable(result.err));
    QVERIFY2(!result.err.contains("finishing"), qPrintable(result.err));
    const QString name = spokenName(signalName);
    QVERIFY2(result.err.endsWith("Interrupted by " + name +
                                 ": the command stopped before it sent any supply command, and the port is "
                                 "closed; the supply was not switched.\n"),
             qPrintable(result.err));
    QTRY_COMPARE(rig.testbed.modemLines("ttyUSB0")->openCount(), 0);
}

void CtlTest::interruptedDuringActivate_data()
{
    QTest::addColumn<QString>("signalName");
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QString>("expectedCommands");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("notice");  // at once, before the cable gets its next command
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("interrupted");  // when given, run with --json: the object's field

    QTest::newRow("Ctrl+C after m9, the fallback runs to its end")
        << "SIGINT" << Scenario::NothingConnected << "mI mV mA mU m9 mA mU m0 mR mA mU" << 130
        << "finishing the current command; press Ctrl+C again to stop at once\n"
        << "Interrupted by Ctrl+C: the command ran to its end and the port is closed; the supply is left OFF.\n"
        << QString();
    QTest::newRow("SIGTERM after m9, the relay powered")
        << "SIGTERM" << Scenario::Phase2Unpowered << "mI mV mA mU m9 mA mU" << 143
        << "SIGTERM: finishing the current command; a second signal stops it at once\n"
        << "Interrupted by SIGTERM: the command ran to its end and the port is closed; the supply is left ON, "
           "10.4V on pin 9.\n"
        << QString();
    // The SSH session drops: no notice (nobody reads the terminal), the read-back still runs.
    QTest::newRow("hang-up after m9, the relay powered")
        << "SIGHUP" << Scenario::Phase2Unpowered << "mI mV mA mU m9 mA mU" << 129 << ""
        << "Interrupted by a hang-up: the command ran to its end and the port is closed; the supply is left ON, "
           "10.4V on pin 9.\n"
        << "a hang-up";
    QTest::newRow("SIGQUIT (Ctrl+\\) after m9, the relay powered")
        << "SIGQUIT" << Scenario::Phase2Unpowered << "mI mV mA mU m9 mA mU" << 131
        << "SIGQUIT: finishing the current command; a second signal stops it at once\n"
        << "Interrupted by SIGQUIT: the command ran to its end and the port is closed; the supply is left ON, "
           "10.4V on pin 9.\n"
        << QString();
}

// The signal comes while the program waits for the supply to come up after "m9". It is
// answered at once: the notice is there while the cable still waits for the command that
// follows the pause.
void CtlTest::interruptedDuringActivate()
{
    QFETCH(QString, signalName);
    QFETCH(Scenario, scenario);
    QFETCH(QString, expectedCommands);
    QFETCH(int, exitCode);
    QFETCH(QString, notice);
    QFETCH(QString, message);
    QFETCH(QString, interrupted);
    const bool json = !interrupted.isEmpty();

    CtlRig rig;
    sim::CableOnPort& port = rig.plugCable();
    scenarios::setUp(rig.cable(), scenario);

    QString errBeforeNotice;
    std::size_t commandsAtNotice = 0;
    const QStringList arguments = json ? QStringList{"activate", "--json"} : QStringList{"activate"};
    const CtlResult result = rig.run(arguments, [&](QProcess& program) {
        QVERIFY(port.waitForCommands(5, std::chrono::seconds(10)));
        QCOMPARE(port.commands().back(), std::string("m9"));
        ::kill(pid_t(program.processId()), signalNumber(signalName));
        while (!errBeforeNotice.contains(notice) && program.state() == QProcess::Running) {
            program.waitForReadyRead(50);
            errBeforeNotice += QString::fromUtf8(program.readAllStandardError());
        }
        commandsAtNotice = port.commands().size();
    });

    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(errBeforeNotice.contains(notice), qPrintable(errBeforeNotice));
    QCOMPARE(commandsAtNotice, std::size_t(5));
    // The switching on was said as it began, before the cable had "m9": ahead of the notice.
    if (notice.isEmpty()) {
        QVERIFY2(!result.err.contains("finishing the current command"), qPrintable(result.err));
    } else {
        const qsizetype step = errBeforeNotice.indexOf("no power on pin 9 yet; switching on at 10.4 V\n");
        QVERIFY2(step >= 0 && step < errBeforeNotice.indexOf(notice), qPrintable(errBeforeNotice));
    }
    QCOMPARE(rig.commands().join(' '), expectedCommands);
    QVERIFY2(result.err.endsWith(message), qPrintable(result.err));
    if (json) {
        const QJsonObject object = QJsonDocument::fromJson(result.out.toUtf8()).object();
        QCOMPARE(object["interrupted"].toString(), interrupted);
        QCOMPARE(object["exit_status"].toInt(), exitCode);
        QCOMPARE(object["supply"].toString(), QStringLiteral("ON"));
        QCOMPARE(object["voltage"].toDouble(), 10.4);
    }
    QTRY_COMPARE(rig.testbed.modemLines("ttyUSB0")->openCount(), 0);  // told the testbed after the exit
}

void CtlTest::secondInterruptionEndsAtOnce()
{
    CtlRig rig;
    sim::CableOnPort& port = rig.plugCable();
    scenarios::setUp(rig.cable(), Scenario::NothingConnected);

    const CtlResult result = rig.run({"activate"}, [&](QProcess& program) {
        QVERIFY(port.waitForCommands(5, std::chrono::seconds(10)));
        ::kill(pid_t(program.processId()), SIGINT);
        // Signals of the same number do not queue: a second one sent while the first is still
        // pending would be lost. The wait lets the first be handled.
        QTest::qWait(50);
        ::kill(pid_t(program.processId()), SIGINT);
    });

    QCOMPARE(result.exitStatus, QProcess::CrashExit);  // ended by the signal itself
    // The full run has 11 commands, "mI mV mA mU m9 mA mU m0 mR mA mU". Fewer means that the
    // fallback was cut off, which is why the message calls the supply's state unknown.
    QVERIFY(rig.commands().size() < 11);
    QVERIFY2(result.err.endsWith("finishing the current command; press Ctrl+C again to stop at once\n"
                                 "stopped at once: the supply's state is unknown; run 'tarvo_k7_ctl status' to "
                                 "read it\n"),
             qPrintable(result.err));
}

void CtlTest::signalIgnoredAtStartStaysIgnored_data()
{
    QTest::addColumn<QStringList>("ignored");  // by the program's parent, across exec
    QTest::addColumn<QString>("signalName");   // sent while the cable holds back its version
    QTest::addColumn<QString>("expectedCommands");
    QTest::addColumn<int>("exitCode");

    const QString wholeActivate = "mI mV mA mU m9 mA mU";
    QTest::newRow("nohup, a hang-up") << QStringList{"SIGHUP"} << "SIGHUP" << wholeActivate << 0;
    QTest::newRow("a script's background job, Ctrl+C")
        << QStringList{"SIGINT", "SIGQUIT"} << "SIGINT" << wholeActivate << 0;
    QTest::newRow("a script's background job, SIGTERM still stops it")
        << QStringList{"SIGINT", "SIGQUIT"} << "SIGTERM" << "mI mV" << 143;
}

// A signal that the program's parent ignores (nohup, a shell's background job without job
// control) is not the user asking it to stop: the command goes on as if it never came.
void CtlTest::signalIgnoredAtStartStaysIgnored()
{
    QFETCH(QStringList, ignored);
    QFETCH(QString, signalName);
    QFETCH(QString, expectedCommands);
    QFETCH(int, exitCode);

    CtlRig rig;
    sim::CableOnPort& port = rig.plugCable();
    scenarios::setUp(rig.cable(), Scenario::Phase2Unpowered);
    rig.cable().injectFault('V', sim::Fault::late(std::chrono::milliseconds(200)));
    QList<int> ignoredNumbers;
    for (const QString& name : ignored)
        ignoredNumbers << signalNumber(name);

    const CtlResult result = rig.run(
        {"activate"},
        [&](QProcess& program) {
            QVERIFY(port.waitForCommands(2, std::chrono::seconds(10)));
            ::kill(pid_t(program.processId()), signalNumber(signalName));
        },
        [ignoredNumbers] {
            for (const int number : ignoredNumbers)
                std::signal(number, SIG_IGN);
        });

    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(rig.commands().join(' '), expectedCommands);
    QCOMPARE(result.err.contains("Interrupted by"), exitCode != 0);
}

void CtlTest::standardOutputWithoutReader_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("stream");  // the one whose reader has gone
    QTest::addColumn<int>("exitCode");
    QTest::newRow("--json activate") << QStringList{"--json", "activate"} << STDOUT_FILENO << 6;
    QTest::newRow("activate") << QStringList{"activate"} << STDOUT_FILENO << 6;
    // Its own exit status: the verdict reached standard output.
    QTest::newRow("activate, standard error gone") << QStringList{"activate"} << STDERR_FILENO << 1;
}

// Standard output (or standard error) is a pipe whose reader has gone (a script's "| head"
// that ended), in a program started as a shell starts it (a closed pipe ends it unless it
// says otherwise): the command runs to its end (activate's whole fallback, the supply left
// off); a result that never arrived ends with its own status.
void CtlTest::standardOutputWithoutReader()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, stream);
    QFETCH(int, exitCode);
    CtlRig rig;
    rig.plugCable();
    const CtlResult result = rig.run(arguments, {}, [stream] {
        std::signal(SIGPIPE, SIG_DFL);
        int ends[2];
        if (::pipe(ends) == 0) {
            ::close(ends[0]);
            ::dup2(ends[1], stream);
            ::close(ends[1]);
        }
    });
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(rig.commands().join(' '), QStringLiteral("mI mV mA mU m9 mA mU m0 mR mA mU"));
    QVERIFY(!rig.cable().supplyOn());
    if (stream == STDOUT_FILENO)
        QVERIFY2(result.err.endsWith(
                     "tarvo_k7_ctl: the result could not be written to standard output (Broken pipe)\n"),
                 qPrintable(result.err));
    else
        QVERIFY2(result.out.startsWith("TARVO K7 Cable not connected to Rv60 Relay"), qPrintable(result.out));
}

void CtlTest::standardStreamsClosedByTheCaller_data()
{
    QTest::addColumn<QList<int>>("closed");
    QTest::newRow("standard error (2>&-)") << QList<int>{STDERR_FILENO};
    QTest::newRow("standard output (>&-)") << QList<int>{STDOUT_FILENO};
    QTest::newRow("all three") << QList<int>{STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
}

// A caller that closed a standard stream (cron, a service manager, "2>&-"): the port must
// not open under its number, or the progress and the verdict would go onto the cable's
// line between the commands. The cable gets the commands and nothing else, and the
// command ends as it does with the streams open.
void CtlTest::standardStreamsClosedByTheCaller()
{
    QFETCH(QList<int>, closed);
    CtlRig rig;
    rig.plugCable();
    rig.cable().setRelay(sim::Relay::Phase2Unpowered);
    const CtlResult result = rig.run({"activate"}, {}, [closed] {
        for (const int descriptor : closed)
            ::close(descriptor);
    });
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(rig.commands().join(' '), QStringLiteral("mI mV mA mU m9 mA mU"));
    QCOMPARE(QString::fromStdString(rig.cable().receivedBytes()), rig.commands().join(QString()));
    QVERIFY(rig.cable().supplyOn());
    if (!closed.contains(STDOUT_FILENO))
        QVERIFY2(result.out.startsWith("TARVO K7 Cable powers Tarvo Rv60 Phase 2 Relay"), qPrintable(result.out));
}

// Makes a QCoreApplication without a GUI, which is enough for QProcess and for the waits that run
// the event loop.
QTEST_GUILESS_MAIN(CtlTest)
#include "tst_ctl.moc"

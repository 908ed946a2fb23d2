// tarvo_k7_ctl's supply commands judged by what the cable reads back: every supply command
// with the read-back as asked, on, off, above and below its setting, and with the DSR line
// failing after a good read-back. The real program on umockdev, the simulated cable.
#include "CtlRig.h"
#include "FaultSchedules.h"
#include "ModemLines.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonObject>

#include <csignal>
#include <cstdlib>
#include <random>

namespace {

// How the cable stands before the command and what goes wrong with it.
struct ReadBackCase {
    std::string preset;                       // supply commands the cable got before ("m9")
    sim::Relay relay = sim::Relay::None;
    sim::Supply storedDefault = sim::Supply::Off;
    char notTaken = 0;                        // the cable drops this supply command once ('9': "m9")
    bool lineFails = false;                   // the DSR line cannot be read
};

const QString lineFailed = "Talking to the cable on ttyUSB0 failed (Error reading the DSR line (Error: 5)). Check the "
                           "cable, then try again.\n";
QString readBackAfter(const QString& supply)
{
    return "After the supply command the supply reads back " + supply + " on pin 9.\n";
}
const QString offHint = " tarvo_k7_ctl off switches the supply off.";
const QString shortCircuit = " (short circuit?). Check what is connected to pin 9;" + offHint;

}  // namespace
Q_DECLARE_METATYPE(ReadBackCase)
Q_DECLARE_METATYPE(sim::Relay)

class CtlSupplyTest : public QObject {
    Q_OBJECT
private slots:
    void readBack_data();
    void readBack();
    void jsonAfterASignal_data();
    void jsonAfterASignal();
    void randomFaultSchedules();
};

void CtlSupplyTest::readBack_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<ReadBackCase>("situation");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("out");       // the text mode's answer
    QTest::addColumn<QString>("supply");    // JSON "supply": "ON", "OFF"
    QTest::addColumn<double>("voltage");

    using sim::Relay;
    using sim::Supply;
    struct Setting {
        QString written;
        QString volts;  // as the read-back shows it
        QString command;
    };
    const Setting settings[] = {
        {"4.5", "4.5V", "m4"}, {"5.2", "5.2V", "m5"}, {"5.5", "5.5V", "m6"}, {"8", "8.0V", "m8"}, {"10.4", "10.4V", "m9"}};
    for (const Setting& setting : settings) {
        const QStringList arguments{"supply", setting.written};
        const QString setTo = "The supply was set to " + setting.written + " V, but it reads back ";
        const double volts = setting.volts.chopped(1).toDouble();
        QTest::addRow("supply %s, as asked", qPrintable(setting.written))
            << arguments << ReadBackCase{} << 0 << "ready" << "Power ON, " + setting.volts + " on pin 9\n" << "ON"
            << volts;
        QTest::addRow("supply %s, the cable does not take it: off", qPrintable(setting.written))
            << arguments << ReadBackCase{"", Relay::None, Supply::Off, setting.command[1].toLatin1()} << 7 << "not-delivered"
            << setTo + "Power OFF, 0.0V on pin 9: the setting is not delivered, the cable did not switch the supply "
                       "on. Check the cable, then try again.\n"
            << "OFF" << 0.0;
        if (setting.written != "10.4")
            QTest::addRow("supply %s, the cable does not take it: still at 10.4 V, above", qPrintable(setting.written))
                << arguments << ReadBackCase{"m9", Relay::None, Supply::Off, setting.command[1].toLatin1()} << 9 << "above-setting"
                << setTo + "Power ON, 10.4V on pin 9: the voltage on pin 9 is above the setting, the cable did not "
                           "take it." + offHint + "\n"
                << "ON" << 10.4;
        QTest::addRow("supply %s, into a short circuit: below", qPrintable(setting.written))
            << arguments << ReadBackCase{"", Relay::ShortCircuit} << 7 << "not-delivered"
            << setTo + "Power ON, 0.1V on pin 9: the setting is not delivered" + shortCircuit + "\n" << "ON" << 0.1;
        QTest::addRow("supply %s, the DSR line fails after the read-back", qPrintable(setting.written))
            << arguments << ReadBackCase{"", Relay::None, Supply::Off, 0, true} << 4 << "port-error"
            << lineFailed + readBackAfter("Power ON, " + setting.volts) << "ON" << volts;
    }
    // A phase 1 relay loads the supply to 5.5 V and answers on DSR: not a short circuit.
    for (const QString& setting : {QString("8"), QString("10.4")})
        QTest::addRow("supply %s, a phase 1 relay holds it down: below, link up", qPrintable(setting))
            << QStringList{"supply", setting} << ReadBackCase{"", Relay::Phase1Unpowered} << 7 << "not-delivered"
            << "The supply was set to " + setting + " V, but it reads back Power ON, 5.5V on pin 9: the setting is "
               "not delivered, the relay on the cable (its link is up) holds the voltage down, as a phase 1 relay "
               "does." + offHint + "\n"
            << "ON" << 5.5;

    const QString stillOn = "The supply was switched off, but it reads back Power ON, ";
    const QString stillOnEnd = " on pin 9: the supply is still on. Run tarvo_k7_ctl off again; if it stays on, unplug "
                               "the cable.\n";
    for (const QStringList& arguments : {QStringList{"off"}, QStringList{"supply", "stop"}}) {
        const QByteArray name = arguments.join(' ').toUtf8();
        QTest::addRow("%s, as asked", name.data())
            << arguments << ReadBackCase{"m9"} << 0 << "ready" << "Power OFF, 0.0V on pin 9\n" << "OFF" << 0.0;
        QTest::addRow("%s, the cable does not take it: still on", name.data())
            << arguments << ReadBackCase{"m9", Relay::None, Supply::Off, '0'} << 8 << "still-on"
            << stillOn + "10.4V" + stillOnEnd << "ON" << 10.4;
        QTest::addRow("%s, not taken, into a short circuit: still on, below", name.data())
            << arguments << ReadBackCase{"m9", Relay::ShortCircuit, Supply::Off, '0'} << 8 << "still-on"
            << stillOn + "0.1V" + stillOnEnd << "ON" << 0.1;
        QTest::addRow("%s, the DSR line fails after the read-back", name.data())
            << arguments << ReadBackCase{"m9", Relay::None, Supply::Off, 0, true} << 4 << "port-error"
            << lineFailed + readBackAfter("Power OFF, 0.0V") << "OFF" << 0.0;
    }

    const QString reset = "The supply was reset and came back ";
    QTest::newRow("reset, stored default off") << QStringList{"reset"} << ReadBackCase{"m9"} << 0 << "ready"
                                               << reset + "Power OFF, 0.0V on pin 9\n" << "OFF" << 0.0;
    QTest::newRow("reset, stored default 10.4 V: on")
        << QStringList{"reset"} << ReadBackCase{"", Relay::None, Supply::V10_4} << 0 << "ready"
        << reset + "Power ON, 10.4V on pin 9\n" << "ON" << 10.4;
    QTest::newRow("reset, stored default 10.4 V, into a short circuit: on below every setting")
        << QStringList{"reset"} << ReadBackCase{"", Relay::ShortCircuit, Supply::V10_4} << 7 << "not-delivered"
        << reset + "Power ON, 0.1V on pin 9: no setting's voltage comes up" + shortCircuit + "\n" << "ON" << 0.1;
    QTest::newRow("reset, the DSR line fails after the read-back")
        << QStringList{"reset"} << ReadBackCase{"", Relay::None, Supply::V8, 0, true} << 4 << "port-error"
        << lineFailed + readBackAfter("Power ON, 8.0V") << "ON" << 8.0;

    const QString stored = "Stored as the cable's power-up default: ";
    QTest::newRow("store-default, off") << QStringList{"store-default"} << ReadBackCase{} << 0 << "ready"
                                        << stored + "Power OFF, 0.0V on pin 9\n" << "OFF" << 0.0;
    QTest::newRow("store-default, on at 8 V") << QStringList{"store-default"} << ReadBackCase{"m8"} << 0 << "ready"
                                              << stored + "Power ON, 8.0V on pin 9\n" << "ON" << 8.0;
    QTest::newRow("store-default, on into a short circuit: below every setting")
        << QStringList{"store-default"} << ReadBackCase{"m9", Relay::ShortCircuit} << 7 << "not-delivered"
        << stored + "Power ON, 0.1V on pin 9: no setting's voltage comes up" + shortCircuit + "\n" << "ON" << 0.1;
    QTest::newRow("store-default, the DSR line fails after the read-back")
        << QStringList{"store-default"} << ReadBackCase{"m8", Relay::None, Supply::Off, 0, true} << 4
        << "port-error" << lineFailed + readBackAfter("Power ON, 8.0V") << "ON" << 8.0;
}

// The exit status and the outcome say whether the read-back is what was asked; the answer
// says what it shows; JSON carries the supply as read back, also after a failure that came
// after the read-back. Text and JSON end alike.
void CtlSupplyTest::readBack()
{
    QFETCH(QStringList, arguments);
    QFETCH(ReadBackCase, situation);
    QFETCH(int, exitCode);
    QFETCH(QString, outcome);
    QFETCH(QString, out);
    QFETCH(QString, supply);
    QFETCH(double, voltage);

    for (const bool json : {false, true}) {
        CtlRig rig;
        rig.plugCable();
        sim::SimulatedCable& cable = rig.cable();
        cable.receive(situation.preset);
        cable.clearRecord();
        cable.setRelay(situation.relay);
        cable.setStoredDefault(situation.storedDefault);
        if (situation.notTaken)
            cable.injectFault(situation.notTaken, sim::Fault::notTaken(), 1);
        if (situation.lineFails)
            rig.testbed.modemLines("ttyUSB0")->setLineReadFailure([] { return true; });

        const CtlResult result = rig.run(json ? arguments + QStringList{"--json"} : arguments);
        rig.testbed.modemLines("ttyUSB0")->setLineReadFailure(nullptr);
        const char* mode = json ? "json" : "text";
        QVERIFY2(result.exitStatus == QProcess::NormalExit, mode);
        QVERIFY2(result.exitCode == exitCode,
                 qPrintable(QString("%1: exit %2, %3").arg(mode).arg(result.exitCode).arg(result.out)));
        QCOMPARE(rig.commands().size(), qsizetype(5));  // mI mV, the command, mA mU
        if (!json) {
            QCOMPARE(result.out, out);
            continue;
        }
        const QJsonObject object = QJsonDocument::fromJson(result.out.toUtf8()).object();
        QCOMPARE(object["outcome"].toString(), outcome);
        QCOMPARE(object["exit_status"].toInt(), exitCode);
        QCOMPARE(object["supply"].toString(), supply);
        QCOMPARE(object["voltage"].toDouble(), voltage);
        // The failure's words are the text mode's answer, without what it adds after it.
        if (exitCode != 0)
            QVERIFY2(out.startsWith(object["error"].toString() + "\n"), qPrintable(result.out));
        else
            QVERIFY(object["error"].isNull());
    }
}

void CtlSupplyTest::jsonAfterASignal_data()
{
    QTest::addColumn<sim::Relay>("relay");
    QTest::addColumn<QString>("outcome");  // what Activate reached as it ran to its end
    QTest::addColumn<QString>("error");

    const QString ranToItsEnd = "Interrupted by SIGTERM: the command ran to its end and the port is closed; ";
    QTest::newRow("the relay powered") << sim::Relay::Phase2Unpowered << "ready"
                                       << ranToItsEnd + "the supply is left ON, 10.4V on pin 9.";
    QTest::newRow("nothing connected: switched off again") << sim::Relay::None << "not-ready"
                                                           << ranToItsEnd + "the supply is left OFF.";
}

// SIGTERM after "m9": the exit status is the signal's, so `error` says what the interruption
// left, as standard error does; the outcome is the one the run reached, never "ready" for a
// relay that has no power.
void CtlSupplyTest::jsonAfterASignal()
{
    QFETCH(sim::Relay, relay);
    QFETCH(QString, outcome);
    QFETCH(QString, error);

    CtlRig rig;
    sim::CableOnPort& port = rig.plugCable();
    rig.cable().setRelay(relay);
    const CtlResult result = rig.run({"activate", "--json"}, [&](QProcess& program) {
        QVERIFY(port.waitForCommands(5, std::chrono::seconds(10)));
        ::kill(pid_t(program.processId()), SIGTERM);
    });
    QCOMPARE(result.exitCode, 143);
    const QJsonObject object = QJsonDocument::fromJson(result.out.toUtf8()).object();
    QCOMPARE(object["exit_status"].toInt(), 143);
    QCOMPARE(object["interrupted"].toString(), QStringLiteral("SIGTERM"));
    QCOMPARE(object["outcome"].toString(), outcome);
    QCOMPARE(object["error"].toString(), error);
    QVERIFY2(result.err.endsWith(error + "\n"), qPrintable(result.err));
}

namespace {

// One random fault schedule: a command of the program, how the cable stands, and the
// faults it meets. Said in words, so that a failure tells which schedule it was.
struct FaultSchedule {
    QStringList arguments;
    sim::Relay relay = sim::Relay::None;
    std::string preset;
    sim::Supply storedDefault = sim::Supply::Off;
    std::vector<faultschedule::Step> faults;
    bool lineFailsWhileOn = false;  // the DSR line cannot be read while the supply is on
    QString words;
};

FaultSchedule drawSchedule(std::mt19937& random)
{
    const auto pick = [&random](int count) { return int(std::uniform_int_distribution<int>(0, count - 1)(random)); };
    static const QStringList commands[] = {{"status"},        {"activate"},      {"supply", "stop"}, {"supply", "4.5"},
                                           {"supply", "5.2"}, {"supply", "5.5"}, {"supply", "8"},    {"supply", "10.4"},
                                           {"reset"},         {"store-default"}, {"off"}};
    static const sim::Relay relays[] = {sim::Relay::None, sim::Relay::Phase1Unpowered, sim::Relay::Phase2Unpowered,
                                        sim::Relay::Phase2OwnSupply, sim::Relay::ShortCircuit};
    static const char* relayNames[] = {"nothing", "phase 1 unpowered", "phase 2 unpowered", "phase 2 own supply",
                                       "short circuit"};
    static const std::string presets[] = {"", "m9", "m4"};
    static const sim::Supply defaults[] = {sim::Supply::Off, sim::Supply::V10_4, sim::Supply::V8};

    FaultSchedule schedule;
    schedule.arguments = commands[pick(std::size(commands))];
    const int relay = pick(std::size(relays));
    schedule.relay = relays[relay];
    schedule.preset = presets[pick(std::size(presets))];
    schedule.storedDefault = defaults[pick(std::size(defaults))];
    schedule.lineFailsWhileOn = pick(8) == 0;
    schedule.words = schedule.arguments.join(' ') + "; relay: " + relayNames[relay] + "; before: " +
                     QString::fromStdString(schedule.preset.empty() ? "off" : schedule.preset) +
                     "; stored default: m" + QChar(char(schedule.storedDefault)) +
                     (schedule.lineFailsWhileOn ? "; DSR unreadable while on" : "");
    // The command's own supply command meets a fault as often as all the others together.
    static const std::map<QString, char> ownLetters = {
        {"activate", '9'}, {"supply stop", '0'}, {"supply 4.5", '4'}, {"supply 5.2", '5'}, {"supply 5.5", '6'},
        {"supply 8", '8'}, {"supply 10.4", '9'}, {"reset", 'R'},      {"store-default", 'E'}, {"off", '0'}};
    const auto own = ownLetters.find(schedule.arguments.join(' '));
    schedule.faults = faultschedule::drawFaults(
        random, own != ownLetters.end() ? std::optional<char>(own->second) : std::nullopt, schedule.words);
    return schedule;
}

bool isSupplyCommand(const std::string& command)
{
    return command.size() == 2 && command[0] == 'm' && std::string("IVAU").find(command[1]) == std::string::npos;
}

// The setting a supply command asks for, as the cable names it; none for the others.
std::optional<sim::Supply> settingAsked(const QStringList& arguments)
{
    if (arguments.first() == "off")
        return sim::Supply::Off;
    if (arguments.first() != "supply")
        return std::nullopt;
    static const std::map<QString, sim::Supply> settings = {
        {"stop", sim::Supply::Off}, {"4.5", sim::Supply::V4_5}, {"5.2", sim::Supply::V5_2},
        {"5.5", sim::Supply::V5_5}, {"8", sim::Supply::V8},      {"10.4", sim::Supply::V10_4}};
    return settings.at(arguments.last());
}

}  // namespace

// What the program reports agrees with the cable's final state, whatever faults the cable's
// line met: "ready" only with the supply as asked, a supply reported on or off only when it
// is, and a supply that is on after a supply command went out always said (on, or may be
// on). Random schedules from a fixed seed (TARVO_FAULT_SEED sets another); a failure names
// the seed and the schedule.
void CtlSupplyTest::randomFaultSchedules()
{
    const unsigned seed = faultschedule::seed(20270105u);
    std::mt19937 random(seed);
    constexpr int scheduleCount = 100;
    for (int index = 0; index < scheduleCount; ++index) {
        const FaultSchedule schedule = drawSchedule(random);
        const QByteArray where = QString("seed %1, schedule %2: %3").arg(seed).arg(index).arg(schedule.words).toUtf8();

        CtlRig rig;
        rig.plugCable();
        sim::SimulatedCable& cable = rig.cable();
        cable.setRelay(schedule.relay);
        cable.receive(schedule.preset);
        cable.setStoredDefault(schedule.storedDefault);
        cable.clearRecord();
        faultschedule::inject(cable, schedule.faults);
        if (schedule.lineFailsWhileOn)
            rig.testbed.modemLines("ttyUSB0")->setLineReadFailure([&cable] { return cable.supplyOn(); });

        const CtlResult result = rig.run(schedule.arguments + QStringList{"--json"});
        rig.testbed.modemLines("ttyUSB0")->setLineReadFailure(nullptr);
        QVERIFY2(result.exitStatus == QProcess::NormalExit, where.data());
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(result.out.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, where + "\n" + result.out.toUtf8());
        const QByteArray said = where + "\n" + result.out.toUtf8() + "cable got: " + rig.commands().join(' ').toUtf8();
        QVERIFY2(object["exit_status"].toInt() == result.exitCode, said.data());

        const bool on = cable.supplyOn();
        const QString outcome = object["outcome"].toString();
        // A supply reported is the supply there is.
        if (object["supply"].isString())
            QVERIFY2((object["supply"].toString() == "ON") == on, said.data());
        // "ready" only with the supply as asked.
        if (outcome == "ready") {
            QVERIFY2(result.exitCode == 0, said.data());
            if (const std::optional<sim::Supply> asked = settingAsked(schedule.arguments))
                QVERIFY2(cable.supply() == *asked, said.data());
            const QString code = object["verdict_code"].toString();
            if (code == "already-on" || code.startsWith("powers-"))
                QVERIFY2(on, said.data());
            if (code.startsWith("own-supply-"))
                QVERIFY2(!on, said.data());
        }
        // A supply on after a supply command went out is said: on, or may be on.
        bool commandSent = false;
        for (const QString& command : rig.commands())
            commandSent = commandSent || isSupplyCommand(command.toStdString());
        if (on && commandSent)
            QVERIFY2(object["supply"] == QJsonValue("ON") || outcome == "unconfirmed", said.data());
        if (schedule.arguments.first() == "status")
            QVERIFY2(!commandSent, said.data());
    }
}

QTEST_GUILESS_MAIN(CtlSupplyTest)
#include "tst_ctl_supply.moc"

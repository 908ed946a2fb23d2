#include "SimulatedCable.h"
#include "TestSuites.h"

#include <QtTest>

#include <string>

using sim::Fault;
using sim::Relay;
using sim::SimulatedCable;
using sim::Supply;

Q_DECLARE_METATYPE(sim::Relay)
Q_DECLARE_METATYPE(sim::Fault)

namespace {

// Everything the cable puts on the line for `bytes`, in order.
std::string answersTo(SimulatedCable& cable, const std::string& bytes)
{
    std::string line;
    for (const sim::Reply& reply : cable.receive(bytes))
        line += reply.bytes;
    return line;
}

}  // namespace

class TestSimulatedCable : public QObject {
    Q_OBJECT

private slots:
    void commandReplies_data();
    void commandReplies();
    void relayScenarios_data();
    void relayScenarios();
    void boundaryOverrides_data();
    void boundaryOverrides();
    void versionReplyCanBeMissingOrOdd();
    void faults_data();
    void faults();
    void faultSkipAndRepeat();
    void nextFaultHitsOnlyCommandsWithAReply();
    void commandNotTaken();
    void recordsCommandsWithDtr();
    void commandSplitAcrossReads();
};

void TestSimulatedCable::commandReplies_data()
{
    QTest::addColumn<QString>("before");  // sent first, answers ignored
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("reply");

    QTest::newRow("identity") << "" << "mI" << "USBRV60\r";
    QTest::newRow("version") << "" << "mV" << "V1.02\r";
    QTest::newRow("state at power-up") << "" << "mA" << "OFF\r";
    QTest::newRow("voltage at power-up") << "" << "mU" << "00.0V\r";
    QTest::newRow("supply command has no reply") << "" << "m9" << "";
    QTest::newRow("unknown command has no reply") << "" << "mX" << "";
    QTest::newRow("state after m9") << "m9" << "mA" << " ON\r";
    QTest::newRow("m4") << "m4" << "mU" << "04.5V\r";
    QTest::newRow("m5") << "m5" << "mU" << "05.2V\r";
    QTest::newRow("m6") << "m6" << "mU" << "05.5V\r";
    QTest::newRow("m8") << "m8" << "mU" << "08.0V\r";
    QTest::newRow("m9") << "m9" << "mU" << "10.4V\r";
    QTest::newRow("m0 switches off") << "m9m0" << "mA" << "OFF\r";
    QTest::newRow("reset returns to power-up off") << "m9mR" << "mA" << "OFF\r";
    QTest::newRow("stored default survives reset") << "m5mEm0mR" << "mU" << "05.2V\r";
    QTest::newRow("stored default is on after reset") << "m5mEm0mR" << "mA" << " ON\r";
    QTest::newRow("noise before a command is dropped") << "" << "\r\nxmI" << "USBRV60\r";
}

void TestSimulatedCable::commandReplies()
{
    QFETCH(QString, before);
    QFETCH(QString, command);
    QFETCH(QString, reply);

    SimulatedCable cable;
    cable.receive(before.toStdString());
    QCOMPARE(QString::fromStdString(answersTo(cable, command.toStdString())), reply);
}

void TestSimulatedCable::relayScenarios_data()
{
    QTest::addColumn<Relay>("relay");
    QTest::addColumn<QString>("supplyCommand");
    QTest::addColumn<QString>("voltage");
    QTest::addColumn<bool>("dsr");

    QTest::newRow("nothing, off") << Relay::None << "m0" << "00.0V\r" << false;
    QTest::newRow("nothing, on") << Relay::None << "m9" << "10.4V\r" << false;
    QTest::newRow("phase 1 own supply, off") << Relay::Phase1OwnSupply << "m0" << "05.0V\r" << true;
    QTest::newRow("phase 1 own supply, on") << Relay::Phase1OwnSupply << "m9" << "10.4V\r" << true;
    QTest::newRow("phase 2 own supply, off") << Relay::Phase2OwnSupply << "m0" << "09.0V\r" << true;
    QTest::newRow("phase 1 unpowered, off") << Relay::Phase1Unpowered << "m0" << "00.0V\r" << false;
    QTest::newRow("phase 1 unpowered, on") << Relay::Phase1Unpowered << "m9" << "05.5V\r" << true;
    QTest::newRow("phase 1 unpowered, 4.5 V") << Relay::Phase1Unpowered << "m4" << "04.5V\r" << true;
    QTest::newRow("phase 2 unpowered, off") << Relay::Phase2Unpowered << "m0" << "00.0V\r" << false;
    QTest::newRow("phase 2 unpowered, on") << Relay::Phase2Unpowered << "m9" << "10.4V\r" << true;
    QTest::newRow("short circuit, off") << Relay::ShortCircuit << "m0" << "00.0V\r" << false;
    QTest::newRow("short circuit, on") << Relay::ShortCircuit << "m9" << "00.1V\r" << false;
}

void TestSimulatedCable::relayScenarios()
{
    QFETCH(Relay, relay);
    QFETCH(QString, supplyCommand);
    QFETCH(QString, voltage);
    QFETCH(bool, dsr);

    SimulatedCable cable;
    cable.setRelay(relay);
    cable.receive(supplyCommand.toStdString());
    QCOMPARE(QString::fromStdString(answersTo(cable, "mU")), voltage);
    QCOMPARE(cable.dsr(), dsr);
}

void TestSimulatedCable::boundaryOverrides_data()
{
    QTest::addColumn<QString>("supplyCommand");
    QTest::addColumn<double>("ownSupply");    // < 0: not set
    QTest::addColumn<double>("powered");      // < 0: not set
    QTest::addColumn<bool>("poweredDsr");
    QTest::addColumn<QString>("voltage");
    QTest::addColumn<bool>("dsr");

    QTest::newRow("own supply 3.0") << "m0" << 3.0 << -1.0 << false << "03.0V\r" << true;
    QTest::newRow("own supply 8.0") << "m0" << 8.0 << -1.0 << false << "08.0V\r" << true;
    QTest::newRow("own supply 8.1") << "m0" << 8.1 << -1.0 << false << "08.1V\r" << true;
    QTest::newRow("powered 3.0, DSR on") << "m9" << -1.0 << 3.0 << true << "03.0V\r" << true;
    QTest::newRow("powered 8.0, DSR on") << "m9" << -1.0 << 8.0 << true << "08.0V\r" << true;
    QTest::newRow("powered 8.0, DSR off") << "m9" << -1.0 << 8.0 << false << "08.0V\r" << false;
    QTest::newRow("powered reading unused while off") << "m0" << -1.0 << 8.0 << true << "00.0V\r" << false;
}

void TestSimulatedCable::boundaryOverrides()
{
    QFETCH(QString, supplyCommand);
    QFETCH(double, ownSupply);
    QFETCH(double, powered);
    QFETCH(bool, poweredDsr);
    QFETCH(QString, voltage);
    QFETCH(bool, dsr);

    SimulatedCable cable;
    if (ownSupply >= 0)
        cable.setOwnSupplyVoltage(ownSupply);
    if (powered >= 0)
        cable.setPoweredReading(powered, poweredDsr);
    cable.receive(supplyCommand.toStdString());
    QCOMPARE(QString::fromStdString(answersTo(cable, "mU")), voltage);
    QCOMPARE(cable.dsr(), dsr);

    cable.setDsrOverride(!dsr);
    QCOMPARE(cable.dsr(), !dsr);
}

void TestSimulatedCable::versionReplyCanBeMissingOrOdd()
{
    SimulatedCable cable;
    cable.setVersionReply(std::nullopt);
    QVERIFY(cable.receive("mV").empty());
    cable.setVersionReply("V1\r");
    QCOMPARE(answersTo(cable, "mV"), std::string("V1\r"));
}

void TestSimulatedCable::faults_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("line");

    QTest::newRow("silence") << "mI" << Fault::silence() << "";
    QTest::newRow("truncated") << "mA" << Fault::truncate(3) << " ON";
    QTest::newRow("truncate beyond length") << "mA" << Fault::truncate(9) << " ON\r";
    QTest::newRow("garbled number") << "mU" << Fault::replace("1x.4V\r") << "1x.4V\r";
    QTest::newRow("blank number") << "mU" << Fault::replace("  \r") << "  \r";
    QTest::newRow("extra bytes") << "mI" << Fault::append("??") << "USBRV60\r??";
    QTest::newRow("stray byte after supply command") << "m9" << Fault::append("\r") << "\r";
}

void TestSimulatedCable::faults()
{
    QFETCH(QString, command);
    QFETCH(Fault, fault);
    QFETCH(QString, line);

    SimulatedCable cable;
    cable.receive("m9");
    const std::string text = command.toStdString();
    cable.injectFault(text[1], fault);
    QCOMPARE(QString::fromStdString(answersTo(cable, text)), line);
    // Other commands are untouched.
    QCOMPARE(answersTo(cable, text == "mI" ? "mV" : "mI"), std::string(text == "mI" ? "V1.02\r" : "USBRV60\r"));
}

void TestSimulatedCable::faultSkipAndRepeat()
{
    SimulatedCable cable;
    cable.injectFault('A', Fault::truncate(1), 2, 1);
    QCOMPARE(answersTo(cable, "mA"), std::string("OFF\r"));  // skipped
    QCOMPARE(answersTo(cable, "mA"), std::string("O"));
    QCOMPARE(answersTo(cable, "mA"), std::string("O"));
    QCOMPARE(answersTo(cable, "mA"), std::string("OFF\r"));  // used up

    cable.injectFault('U', Fault::late(std::chrono::milliseconds(250)));
    const auto replies = cable.receive("mUmU");
    QCOMPARE(replies.size(), std::size_t(2));
    QCOMPARE(replies[1].delay, std::chrono::milliseconds(250));
    QCOMPARE(replies[1].bytes, std::string("00.0V\r"));

    cable.injectFault('I', Fault::unplugAfter(3));
    const auto unplugging = cable.receive("mI");
    QCOMPARE(unplugging.size(), std::size_t(1));
    QCOMPARE(unplugging[0].unplugAfter, std::optional<std::size_t>(3));

    cable.clearFaults();
    QCOMPARE(answersTo(cable, "mImU"), std::string("USBRV60\r00.0V\r"));
}

void TestSimulatedCable::nextFaultHitsOnlyCommandsWithAReply()
{
    SimulatedCable cable;
    cable.injectNextFault(Fault::silence(), 2);
    QCOMPARE(answersTo(cable, "m9mImR"), std::string());
    QCOMPARE(answersTo(cable, "mA"), std::string());
    QCOMPARE(answersTo(cable, "mA"), std::string("OFF\r"));
    QCOMPARE(cable.resetCount(), 1);
}

// A command the cable does not take: recorded as received, neither carried out nor
// answered, as often as asked after the ones it lets through.
void TestSimulatedCable::commandNotTaken()
{
    SimulatedCable cable;
    cable.receive("m9");
    cable.injectFault('0', Fault::notTaken(), 1, 1);
    cable.receive("m0");
    QVERIFY(!cable.supplyOn());  // let through
    cable.receive("m9m0");
    QCOMPARE(cable.supply(), sim::Supply::V10_4);  // dropped
    cable.receive("m0");
    QVERIFY(!cable.supplyOn());  // used up
    cable.injectFault('A', Fault::notTaken());
    QCOMPARE(answersTo(cable, "mA"), std::string());
    QCOMPARE(cable.commands().back(), std::string("mA"));
}

void TestSimulatedCable::recordsCommandsWithDtr()
{
    SimulatedCable cable;
    cable.setHostLines(true, true);
    cable.receive("mI");
    cable.setHostLines(false, true);
    cable.receive("mAmZ");

    const auto record = cable.received();
    QCOMPARE(record.size(), std::size_t(3));
    QCOMPARE(record[0].text, std::string("mI"));
    QVERIFY(record[0].dtrOn);
    QCOMPARE(record[1].text, std::string("mA"));
    QVERIFY(!record[1].dtrOn);
    QCOMPARE(record[2].text, std::string("mZ"));
    QVERIFY(record[0].time <= record[1].time && record[1].time <= record[2].time);
    QCOMPARE(cable.commands(), (std::vector<std::string>{"mI", "mA", "mZ"}));

    cable.clearRecord();
    QVERIFY(cable.commands().empty());
}

void TestSimulatedCable::commandSplitAcrossReads()
{
    SimulatedCable cable;
    QVERIFY(cable.receive("m").empty());
    QCOMPARE(answersTo(cable, "Im"), std::string("USBRV60\r"));
    QCOMPARE(answersTo(cable, "A"), std::string("OFF\r"));
    QCOMPARE(cable.commands(), (std::vector<std::string>{"mI", "mA"}));
}

int runTestSimulatedCable(int argc, char** argv)
{
    TestSimulatedCable test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestSimulatedCable.moc"

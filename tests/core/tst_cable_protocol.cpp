// Reply checks and the locale-independent reading of the measured voltage.
#include "CableProtocol.h"

#include <QtTest>

#include <clocale>

using namespace CableProtocol;

// Passes texts straight to the protocol functions, with no port or cable. Two matters are kept
// apart: the reply checks judge the frame of a reply together with the number of bytes read, and
// parseDecimal judges the number inside it. A voltage reply can therefore pass its frame check and
// still fail as a number, as the garbled 1x.4 does in both tables.
class CableProtocolTest : public QObject {
    Q_OBJECT
private slots:
    void parseDecimal_data();
    void parseDecimal();
    void parseDecimalUnderCommaLocale();
    void replyChecks_data();
    void replyChecks();
};

void CableProtocolTest::parseDecimal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // Unused in the rows that are not valid; 0.0 just fills the column.
    QTest::addColumn<double>("value");

    QTest::newRow("plain") << "10.4" << true << 10.4;
    QTest::newRow("leading zero shown as blank") << " 5.2" << true << 5.2;
    QTest::newRow("leading zero kept") << "05.2" << true << 5.2;
    QTest::newRow("blanks around") << " 3. " << true << 3.0;
    QTest::newRow("fraction only") << " .5 " << true << 0.5;
    QTest::newRow("signs") << "-1.5" << true << -1.5;
    QTest::newRow("plus sign") << "+8.0" << true << 8.0;
    QTest::newRow("exponent") << "1E+1" << true << 10.0;
    QTest::newRow("lower exponent") << "2e-1" << true << 0.2;
    // What a blank-filled reply buffer holds when no byte came: it must raise an error, not read
    // as 0 volts.
    QTest::newRow("nothing arrived") << "    " << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("lone point") << "  . " << false << 0.0;
    // Refused as a whole, not read as 10 up to the comma.
    QTest::newRow("comma separator") << "10,4" << false << 0.0;
    QTest::newRow("garbled digit") << "1x.4" << false << 0.0;
    QTest::newRow("blank inside") << "1 .4" << false << 0.0;
    QTest::newRow("exponent without digits") << "1E  " << false << 0.0;
    QTest::newRow("two signs") << "+-12" << false << 0.0;
    // Blanks around the number are accepted but a carriage return is not, so the caller has to cut
    // the reply's ending off first.
    QTest::newRow("carriage return") << "5.2\r" << false << 0.0;
    // Beyond the range of a double, which ends near 1.8e308: an error and not infinity.
    QTest::newRow("out of range") << "1e99999" << false << 0.0;
}

void CableProtocolTest::parseDecimal()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    const std::string input = text.toStdString();
    if (valid) {
        // QCOMPARE allows doubles a tiny relative difference, so the last bit of 10.4 does not
        // matter.
        QCOMPARE(CableProtocol::parseDecimal(input), value);
    } else {
        QVERIFY_THROWS_EXCEPTION(NumberFormatError, CableProtocol::parseDecimal(input));
    }
}

// A user whose locale writes "10,4" still gets "10.4" read as ten point four.
void CableProtocolTest::parseDecimalUnderCommaLocale()
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the text behind the pointer.
    const std::string restore = previous ? previous : "C";
    // A failed setlocale leaves the locale as it was, so nothing needs restoring before the skip.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        QSKIP("no locale with a decimal comma installed");
    // A conversion that follows LC_NUMERIC, such as strtod, would stop at the point here and give
    // 10.
    QCOMPARE(CableProtocol::parseDecimal("10.4"), 10.4);
    QVERIFY_THROWS_EXCEPTION(NumberFormatError, CableProtocol::parseDecimal("10,4"));
    std::setlocale(LC_NUMERIC, restore.c_str());
}

void CableProtocolTest::replyChecks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("reply");
    // Kept apart from the reply because a buffer's length says nothing about how much of it
    // arrived.
    QTest::addColumn<int>("bytesRead");
    QTest::addColumn<bool>("valid");

    QTest::newRow("identity") << "identity" << QByteArray("USBRV60\r") << 8 << true;
    QTest::newRow("identity, lower case") << "identity" << QByteArray("usbrv60\r") << 8 << false;
    // The text is complete, but a count of 7 instead of 8 is enough to refuse it.
    QTest::newRow("identity, short read") << "identity" << QByteArray("USBRV60\r") << 7 << false;
    QTest::newRow("version") << "version" << QByteArray("V1.02\r") << 6 << true;
    QTest::newRow("version, digit third") << "version" << QByteArray("V102\r ") << 6 << false;
    QTest::newRow("version, no V") << "version" << QByteArray("v1.02\r") << 6 << false;
    QTest::newRow("state on") << "state" << QByteArray(" ON\r") << 4 << true;
    QTest::newRow("state off") << "state" << QByteArray("OFF\r") << 4 << true;
    // States are three characters wide, so ON needs its leading blank to line up with OFF.
    QTest::newRow("state, on without blank") << "state" << QByteArray("ON\r ") << 4 << false;
    // A count of -1 refuses even a text that looks right.
    QTest::newRow("state, read timed out") << "state" << QByteArray("OFF\r") << -1 << false;
    QTest::newRow("voltage") << "voltage" << QByteArray("10.4V\r") << 6 << true;
    QTest::newRow("voltage, garbled value passes the frame") << "voltage" << QByteArray("1x.4V\r") << 6 << true;
    QTest::newRow("voltage, no carriage return") << "voltage" << QByteArray("10.4V ") << 5 << false;
}

void CableProtocolTest::replyChecks()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, reply);
    QFETCH(int, bytesRead);
    QFETCH(bool, valid);
    const std::string text = reply.toStdString();
    bool result = false;
    if (kind == "identity")
        result = isIdentity(text, bytesRead);
    else if (kind == "version")
        result = isVersion(text, bytesRead);
    else if (kind == "state")
        result = isState(text, bytesRead);
    else
        result = isVoltage(text, bytesRead);
    QCOMPARE(result, valid);
}

// Starts no GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(CableProtocolTest)
#include "tst_cable_protocol.moc"

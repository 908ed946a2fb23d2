// Reply checks and the locale-independent reading of the measured voltage.
#include "CableProtocol.h"
#include "GuidanceTexts.h"
#include "ReadBackMeaning.h"
#include "SupplyStatus.h"
#include "SupplyTable.h"

#include <QtTest>

#include <clocale>
#include <limits>

using namespace CableProtocol;

// Feeds tables of values to the decimal readers, the reply checks, the supply table, the wording
// and the rule that judges a status read, and compares the results with ones written out here. No
// port or cable takes part: replies are plain strings, so each row stands alone. Where a column
// needs to say "none", it uses -1, and the test body turns that into an empty optional or an
// expected exception. Two tests switch the process-wide numeric locale to one with a decimal
// comma, since neither reading nor wording may depend on it.
class CableProtocolTest : public QObject {
    Q_OBJECT
private slots:
    void parseDecimal_data();
    void parseDecimal();
    void parseDecimalUnderCommaLocale();
    void replyChecks_data();
    void replyChecks();
    void supplySettings_data();
    void supplySettings();
    void commandsThatChangeTheSupply_data();
    void commandsThatChangeTheSupply();
    void supplyWords_data();
    void supplyWords();
    void readBackMeaning_data();
    void readBackMeaning();
    void voltageReading_data();
    void voltageReading();
    void voltsTextOfAnyValue_data();
    void voltsTextOfAnyValue();
};

void CableProtocolTest::parseDecimal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // In the rows marked false this value is not looked at; the 0.0 only fills the column.
    QTest::addColumn<double>("value");

    QTest::newRow("plain") << "10.4" << true << 10.4;
    QTest::newRow("leading zero shown as blank") << " 5.2" << true << 5.2;
    QTest::newRow("leading zero kept") << "05.2" << true << 5.2;
    // Blanks on both sides are dropped, and digits may be missing on one side of the point, as
    // here and in " .5 ".
    QTest::newRow("blanks around") << " 3. " << true << 3.0;
    QTest::newRow("fraction only") << " .5 " << true << 0.5;
    QTest::newRow("signs") << "-1.5" << true << -1.5;
    QTest::newRow("plus sign") << "+8.0" << true << 8.0;
    QTest::newRow("exponent") << "1E+1" << true << 10.0;
    QTest::newRow("lower exponent") << "2e-1" << true << 0.2;
    // A field of blanks is refused rather than read as zero, so a missing reading cannot pass for
    // 0 volts.
    QTest::newRow("nothing arrived") << "    " << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("lone point") << "  . " << false << 0.0;
    QTest::newRow("comma separator") << "10,4" << false << 0.0;
    QTest::newRow("garbled digit") << "1x.4" << false << 0.0;
    // Blanks are skipped at the ends only. One between the digits makes the text invalid, instead
    // of ending the number at 1.
    QTest::newRow("blank inside") << "1 .4" << false << 0.0;
    QTest::newRow("exponent without digits") << "1E  " << false << 0.0;
    QTest::newRow("two signs") << "+-12" << false << 0.0;
    // A carriage return does not count as a blank, so the end of a reply must be cut off before
    // its number is read.
    QTest::newRow("carriage return") << "5.2\r" << false << 0.0;
    // Far above the largest double, about 1.8e308; it is refused and does not become infinity.
    QTest::newRow("out of range") << "1e99999" << false << 0.0;
}

void CableProtocolTest::parseDecimal()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    const std::string input = text.toStdString();
    if (valid) {
        // The qualified name is needed: inside this class a plain parseDecimal means the test
        // slot. QCOMPARE allows doubles a tiny relative difference, so 0.2 need not match in its
        // last bit.
        QCOMPARE(CableProtocol::parseDecimal(input), value);
    } else {
        QVERIFY_THROWS_EXCEPTION(NumberFormatError, CableProtocol::parseDecimal(input));
    }
}

// A user whose locale writes "10,4" still gets "10.4" read as ten point four.
void CableProtocolTest::parseDecimalUnderCommaLocale()
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale() may overwrite the text behind the pointer.
    const std::string restore = previous ? previous : "C";
    // The French locale is tried only if the German one is missing. A failed setlocale() changes
    // nothing, so there is nothing to put back before the skip.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        QSKIP("no locale with a decimal comma installed");
    QCOMPARE(CableProtocol::parseDecimal("10.4"), 10.4);
    // Text with a comma must be refused even where the locale would accept it.
    QVERIFY_THROWS_EXCEPTION(NumberFormatError, CableProtocol::parseDecimal("10,4"));
    std::setlocale(LC_NUMERIC, restore.c_str());
}

void CableProtocolTest::replyChecks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("bytesRead");
    QTest::addColumn<bool>("valid");

    QTest::newRow("identity") << "identity" << QByteArray("USBRV60\r") << 8 << true;
    QTest::newRow("identity, lower case") << "identity" << QByteArray("usbrv60\r") << 8 << false;
    // The text is complete but the count says 7 of 8 bytes, so the check must look at the count as
    // well as at the characters.
    QTest::newRow("identity, short read") << "identity" << QByteArray("USBRV60\r") << 7 << false;
    QTest::newRow("version") << "version" << QByteArray("V1.02\r") << 6 << true;
    // Here the third character is a digit; the valid form has the point there.
    QTest::newRow("version, digit third") << "version" << QByteArray("V102\r ") << 6 << false;
    QTest::newRow("version, no V") << "version" << QByteArray("v1.02\r") << 6 << false;
    QTest::newRow("state on") << "state" << QByteArray(" ON\r") << 4 << true;
    QTest::newRow("state off") << "state" << QByteArray("OFF\r") << 4 << true;
    // The state reply has a fixed width, with "ON" filled up by a leading blank. "ON" at the start
    // is refused although four bytes arrived.
    QTest::newRow("state, on without blank") << "state" << QByteArray("ON\r ") << 4 << false;
    // A count of -1 fails the check even when the buffer holds a well-formed reply.
    QTest::newRow("state, read timed out") << "state" << QByteArray("OFF\r") << -1 << false;
    QTest::newRow("voltage") << "voltage" << QByteArray("10.4V\r") << 6 << true;
    // This check looks at the frame, not at the number. "1x.4" passes here and is refused when it
    // is read as a decimal, as in the "garbled digit" row of parseDecimal_data().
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
    // The kind picks the check, and anything but the first three words goes to isVoltage(), so a
    // misspelt kind in the table would test the wrong function.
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

// The supply choice, item by item: what it shows, what it sends, the voltage it sets and
// the reading below which it counts as not delivered.
void CableProtocolTest::supplySettings_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("command");
    // Whole tenths of a volt, so 104 is 10.4 V and the comparison is exact.
    QTest::addColumn<int>("tenths");
    QTest::addColumn<double>("threshold");

    QTest::newRow("Stop") << 0 << "Stop" << "m0" << 0 << 0.0;
    QTest::newRow("4.5V") << 1 << "4.5V" << "m4" << 45 << 4.0;
    QTest::newRow("5.2V") << 2 << "5.2V" << "m5" << 52 << 5.0;
    QTest::newRow("5.5V") << 3 << "5.5V" << "m6" << 55 << 5.2;
    QTest::newRow("8V") << 4 << "8V" << "m8" << 80 << 7.0;
    QTest::newRow("10.4V") << 5 << "10.4V" << "m9" << 104 << 9.0;
}

void CableProtocolTest::supplySettings()
{
    QFETCH(int, item);
    QFETCH(QString, caption);
    QFETCH(QString, command);
    QFETCH(int, tenths);
    QFETCH(double, threshold);
    // Ties the table to the number of choices: a seventh one would fail here until it has a row of
    // its own.
    QCOMPARE(core::supplyChoiceCount, 6);
    // at() throws for an item outside the table, where [] would read past its end.
    const core::SupplySetting& setting = core::supplySettings.at(std::size_t(item));
    QCOMPARE(QString::fromStdString(std::string(setting.caption)), caption);
    // The labels are a second list beside the settings, so both are compared with the same caption
    // to keep them in step.
    QCOMPARE(QString::fromStdString(core::supplyChoiceLabels.at(std::size_t(item))), caption);
    QCOMPARE(QString::fromStdString(core::supplyChoice(item).command), command);
    // Each of the six choices has the same pause, so it needs no column.
    QCOMPARE(core::supplyChoice(item).pauseMs, 76);
    QCOMPARE(setting.tenthsOfVolt, tenths);
    QCOMPARE(setting.threshold, threshold);
}

// Only the four questions leave the supply alone; every supply command and anything
// unknown may change it.
void CableProtocolTest::commandsThatChangeTheSupply_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("changes");
    // The four questions are written out as text, so a change to the program's own constants
    // cannot change what is expected here.
    for (const char* question : {"mI", "mV", "mA", "mU"})
        QTest::addRow("%s", question) << question << false;
    // The row name holds the pause as well as the text, which tells apart commands that send the
    // same text with different pauses.
    for (const core::SupplyCommand& command :
         {core::supplyChoice(0), core::supplyChoice(1), core::supplyChoice(2), core::supplyChoice(3),
          core::supplyChoice(4), core::supplyChoice(5), core::resetSupply, core::storeDefault, core::powerOff,
          core::activateSwitchOn, core::activateSwitchOff, core::activateReset})
        QTest::addRow("%s, %d ms", command.command.c_str(), command.pauseMs) << QString::fromStdString(command.command)
                                                                            << true;
    // A command that is not known counts as changing the supply, so a new question has to be made
    // known before it is treated as harmless.
    QTest::newRow("unknown") << "mX" << true;
}

void CableProtocolTest::commandsThatChangeTheSupply()
{
    QFETCH(QString, command);
    QFETCH(bool, changes);
    QCOMPARE(core::changesTheSupply(command.toStdString()), changes);
}

// The words made from the values, whatever the user's locale: "ON", "10.4V", "proto".
void CableProtocolTest::supplyWords_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<double>("volts");
    QTest::addColumn<QString>("power");
    QTest::addColumn<QString>("voltage");

    QTest::newRow("on, 10.4 V") << true << 10.4 << "Power ON" << "10.4V";
    QTest::newRow("on, 5.2 V") << true << 5.2 << "Power ON" << "5.2V";
    QTest::newRow("off, nothing") << false << 0.0 << "Power OFF" << "0.0V";
    // The power word follows the reported state and not the voltage: 8.1 V can be measured while
    // the supply is off.
    QTest::newRow("off, a relay's own 8.1 V") << false << 8.1 << "Power OFF" << "8.1V";
}

void CableProtocolTest::supplyWords()
{
    QFETCH(bool, on);
    QFETCH(double, volts);
    QFETCH(QString, power);
    QFETCH(QString, voltage);
    QCOMPARE(QString::fromStdString(core::versionText(std::string("V1.02"))), QStringLiteral("V1.02"));
    // Without a version the text is "proto", not an empty string.
    QCOMPARE(QString::fromStdString(core::versionText(std::nullopt)), QStringLiteral("proto"));
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string restore = previous ? previous : "C";
    // QSKIP and a failing QCOMPARE return from the function, so a guard restores the locale on
    // each way out. It refers to the string declared before it, which therefore outlives it.
    auto restoreLocale = qScopeGuard([&restore] { std::setlocale(LC_NUMERIC, restore.c_str()); });
    // The words must not take the decimal comma of the user's locale.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::string(std::localeconv()->decimal_point) != ",")
        QSKIP("the locale de_DE.UTF-8 (a decimal comma) is not installed");
    QCOMPARE(QString::fromStdString(core::powerText(on ? core::SupplyState::On : core::SupplyState::Off)), power);
    QCOMPARE(QString::fromStdString(core::voltsText(volts)), voltage);
}

// Lets the enumeration be a column type and be fetched by QFETCH; it has to stand outside the
// class and before its first use as a column.
Q_DECLARE_METATYPE(core::ReadBackMeaning)

// Whether a status read after a supply command shows what the command asked for: one rule
// for both front ends. The thresholds are the supply choice's, strictly below; above is
// more than the next higher setting's threshold.
void CableProtocolTest::readBackMeaning_data()
{
    QTest::addColumn<int>("setting");  // the supply choice's item; -1: reset, store default
    QTest::addColumn<bool>("on");
    QTest::addColumn<double>("volts");
    // Three values are needed, since "not read" is neither link up nor link down.
    QTest::addColumn<int>("dsr");      // -1: not read
    QTest::addColumn<core::ReadBackMeaning>("meaning");

    using M = core::ReadBackMeaning;
    QTest::newRow("stop, off") << 0 << false << 0.0 << 0 << M::AsAsked;
    // For Stop only the state counts. 9.0 V with the supply off is as asked, and 0.1 V with it on
    // is still on.
    QTest::newRow("stop, off, a relay's own 9.0 V") << 0 << false << 9.0 << 1 << M::AsAsked;
    QTest::newRow("stop, still on") << 0 << true << 10.4 << 0 << M::StillOn;
    QTest::newRow("stop, still on into a short") << 0 << true << 0.1 << 0 << M::StillOn;
    QTest::newRow("4.5, as set") << 1 << true << 4.5 << 0 << M::AsAsked;
    // 4.0 is not below 4.0, so a reading equal to the threshold passes, while 3.9 is too low.
    QTest::newRow("4.5, exactly its threshold") << 1 << true << 4.0 << 0 << M::AsAsked;
    QTest::newRow("4.5, below its threshold") << 1 << true << 3.9 << 0 << M::TooLow;
    // The next setting up is 5.2V with a threshold of 5.0. A reading of 5.0 still belongs to 4.5V;
    // 5.1 is too high.
    QTest::newRow("4.5, exactly the next threshold") << 1 << true << 5.0 << 0 << M::AsAsked;
    QTest::newRow("4.5, above the next threshold") << 1 << true << 5.1 << 0 << M::TooHigh;
    QTest::newRow("4.5, reads 10.4") << 1 << true << 10.4 << 0 << M::TooHigh;
    // A supply that reports off is StayedOff whatever it measures; the 10.4 row further down has
    // 9.0 V and the link up, with the same answer.
    QTest::newRow("4.5, off") << 1 << false << 0.0 << 0 << M::StayedOff;
    QTest::newRow("5.2, above 5.5's threshold") << 2 << true << 5.3 << 0 << M::TooHigh;
    QTest::newRow("5.5, exactly its threshold") << 3 << true << 5.2 << 1 << M::AsAsked;
    // 5.1 lies below the threshold of 5.2. With the link up the relay is held to be the cause, so
    // the answer is HeldDownByRelay and not TooLow.
    QTest::newRow("5.5, below it, link up") << 3 << true << 5.1 << 1 << M::HeldDownByRelay;
    QTest::newRow("8, a phase 1 relay's 5.5 V, link up") << 4 << true << 5.5 << 1 << M::HeldDownByRelay;
    QTest::newRow("8, 5.5 V, link down") << 4 << true << 5.5 << 0 << M::TooLow;
    // The same 5.5 V against a threshold of 7.0 as in the two rows above. An unread link is
    // treated like one that is down, so the relay is not blamed without evidence.
    QTest::newRow("8, 5.5 V, link not read") << 4 << true << 5.5 << -1 << M::TooLow;
    QTest::newRow("8, above 10.4's threshold") << 4 << true << 9.1 << 0 << M::TooHigh;
    QTest::newRow("10.4, as set") << 5 << true << 10.4 << 1 << M::AsAsked;
    QTest::newRow("10.4, a short circuit") << 5 << true << 0.1 << 0 << M::TooLow;
    QTest::newRow("10.4, off") << 5 << false << 9.0 << 1 << M::StayedOff;
    QTest::newRow("reset, off") << -1 << false << 0.0 << 0 << M::AsAsked;
    // Without a chosen setting there is no one voltage to expect, so 4.5 and 10.4 both pass.
    QTest::newRow("reset, on at a stored 4.5") << -1 << true << 4.5 << 0 << M::AsAsked;
    QTest::newRow("reset, on at a stored 10.4") << -1 << true << 10.4 << 0 << M::AsAsked;
    // The floor without a setting is 4.0, the threshold of the lowest choice: 0.1 is too low, and
    // 3.0 with the link up is held down by the relay.
    QTest::newRow("reset, on into a short") << -1 << true << 0.1 << 0 << M::TooLow;
    QTest::newRow("reset, on below 4.0, link up") << -1 << true << 3.0 << 1 << M::HeldDownByRelay;
}

void CableProtocolTest::readBackMeaning()
{
    QFETCH(int, setting);
    QFETCH(bool, on);
    QFETCH(double, volts);
    QFETCH(int, dsr);
    QFETCH(core::ReadBackMeaning, meaning);
    const core::SupplyReading readBack{on ? core::SupplyState::On : core::SupplyState::Off, volts};
    // The -1 of the table becomes an empty optional, so the rule is called the way a caller
    // without a setting or a link reading would call it.
    QCOMPARE(core::readBackMeaning(setting < 0 ? std::nullopt : std::optional<int>(setting), readBack,
                                   dsr < 0 ? std::nullopt : std::optional<bool>(dsr == 1)),
             meaning);
}

// The value characters of a voltage reply: only what the cable can send ("dd.d", a leading
// zero or blank, what came of a reply cut short) is a reading; what a general number reader
// would take besides (a sign, an exponent, more digits) is not a number, as any garbled
// reading. The message quotes the characters.
void CableProtocolTest::voltageReading_data()
{
    QTest::addColumn<QString>("text");
    // -1 is free to serve as the mark, because a text with a minus sign is not accepted as a
    // reading.
    QTest::addColumn<double>("value");  // -1: not a number

    QTest::newRow("10.4") << "10.4" << 10.4;
    QTest::newRow("leading zero shown as blank") << " 5.2" << 5.2;
    QTest::newRow("leading zero kept") << "05.2" << 5.2;
    // A reply cut short still counts with the digits it has: "10. " is 10.0, and "1" with three
    // blanks is 1.0.
    QTest::newRow("cut short after the point") << "10. " << 10.0;
    QTest::newRow("cut short after one digit") << "1   " << 1.0;
    // Stricter than parseDecimal(), which takes exponents and signs: there "-1.5" and "+8.0" are
    // numbers, here they are refused.
    QTest::newRow("exponent") << "1E30" << -1.0;
    QTest::newRow("exponent, short") << "1e3 " << -1.0;
    QTest::newRow("minus sign") << "-1.5" << -1.0;
    QTest::newRow("plus sign") << "+8.0" << -1.0;
    // At most two digits before the point and one after it; "1.23", "123." and "1234" each break
    // one of these limits.
    QTest::newRow("two decimals") << "1.23" << -1.0;
    QTest::newRow("three whole digits") << "123." << -1.0;
    QTest::newRow("four digits") << "1234" << -1.0;
    QTest::newRow("garbled digit") << "1x.4" << -1.0;
    QTest::newRow("lone point") << " .  " << -1.0;
}

void CableProtocolTest::voltageReading()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    // measuredVolts() is given the reply with its unit, so the "V" is put back behind the four
    // value characters.
    const std::string reply = text.toStdString() + "V";
    if (value >= 0) {
        QCOMPARE(core::measuredVolts(reply), value);
        return;
    }
    QVERIFY_THROWS_EXCEPTION(NumberFormatError, core::measuredVolts(reply));
    // The macro above checks only the type of the exception, so the call is made again to get at
    // its message.
    try {
        core::measuredVolts(reply);
    } catch (const NumberFormatError& failure) {
        // The message quotes the four characters as they came, blanks included and without the
        // "V".
        QCOMPARE(QString::fromLatin1(failure.what()),
                 "The cable's voltage reading '" + text + "' is not a number. Check its connection, then try again.");
    }
}

// Whatever value reaches the words, they are made whole: never bytes the formatting did
// not write.
void CableProtocolTest::voltsTextOfAnyValue_data()
{
    QTest::addColumn<double>("volts");
    QTest::addColumn<QString>("text");
    QTest::newRow("99.9") << 99.9 << "99.9V";
    // With one decimal this value would need 31 digits before the point. Fixed dashes in the shape
    // of a reading take its place, not a number cut short.
    QTest::newRow("1E30, too long for the words") << 1e30 << "--.-V";
    // The extreme case, with 309 digits before the point.
    QTest::newRow("the largest double") << std::numeric_limits<double>::max() << "--.-V";
}

void CableProtocolTest::voltsTextOfAnyValue()
{
    QFETCH(double, volts);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(core::voltsText(volts)), text);
}

// No widget or display is needed here, so this main creates only a QCoreApplication.
QTEST_GUILESS_MAIN(CableProtocolTest)
#include "tst_cable_protocol.moc"

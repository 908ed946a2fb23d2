// Outside text as the outputs show it: the escapes of one line, of the program's own lines,
// and of a JSON object.
#include "TerminalSafe.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <string>

class TerminalSafeTest : public QObject {
    Q_OBJECT

private slots:
    void escapes_data();
    void escapes();
    void ownLineFeedsStay();
    void excerpts_data();
    void excerpts();
    void jsonEscapes_data();
    void jsonEscapes();
};

void TerminalSafeTest::escapes_data()
{
    QTest::addColumn<QByteArray>("text");  // UTF-8 as it came
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain text and its own escapes") << QByteArray("TARVO K7 \\x1B") << "TARVO K7 \\x1B";
    QTest::newRow("letters beyond ASCII stay") << QByteArray("Gr\xc3\xbc\xc3\x9f Gott \xe2\x82\xac") << "Grüß Gott €";
    QTest::newRow("a line feed prints no line of its own")
        << QByteArray("Other\nttyUSB7 TARVO K7 on bus USB") << "Other\\x0AttyUSB7 TARVO K7 on bus USB";
    QTest::newRow("carriage return, tab, bell, escape")
        << QByteArray("a\rb\tc\ad\x1b[2J") << "a\\x0Db\\x09c\\x07d\\x1B[2J";
    QTest::newRow("NUL and DEL") << QByteArray("a\0b\x7f", 4) << "a\\x00b\\x7F";
    QTest::newRow("C1 controls: CSI, NEL") << QByteArray("\xc2\x9b" "31m\xc2\x85") << "\\u009B31m\\u0085";
    QTest::newRow("right-to-left override") << QByteArray("TARVO\xe2\x80\xae 7K") << "TARVO\\u202E 7K";
    QTest::newRow("embeddings and their pop")
        << QByteArray("\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad") << "\\u202A\\u202B\\u202C\\u202D";
    QTest::newRow("isolates") << QByteArray("\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9")
                              << "\\u2066\\u2067\\u2068\\u2069";
    QTest::newRow("marks: LRM, RLM, Arabic letter mark")
        << QByteArray("\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c") << "\\u200E\\u200F\\u061C";
    QTest::newRow("zero-width space, joiners, word joiner, BOM")
        << QByteArray("a\xe2\x80\x8b\xe2\x80\x8c\xe2\x80\x8d\xe2\x81\xa0\xef\xbb\xbf" "b")
        << "a\\u200B\\u200C\\u200D\\u2060\\uFEFFb";
    QTest::newRow("line and paragraph separators") << QByteArray("a\xe2\x80\xa8" "b\xe2\x80\xa9") << "a\\u2028b\\u2029";
    QTest::newRow("tag characters") << QByteArray("K7\xf3\xa0\x80\x81") << "K7\\U000E0001";
    QTest::newRow("not UTF-8: a lone byte, an overlong form, a surrogate")
        << QByteArray("\xff\xc0\xaf\xed\xa0\x80") << "\\xFF\\xC0\\xAF\\xED\\xA0\\x80";
    QTest::newRow("a sequence cut at the end") << QByteArray("ok\xe2\x80") << "ok\\xE2\\x80";
}

// One piece of outside text: everything that is not plain printable text is an escape,
// and escaping again changes nothing.
void TerminalSafeTest::escapes()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, shown);
    const std::string safe = text::terminalSafe(text.toStdString());
    QCOMPARE(QString::fromStdString(safe), shown);
    QCOMPARE(text::terminalSafe(safe), safe);
}

// The program's own lines keep their line feeds; everything else is escaped as above.
void TerminalSafeTest::ownLineFeedsStay()
{
    const std::string lines = "Several ports:\n  ttyUSB0 \xe2\x80\xae" "K7\r\n  ttyUSB1";
    QCOMPARE(QString::fromStdString(text::terminalSafeLines(lines)),
             QStringLiteral("Several ports:\n  ttyUSB0 \\u202EK7\\x0D\n  ttyUSB1"));
}

void TerminalSafeTest::excerpts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("shown");  // the first 6 bytes
    QTest::newRow("short enough") << QByteArray("ttyUSB") << "ttyUSB";
    QTest::newRow("cut") << QByteArray("ttyUSB0") << "ttyUSB...";
    QTest::newRow("cut before a character the cut is in") << QByteArray("ttyU\xe2\x80\xae") << "ttyU...";
    QTest::newRow("escaped after the cut") << QByteArray("\x1b]0;owned\x07") << "\\x1B]0;ow...";
}

// The start of a long text, as a message quotes it: short, whole characters, made safe.
void TerminalSafeTest::excerpts()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, shown);
    QCOMPARE(QString::fromStdString(text::terminalSafeExcerpt(text.toStdString(), 6)), shown);
}

void TerminalSafeTest::jsonEscapes_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("escape");  // as the object's text must carry it
    QTest::newRow("right-to-left override") << QString(QChar(0x202E)) << "\\u202e";
    QTest::newRow("first strong isolate") << QString(QChar(0x2068)) << "\\u2068";
    QTest::newRow("zero-width space") << QString(QChar(0x200B)) << "\\u200b";
    QTest::newRow("line separator") << QString(QChar(0x2028)) << "\\u2028";
    QTest::newRow("CSI, a C1 control") << QString(QChar(0x9B)) << "\\u009b";
    QTest::newRow("DEL") << QString(QChar(0x7F)) << "\\u007f";
    QTest::newRow("a tag, beyond four hex digits") << QString::fromUcs4(U"\U000E0041") << "\\udb40\\udc41";
}

// A JSON object as the serializer writes it (raw UTF-8 in its strings): the characters that
// reorder or hide text become JSON escapes, and the object still reads the same.
void TerminalSafeTest::jsonEscapes()
{
    QFETCH(QString, value);
    QFETCH(QString, escape);
    const QString product = "TARVO " + value + " K7, Gr\u00fc\u00dfe";
    const QByteArray written = "{\n  \"product\": \"" + product.toUtf8() + "\"\n}\n";
    const std::string safe = text::jsonSafe(written.toStdString());
    QVERIFY2(QString::fromStdString(safe).contains(escape), safe.c_str());
    QVERIFY2(QByteArray::fromStdString(safe).contains("Gr\xc3\xbc\xc3\x9f" "e"), safe.c_str());
    QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(safe)).object().value("product").toString(), product);
}

QTEST_GUILESS_MAIN(TerminalSafeTest)
#include "tst_terminal_safe.moc"

// Outside text in the window's three boxes: bytes that the cable or another program put
// into a text show the same in the message box, the error box and the Retry box, as they
// show in the guidance: one character per byte.
#include "CableRig.h"
#include "PortHolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Two bytes beyond ASCII that pass the terminal-safe rule unchanged (as UTF-8 they are one
// character): a lone one would be escaped before it reached any box.
const std::string outsideBytes = "\xC3\xA9";
const QString shownBytes = QString::fromLatin1(outsideBytes.data(), qsizetype(outsideBytes.size()));
const std::string voltageReply = outsideBytes + "0V\r";

enum class Box { Message, Error, Retry };
}  // namespace

Q_DECLARE_METATYPE(Box)

class BoxTextsTest : public QObject {
    Q_OBJECT
private slots:
    void outsideBytesShowAsInTheGuidance_data();
    void outsideBytesShowAsInTheGuidance();
};

void BoxTextsTest::outsideBytesShowAsInTheGuidance_data()
{
    QTest::addColumn<Box>("box");
    QTest::newRow("message box: the program that holds the port") << Box::Message;
    QTest::newRow("error box: Activate's voltage reading") << Box::Error;
    QTest::newRow("Retry box: the close check's voltage reading") << Box::Retry;
}

void BoxTextsTest::outsideBytesShowAsInTheGuidance()
{
    QFETCH(Box, box);
    CableRig rig;
    QTemporaryDir linkDir;
    std::optional<PortHolder> holder;
    switch (box) {
    case Box::Message: {
        // The holder goes by the name of the link it was started through.
        const QString named = linkDir.filePath(QString::fromUtf8(outsideBytes.c_str()) + QStringLiteral("holder"));
        QVERIFY(QFile::link(QStringLiteral(TARVO_PORT_HOLDER_PROGRAM), named));
        rig.showWindow();
        holder.emplace(QStringLiteral("/dev/ttyUSB0"), *rig.testbed.modemLines("ttyUSB0"), named);
        QVERIFY(holder->waitUntilHeld());
        rig.activate();
        break;
    }
    case Box::Error:
        rig.cable().injectFault('U', sim::Fault::replace(voltageReply));
        rig.showWindow();
        rig.activate();
        break;
    case Box::Retry:
        rig.cable().setRelay(sim::Relay::Phase2Unpowered);
        rig.showWindow();
        rig.activate();
        QVERIFY(rig.cable().supplyOn());
        rig.cable().injectFault('U', sim::Fault::replace(voltageReply));  // the switch-off's read-back
        rig.window->close();
        QVERIFY(operationsOver(*rig.window));
        break;
    }

    const QList<RecordingPrompter::Box>& shown = box == Box::Message ? rig.prompter.messages
                                                 : box == Box::Error ? rig.prompter.errors
                                                                     : rig.prompter.questions;
    QCOMPARE(shown.size(), 1);
    const QString text = shown.first().text;
    QVERIFY2(text.contains(shownBytes), qPrintable(text));
    QVERIFY2(!text.contains(QChar(0xE9)), qPrintable(text));  // not read as one UTF-8 character
    if (box == Box::Error)  // the guidance names the failure under its verdict
        QVERIFY2(rig.memo().endsWith(QStringLiteral("\r\n") + text), qPrintable(rig.memo()));
}

QTEST_MAIN(BoxTextsTest)
#include "tst_box_texts.moc"

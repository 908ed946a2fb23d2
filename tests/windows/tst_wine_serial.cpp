// The serial-port component of the Windows build under Wine: serial_check.exe talks to the
// simulated cable through \\.\COM1, which the rig maps to the cable's pty.
#include "TestSuites.h"
#include "WineCable.h"

#include <QtTest>

#include <optional>

#include <sys/personality.h>

using sim::Relay;

namespace {

class TestWineSerial : public QObject {
    Q_OBJECT

public:
    explicit TestWineSerial(WineCable& wine) : m_wine(wine) {}

private slots:
    void cleanup() { m_wine.unplug(); }

    void bytesGoBothWaysWithDtrOff();
    void dsrIsReadThroughTheComponent_data();
    void dsrIsReadThroughTheComponent();
    void missingDeviceIsReported();
    void windowsProcessesStartAtAFixedLayout();

private:
    sim::CableOnPort& plug(Relay relay)
    {
        auto cable = std::make_shared<sim::SimulatedCable>();
        cable->setRelay(relay);
        return m_wine.plug(cable);
    }

    WineCable& m_wine;
};

void TestWineSerial::bytesGoBothWaysWithDtrOff()
{
    sim::CableOnPort& cable = plug(Relay::None);
    const WineRig::Run run = m_wine.run("serial_check.exe", {"COM1", "mI"});
    QVERIFY2(run.finished && run.exitCode == 0, run.out + run.err);
    QVERIFY2(run.out.contains("COM1 open: input queue 0, output queue 0, DSR off\r\n"), run.out);
    QVERIFY2(run.out.contains("sent 2 of 2 bytes, reply \"USBRV60\r\"\r\n"), run.out);
    const auto received = cable.received();
    QCOMPARE(received.size(), std::size_t(1));
    QCOMPARE(received[0].text, std::string("mI"));
    QVERIFY2(!received[0].dtrOn, "DTR was on when the command arrived");
}

void TestWineSerial::dsrIsReadThroughTheComponent_data()
{
    QTest::addColumn<Relay>("relay");
    QTest::addColumn<std::optional<bool>>("forced");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("no relay") << Relay::None << std::optional<bool>() << QByteArray("DSR off");
    QTest::newRow("phase 1 on its own supply") << Relay::Phase1OwnSupply << std::optional<bool>()
                                               << QByteArray("DSR on");
    QTest::newRow("phase 2 unpowered") << Relay::Phase2Unpowered << std::optional<bool>()
                                       << QByteArray("DSR off");
    QTest::newRow("line forced on") << Relay::None << std::optional<bool>(true) << QByteArray("DSR on");
}

void TestWineSerial::dsrIsReadThroughTheComponent()
{
    QFETCH(Relay, relay);
    QFETCH(std::optional<bool>, forced);
    QFETCH(QByteArray, shown);
    plug(relay).setDsr(forced);
    const WineRig::Run run = m_wine.run("serial_check.exe", {"COM1"});
    // A run that ends without a word says at least how it ended.
    QVERIFY2(run.finished && run.exitCode == 0,
             qPrintable(QStringLiteral("exit %1 after %2 ms: %3").arg(run.exitCode).arg(run.wallMs)
                            .arg(QString::fromUtf8(run.out + run.err))));
    QVERIFY2(run.out.contains(shown + "\r\n"), run.out);
}

void TestWineSerial::missingDeviceIsReported()
{
    // COM2 leads to a path with no device behind it, as a cable that was pulled out. Wine
    // then opens a device object of its own instead of failing, which is no character
    // device: the component refuses it.
    const WineRig::Run run = m_wine.run("serial_check.exe", {"COM2"});
    QVERIFY2(run.finished, run.err);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray("Invalid device handle, access denied (Error: -1) \r\n"));
}

// A Windows process that Wine starts (here a command interpreter, started by Wine's start
// program) runs without address-space randomization, so that its heap never lies on the
// page that Wine must map at a fixed address: see WineRig::prepare.
void TestWineSerial::windowsProcessesStartAtAFixedLayout()
{
    const WineRig::Run run =
        m_wine.wine().run("cmd.exe", {"/c", "type", "Z:\\proc\\self\\personality"}, WineCable::kRunLimitMs);
    QVERIFY2(run.finished && run.exitCode == 0, run.err);
    bool read = false;
    const uint personality = run.out.trimmed().toUInt(&read, 16);
    QVERIFY2(read, run.out);
    QVERIFY2(personality & ADDR_NO_RANDOMIZE, run.out);
}

}  // namespace

int runTestWineSerial(WineCable& wine, int argc, char** argv)
{
    TestWineSerial suite(wine);
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_wine_serial.moc"

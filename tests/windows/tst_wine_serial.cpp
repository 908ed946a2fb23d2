// The serial-port component of the Windows build, run under 64-bit Wine: serial_check.exe
// talks to the simulated cable through \\.\COM1, which the rig maps to the cable's pty.
#include "CableOnPort.h"
#include "PtyPort.h"
#include "WineRig.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

using sim::Relay;

namespace {

constexpr int kRunLimitMs = 60'000;
const QString kMissingPort = "/nonexistent/tarvo-no-cable";

QString serialCheck()
{
    return QStringLiteral(TARVO_WINDOWS_DIR "/win64/serial_check.exe");
}

}  // namespace

class TestWineSerial : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void bytesGoBothWaysWithDtrOff();
    void dsrIsReadThroughTheComponent_data();
    void dsrIsReadThroughTheComponent();
    void missingDeviceIsReported();

private:
    WineRig::Run check(const QStringList& arguments);
    sim::CableOnPort& plugCable(Relay relay);

    QTemporaryDir m_socketDir;
    std::unique_ptr<sim::PtyPort> m_port;
    std::unique_ptr<WineRig> m_wine;
    std::unique_ptr<sim::CableOnPort> m_cable;
};

void TestWineSerial::initTestCase()
{
    QVERIFY2(QFileInfo::exists(serialCheck()), qPrintable(serialCheck() + " was not built"));
    m_port = std::make_unique<sim::PtyPort>(m_socketDir.path().toStdString());
    QProcessEnvironment environment;
    for (const auto& [name, value] : m_port->environment())
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    const QString pty = QString::fromStdString(m_port->path());
    try {
        m_wine = std::make_unique<WineRig>(
            TARVO_WINE_PRELOAD, QList<WineRig::PortMapping>{{"COM1", pty}, {"COM2", kMissingPort}},
            environment);
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    QCOMPARE(m_wine->comTarget("COM1"), pty);
}

void TestWineSerial::cleanupTestCase()
{
    m_cable.reset();
    m_wine.reset();  // every Wine process has ended before the cable's end closes
    m_port.reset();
}

void TestWineSerial::cleanup()
{
    m_cable.reset();
}

WineRig::Run TestWineSerial::check(const QStringList& arguments)
{
    const WineRig::Run run = m_wine->run(serialCheck(), arguments, kRunLimitMs);
    if (!run.finished)
        qWarning("serial_check.exe did not end within %d ms", kRunLimitMs);
    return run;
}

sim::CableOnPort& TestWineSerial::plugCable(Relay relay)
{
    auto cable = std::make_shared<sim::SimulatedCable>();
    cable->setRelay(relay);
    m_cable = std::make_unique<sim::CableOnPort>(*m_port, cable);
    return *m_cable;
}

void TestWineSerial::bytesGoBothWaysWithDtrOff()
{
    sim::CableOnPort& cable = plugCable(Relay::None);
    const WineRig::Run run = check({"COM1", "mI"});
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
    plugCable(relay).setDsr(forced);
    const WineRig::Run run = check({"COM1"});
    QVERIFY2(run.finished && run.exitCode == 0, run.out + run.err);
    QVERIFY2(run.out.contains(shown + "\r\n"), run.out);
}

void TestWineSerial::missingDeviceIsReported()
{
    // COM2 leads to a path with no device behind it, as a cable that was pulled out. Wine
    // then opens a device object of its own instead of failing, which is no character
    // device: the component refuses it.
    const WineRig::Run run = check({"COM2"});
    QVERIFY2(run.finished, run.err);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray("Invalid device handle, access denied (Error: -1) \r\n"));
}

QTEST_GUILESS_MAIN(TestWineSerial)
#include "tst_wine_serial.moc"

#include "CableOnPort.h"
#include "HostSide.h"
#include "PtyPort.h"
#include "TestSuites.h"
#include "UsbTestbed.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

using sim::CableOnPort;
using sim::CableTiming;
using sim::Fault;
using sim::Relay;
using sim::UsbTestbed;

namespace {

// A testbed with one USB adapter, ttyUSB0, and a cable on it.
struct CableFixture {
    explicit CableFixture(CableTiming timing = CableTiming::instant())
    {
        bed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
        cable = std::make_unique<CableOnPort>(bed, "ttyUSB0", timing);
    }
    UsbTestbed bed;
    std::unique_ptr<CableOnPort> cable;
};

// Opens the port as the serial layer will: raw bytes, no echo.
int openRaw(const std::string& devNode)
{
    const int fd = hostside::openPort(devNode);
    if (fd < 0)
        return -1;
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) {
        ::close(fd);
        return -1;
    }
    ::cfmakeraw(&settings);
    ::cfsetspeed(&settings, B300);
    if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int lines(int fd)
{
    int word = 0;
    return ::ioctl(fd, TIOCMGET, &word) == 0 ? word : -1;
}

std::string exchange(int fd, const std::string& command, std::size_t replyLength, int timeoutMs = 2000)
{
    if (!hostside::writeAll(fd, command))
        return "<write failed>";
    return hostside::readFor(fd, replyLength, timeoutMs);
}

}  // namespace

class TestCableOnPort : public QObject {
    Q_OBJECT

private slots:
    void commandsReachTheCableAndRepliesComeBack();
    void openRaisesDtrAndRtsCloseDropsThem();
    void hostSetsDtrAndRts_data();
    void hostSetsDtrAndRts();
    void dsrAndCtsFollowTheCable();
    void lineWaitIsRefused();
    void recordsCommandsWithDtr();
    void portClosedAndOpenedAgain();
    void lateReply();
    void unplugInTheMiddleOfAReply();
    void realTimingPacesTheReply();
    void childProcessTalksToTheCable();
    void destructionWithPortOpenDoesNotHang();
    void replyTheProgramDoesNotReadDoesNotHoldTheCable();
    void firstCommandOnAPlainPtyIsTakenAsWritten();
};

void TestCableOnPort::commandsReachTheCableAndRepliesComeBack()
{
    CableFixture fixture;
    const int fd = openRaw("/dev/ttyUSB0");
    QVERIFY2(fd >= 0, strerror(errno));

    QCOMPARE(exchange(fd, "mI", 8), std::string("USBRV60\r"));
    QCOMPARE(exchange(fd, "mV", 6), std::string("V1.02\r"));
    QVERIFY(hostside::writeAll(fd, "m9"));
    QCOMPARE(exchange(fd, "mAmU", 10), std::string(" ON\r10.4V\r"));
    QVERIFY(fixture.cable->cable().supplyOn());
    QCOMPARE(fixture.cable->commands(), (std::vector<std::string>{"mI", "mV", "m9", "mA", "mU"}));
    ::close(fd);
}

void TestCableOnPort::openRaisesDtrAndRtsCloseDropsThem()
{
    CableFixture fixture;
    QVERIFY(!fixture.cable->dtr());
    const int fd = openRaw("/dev/ttyUSB0");
    QVERIFY(fd >= 0);
    QCOMPARE(lines(fd) & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR | TIOCM_RTS);
    QTRY_VERIFY(fixture.cable->dtr() && fixture.cable->rts());
    ::close(fd);
    QTRY_VERIFY(!fixture.cable->dtr() && !fixture.cable->rts());
}

void TestCableOnPort::hostSetsDtrAndRts_data()
{
    QTest::addColumn<qulonglong>("request");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("dtr");
    QTest::addColumn<bool>("rts");

    // The port starts with both on, as after any open.
    QTest::newRow("clear DTR") << qulonglong(TIOCMBIC) << int(TIOCM_DTR) << false << true;
    QTest::newRow("clear both") << qulonglong(TIOCMBIC) << int(TIOCM_DTR | TIOCM_RTS) << false << false;
    QTest::newRow("set DTR again") << qulonglong(TIOCMBIS) << int(TIOCM_DTR) << true << true;
    QTest::newRow("assign RTS only") << qulonglong(TIOCMSET) << int(TIOCM_RTS) << false << true;
    QTest::newRow("assign none") << qulonglong(TIOCMSET) << 0 << false << false;
    QTest::newRow("input lines are not the host's") << qulonglong(TIOCMBIC) << int(TIOCM_DSR | TIOCM_CTS)
                                                   << true << true;
}

void TestCableOnPort::hostSetsDtrAndRts()
{
    QFETCH(qulonglong, request);
    QFETCH(int, bits);
    QFETCH(bool, dtr);
    QFETCH(bool, rts);

    CableFixture fixture;
    const int fd = openRaw("/dev/ttyUSB0");
    QVERIFY(fd >= 0);
    QCOMPARE(::ioctl(fd, static_cast<unsigned long>(request), &bits), 0);

    const int word = lines(fd);
    QCOMPARE(bool(word & TIOCM_DTR), dtr);
    QCOMPARE(bool(word & TIOCM_RTS), rts);
    QCOMPARE(fixture.cable->dtr(), dtr);
    QCOMPARE(fixture.cable->rts(), rts);
    QCOMPARE(fixture.cable->cable().dtr(), dtr);
    ::close(fd);
}

void TestCableOnPort::dsrAndCtsFollowTheCable()
{
    CableFixture fixture;
    const int fd = openRaw("/dev/ttyUSB0");
    QVERIFY(fd >= 0);
    QCOMPARE(lines(fd) & (TIOCM_DSR | TIOCM_CTS), 0);

    fixture.cable->cable().setRelay(Relay::Phase1OwnSupply);
    QCOMPARE(lines(fd) & TIOCM_DSR, TIOCM_DSR);

    fixture.cable->setDsr(false);
    QCOMPARE(lines(fd) & TIOCM_DSR, 0);
    fixture.cable->setDsr(std::nullopt);
    fixture.cable->setCts(true);
    QCOMPARE(lines(fd) & (TIOCM_DSR | TIOCM_CTS), TIOCM_DSR | TIOCM_CTS);

    // An unpowered relay raises DSR once the cable feeds it.
    fixture.cable->cable().setRelay(Relay::Phase2Unpowered);
    QCOMPARE(lines(fd) & TIOCM_DSR, 0);
    QVERIFY(hostside::writeAll(fd, "m9"));
    QTRY_COMPARE(lines(fd) & TIOCM_DSR, TIOCM_DSR);
    ::close(fd);
}

void TestCableOnPort::lineWaitIsRefused()
{
    CableFixture fixture;
    const int fd = openRaw("/dev/ttyUSB0");
    QVERIFY(fd >= 0);
    errno = 0;
    QCOMPARE(::ioctl(fd, TIOCMIWAIT, TIOCM_DSR | TIOCM_CTS), -1);
    QCOMPARE(errno, EINVAL);
    // Other requests still reach the pty.
    int queued = -1;
    QCOMPARE(::ioctl(fd, FIONREAD, &queued), 0);
    QCOMPARE(queued, 0);
    ::close(fd);
}

void TestCableOnPort::recordsCommandsWithDtr()
{
    CableFixture fixture;
    const int fd = openRaw("/dev/ttyUSB0");
    QVERIFY(fd >= 0);
    const int dtr = TIOCM_DTR;
    QCOMPARE(::ioctl(fd, TIOCMBIC, &dtr), 0);
    QCOMPARE(exchange(fd, "mI", 8), std::string("USBRV60\r"));
    QCOMPARE(::ioctl(fd, TIOCMBIS, &dtr), 0);
    QCOMPARE(exchange(fd, "mA", 4), std::string("OFF\r"));

    const auto record = fixture.cable->received();
    QCOMPARE(record.size(), std::size_t(2));
    QCOMPARE(record[0].text, std::string("mI"));
    QVERIFY(!record[0].dtrOn);
    QCOMPARE(record[1].text, std::string("mA"));
    QVERIFY(record[1].dtrOn);
    QVERIFY(record[0].time <= record[1].time);
    ::close(fd);
}

void TestCableOnPort::portClosedAndOpenedAgain()
{
    CableFixture fixture;
    int fd = openRaw("/dev/ttyUSB0");
    QVERIFY(fd >= 0);
    QCOMPARE(exchange(fd, "mI", 8), std::string("USBRV60\r"));
    ::close(fd);

    // While nobody has the port open the cable waits, and nothing it would
    // have said is kept for the next program.
    QThread::msleep(50);
    fd = openRaw("/dev/ttyUSB0");
    QVERIFY(fd >= 0);
    QCOMPARE(exchange(fd, "mA", 4), std::string("OFF\r"));
    QCOMPARE(hostside::readFor(fd, 1, 100), std::string());
    QVERIFY(fixture.cable->waitForCommands(2, std::chrono::seconds(1)));
    ::close(fd);
}

void TestCableOnPort::lateReply()
{
    CableFixture fixture;
    fixture.cable->cable().injectFault('I', Fault::late(std::chrono::milliseconds(400)));
    const int fd = openRaw("/dev/ttyUSB0");
    QVERIFY(fd >= 0);
    QVERIFY(hostside::writeAll(fd, "mI"));
    QVERIFY(fixture.cable->waitForCommands(1, std::chrono::seconds(2)));
    QCOMPARE(hostside::readFor(fd, 8, 100), std::string());
    QCOMPARE(hostside::readFor(fd, 8, 3000), std::string("USBRV60\r"));
    ::close(fd);
}

void TestCableOnPort::unplugInTheMiddleOfAReply()
{
    CableFixture fixture;
    fixture.cable->cable().injectFault('I', Fault::unplugAfter(3));
    const int fd = openRaw("/dev/ttyUSB0");
    QVERIFY(fd >= 0);

    QCOMPARE(exchange(fd, "mI", 8), std::string("USB"));
    QTRY_VERIFY(!fixture.cable->pluggedIn());
    QVERIFY(!hostside::exists("/dev/ttyUSB0"));
    QVERIFY(!hostside::exists("/sys/class/tty/ttyUSB0"));

    // The open descriptor is hung up, as when a USB adapter goes.
    char byte = 0;
    QVERIFY(::read(fd, &byte, 1) <= 0);
    QCOMPARE(::write(fd, "mA", 2), ssize_t(-1));
    QCOMPARE(errno, EIO);
    int word = 0;
    QCOMPARE(::ioctl(fd, TIOCMGET, &word), -1);
    QCOMPARE(errno, EIO);
    ::close(fd);
}

void TestCableOnPort::realTimingPacesTheReply()
{
    CableFixture fixture(CableTiming::baud300());
    const int fd = openRaw("/dev/ttyUSB0");
    QVERIFY(fd >= 0);
    QElapsedTimer clock;
    clock.start();
    // 2 bytes out and 8 back at 33 ms each.
    QCOMPARE(exchange(fd, "mI", 8, 3000), std::string("USBRV60\r"));
    QVERIFY2(clock.elapsed() >= 300, qPrintable(QString::number(clock.elapsed())));
    ::close(fd);
}

void TestCableOnPort::childProcessTalksToTheCable()
{
    CableFixture fixture;
    fixture.cable->cable().setRelay(Relay::Phase2OwnSupply);
    // The child inherits LD_PRELOAD and UMOCKDEV_DIR from this process; its
    // ioctls (stty's termios calls) are served by this process's handler.
    QProcess child;
    child.start("/bin/sh", {"-c", "stty -F /dev/ttyUSB0 raw -echo && exec 3<>/dev/ttyUSB0 && "
                                  "printf mU >&3 && head -c 6 <&3"});
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardOutput(), QByteArray("09.0V\r"));
    QCOMPARE(fixture.cable->commands(), std::vector<std::string>{"mU"});
}

// A program under Wine opens a plain pty, whose opens no ioctl handler reports. Its first
// command, written right after the open, must still be taken (and its time stamped) as it
// is written: taken at the reader's next look at a closed port, up to 10 ms later, it
// makes the pause after it look that much shorter. A loaded machine may hold the reader
// up now and then; an open it is not told of makes nearly every round late.
void TestCableOnPort::firstCommandOnAPlainPtyIsTakenAsWritten()
{
    using std::chrono::milliseconds;
    QTemporaryDir state;
    QVERIFY(state.isValid());
    sim::PtyPort port(state.path().toStdString());
    auto cable = std::make_shared<sim::SimulatedCable>();
    CableOnPort onPort(port, cable);
    constexpr int rounds = 12;
    QStringList late;
    for (int round = 0; round < rounds; ++round) {
        QThread::msleep(25);  // the reader looks at a closed port meanwhile
        const int fd = ::open(port.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const auto written = std::chrono::steady_clock::now();
        QVERIFY(hostside::writeAll(fd, "m0"));
        QVERIFY(onPort.waitForCommands(std::size_t(round + 1), std::chrono::seconds(2)));
        const auto taken = std::chrono::duration_cast<milliseconds>(cable->received().back().time - written);
        if (taken > milliseconds(3))
            late << QString::number(taken.count()) + " ms";
        ::close(fd);
    }
    QVERIFY2(late.size() <= rounds / 4, qPrintable("taken late: " + late.join(", ")));
}

void TestCableOnPort::destructionWithPortOpenDoesNotHang()
{
    UsbTestbed bed;
    bed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    const int fd = openRaw("/dev/ttyUSB0");
    QVERIFY(fd >= 0);
    {
        CableOnPort cable(bed, "ttyUSB0");
        cable.cable().setRelay(Relay::Phase1OwnSupply);
        QCOMPARE(exchange(fd, "mI", 8), std::string("USBRV60\r"));
        QCOMPARE(lines(fd) & TIOCM_DSR, TIOCM_DSR);
        QVERIFY(hostside::writeAll(fd, "mA"));  // possibly unanswered
    }
    // The port is still there, now without a cable.
    QCOMPARE(lines(fd) & TIOCM_DSR, 0);
    hostside::readFor(fd, 4, 50);
    QVERIFY(hostside::writeAll(fd, "mI"));
    QCOMPARE(hostside::readFor(fd, 1, 100), std::string());
    ::close(fd);
}

// A reply far longer than the line holds, to a program that reads none of it: the cable
// still stops when it is unplugged from the testbed (as the bench does on a signal),
// rather than staying in its write for ever.
void TestCableOnPort::replyTheProgramDoesNotReadDoesNotHoldTheCable()
{
    UsbTestbed bed;
    bed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    const int fd = openRaw("/dev/ttyUSB0");
    QVERIFY(fd >= 0);
    QElapsedTimer clock;
    {
        CableOnPort cable(bed, "ttyUSB0");
        cable.cable().injectFault('I', Fault::replace(std::string(1 << 20, 'x')));
        QVERIFY(hostside::writeAll(fd, "mI"));
        QVERIFY(cable.waitForCommands(1, std::chrono::seconds(10)));
        QTest::qWait(200);  // the line fills up
        clock.start();
    }
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed()) + " ms"));
    ::close(fd);
}

int runTestCableOnPort(int argc, char** argv)
{
    TestCableOnPort test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestCableOnPort.moc"

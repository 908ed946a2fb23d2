// The serial-port component against a USB serial adapter on umockdev: opening and its
// failures, line settings, reads and writes, queue counts, the lines, and the waits for
// input and for the output queue to drain.
#include "SerialPort.h"
#include "DeviceHolders.h"
#include "DeviceNodeWatch.h"
#include "PortHolder.h"
#include "SerialTestbed.h"
#include "UnprivilegedOpen.h"

#include <QCoreApplication>
#include <QtTest>

#include <cerrno>
#include <ctime>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using serial::SerialError;
using serial::SerialFault;
using serial::SerialPort;

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(SerialFault)

namespace {

// Open descriptors other than sockets; with `kind`, only those whose target starts so.
// Sockets only measure umockdev: the preload keeps one to the testbed for each device
// descriptor (and leaks one whenever open() of a /dev name fails), and the testbed
// closes its side on its own thread.
int openFdCount(const char* kind = nullptr)
{
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == dirfd(dir))
            continue;
        char target[64] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (readlink(link.c_str(), target, sizeof target - 1) <= 0)
            continue;
        const std::string text = target;
        if (text.rfind("socket:", 0) == 0 || (kind && text.rfind(kind, 0) != 0))
            continue;
        ++count;
    }
    closedir(dir);
    return count;
}

// The ports of the testbed are pseudo-terminals.
const char* const kPortDescriptor = "/dev/pts/";

// What a call raised, as failure() spells it; empty when it returned.
QString failure(const std::string& message, int code)
{
    return QString::fromStdString(message) + "|" + QString::number(code);
}

QString failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const SerialError& e) {
        return failure(e.what(), e.errorCode);
    }
    return QString();
}

// Writes bytes from the cable end of the port.
bool cableSends(int masterFd, const std::string& bytes)
{
    return write(masterFd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
}

// A descriptor of the port opened by the test itself, as a program without any lock.
struct PlainDescriptor {
    int fd = -1;
    PlainDescriptor& operator=(PlainDescriptor&& other) noexcept
    {
        std::swap(fd, other.fd);
        return *this;
    }
    ~PlainDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What the cable sends, on a thread of its own: each part once its time (ms from the start)
// has come.
using Sending = std::vector<std::pair<int, std::string>>;

class CableSends {
public:
    CableSends(int masterFd, Sending parts)
        : m_thread([masterFd, parts = std::move(parts), start = Clock::now()] {
              for (const auto& [atMs, bytes] : parts) {
                  std::this_thread::sleep_until(start + std::chrono::milliseconds(atMs));
                  cableSends(masterFd, bytes);
              }
          })
    {
    }
    ~CableSends() { m_thread.join(); }

private:
    std::thread m_thread;
};

}  // namespace

Q_DECLARE_METATYPE(Sending)

class TestSerialPort : public QObject {
    Q_OBJECT

    std::unique_ptr<SerialTestbed> m_testbed;
    std::unique_ptr<SerialPort> m_comm;
    int m_testFds = 0;
    int m_umockdevFds = 0;  // descriptors umockdev itself may keep during a test

    SerialPort& comm() { return *m_comm; }

    std::unique_ptr<SerialPort> makeComm()
    {
        auto comm = std::make_unique<SerialPort>();
        comm->setDeviceName(SerialTestbed::devicePath());
        return comm;
    }

private slots:
    void init()
    {
        m_testbed = std::make_unique<SerialTestbed>();
        m_testFds = openFdCount(kPortDescriptor);
        m_umockdevFds = 0;
        m_comm = makeComm();
    }

    void cleanup()
    {
        // The port's descriptors are all given back (descriptorsGivenBack counts all kinds),
        // once umockdev's thread has let go of the ones it borrows for each ioctl.
        m_comm.reset();
        // (It may not settle: umockdev can keep one for good, see unpluggedPort.)
        auto settled = [this] { return openFdCount(kPortDescriptor) == m_testFds; };
        (void)QTest::qWaitFor(settled, 3000);
        const int fds = openFdCount(kPortDescriptor);
        m_testbed.reset();
        QVERIFY2(fds >= m_testFds && fds <= m_testFds + m_umockdevFds,
                 qPrintable(QString("%1 port descriptors open, %2 before").arg(fds).arg(m_testFds)));
    }

    void openAppliesLineSettings_data()
    {
        QTest::addColumn<int>("baudRate");
        QTest::addColumn<unsigned>("speed");
        QTest::newRow("300") << 300 << unsigned(B300);
        QTest::newRow("9600") << 9600 << unsigned(B9600);
        QTest::newRow("115200") << 115200 << unsigned(B115200);
    }

    void openAppliesLineSettings()
    {
        QFETCH(int, baudRate);
        QFETCH(unsigned, speed);
        comm().setBaudRate(baudRate);
        comm().open();
        QVERIFY(comm().isOpen());

        // The cable end of a pseudo-terminal reports the settings of the port's end.
        termios tio{};
        QCOMPARE(tcgetattr(m_testbed->masterFd(), &tio), 0);
        QCOMPARE(unsigned(cfgetospeed(&tio)), speed);
        QCOMPARE(unsigned(cfgetispeed(&tio)), speed);
        QCOMPARE(tio.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8));
        QCOMPARE(tio.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
        QCOMPARE(tio.c_cflag & (CRTSCTS | HUPCL), tcflag_t(0));
        QCOMPARE(tio.c_iflag & (IXON | IXOFF | INPCK | ISTRIP | ICRNL), tcflag_t(0));
        QCOMPARE(tio.c_lflag & (ICANON | ECHO | ISIG), tcflag_t(0));
        QCOMPARE(tio.c_oflag & OPOST, tcflag_t(0));
        QCOMPARE(int(tio.c_cc[VMIN]), 0);
        QCOMPARE(int(tio.c_cc[VTIME]), 0);

        comm().close();
        QVERIFY(!comm().isOpen());
        comm().close();  // closing a closed port does nothing
        QVERIFY(!comm().isOpen());
    }

    void openFailure_data()
    {
        QTest::addColumn<std::string>("deviceName");
        QTest::addColumn<std::string>("message");
        QTest::addColumn<int>("code");
        const std::string missing = "Error accessing specified device (Error: 2) ";  // ENOENT
        QTest::newRow("missing node") << std::string("/dev/ttyTarvoGone0") << missing << ENOENT;
        // Names that are not a plain device under /dev never reach open(): these would
        // otherwise fail differently (a directory, a regular file). The component finds it
        // itself, so no system code comes with it.
        const std::string refused = "Error accessing specified device (Error: -1) ";
        QTest::newRow("empty name") << std::string("/dev/") << refused << -1;
        QTest::newRow("dot") << std::string("/dev/.") << refused << -1;
        QTest::newRow("dot dot") << std::string("/dev/..") << refused << -1;
        QTest::newRow("escapes /dev") << std::string("/dev/../etc/passwd") << refused << -1;
        QTest::newRow("not under /dev") << std::string("/etc/passwd") << refused << -1;
        QTest::newRow("not a character device")
            << std::string("/dev/tarvo_plain_file")
            << std::string("Invalid device handle, access denied (Error: -1) ") << -1;
    }

    void openFailure()
    {
        QFETCH(std::string, deviceName);
        QFETCH(std::string, message);
        QFETCH(int, code);
        m_testbed->addPlainFile("tarvo_plain_file");
        comm().setDeviceName(deviceName);
        QCOMPARE(failureOf([&] { comm().open(); }), failure(message, code));
        QVERIFY(!comm().isOpen());
    }

    void openByAnotherUser_data()
    {
        QTest::addColumn<unsigned>("mode");
        QTest::addColumn<int>("holder");  // 0 nobody, 1 an open component, 2 one closed again
        QTest::addColumn<bool>("plainOpen");  // the other program takes no lock
        QTest::addColumn<bool>("opened");
        QTest::addColumn<int>("code");
        QTest::addColumn<std::string>("message");
        // Kept out by the exclusive mark: EBUSY.
        const std::string busy = "Error accessing specified device (Error: " + std::to_string(EBUSY) + ") ";
        const std::string none;
        QTest::newRow("free port") << 0666u << 0 << false << true << 0 << none;
        QTest::newRow("port held open") << 0666u << 1 << false << false << EBUSY << busy;
        QTest::newRow("held, other program takes no lock") << 0666u << 1 << true << false << EBUSY << none;
        QTest::newRow("port closed again") << 0666u << 2 << false << true << 0 << none;
        QTest::newRow("closed again, other program takes no lock") << 0666u << 2 << true << true << 0 << none;
        // Forbidden is not busy: the open keeps EACCES, so the user can be told the fix.
        // (The node is the test's own: a user other than root is kept out by mode 0.)
        QTest::newRow("no permission") << (geteuid() == 0 ? 0600u : 0000u) << 0 << false << false << EACCES
                                       << std::string("Error accessing specified device (Error: 13) ");
    }

    void openByAnotherUser()
    {
        QFETCH(unsigned, mode);
        QFETCH(int, holder);
        QFETCH(bool, plainOpen);
        QFETCH(bool, opened);
        QFETCH(int, code);
        QFETCH(std::string, message);
        m_testbed->allowOtherUsers(mode);
        if (holder > 0)
            comm().open();
        if (holder > 1)
            comm().close();

        const ChildOpenResult result = openAsUnprivilegedUser(
            SerialTestbed::devicePath(), plainOpen ? ChildOpener::PlainOpen : ChildOpener::Component);
        QCOMPARE(result.message, message);
        QCOMPARE(result.opened, opened);
        QCOMPARE(result.errorCode, code);
    }

    // The look for other holders finds the port held: the component's own finding, with no
    // system code.
    void secondOpenInSameProcessIsBusy()
    {
        // The same user (root too) is kept out by the lock, not by permissions.
        comm().open();
        auto other = makeComm();
        QCOMPARE(failureOf([&] { other->open(); }),
                 failure("Error accessing specified device (Error: -1) ", -1));
        QVERIFY(!other->isOpen());
        comm().close();
        other->open();
        QVERIFY(other->isOpen());
    }

    void portHeldWithoutLockIsBusy_data()
    {
        QTest::addColumn<bool>("otherProcess");
        QTest::newRow("by another program") << true;
        QTest::newRow("by another descriptor of this program") << false;
    }

    void portHeldWithoutLockIsBusy()
    {
        // Exclusive use keeps out later opens only; a program that had the port open
        // already, without any lock, makes it busy all the same.
        QFETCH(bool, otherProcess);
        const char* path = SerialTestbed::devicePath();
        std::unique_ptr<PortHolder> child;
        PlainDescriptor sameProcess;
        if (otherProcess) {
            child = std::make_unique<PortHolder>(path, m_testbed->lines());
            QVERIFY(child->waitUntilHeld());
        } else {
            sameProcess.fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            QVERIFY(sameProcess.fd >= 0);
            QTRY_COMPARE(m_testbed->lines().openCount(), 1);
        }
        QVERIFY(m_testbed->lines().dtr() && m_testbed->lines().rts());  // raised by the holder's open

        QCOMPARE(failureOf([&] { comm().open(); }), failure("Error accessing specified device (Error: -1) ", -1));
        QVERIFY(!comm().isOpen());
        // The holder's port is left as it was: its lines, and no exclusive mark.
        QVERIFY(m_testbed->lines().dtr() && m_testbed->lines().rts());
        PlainDescriptor probe{::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)};
        int exclusive = -1;
        QCOMPARE(ioctl(probe.fd, TIOCGEXCL, &exclusive), 0);
        QCOMPARE(exclusive, 0);

        probe = {};
        sameProcess = {};
        child.reset();
        QTRY_COMPARE(m_testbed->lines().openCount(), 0);
        comm().open();
        QVERIFY(comm().isOpen());
    }

    void holderLookBesideTheOpen_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("holders");  // the failure's sentence; "-" for no failure
        QTest::newRow("nobody: the port's own descriptor is no other holder") << "nobody" << "-";
        QTest::newRow("another program, without any lock") << "other program" << "Held by tarvo_port_hold (process %1).";
        // This program cannot name itself, but its other descriptor counts as the look before the open counts it.
        QTest::newRow("another descriptor of this program") << "this program" << "";
    }

    // The look made after the open, in steps, finds what the look before the open finds, and
    // the open port's own descriptor is not taken for another holder.
    void holderLookBesideTheOpen()
    {
        QFETCH(QString, holder);
        QFETCH(QString, holders);
        const char* path = SerialTestbed::devicePath();
        std::unique_ptr<PortHolder> child;
        PlainDescriptor sameProcess;
        if (holder == "other program") {
            child = std::make_unique<PortHolder>(path, m_testbed->lines());
            QVERIFY(child->waitUntilHeld());
            holders = holders.arg(child->pid());
        } else if (holder == "this program") {
            sameProcess.fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            QVERIFY(sameProcess.fd >= 0);
        }

        comm().holderLook = SerialPort::HolderLook::BesideTheOpen;
        comm().open();
        QVERIFY(comm().isOpen());
        QVERIFY(comm().holderLookPending());
        // A step ends at its time, before the pass is over.
        comm().continueHolderLook(std::chrono::steady_clock::now());
        QVERIFY(comm().holderLookPending());

        const std::optional<SerialError> held = comm().finishHolderLook();
        QVERIFY(!comm().holderLookPending());
        QVERIFY(comm().isOpen());  // the caller decides what to do with a held port
        if (holders == "-") {
            QVERIFY(!held);
        } else {
            QVERIFY(held);
            QCOMPARE(held->cause, SerialFault::InUse);
            QCOMPARE(failure(held->what(), held->errorCode), failure("Error accessing specified device (Error: -1) ", -1));
            QVERIFY(held->systemText.empty());
            QCOMPARE(QString::fromStdString(held->holders), holders);
        }
        QVERIFY(!comm().finishHolderLook());  // one look per open
        comm().close();
    }

    // A watch on the node vouches for no other holder once a look found nobody, and goes on
    // vouching through this component's own opens and closes; what another program does with
    // the node, a lost event or a replaced node make the next open look again. `meanwhile`
    // happens between the open that looked and the next one.
    void nodeWatchVouchesUntilAnotherOpens_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("vouches");
        QTest::addColumn<QString>("holders");  // the next open's failure; "-" for none
        QTest::newRow("nothing") << "nothing" << true << "-";
        QTest::newRow("this component opens and closes it again") << "own open" << true << "-";
        QTest::newRow("another program opens it and holds it: caught")
            << "holder keeps it" << false << "Held by tarvo_port_hold (process %1).";
        QTest::newRow("another program opens and closes it again: no holder, but a look")
            << "holder closed again" << false << "-";
        QTest::newRow("the events overflow, another program's open among those lost: caught")
            << "overflow" << false << "Held by tarvo_port_hold (process %1).";
        QTest::newRow("the node replaced by another one: a look") << "node replaced" << false << "-";
    }

    void nodeWatchVouchesUntilAnotherOpens()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, vouches);
        QFETCH(QString, holders);
        const char* path = SerialTestbed::devicePath();
        auto watch = std::make_shared<serial::DeviceNodeWatch>(path);
        comm().nodeWatch = watch;
        // A look that is not over at once was made: a pass over /proc takes more than one step.
        bool looked = false;
        comm().runHolderLook = [&looked](const SerialPort::HolderLookStep& look) {
            looked = !look(std::chrono::steady_clock::now());
            while (!look(std::chrono::steady_clock::now() + std::chrono::milliseconds(5))) {
            }
        };
        QVERIFY(!watch->vouches());  // no look yet
        comm().open();
        comm().close();
        QVERIFY(looked);
        QVERIFY(watch->vouches());

        char ptyPath[64] = {};
        QVERIFY(readlink((qgetenv("UMOCKDEV_DIR") + "/dev/ttyUSB0").constData(), ptyPath, sizeof ptyPath - 1) > 0);
        std::unique_ptr<PortHolder> child;
        PlainDescriptor otherPty;
        if (meanwhile == "own open") {
            comm().open();
            comm().close();
        } else if (meanwhile == "holder keeps it" || meanwhile == "holder closed again") {
            child = std::make_unique<PortHolder>(path, m_testbed->lines());
            QVERIFY(child->waitUntilHeld());
            if (meanwhile == "holder closed again") {
                child.reset();
                QTRY_COMPARE(m_testbed->lines().openCount(), 0);
            }
        } else if (meanwhile == "overflow") {
            // Opens and closes of this program's own fill the watch's queue to the brim, so
            // that the holder's open is one the kernel drops.
            std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
            int limit = 0;
            limitFile >> limit;
            if (limit <= 0 || limit > 1000000)
                QSKIP("no inotify queue limit this test can fill");
            for (int i = 0; i < limit / 2; ++i) {
                const int fd = ::open(ptyPath, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
                QVERIFY(fd >= 0);
                watch->ownOpen();
                ::close(fd);
                watch->ownClose();
            }
            child = std::make_unique<PortHolder>(path, m_testbed->lines());
            QVERIFY(child->waitUntilHeld());
        } else if (meanwhile == "node replaced") {
            // The device's name now leads to another pseudo-terminal.
            otherPty.fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            QVERIFY(otherPty.fd >= 0 && grantpt(otherPty.fd) == 0 && unlockpt(otherPty.fd) == 0);
            const std::string link = std::string(qgetenv("UMOCKDEV_DIR").constData()) + "/dev/ttyUSB0";
            QCOMPARE(::unlink(link.c_str()), 0);
            QCOMPARE(::symlink(ptsname(otherPty.fd), link.c_str()), 0);
        }

        QCOMPARE(watch->vouches(), vouches);
        QCOMPARE(watch->lost(), meanwhile == "node replaced");
        looked = false;
        std::optional<SerialError> failed;
        try {
            comm().open();
        } catch (const SerialError& e) {
            failed = e;
        }
        QCOMPARE(looked, !vouches);
        if (holders == "-") {
            QVERIFY2(!failed, failed ? failed->what() : "");
            QVERIFY(comm().isOpen());
        } else {
            QVERIFY(failed);
            QCOMPARE(failure(failed->what(), failed->errorCode), failure("Error accessing specified device (Error: -1) ", -1));
            QCOMPARE(QString::fromStdString(failed->holders), holders.arg(child->pid()));
            QVERIFY(!comm().isOpen());
        }
        comm().close();
        // A look that found nobody vouches again, a replaced node's watch never does.
        QCOMPARE(watch->vouches(), holders == "-" && meanwhile != "node replaced");
    }

    void lookForHoldersFollowsOnlyLinksIntoDev_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("followed");
        QTest::newRow("a port") << "/dev/ttyUSB0" << true;
        QTest::newRow("a pseudo-terminal") << "/dev/pts/3" << true;
        // A network share may hang a stat for a long time: its files are never followed,
        // whatever their path holds further on.
        QTest::newRow("a file on a share, dev directory inside") << "/mnt/share/dev/notes.txt" << false;
        QTest::newRow("a device node outside /dev") << "/srv/chroot/dev/ttyUSB0" << false;
        QTest::newRow("a directory that starts like it") << "/devices/ttyUSB0" << false;
        QTest::newRow("a socket") << "socket:[4711]" << false;
        QTest::newRow("a relative path") << "dev/ttyUSB0" << false;
    }

    void lookForHoldersFollowsOnlyLinksIntoDev()
    {
        QFETCH(QString, target);
        QFETCH(bool, followed);
        QCOMPARE(serial::mayBeDeviceNode(target.toLatin1().constData()), followed);
    }

    void holdersNamedInOneSentence_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("none") << 0 << "";
        QTest::newRow("one") << 1 << "Held by minicom (process 101).";
        QTest::newRow("two") << 2 << "Held by minicom (process 101) and picocom (process 102).";
        QTest::newRow("three") << 3
                               << "Held by minicom (process 101), picocom (process 102) and screen (process 103).";
    }

    void holdersNamedInOneSentence()
    {
        QFETCH(int, count);
        QFETCH(QString, sentence);
        const std::vector<serial::DeviceHolder> all = {{101, "minicom"}, {102, "picocom"}, {103, "screen"}};
        const std::vector<serial::DeviceHolder> holders(all.begin(), all.begin() + count);
        QCOMPARE(QString::fromStdString(serial::holdersSentence(holders)), sentence);
    }

    void deviceNameChangesOnlyWhileClosed()
    {
        comm().open();
        const std::string before = comm().deviceName();
        comm().setDeviceName(before);  // the name it has: nothing happens
        QCOMPARE(failureOf([&] { comm().setDeviceName("/dev/ttyUSB1"); }),
                 failure("Port already assigned (open) (Error: -1) ", -1));
        QCOMPARE(comm().deviceName(), before);
        QVERIFY(comm().isOpen());

        comm().close();
        comm().setDeviceName("/dev/ttyUSB1");
        QCOMPARE(comm().deviceName(), std::string("/dev/ttyUSB1"));
    }

    // The rate too: a port wanted at another rate is opened at it.
    void baudRateChangesOnlyWhileClosed()
    {
        comm().open();
        comm().setBaudRate(300);  // the rate it has: nothing happens
        QCOMPARE(failureOf([&] { comm().setBaudRate(9600); }),
                 failure("Port already assigned (open) (Error: -1) ", -1));
        QCOMPARE(comm().baudRate(), 300);
        termios tio{};
        QCOMPARE(tcgetattr(m_testbed->masterFd(), &tio), 0);
        QCOMPARE(cfgetospeed(&tio), speed_t(B300));

        comm().close();
        comm().setBaudRate(9600);
        comm().open();
        QCOMPARE(tcgetattr(m_testbed->masterFd(), &tio), 0);
        QCOMPARE(cfgetospeed(&tio), speed_t(B9600));
    }

    // A failure with a system code carries the system's words for it; one the component
    // found itself carries none.
    void failuresCarryTheSystemsWords_data()
    {
        QTest::addColumn<std::string>("deviceName");
        QTest::addColumn<int>("code");
        QTest::addColumn<std::string>("words");
        QTest::newRow("missing node") << std::string("/dev/ttyTarvoGone0") << ENOENT
                                      << std::string("No such file or directory");
        QTest::newRow("no tty") << std::string("/dev/full") << ENOTTY
                                << std::string("Inappropriate ioctl for device");
        QTest::newRow("not a plain device path") << std::string("/etc/passwd") << -1 << std::string();
    }

    void failuresCarryTheSystemsWords()
    {
        QFETCH(std::string, deviceName);
        QFETCH(int, code);
        QFETCH(std::string, words);
        comm().setDeviceName(deviceName);
        try {
            comm().open();
            QFAIL("the open did not fail");
        } catch (const SerialError& e) {
            QCOMPARE(e.errorCode, code);
            QCOMPARE(e.systemText, words);
        }
    }

    void openWhileOpenRaises()
    {
        comm().open();
        QCOMPARE(failureOf([&] { comm().open(); }),
                 failure("Port already assigned (open) (Error: -1) ", -1));
        QVERIFY(comm().isOpen());
        QCOMPARE(comm().write("mI", 2), 2);
        QCOMPARE(m_testbed->readFromCable(2), std::string("mI"));
    }

    void failedSettingClosesThePort_data()
    {
        QTest::addColumn<std::string>("deviceName");  // empty: the testbed's port
        QTest::addColumn<int>("baudRate");
        QTest::addColumn<SerialFault>("cause");
        QTest::addColumn<std::string>("message");
        const std::string port;
        // No speed for it: the component's own finding.
        QTest::newRow("unsupported baud rate") << port << 12345 << SerialFault::RateRefused
                                               << std::string("Error applying the termios line settings (Error: -1) ");
        // A character device that is no tty takes no line settings at all: its errno is
        // no "access denied" (5) nor any other open failure.
        QTest::newRow("no tty") << std::string("/dev/full") << 300 << SerialFault::SettingsRefused
                                << "Error applying the termios line settings (Error: " + std::to_string(ENOTTY) + ") ";
    }

    // A refused setting is a failed open: the port is closed again, and free for the next.
    void failedSettingClosesThePort()
    {
        QFETCH(std::string, deviceName);
        QFETCH(int, baudRate);
        QFETCH(SerialFault, cause);
        QFETCH(std::string, message);
        if (!deviceName.empty())
            comm().setDeviceName(deviceName);
        comm().setBaudRate(baudRate);
        std::optional<SerialFault> raised;
        try {
            comm().open();
        } catch (const SerialError& e) {
            raised = e.cause;
            QCOMPARE(failure(e.what(), e.errorCode), failure(message, e.errorCode));
        }
        QCOMPARE(raised, std::optional<SerialFault>(cause));
        QVERIFY(!comm().isOpen());
        QCOMPARE(failureOf([&] { comm().write("mA", 2); }),
                 failure("Port not open, unable to complete operation (Error: -1) ", -1));
        if (deviceName.empty())
            QCOMPARE(openFdCount(kPortDescriptor), m_testFds);
        else
            QCOMPARE(openFdCount(deviceName.c_str()), 0);

        auto next = makeComm();  // the failed open let the port go
        next->open();
        QVERIFY(next->isOpen());
    }

    void readTakesOnlyWhatArrived_data()
    {
        QTest::addColumn<std::string>("arrived");
        QTest::addColumn<int>("asked");
        QTest::addColumn<std::string>("copied");
        QTest::newRow("nothing") << std::string() << 8 << std::string();
        QTest::newRow("fewer than asked") << std::string("1.01\r") << 8 << std::string("1.01\r");
        QTest::newRow("more than asked") << std::string("K7 V1.01\r") << 4 << std::string("K7 V");
        QTest::newRow("nothing asked") << std::string("abc") << 0 << std::string();
    }

    void readTakesOnlyWhatArrived()
    {
        QFETCH(std::string, arrived);
        QFETCH(int, asked);
        QFETCH(std::string, copied);
        comm().open();
        QCOMPARE(comm().inputQueueCount(), 0);
        QVERIFY(cableSends(m_testbed->masterFd(), arrived));
        QTRY_COMPARE(comm().inputQueueCount(), int(arrived.size()));

        std::string buffer(16, '#');
        QCOMPARE(comm().read(buffer.data(), asked), int(copied.size()));
        QCOMPARE(buffer.substr(0, copied.size()), copied);
        QCOMPARE(buffer.substr(copied.size()), std::string(16 - copied.size(), '#'));
        QCOMPARE(comm().inputQueueCount(), int(arrived.size() - copied.size()));
    }

    // A reply longer than its reader asked for, or bytes the cable sent while nobody had
    // the port open, are still in the pseudo-terminal at the next open; read there, they
    // would be taken for the start of the first reply.
    void openStartsWithAnEmptyInputQueue_data()
    {
        QTest::addColumn<bool>("sentWhileOpen");
        QTest::newRow("left unread by the previous open") << true;
        QTest::newRow("sent while the port was closed") << false;
    }

    void openStartsWithAnEmptyInputQueue()
    {
        QFETCH(bool, sentWhileOpen);
        const std::string stale = "OFF\r05.2V\r";
        if (sentWhileOpen) {
            comm().open();
            QVERIFY(cableSends(m_testbed->masterFd(), stale));
            QTRY_COMPARE(comm().inputQueueCount(), int(stale.size()));
            comm().close();
        } else {
            QVERIFY(cableSends(m_testbed->masterFd(), stale));
        }

        comm().open();
        QCOMPARE(comm().inputQueueCount(), 0);
        std::string buffer(8, '#');
        QCOMPARE(comm().read(buffer.data(), 8), 0);

        // The next reply is read as the cable sent it.
        QVERIFY(cableSends(m_testbed->masterFd(), "USBRV60\r"));
        QTRY_COMPARE(comm().inputQueueCount(), 8);
        QCOMPARE(comm().read(buffer.data(), 8), 8);
        QCOMPARE(buffer, std::string("USBRV60\r"));
    }

    void writeReachesCable()
    {
        comm().open();
        QCOMPARE(comm().write("m9", 2), 2);
        QCOMPARE(m_testbed->readFromCable(2), std::string("m9"));
        QTRY_COMPARE(comm().outputQueueCount(), 0);
        QCOMPARE(comm().write("mX", 0), 0);
    }

    void writeTimesOutWhenDriverTakesNoMore()
    {
        comm().writeTimeoutMs = 50;
        comm().open();
        // The cable end reads nothing, so the pseudo-terminal fills up long before this.
        const std::string flood(1 << 20, 'x');
        QCOMPARE(comm().write(flood.data(), int(flood.size())), -1);
    }

    void closeDropsUnsentOutput()
    {
        // The cable end takes nothing: the port's output fills up until a write times out,
        // as when an adapter stalls. Closing must not wait for that output to drain.
        comm().writeTimeoutMs = 50;
        comm().open();
        const std::string flood(1 << 20, 'x');
        QCOMPARE(comm().write(flood.data(), int(flood.size())), -1);
        int delivered = 0;  // bytes the cable end had already taken in
        QCOMPARE(ioctl(m_testbed->masterFd(), FIONREAD, &delivered), 0);

        QElapsedTimer closing;
        closing.start();
        comm().close();
        QVERIFY2(closing.elapsed() < 5000, "Close waited for the output to drain");

        // What was still on its way never reaches the cable.
        QCOMPARE(m_testbed->readFromCable(int(flood.size()), 200).size(), size_t(delivered));
    }

    void closedPortRaises_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("Write") << "Write";
        QTest::newRow("Read") << "Read";
        QTest::newRow("SetDtr") << "SetDtr";
    }

    void closedPortRaises()
    {
        QFETCH(QString, operation);
        char buffer[4] = {'#', '#', '#', '#'};
        const QString raised = failureOf([&] {
            if (operation == "Write")
                comm().write("mI", 2);
            else if (operation == "Read")
                comm().read(buffer, 4);
            else
                comm().setDtr(false);
        });
        QCOMPARE(raised, failure("Port not open, unable to complete operation (Error: -1) ", -1));
        QCOMPARE(std::string(buffer, 4), std::string("####"));
    }

    void closedPortReportsNothing()
    {
        QCOMPARE(comm().inputQueueCount(), -1);
        QCOMPARE(comm().outputQueueCount(), -1);
        QVERIFY(!comm().isDsrOn());
        comm().open();
        comm().close();
        QCOMPARE(comm().inputQueueCount(), -1);
        QCOMPARE(comm().outputQueueCount(), -1);
        QVERIFY(!comm().isDsrOn());
    }

    void outputLinesHeldOff()
    {
        // Opening a serial port raises DTR and RTS; the component drops both at once.
        comm().open();
        QVERIFY(!m_testbed->lines().dtr());
        QVERIFY(!m_testbed->lines().rts());
        comm().setDtr(true);
        QVERIFY(m_testbed->lines().dtr());
        comm().setDtr(false);
        QVERIFY(!m_testbed->lines().dtr());
        QVERIFY(!m_testbed->lines().rts());
    }

    void linesOffBeforeTheFirstCommand()
    {
        // Opening raises DTR and RTS before the program can act (the kernel does it in
        // open() itself); the component drops both before Open returns, so a command sent
        // at once reaches the cable with both off, and nothing raises them again.
        auto cable = m_testbed->plugInCable();
        comm().open();
        QCOMPARE(comm().write("mI", 2), 2);
        QVERIFY(cable->waitForCommands(1, std::chrono::seconds(5)));
        comm().close();

        const std::vector<sim::ReceivedCommand> received = cable->received();
        QCOMPARE(received.size(), size_t(1));
        QVERIFY(!received[0].dtrOn);
        QVERIFY(!received[0].rtsOn);
        const std::vector<sim::LineChange> changes = cable->cable().lineChanges();
        QCOMPARE(changes.size(), size_t(2));
        QVERIFY(changes[0].dtrOn && changes[0].rtsOn);    // the raise at open
        QVERIFY(!changes[1].dtrOn && !changes[1].rtsOn);  // dropped by the component
        QVERIFY(changes[1].time <= received[0].time);
    }

    // Each line is read from the device when asked.
    void linesFollowDevice()
    {
        comm().open();
        QVERIFY(!comm().isDsrOn());
        QVERIFY(!comm().isCtsOn());
        m_testbed->lines().setDeviceLines(true, false);
        QVERIFY(comm().isDsrOn());
        QVERIFY(!comm().isCtsOn());
        m_testbed->lines().setDeviceLines(false, true);
        QVERIFY(!comm().isDsrOn());
        QVERIFY(comm().isCtsOn());
        comm().close();
        QVERIFY(!comm().isCtsOn());
    }

    void unpluggedPort()
    {
        comm().open();
        m_testbed->unplug();
        // A line that cannot be read is no "off".
        QCOMPARE(failureOf([&] { comm().isDsrOn(); }), failure("Error reading the DSR line (Error: 5) ", EIO));
        QCOMPARE(failureOf([&] { comm().isCtsOn(); }), failure("Error reading the CTS line (Error: 5) ", EIO));
        QCOMPARE(failureOf([&] { comm().setDtr(false); }),
                 failure("Error setting the DTR line (Error: 5) ", EIO));
        QCOMPARE(failureOf([&] { comm().write("mI", 2); }),
                 failure("Write error (Error: 5) ", EIO));
        char buffer[4] = {'#', '#', '#', '#'};
        QCOMPARE(comm().read(buffer, 4), 0);
        QCOMPARE(std::string(buffer, 4), std::string("####"));
        // A port that cannot tell its queues is not waited for.
        const Clock::time_point start = Clock::now();
        QVERIFY(!comm().drainOutput(start + std::chrono::seconds(5)));
        QVERIFY2(msSince(start) < 2500, qPrintable(QString("%1 ms").arg(msSince(start))));
        QVERIFY(comm().isOpen());
        comm().close();
        QVERIFY(!comm().isOpen());
        // umockdev's preload may keep its own copy of a descriptor whose device was removed.
        m_umockdevFds = 1;
    }

    // Unplugged in the middle of a wait for a reply: the wait ends by its deadline, with
    // what had come before, and does not spin (it sleeps in the component).
    void unpluggedDuringAWaitForInput()
    {
        comm().open();
        std::thread pullOut([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            cableSends(m_testbed->masterFd(), "US");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            m_testbed->unplug();
        });
        const Clock::time_point start = Clock::now();
        std::clock_t cpuStart = std::clock();
        const int queued = comm().waitForInput(8, start + std::chrono::milliseconds(600));
        const double cpuMs = double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC;
        pullOut.join();
        QVERIFY2(queued == 2 || queued == -1, qPrintable(QString::number(queued)));
        QVERIFY2(msSince(start) < 2500, qPrintable(QString("%1 ms").arg(msSince(start))));
        QVERIFY2(cpuMs < 300, qPrintable(QString("%1 ms of CPU in the wait").arg(cpuMs)));
        comm().close();
        m_umockdevFds = 1;
    }

    void waitForInputEndsWhenTheBytesAreIn_data()
    {
        QTest::addColumn<Sending>("sending");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<bool>("reading");   // read() with a deadline, else waitForInput()
        QTest::addColumn<int>("result");     // what the call returns
        QTest::addColumn<int>("atLeastMs");  // it returns no earlier
        QTest::addColumn<bool>("early");     // and well before its deadline
        for (const bool reading : {false, true}) {
            const char* call = reading ? "read" : "waitForInput";
            QTest::addRow("%s: the reply comes at once later", call)
                << Sending{{150, "USBRV60\r"}} << 8 << 5000 << reading << 8 << 140 << true;
            QTest::addRow("%s: the reply comes in two parts", call)
                << Sending{{100, "USB"}, {250, "RV60\r"}} << 8 << 5000 << reading << 8 << 240 << true;
            QTest::addRow("%s: fewer bytes than asked, until the deadline", call)
                << Sending{{50, "OFF"}} << 4 << 400 << reading << 3 << 400 << false;
            QTest::addRow("%s: nothing comes", call) << Sending{} << 1 << 300 << reading << 0 << 300 << false;
            QTest::addRow("%s: more than asked", call)
                << Sending{{100, "K7 V1.01\r"}} << 4 << 5000 << reading << (reading ? 4 : 9) << 90 << true;
        }
    }

    // A wait for input blocks until the bytes asked for are in, and no longer; the bytes
    // stay queued for the read (waitForInput takes none), and only the bytes asked for are
    // read (read with a deadline).
    void waitForInputEndsWhenTheBytesAreIn()
    {
        QFETCH(Sending, sending);
        QFETCH(int, count);
        QFETCH(int, deadlineMs);
        QFETCH(bool, reading);
        QFETCH(int, result);
        QFETCH(int, atLeastMs);
        QFETCH(bool, early);
        std::string sent;
        for (const auto& part : sending)
            sent += part.second;
        comm().open();
        std::string buffer(16, '#');
        int returned = 0;
        const Clock::time_point start = Clock::now();
        {
            CableSends cable(m_testbed->masterFd(), sending);
            const auto deadline = start + std::chrono::milliseconds(deadlineMs);
            returned = reading ? comm().read(buffer.data(), count, deadline) : comm().waitForInput(count, deadline);
        }
        const double took = msSince(start);
        QCOMPARE(returned, result);
        QVERIFY2(took >= atLeastMs, qPrintable(QString("%1 ms").arg(took)));
        if (early)
            QVERIFY2(took < deadlineMs / 2, qPrintable(QString("%1 ms").arg(took)));
        if (reading) {
            QCOMPARE(buffer.substr(0, std::size_t(result)), sent.substr(0, std::size_t(result)));
            QCOMPARE(buffer.substr(std::size_t(result)), std::string(16 - std::size_t(result), '#'));
        }
        // What is left is read as it came.
        const std::string left = sent.substr(std::size_t(reading ? result : 0));
        QTRY_COMPARE(comm().inputQueueCount(), int(left.size()));
        std::string rest(16, '#');
        QCOMPARE(comm().read(rest.data(), 16), int(left.size()));
        QCOMPARE(rest.substr(0, left.size()), left);
    }

    void drainEndsWhenTheOutputQueueIsEmpty_data()
    {
        QTest::addColumn<int>("emptyAfterMs");  // -1: never
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<bool>("drained");
        QTest::addColumn<int>("atLeastMs");
        QTest::addColumn<bool>("early");
        QTest::newRow("empties later") << 150 << 5000 << true << 140 << true;
        QTest::newRow("empty already") << 0 << 5000 << true << 0 << true;
        QTest::newRow("never empties: until the deadline") << -1 << 300 << false << 300 << false;
    }

    // The drain blocks until the driver's output queue is empty, and no longer. (A
    // pseudo-terminal hands every byte on at once: the adapter's queue is the testbed's.)
    void drainEndsWhenTheOutputQueueIsEmpty()
    {
        QFETCH(int, emptyAfterMs);
        QFETCH(int, deadlineMs);
        QFETCH(bool, drained);
        QFETCH(int, atLeastMs);
        QFETCH(bool, early);
        comm().open();
        QCOMPARE(comm().write("mU", 2), 2);
        const Clock::time_point start = Clock::now();
        const auto emptyAt = start + std::chrono::milliseconds(emptyAfterMs);
        m_testbed->lines().setOutputQueue([emptyAfterMs, emptyAt] {
            return emptyAfterMs < 0 || Clock::now() < emptyAt ? 2 : 0;
        });
        const bool result = comm().drainOutput(start + std::chrono::milliseconds(deadlineMs));
        const double took = msSince(start);
        m_testbed->lines().setOutputQueue(nullptr);
        QCOMPARE(result, drained);
        QVERIFY2(took >= atLeastMs, qPrintable(QString("%1 ms").arg(took)));
        if (early)
            QVERIFY2(took < deadlineMs / 2, qPrintable(QString("%1 ms").arg(took)));
        QCOMPARE(m_testbed->readFromCable(2), std::string("mU"));
    }

    // A closed port has no queue to wait for: the waits return at once, whatever their time.
    void waitsOnAClosedPortReturnAtOnce()
    {
        const Clock::time_point start = Clock::now();
        QCOMPARE(comm().waitForInput(1, start + std::chrono::seconds(5)), -1);
        QVERIFY(!comm().drainOutput(start + std::chrono::seconds(5)));
        char buffer[1];
        QCOMPARE(failureOf([&] { comm().read(buffer, 1, start + std::chrono::seconds(5)); }),
                 failure("Port not open, unable to complete operation (Error: -1) ", -1));
        QVERIFY2(msSince(start) < 2500, qPrintable(QString("%1 ms").arg(msSince(start))));
    }

    void descriptorsGivenBack()
    {
        // Every way through Open and Close, many times over: a descriptor kept on any of
        // them would pile up.
        m_testbed->addPlainFile("tarvo_plain_file");
        auto other = makeComm();
        comm().open();
        comm().close();
        const int before = openFdCount();
        auto openFails = [](SerialPort& c) { return !failureOf([&] { c.open(); }).isEmpty(); };
        for (int i = 0; i < 30; ++i) {
            comm().open();
            QVERIFY(cableSends(m_testbed->masterFd(), "x"));
            QCOMPARE(comm().write("mU", 2), 2);
            QVERIFY(openFails(*other));  // busy
            comm().close();

            comm().setBaudRate(12345);  // the device is opened, a setting fails
            QVERIFY(openFails(comm()));
            comm().close();
            comm().setBaudRate(300);

            // (A missing node is left out: umockdev's preload leaks on every failed open.)
            for (const char* name : {"/dev/tarvo_plain_file", "/dev/.."}) {
                other->setDeviceName(name);
                QVERIFY(openFails(*other));
            }
            other->setDeviceName(SerialTestbed::devicePath());
        }
        QTRY_COMPARE_WITH_TIMEOUT(openFdCount(), before, 3000);
    }

    void destructorClosesPort()
    {
        {
            auto held = makeComm();
            held->open();
            QVERIFY(held->isOpen());
        }
        comm().open();
        QVERIFY(comm().isOpen());
    }
};

int main(int argc, char** argv)
{
    const int childStatus = runChildOpen(argc, argv);
    if (childStatus >= 0)
        return childStatus;
    QCoreApplication app(argc, argv);
    TestSerialPort test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serial_port.moc"

// What the tool does to the system around it: a port entry that is not a plain device
// name never reaches an open, the port is held exclusively and is not handed on to child
// programs while an operation runs, and nothing is written to disk.
#include "Activation.h"
#include "BoxWatch.h"
#include "CableRig.h"
#include "PortLock.h"
#include "ProcessProbes.h"
#include "UserOperations.h"

#include <QApplication>
#include <QtTest>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

using sim::Fault;
using namespace std::chrono_literals;

namespace {

// Fresh, empty directories that this process takes as its home, settings, data, cache and
// state places and as its working directory; set before the application object exists.
struct EmptyPlaces {
    std::string home;
    std::string runtime;
    std::string workingDirectory;
};
EmptyPlaces g_places;

std::string freshDirectory(const char* pattern)
{
    std::string path = (std::filesystem::temp_directory_path() / pattern).string();
    return mkdtemp(path.data()) ? path : std::string();
}

void pointUserPlacesAtEmptyDirectories()
{
    g_places.home = freshDirectory("tarvo-home-XXXXXX");
    g_places.runtime = freshDirectory("tarvo-runtime-XXXXXX");
    g_places.workingDirectory = freshDirectory("tarvo-cwd-XXXXXX");
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        setenv(name, g_places.home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", g_places.runtime.c_str(), 1);
    if (chdir(g_places.workingDirectory.c_str()) != 0)
        g_places.workingDirectory.clear();
}

// The pseudo-terminal behind a testbed port, as /proc/self/fd links name it.
QString terminalOf(CableRig& rig, const std::string& tty)
{
    char name[64] = {};
    if (ptsname_r(rig.testbed.masterFd(tty), name, sizeof name) != 0)
        return {};
    return QString::fromLatin1(name);
}

// Counts the opens of one file, whoever makes them.
class OpenWatch {
public:
    explicit OpenWatch(const QString& path)
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            m_watch = inotify_add_watch(m_fd, path.toLocal8Bit().constData(), IN_OPEN);
    }
    ~OpenWatch()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool watching() const { return m_watch >= 0; }

    int opensSoFar()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_OPEN)
                    ++m_opens;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return m_opens;
    }

private:
    int m_fd = -1;
    int m_watch = -1;
    int m_opens = 0;
};

// Activate as the window runs it, on the port named by an entry of the test's own
// making (the listing never gives such entries): through the window's channel, its waits
// and its boxes. The name goes out in its one-byte form, as the boxes show it.
core::CableRun activateOnEntry(MainWindow& window, const QString& entry)
{
    core::CableRun run;
    core::activate(window.cableChannel(), portNameAtFront(entry.toLatin1().toStdString()), run);
    QCoreApplication::processEvents();  // the window takes what the run reported
    return run;
}

}  // namespace

class SafetyTest : public QObject {
    Q_OBJECT
private slots:
    void entryThatIsNoDeviceNameIsNeverOpened_data();
    void entryThatIsNoDeviceNameIsNeverOpened();
    void portHeldExclusivelyAndNotInheritedDuringAnOperation();
    void nothingWrittenToDisk();
    void cleanupTestCase();
};

void SafetyTest::entryThatIsNoDeviceNameIsNeverOpened_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("portName");

    // Joined to "/dev/" as they stand, "../dev/ttyUSB0" and "./ttyUSB0" lead to the port
    // itself, ".", ".." and the empty name to a directory; the others to no file.
    QTest::newRow("the port's own name (the watch sees its open)") << "ttyUSB0 TARVO K7 on bus USB" << QString();
    QTest::newRow("back up and into /dev again") << "../dev/ttyUSB0 TARVO K7 on bus USB" << "../dev/ttyUSB0";
    QTest::newRow("this directory, then the port") << "./ttyUSB0" << "./ttyUSB0";
    QTest::newRow("out of /dev") << "../ttyUSB0 TARVO K7 on bus USB" << "../ttyUSB0";
    QTest::newRow("a full path") << "/dev/ttyUSB0 TARVO K7 on bus USB" << "/dev/ttyUSB0";
    QTest::newRow("a trailing slash") << "ttyUSB0/ TARVO K7 on bus USB" << "ttyUSB0/";
    QTest::newRow("the directory itself") << "." << ".";
    QTest::newRow("its parent") << ".. TARVO K7 on bus USB" << "..";
    QTest::newRow("an empty entry") << "" << "";
    QTest::newRow("a blank first") << " ttyUSB0 TARVO K7 on bus USB" << "";
    QTest::newRow("a tab in the name") << "ttyUSB0\tTARVO K7 on bus USB" << "ttyUSB0\tTARVO";
    QTest::newRow("a letter outside ASCII") << QString::fromUtf8("ttyUSB\u00e90") << QString::fromUtf8("ttyUSB\u00e90");
}

void SafetyTest::entryThatIsNoDeviceNameIsNeverOpened()
{
    QFETCH(QString, entry);
    QFETCH(QString, portName);
    const bool genuinePort = portName.isNull();

    CableRig rig;
    rig.cable().setRelay(operationsRelay);
    BoxWatch boxes(*rig.window);
    rig.showWindow();
    OpenWatch opens(terminalOf(rig, "ttyUSB0"));
    QVERIFY(opens.watching());
    const int descriptorsBefore = probes::nonSocketDescriptorCountAtRest();
    const core::CableRun run = activateOnEntry(*rig.window, entry);

    if (genuinePort) {
        QVERIFY(opens.opensSoFar() > 0);
        QVERIFY(run.detected);
        return;
    }
    QCOMPARE(boxes.messageTexts(),
             QStringList{QStringLiteral("Serial port %1 not available (maybe removed)...").arg(portName)});
    QCOMPARE(opens.opensSoFar(), 0);
    QCOMPARE(rig.commands(), QStringList());
    QVERIFY(!run.detected);
    QCOMPARE(leftBehind(*rig.window), QString());
    QCOMPARE(probes::nonSocketDescriptorCountAtRest(descriptorsBefore), descriptorsBefore);
}

// Looked at from inside an operation, while it waits for a late identity reply.
void SafetyTest::portHeldExclusivelyAndNotInheritedDuringAnOperation()
{
    CableRig rig;
    rig.cable().setRelay(operationsRelay);
    rig.cable().injectFault('I', Fault::late(200ms));
    BoxWatch boxes(*rig.window);
    rig.showWindow();
    const QString terminal = terminalOf(rig, "ttyUSB0");
    QVERIFY(!terminal.isEmpty());
    QVERIFY(probes::descriptorsOn(terminal.toStdString()).empty());

    bool looked = false;
    bool portOpen = false;
    bool otherProgramGotIt = true;
    int otherProgramError = 0;
    std::vector<int> toolDescriptors;
    std::vector<long> flags;
    // The first look at the window's messages once the run has the port open (the window
    // also looks at them while the open looks for other holders, before the port is open).
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, rig.window.get(), [&] {
        if (looked || !rig.window->model().state().busy || !rig.window->cableChannel().isOpen())
            return;
        poll.stop();
        looked = true;
        portOpen = rig.window->cableChannel().isOpen();
        // umockdev's thread borrows a copy of the descriptor for each ioctl of the
        // component; look again until only the tool's own is there.
        for (int look = 0; look < 100; ++look) {
            toolDescriptors = probes::descriptorsOn(terminal.toStdString());
            if (toolDescriptors.size() == 1)
                break;
            usleep(1000);
        }
        for (const int fd : toolDescriptors)
            flags.push_back(probes::descriptorFlags(fd));
        PortLock otherProgram("/dev/ttyUSB0");
        otherProgramGotIt = otherProgram.held();
        otherProgramError = otherProgram.error();
    });
    poll.start(0);
    rig.activate();

    QVERIFY(looked);
    QVERIFY(portOpen);
    QVERIFY(!otherProgramGotIt);
    QCOMPARE(otherProgramError, EWOULDBLOCK);
    QCOMPARE(int(toolDescriptors.size()), 1);
    QVERIFY2(flags.front() & O_CLOEXEC, qPrintable(QStringLiteral("flags 0%1").arg(flags.front(), 0, 8)));
    // The run itself went on undisturbed.
    QVERIFY(rig.window->model().state().detected);
    QCOMPARE(boxes.messageTexts(), QStringList());
    QVERIFY(probes::descriptorsOn(terminal.toStdString()).empty());
}

void SafetyTest::nothingWrittenToDisk()
{
    QVERIFY(!g_places.home.empty() && !g_places.runtime.empty() && !g_places.workingDirectory.empty());
    {
        CableRig rig;
        rig.cable().setRelay(operationsRelay);
        BoxWatch boxes(*rig.window);
        for (const UserOperation& operation : {UserOperation{UserOperation::Activate},
                                               UserOperation{UserOperation::SupplyChoice, 4},
                                               UserOperation{UserOperation::PowerOff}}) {
            QVERIFY(makeReady(rig, operation));
            start(rig, operation);
        }
        QVERIFY(!rig.cable().supplyOn());
        QCOMPARE(boxes.messageTexts() + boxes.errorTexts(), QStringList());
    }
    const auto below = [](const std::string& dir) {
        QStringList found;
        for (const std::string& entry : probes::entriesBelow(dir))
            found << QString::fromStdString(entry);
        return found;
    };
    QCOMPARE(below(g_places.home), QStringList());
    QCOMPARE(below(g_places.workingDirectory), QStringList());
    qInfo("runtime directory holds: [%s]", qPrintable(below(g_places.runtime).join(", ")));
}

void SafetyTest::cleanupTestCase()
{
    std::error_code ignored;
    for (const std::string& dir : {g_places.home, g_places.runtime, g_places.workingDirectory}) {
        if (!dir.empty())
            std::filesystem::remove_all(dir, ignored);
    }
}

int main(int argc, char** argv)
{
    pointUserPlacesAtEmptyDirectories();
    QApplication application(argc, argv);
    SafetyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_safety.moc"

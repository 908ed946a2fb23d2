// The command channel and the supply status reading through the real serial component
// on a umockdev port with the simulated cable. The whole suite runs under a locale that
// writes decimals with a comma, as many technicians' machines do.
#include "CableRig.h"
#include "GuidanceTexts.h"
#include "ModemLines.h"
#include "OpenFailure.h"
#include "SupplyStatus.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QtTest>

#include <algorithm>
#include <initializer_list>
#include <tuple>
#include <fcntl.h>
#include <cerrno>
#include <fstream>
#include <grp.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

using sim::Fault;

Q_DECLARE_METATYPE(sim::Fault)

namespace {
// Counts the looks at the pending window messages (each processing of them wakes the
// event dispatcher once).
class SliceCounter {
public:
    SliceCounter()
    {
        m_connection = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                                        [this] { ++count; });
    }
    ~SliceCounter() { QObject::disconnect(m_connection); }
    int count = 0;

private:
    QMetaObject::Connection m_connection;
};
}  // namespace

class CommandChannelTest : public QObject {
    Q_OBJECT
private slots:
    void openUsesThePortNameOfTheSelectedEntry_data();
    void openUsesThePortNameOfTheSelectedEntry();
    void writeTimeoutFollowsTheRate_data();
    void writeTimeoutFollowsTheRate();
    void stalledWriteGivesUpAfterTheWriteTimeout_data();
    void stalledWriteGivesUpAfterTheWriteTimeout();
    void openFailureMessages_data();
    void openFailureMessages();
    void permissionDeniedNamesTheFix_data();
    void permissionDeniedNamesTheFix();
    void refusedRateClosesThePort();
    void dtrIsOffAfterOpen();
    void waitsKeepProcessingWindowMessages_data();
    void waitsKeepProcessingWindowMessages();
    void openProcessesWindowMessagesWhileItLooksForHolders();
    void receiveReturnsAtOnceWhenTheReplyIsQueued();
    void sendWaitsNotForAnEmptyOrClosedOutputQueue();
    void sendOnAClosedPortFails();
    void lineChangeRunsTheStateRules();
    void readSupplyStatus_data();
    void readSupplyStatus();
};

void CommandChannelTest::openUsesThePortNameOfTheSelectedEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("device");
    QTest::newRow("name before the first blank") << "ttyUSB0 TARVO K7 on bus USB" << "/dev/ttyUSB0";
    QTest::newRow("entry without a blank") << "ttyUSB0" << "/dev/ttyUSB0";
}

void CommandChannelTest::openUsesThePortNameOfTheSelectedEntry()
{
    QFETCH(QString, entry);
    QFETCH(QString, device);
    CableRig rig;
    controlsOf(*rig.window).portList->replaceLines({"Select COM Port...", entry});
    controlsOf(*rig.window).portList->setSelectedIndex(1);

    QVERIFY(rig.openChosenPort(300));
    QCOMPARE(QString::fromStdString(rig.window->cableChannel().comm().deviceName()), device);
    QVERIFY(rig.window->cableChannel().isOpen());
    QCOMPARE(rig.window->cableChannel().comm().baudRate(), 300);
    rig.window->cableChannel().close();
    QVERIFY(!rig.window->cableChannel().isOpen());
    QVERIFY(rig.prompter.messages.isEmpty());
}

void CommandChannelTest::writeTimeoutFollowsTheRate_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("writeTimeout");
    QTest::newRow("999") << 999 << 2000;
    QTest::newRow("1000") << 1000 << 50;
    QTest::newRow("300") << 300 << 2000;
}

void CommandChannelTest::writeTimeoutFollowsTheRate()
{
    QFETCH(int, rate);
    QFETCH(int, writeTimeout);
    CableRig rig;
    rig.showWindow();
    rig.openChosenPort(rate);
    QCOMPARE(rig.window->cableChannel().comm().writeTimeoutMs, writeTimeout);
    rig.window->cableChannel().close();
}

// What the write time-out means on the line: a cable that stops taking bytes holds a
// write at 300 baud for two seconds, at 1000 baud and more only briefly; the window
// waits that long for the error and no longer.
void CommandChannelTest::stalledWriteGivesUpAfterTheWriteTimeout_data()
{
    // Rates the port takes: one it refuses (999, 1000) leaves it closed.
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("writeTimeout");
    QTest::newRow("300") << 300 << 2000;
    QTest::newRow("1200") << 1200 << 50;
}

void CommandChannelTest::stalledWriteGivesUpAfterTheWriteTimeout()
{
    QFETCH(int, rate);
    QFETCH(int, writeTimeout);
    CableRig rig;
    rig.showWindow();
    rig.port.reset();  // nothing reads the cable's end any more: the driver's queue fills up
    rig.openChosenPort(rate);
    const std::string flood(1 << 20, 'x');

    QElapsedTimer held;
    held.start();
    QCOMPARE(rig.window->cableChannel().comm().write(flood.data(), int(flood.size())), -1);
    const qint64 heldMs = held.elapsed();
    rig.window->cableChannel().close();

    // The component counts whole milliseconds: a little below the time-out is the time-out.
    // Above it, a loaded machine may add a little to the poll's wake-up; a quarter of a
    // second more (a fifth more for the long ones) would be a longer time-out.
    QVERIFY2(heldMs >= writeTimeout * 9 / 10, qPrintable(QString("held %1 ms").arg(heldMs)));
    QVERIFY2(heldMs < writeTimeout + std::max(250, writeTimeout / 5),
             qPrintable(QString("held %1 ms").arg(heldMs)));
}

void CommandChannelTest::openFailureMessages_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");
    QTest::newRow("node removed") << "removed" << "Serial port ttyUSB0 not available (maybe removed)...";
    QTest::newRow("held by another program") << "held" << "Serial port ttyUSB0 not available (maybe in used)...";
    QTest::newRow("rate refused") << "rate" << "Serial port ttyUSB0 is not able to communicate at 999 bauds...";
    QTest::newRow("not a device") << "file" << "Invalid device handle, access denied (Error: -1) ";
    QTest::newRow("name with a path") << "path" << "Serial port ../ttyUSB0 not available (maybe removed)...";
}

void CommandChannelTest::openFailureMessages()
{
    QFETCH(QString, situation);
    QFETCH(QString, message);
    CableRig rig;
    rig.showWindow();
    int rate = 300;
    int holder = -1;
    if (situation == "removed") {
        rig.port->unplug();
    } else if (situation == "held") {
        holder = ::open("/dev/ttyUSB0", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(holder >= 0);
        QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
    } else if (situation == "rate") {
        rate = 999;
    } else if (situation == "file") {
        // A plain file where a device node should be.
        std::ofstream(rig.testbed.rootDir() + "/dev/ttyFILE") << "not a tty";
        controlsOf(*rig.window).portList->replaceLines({"Select COM Port...", "ttyFILE on bus USB"});
        controlsOf(*rig.window).portList->setSelectedIndex(1);
    } else if (situation == "path") {
        controlsOf(*rig.window).portList->replaceLines({"Select COM Port...", "../ttyUSB0 on bus USB"});
        controlsOf(*rig.window).portList->setSelectedIndex(1);
    }

    const bool opened = rig.openChosenPort(rate);
    QVERIFY(!opened);
    QCOMPARE(rig.prompter.messageTexts(), QStringList{message});
    QCOMPARE(rig.prompter.messages.at(0).caption, QStringLiteral("Tarvo_K7_Power"));
    rig.window->cableChannel().close();
    QVERIFY(!rig.window->cableChannel().isOpen());
    if (holder >= 0)
        ::close(holder);
}

void CommandChannelTest::permissionDeniedNamesTheFix_data()
{
    QTest::addColumn<bool>("rootGroup");
    QTest::addColumn<unsigned>("mode");
    QTest::addColumn<bool>("joiningHelps");
    QTest::newRow("group may read and write") << false << 0660u << true;
    QTest::newRow("group may only read") << false << 0640u << false;
    QTest::newRow("owner only") << false << 0600u << false;
    QTest::newRow("root's group") << true << 0660u << false;
}

// The advice comes from the node itself: its group, when joining that group would let the
// user read and write the port; otherwise (and always as well) the tool's device rule.
void CommandChannelTest::permissionDeniedNamesTheFix()
{
    QFETCH(bool, rootGroup);
    QFETCH(unsigned, mode);
    QFETCH(bool, joiningHelps);
    CableRig rig;
    // A group of ordinary users: this user's own, or under root the usual one for serial ports.
    const group* users = getgid() != 0 ? getgrgid(getgid()) : getgrnam("dialout");
    QVERIFY(users);
    const std::string groupName = users->gr_name;
    const gid_t gid = rootGroup ? 0 : users->gr_gid;
    const std::string node = rig.testbed.rootDir() + "/dev/ttyUSB0";  // lands on the pseudo-terminal
    if (chown(node.c_str(), geteuid(), gid) != 0)
        QSKIP("cannot give the node that group here (not root)");
    QCOMPARE(chmod(node.c_str(), mode), 0);

    const serial::SerialError denied(serial::SerialFault::PermissionDenied, serial::serialErrorMessage("Error accessing specified device", EACCES),
                             EACCES);
    const QString header = QStringLiteral("Serial port ttyUSB0 not available (permission denied)...\n");
    const QString expected =
        joiningHelps ? header + QStringLiteral("Add your user to the group %1, which owns /dev/ttyUSB0, then log in "
                                               "again, or install the device rule 60-tarvo-k7.rules and plug the "
                                               "cable in again.")
                                    .arg(QString::fromStdString(groupName))
                     : header + QStringLiteral("Install the device rule 60-tarvo-k7.rules and plug the cable in again.");
    QCOMPARE(QString::fromStdString(core::openFailureMessage(denied, "ttyUSB0", "/dev/ttyUSB0", 300)), expected);
}

void CommandChannelTest::refusedRateClosesThePort()
{
    CableRig rig;
    rig.showWindow();
    QVERIFY(!rig.openChosenPort(999));
    QVERIFY(!rig.window->cableChannel().isOpen());
    QTRY_COMPARE(rig.testbed.modemLines("ttyUSB0")->openCount(), 0);
}

void CommandChannelTest::dtrIsOffAfterOpen()
{
    CableRig rig;
    rig.showWindow();
    QVERIFY(rig.openChosenPort(300));
    QVERIFY(!rig.port->dtr());
    QVERIFY(!rig.port->rts());
    rig.window->cableChannel().close();
}

void CommandChannelTest::waitsKeepProcessingWindowMessages_data()
{
    QTest::addColumn<int>("budget");
    QTest::newRow("76 ms") << 76;
    QTest::newRow("166 ms") << 166;
    QTest::newRow("266 ms") << 266;
    QTest::newRow("300 ms") << 300;
    QTest::newRow("500 ms") << 500;
}

// Nothing comes: the window's messages are processed at the start of the wait and then at
// least every 20 ms, and the wait blocks in between rather than spinning over them.
void CommandChannelTest::waitsKeepProcessingWindowMessages()
{
    QFETCH(int, budget);
    CableRig rig;
    rig.showWindow();
    controlsOf(*rig.window).portRefreshTimer->stop();
    QVERIFY(rig.openChosenPort(300));
    SliceCounter counter;
    rig.window->cableChannel().pause(budget);
    const int atLeast = (budget + 19) / 20;
    const int atMost = budget / 10 + 1;
    QVERIFY2(counter.count >= atLeast && counter.count <= atMost,
             qPrintable(QString("%1 looks at the messages, %2 to %3 wanted").arg(counter.count).arg(atLeast).arg(atMost)));
    rig.window->cableChannel().close();
}

// The look for other programs that hold the device takes tens of milliseconds on a busy
// machine: it runs aside, and the window's messages go on meanwhile.
void CommandChannelTest::openProcessesWindowMessagesWhileItLooksForHolders()
{
    CableRig rig;
    rig.showWindow();
    controlsOf(*rig.window).portRefreshTimer->stop();
    QCoreApplication::processEvents();
    bool delivered = false;
    QMetaObject::invokeMethod(qApp, [&delivered] { delivered = true; }, Qt::QueuedConnection);
    SliceCounter counter;
    QVERIFY(rig.openChosenPort(300));
    QVERIFY(delivered);
    QVERIFY(counter.count >= 1);
    rig.window->cableChannel().close();
}

void CommandChannelTest::receiveReturnsAtOnceWhenTheReplyIsQueued()
{
    CableRig rig;
    rig.showWindow();
    QVERIFY(rig.openChosenPort(300));
    rig.window->cableChannel().send("mI", 2);
    QVERIFY(rig.port->waitForCommands(1, std::chrono::seconds(2)));
    QTRY_COMPARE(rig.window->cableChannel().comm().inputQueueCount(), 8);

    SliceCounter counter;
    std::string reply(8, ' ');
    QCOMPARE(rig.window->cableChannel().receive(500, reply), 8);
    QCOMPARE(counter.count, 0);
    QCOMPARE(QString::fromStdString(reply), QStringLiteral("USBRV60\r"));
    rig.window->cableChannel().close();
}

// A send waits for the output queue to drain: not at all when it is empty, nor on a closed
// port, which has no queue to drain (the send fails at once).
void CommandChannelTest::sendWaitsNotForAnEmptyOrClosedOutputQueue()
{
    CableRig rig;
    rig.showWindow();
    SliceCounter closedCounter;
    QVERIFY_THROWS_EXCEPTION(serial::SerialError, rig.window->cableChannel().send("mI", 2));
    QCOMPARE(closedCounter.count, 0);

    QVERIFY(rig.openChosenPort(300));
    SliceCounter openCounter;
    rig.window->cableChannel().send("mI", 2);
    QCOMPARE(openCounter.count, 0);
    QVERIFY(rig.port->waitForCommands(1, std::chrono::seconds(2)));
    QCOMPARE(rig.commands(), QStringList{"mI"});
    rig.window->cableChannel().close();
}

void CommandChannelTest::sendOnAClosedPortFails()
{
    CableRig rig;
    rig.cable().setRelay(sim::Relay::Phase2Unpowered);
    rig.showWindow();
    rig.activate();
    QVERIFY(rig.window->model().state().detected);
    QCOMPARE(rig.panel(powerPanel), QStringLiteral(" Power  ON"));
    rig.cable().clearRecord();
    try {
        rig.window->cableChannel().send("mA", 2);
        QFAIL("the send did not fail");
    } catch (const serial::SerialError& failure) {
        QCOMPARE(QString::fromLatin1(failure.what()), QStringLiteral(" Error while sending byte on serial port"));
        QCOMPARE(failure.errorCode, 0);
    }
    QVERIFY(!rig.window->model().state().detected);
    QCOMPARE(rig.panel(powerPanel), QStringLiteral(" ---"));  // the state rules ran
    QVERIFY(controlsOf(*rig.window).powerOffButton->isEnabled());  // the supply Activate switched on may be on
    QVERIFY(rig.commands().isEmpty());
}

// A change of the DSR or CTS line while a wait runs the state rules: the expert controls
// that the reveal enabled without a detected cable are disabled again.
void CommandChannelTest::lineChangeRunsTheStateRules()
{
    CableRig rig;
    rig.showWindow();
    QVERIFY(rig.openChosenPort(300));
    core::CommandChannel& channel = rig.window->cableChannel();
    const WindowControls controls = controlsOf(*rig.window);
    channel.pause(50);  // the lines as they are
    rig.revealExpertControls();
    QVERIFY(controls.resetButton->isEnabled());
    channel.pause(50);
    QVERIFY(controls.resetButton->isEnabled());  // nothing changed
    rig.port->setDsr(true);
    channel.pause(100);
    QVERIFY(!controls.resetButton->isEnabled());
    rig.revealExpertControls();
    QVERIFY(controls.resetButton->isEnabled());
    rig.port->setCts(true);
    channel.pause(100);
    QVERIFY(!controls.resetButton->isEnabled());
    channel.close();
}

void CommandChannelTest::readSupplyStatus_data()
{
    QTest::addColumn<QString>("preset");       // supply command sent before, or empty
    QTest::addColumn<double>("measured");      // what pin 9 shows with the supply on
    QTest::addColumn<char>("faultLetter");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("outcome");      // "true", "false" or the conversion error
    QTest::addColumn<QString>("powerState");   // the state read, as the panel shows it; empty: none
    QTest::addColumn<QString>("voltageText");  // the value read, as the panel shows it; empty: none
    QTest::addColumn<int>("selectedAfter");  // from no option checked; the model's table has the others
    QTest::addColumn<QString>("commands");

    // Which option the reading leaves checked, from any option, is the model's table
    // (test_window_model); here the window starts with none checked.
    const Fault none = Fault::append("");
    QTest::newRow("OFF selects Stop") << "" << 0.0 << 'x' << none << "true" << "OFF" << " 0.0V" << 0 << "mA mU";
    for (const auto& [preset, volts, text] : std::initializer_list<std::tuple<const char*, double, const char*>>{
             {"m4", 3.9, " 3.9V"}, {"m4", 4.0, " 4.0V"}, {"m6", 5.1, " 5.1V"}, {"m5", 5.0, " 5.0V"},
             {"m8", 6.9, " 6.9V"}, {"m9", 9.0, " 9.0V"}, {"m9", 1.0, " 1.0V"}, {"m9", 10.4, "10.4V"}}) {
        QTest::addRow("%s V with the supply on", text) << preset << volts << 'x' << none << "true" << " ON"
                                                       << text << -1 << "mA mU";
    }
    QTest::newRow("state reply of 3 bytes") << "m9" << 10.4 << 'A' << Fault::truncate(3) << "false" << ""
                                            << "" << -1 << "mA";
    // The value in the four characters that came still counts for the supply choice.
    QTest::newRow("voltage reply of 5 bytes") << "m4" << 3.9 << 'U' << Fault::truncate(5) << "false" << " ON"
                                              << " 3.9V" << -1 << "mA mU";
    QTest::newRow("no voltage reply")
        << "m4" << 3.9 << 'U' << Fault::silence()
        << "No voltage reading came from the cable. Check its connection, then try again." << "" << "" << -1
        << "mA mU";
}

void CommandChannelTest::readSupplyStatus()
{
    QFETCH(QString, preset);
    QFETCH(double, measured);
    QFETCH(char, faultLetter);
    QFETCH(Fault, fault);
    QFETCH(QString, outcome);
    QFETCH(QString, powerState);
    QFETCH(QString, voltageText);
    QFETCH(int, selectedAfter);
    QFETCH(QString, commands);

    CableRig rig;
    rig.cable().setPoweredReading(measured, false);
    if (!preset.isEmpty())
        rig.presetSupply(preset.toStdString());
    if (faultLetter != 'x')
        rig.cable().injectFault(faultLetter, fault);
    rig.showWindow();

    QVERIFY(rig.openChosenPort(300));
    rig.window->cableChannel().comm().setDtr(false);
    core::StatusRead read;
    QString result;
    try {
        read = core::readSupplyStatus(rig.window->cableChannel());
        result = read.complete ? "true" : "false";
    } catch (const std::exception& failure) {
        result = QString::fromLatin1(failure.what());
    }
    rig.window->cableChannel().close();

    QCOMPARE(result, outcome);
    QCOMPARE(read.state ? QString::fromStdString(core::supplyStateWord(*read.state)).rightJustified(3) : QString(),
             powerState);
    QCOMPARE(read.volts ? QString::fromStdString(core::voltsText(*read.volts)).rightJustified(5) : QString(),
             voltageText);
    QCOMPARE(rig.window->model().state().supplyChoice, selectedAfter);
    QCOMPARE(controlsOf(*rig.window).supplyChoices->selectedIndex(), selectedAfter);
    QCOMPARE(rig.commands().join(' '), commands);
    QVERIFY(rig.prompter.errors.isEmpty());  // the program's own selection started no operation
}

int main(int argc, char* argv[])
{
    // A decimal comma in the user's locale must not change how replies are read.
    qputenv("LC_ALL", "de_DE.UTF-8");
    QApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    CommandChannelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_command_channel.moc"

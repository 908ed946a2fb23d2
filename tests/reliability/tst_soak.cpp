// A thousand operations in random order against a cable that now and then misbehaves:
// every operation tidies up after itself, only the expected failures are reported, and
// neither the descriptors nor the memory of the process grow.
//
// The random sequence comes from a fixed seed (TARVO_SOAK_SEED overrides it); every
// failure message names the seed and the step. The cable answers at once (no 300-baud
// pace) and late replies are rare and short, so the run takes a few minutes.
//
// Left out here, and covered by the fault matrix: pulling the cable out (each replug
// needs a new port name, and the testbed keeps a descriptor for every port that went) and
// replies longer than they should be (the bytes beyond a reply stay in the
// pseudo-terminal and would shift every later reply).
#include "BoxWatch.h"
#include "CableRig.h"
#include "PortLock.h"
#include "ProcessProbes.h"
#include "UserOperations.h"

#include <QApplication>
#include <QRegularExpression>
#include <QtTest>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>

using sim::Fault;

namespace {

constexpr std::uint32_t defaultSeed = 20240611u;
constexpr int operationCount = 1000;
constexpr int warmUpOperations = 50;
constexpr long allowedGrowthKb = 1024;

const QString portInUse = QStringLiteral("Serial port ttyUSB0 not available (maybe in used)...");
const QString sendFailed = QStringLiteral(" Error while sending byte on serial port");
const QRegularExpression notANumber(QStringLiteral(
    "^(No voltage reading came from the cable|The cable's voltage reading '.{4,16}' is not a number)\\. "
    "Check its connection, then try again\\.$"));

std::uint32_t soakSeed()
{
    if (const char* text = std::getenv("TARVO_SOAK_SEED"))
        return std::uint32_t(std::strtoul(text, nullptr, 10));
    return defaultSeed;
}

// What goes wrong for the next operation, if anything.
struct Disturbance {
    QString name = QStringLiteral("no fault");
    bool lockPort = false;
    char letter = 0;  // 0: the next reply of any command
    Fault fault = Fault::silence();
    int skip = 0;
    bool injects = false;
};

int replyLength(char letter)
{
    switch (letter) {
    case 'I':
        return 8;
    case 'V':
    case 'U':
        return 6;
    default:
        return 4;  // "mA", and the shortest reply when any command's next reply is hit
    }
}

class DisturbanceSource {
public:
    explicit DisturbanceSource(std::mt19937& random) : m_random(random) {}

    Disturbance next()
    {
        if (m_scripted < int(warmUpScript().size()))
            return warmUpScript().at(std::size_t(m_scripted++));
        Disturbance disturbance;
        const int roll = below(100);
        if (roll < 50)
            return disturbance;
        if (roll < 52) {
            disturbance.name = QStringLiteral("port locked by another program");
            disturbance.lockPort = true;
            return disturbance;
        }
        static const char letters[] = {'I', 'V', 'A', 'U'};
        disturbance.letter = below(2) == 0 ? 0 : letters[below(4)];
        disturbance.skip = disturbance.letter ? below(2) : 0;
        disturbance.injects = true;
        const int length = replyLength(disturbance.letter);
        if (roll < 56) {
            const int delayMs = 20 + below(101);
            disturbance.fault = Fault::late(std::chrono::milliseconds(delayMs));
            disturbance.name = QStringLiteral("reply %1 ms late").arg(delayMs);
        } else if (roll < 71) {
            disturbance.fault = Fault::silence();
            disturbance.name = QStringLiteral("no reply");
        } else if (roll < 86) {
            const int kept = below(length);
            disturbance.fault = Fault::truncate(std::size_t(kept));
            disturbance.name = QStringLiteral("reply cut to %1 bytes").arg(kept);
        } else {
            const std::string garbage = garbageOf(1 + below(length));
            disturbance.fault = Fault::replace(garbage);
            disturbance.name = QStringLiteral("reply replaced by \"%1\"").arg(QString::fromLatin1(garbage.c_str()));
        }
        if (disturbance.letter)
            disturbance.name += QStringLiteral(" on m%1 (after %2 good)").arg(disturbance.letter).arg(disturbance.skip);
        else
            disturbance.name += QStringLiteral(" on the next reply");
        return disturbance;
    }

private:
    // The first operations meet every kind of failure once, so that the code each one
    // runs has been paged in before memory is first measured.
    static const std::vector<Disturbance>& warmUpScript()
    {
        static const std::vector<Disturbance> script = [] {
            auto fault = [](const char* name, char letter, Fault kind) {
                Disturbance disturbance;
                disturbance.name = QString::fromLatin1(name);
                disturbance.letter = letter;
                disturbance.fault = kind;
                disturbance.injects = true;
                return disturbance;
            };
            Disturbance locked;
            locked.name = QStringLiteral("port locked by another program");
            locked.lockPort = true;
            using namespace std::chrono_literals;
            return std::vector<Disturbance>{
                locked,
                fault("no voltage reply (warm-up)", 'U', Fault::silence()),
                fault("no reply (warm-up)", 0, Fault::silence()),
                fault("state reply cut to 3 bytes (warm-up)", 'A', Fault::truncate(3)),
                fault("identity garbled (warm-up)", 'I', Fault::replace("USBRV6O\r")),
                fault("reply 60 ms late (warm-up)", 0, Fault::late(60ms)),
            };
        }();
        return script;
    }

    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(m_random); }

    std::string garbageOf(int length)
    {
        static const char alphabet[] = "0123456789. VONFUSBRx\r";
        std::string text;
        for (int i = 0; i < length; ++i)
            text += alphabet[below(int(sizeof alphabet) - 1)];
        return text;
    }

    std::mt19937& m_random;
    int m_scripted = 0;
};

// The operations the user can start right now.
QList<UserOperation> startableOperations(MainWindow& window)
{
    QList<UserOperation> startable;
    for (const UserOperation& operation : allUserOperations()) {
        if (operation.kind == UserOperation::CloseWithSupplyOn) {
            if (controlsOf(window).powerOffButton->isEnabled())
                startable.append(operation);
            continue;
        }
        QWidget* control = operation.control(window);
        const bool alreadyChosen = operation.kind == UserOperation::SupplyChoice
                                   && controlsOf(window).supplyChoices->selectedIndex() == operation.item;
        if (control->isVisible() && control->isEnabled() && !alreadyChosen)
            startable.append(operation);
    }
    return startable;
}

// Boxes other than the failures these disturbances can cause.
QStringList unexpectedBoxes(const BoxWatch& boxes)
{
    QStringList unexpected;
    for (const QString& text : boxes.messageTexts()) {
        if (!text.startsWith(portInUse))  // the holders may be named after it
            unexpected << QStringLiteral("message box \"%1\"").arg(text);
    }
    for (const QString& text : boxes.errorTexts()) {
        if (text != sendFailed && !notANumber.match(text).hasMatch())
            unexpected << QStringLiteral("error box \"%1\"").arg(text);
    }
    return unexpected;
}

QString memoryFigures()
{
    return QStringLiteral("VmRSS %1 kB (RssAnon %2, RssFile %3)")
        .arg(probes::residentKb())
        .arg(probes::statusKb("RssAnon"))
        .arg(probes::statusKb("RssFile"));
}

}  // namespace

class SoakTest : public QObject {
    Q_OBJECT
private slots:
    void thousandOperationsUnderRandomFaults();
};

void SoakTest::thousandOperationsUnderRandomFaults()
{
    const std::uint32_t seed = soakSeed();
    std::mt19937 random(seed);
    DisturbanceSource disturbances(random);
    const auto where = [&](int step, const QString& what) {
        return QStringLiteral("seed %1 (TARVO_SOAK_SEED), operation %2: %3").arg(seed).arg(step).arg(what);
    };

    CableRig rig;
    rig.cable().setRelay(operationsRelay);
    BoxWatch boxes(*rig.window);
    MainWindow& window = *rig.window;
    rig.showWindow();
    rig.clickPortEntry(1);
    rig.revealExpertControls();

    const int descriptorsAtStart = probes::nonSocketDescriptorCountAtRest();
    long residentAfterWarmUp = 0;
    QString memoryAfterWarmUp;
    QMap<QString, int> runs;  // what the run went through, for the log

    for (int step = 1; step <= operationCount; ++step) {
        if (!controlsOf(window).supplyChoices->isEnabled() && std::uniform_int_distribution<int>(0, 2)(random) == 0)
            rig.revealExpertControls();
        const QList<UserOperation> startable = startableOperations(window);
        QVERIFY2(!startable.isEmpty(), qPrintable(where(step, QStringLiteral("nothing can be started"))));
        UserOperation operation =
            startable.at(std::uniform_int_distribution<int>(0, int(startable.size()) - 1)(random));
        // The first operations go through every kind once where they can, for the warm-up.
        if (step <= allUserOperations().size()) {
            const UserOperation wanted = allUserOperations().at(step - 1);
            for (const UserOperation& candidate : startable) {
                if (candidate.kind == wanted.kind && candidate.item == wanted.item)
                    operation = wanted;
            }
        }
        const Disturbance disturbance = disturbances.next();
        const QString run = operation.name() + QStringLiteral(" with ") + disturbance.name;

        std::optional<PortLock> otherProgram;
        if (disturbance.lockPort) {
            otherProgram.emplace("/dev/ttyUSB0");
            QVERIFY2(otherProgram->held(), qPrintable(where(step, run + QStringLiteral(": the lock was not taken"))));
        }
        if (disturbance.injects && disturbance.letter)
            rig.cable().injectFault(disturbance.letter, disturbance.fault, 1, disturbance.skip);
        else if (disturbance.injects)
            rig.cable().injectNextFault(disturbance.fault);

        operation.control(window)->setFocus();
        start(rig, operation);

        otherProgram.reset();
        rig.cable().clearFaults();
        rig.cable().clearRecord();  // the cable keeps every command it heard; not the tool's memory
        ++runs[operation.name()];
        runs[QStringLiteral("error boxes")] += int(boxes.errors.size());
        runs[QStringLiteral("message boxes")] += int(boxes.messages.size());
        runs[QStringLiteral("ended with the cable detected")] += window.model().state().detected ? 1 : 0;
        const QString left = leftBehind(window);
        QVERIFY2(left.isEmpty(), qPrintable(where(step, run + QStringLiteral(": ") + left)));
        const QStringList unexpected = unexpectedBoxes(boxes);
        QVERIFY2(unexpected.isEmpty(), qPrintable(where(step, run + QStringLiteral(": ") + unexpected.join(", "))));
        QVERIFY2(boxes.errorsReportedAfterCleanUp(),
                 qPrintable(where(step, run + QStringLiteral(": an error box came before the tidy-up"))));
        boxes.clear();
        if (!window.isVisible())
            window.show();  // closed: the user starts the tool again

        if (step == warmUpOperations) {
            residentAfterWarmUp = probes::residentKb();
            memoryAfterWarmUp = memoryFigures();
        }
    }

    for (auto it = runs.cbegin(); it != runs.cend(); ++it)
        qInfo("%s: %d", qPrintable(it.key()), it.value());

    const int descriptorsAtEnd = probes::nonSocketDescriptorCountAtRest(descriptorsAtStart);
    QVERIFY2(descriptorsAtEnd == descriptorsAtStart,
             qPrintable(where(operationCount, QStringLiteral("%1 descriptors open, %2 at the start")
                                                  .arg(descriptorsAtEnd)
                                                  .arg(descriptorsAtStart))));
    const long residentAtEnd = probes::residentKb();
    const QString memory = QStringLiteral("after %1 operations %2, after %3 %4")
                               .arg(warmUpOperations)
                               .arg(memoryAfterWarmUp)
                               .arg(operationCount)
                               .arg(memoryFigures());
    qInfo("%s", qPrintable(memory));
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory in quarantine, so resident memory grows with every
    // allocation whatever the tool does; the plain build makes the comparison.
    Q_UNUSED(residentAtEnd);
    Q_UNUSED(residentAfterWarmUp);
#else
    QVERIFY2(residentAtEnd - residentAfterWarmUp <= allowedGrowthKb,
             qPrintable(where(operationCount, QStringLiteral("resident memory grew: ") + memory)));
#endif
}

int main(int argc, char** argv)
{
    // The run takes about four minutes, close to QtTest's own limit of five per test
    // function; give it as long as ctest does, less a minute for QtTest's report.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "840000");
    QApplication application(argc, argv);
    SoakTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_soak.moc"

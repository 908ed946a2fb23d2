/*
 * Works a program running under Wine from two sides. Input goes out through xdotool to the X
 * window whose id start() found, so start() has to succeed before clicks, keys or screenshots can
 * reach anything. State comes back by running window_probe.exe in the same prefix and parsing its
 * output into a WindowReading. The two meet in click(), which takes a control's rectangle from a
 * fresh reading and hands its middle to xdotool.
 */
#include "WineWindow.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <exception>

namespace {
// xdotool takes a POSIX regular expression, where "\\<" would be a word start: only the
// dot of the title needs its backslash.
QString titlePattern(const QString& title = WineWindow::title)
{
    // The anchors keep out windows that merely contain the title: "rev 1.01" at its end becomes
    // "rev 1\.01$".
    return "^" + QString(title).replace(".", "\\.") + "$";
}

// Used twice in start(): for the process to start, then counted afresh for its window to appear.
constexpr int kAppearLimitMs = 60'000;
constexpr int kProbeLimitMs = 30'000;

// "control 102 Button visible=1 enabled=0 checked=0 rect=140,160,73,25 text=&Activate"
WindowReading parse(const QByteArray& output)
{
    // The text comes last and takes the rest of the line, so it may hold spaces. Identifier and
    // position may be negative, width and height not. A line that fits none of the patterns is
    // skipped.
    static const QRegularExpression control(
        R"(^control (-?\d+) (\S+) visible=(\d) enabled=(\d) checked=(\d) rect=(-?\d+),(-?\d+),(\d+),(\d+) text=(.*)$)");
    static const QRegularExpression line(R"(^line (\d+) selected=(\d) text=(.*)$)");
    static const QRegularExpression panel(R"(^panel (\d+) text=(.*)$)");
    static const QRegularExpression client(R"(^client (\d+) (\d+) outer (\d+) (\d+) dpi (\d+)$)");
    static const QRegularExpression focus(R"(^focus (-?\d+)$)");
    static const QRegularExpression toolTip(R"(^tooltip text=(.*)$)");
    WindowReading reading;
    for (const QString& text : QString::fromUtf8(output).split('\n')) {
        // The carriage return has to go before matching, or it would be left at the end of the
        // record, where the patterns expect the text or the last number to stop.
        const QString record = QString(text).remove('\r');
        // A record is one line, so line breaks within a text arrive as the two characters \r or \n
        // and are turned back here.
        const auto unescaped = [](QString value) { return value.replace("\\r", "\r").replace("\\n", "\n"); };
        if (const auto m = control.match(record); m.hasMatch()) {
            WindowReading::Control c;
            c.className = m.captured(2);
            c.visible = m.captured(3) == "1";
            c.enabled = m.captured(4) == "1";
            c.checked = m.captured(5) == "1";
            c.rect = QRect(m.captured(6).toInt(), m.captured(7).toInt(), m.captured(8).toInt(), m.captured(9).toInt());
            c.text = unescaped(m.captured(10));
            // Of several controls with the same identifier, the last one printed stays.
            reading.controls.insert(m.captured(1).toInt(), c);
        } else if (const auto l = line.match(record); l.hasMatch()) {
            reading.portLines << unescaped(l.captured(3));
            // This keeps the number the probe printed, not the position in portLines.
            if (l.captured(2) == "1")
                reading.selectedLine = l.captured(1).toInt();
        } else if (const auto p = panel.match(record); p.hasMatch()) {
            reading.panels << unescaped(p.captured(2));
        } else if (const auto c = client.match(record); c.hasMatch()) {
            reading.client = QSize(c.captured(1).toInt(), c.captured(2).toInt());
            reading.outer = QSize(c.captured(3).toInt(), c.captured(4).toInt());
            reading.dpi = c.captured(5).toInt();
        } else if (const auto f = focus.match(record); f.hasMatch()) {
            reading.focusId = f.captured(1).toInt();
        } else if (const auto t = toolTip.match(record); t.hasMatch()) {
            reading.toolTips << unescaped(t.captured(1));
        }
    }
    return reading;
}
}  // namespace

WindowReading::Control WindowReading::byText(const QString& text) const
{
    const int id = idOf(text);
    return id < 0 ? Control{} : controls.value(id);
}

int WindowReading::idOf(const QString& text) const
{
    // The map runs by rising identifier, so the lowest one wins when two controls share a text.
    // The match is exact, "&" included.
    for (auto it = controls.cbegin(); it != controls.cend(); ++it) {
        if (it->text == text)
            return it.key();
    }
    return -1;
}

QString WindowReading::guidance() const
{
    for (const Control& control : controls) {
        // Window class names ignore case in Windows, so "EDIT" counts as well.
        if (control.className.compare("Edit", Qt::CaseInsensitive) == 0)
            return control.text;
    }
    return {};
}

std::unique_ptr<WineCable> WineWindow::cableOnDisplay(QString& why)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        why = "the window needs an X server (run under xvfb-run)";
        return nullptr;
    }
    QProcessEnvironment environment;
    // The rig strips DISPLAY from the environment it inherits, so it has to be handed over
    // explicitly.
    environment.insert("DISPLAY", qEnvironmentVariable("DISPLAY"));
    try {
        return std::make_unique<WineCable>(environment);
    } catch (const std::exception& e) {
        why = e.what();
        return nullptr;
    }
}

// The next window of the same title must not meet this one, which Wine takes a moment to
// take off the screen after its process is gone.
WineWindow::~WineWindow()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(10'000);
    }
    QElapsedTimer waited;
    waited.start();
    while (!m_xWindow.isEmpty() && waited.elapsed() < 10'000
           && xdotool({"search", "--name", titlePattern()}).contains(m_xWindow))
        QThread::msleep(100);
}

bool WineWindow::start(QString& why)
{
    return start(why, {}, title);
}

bool WineWindow::start(QString& why, const QStringList& arguments, const QString& windowTitle)
{
    // Starting again replaces the former QProcess, whose destructor kills a program still running.
    m_process = m_wine.wine().start(WineCable::windowsProgram("tarvo_k7_power.exe"), arguments);
    if (!m_process->waitForStarted(kAppearLimitMs)) {
        why = "the window program did not start: " + m_process->errorString();
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    // The limit is checked only between rounds; a round may include a probe of up to 30 s and so
    // overrun it.
    while (waited.elapsed() < kAppearLimitMs) {
        m_xWindow = xdotool({"search", "--name", titlePattern(windowTitle)}).section('\n', 0, 0);
        // X can show the window before its controls can be read, so both are required. The probe
        // costs a Wine process and runs only once X has found the title.
        if (!m_xWindow.isEmpty() && read(windowTitle).valid())
            return true;
        if (m_process->state() == QProcess::NotRunning) {
            why = "the window program ended with " + QString::number(m_process->exitCode()) + ": " +
                  QString::fromLocal8Bit(m_process->readAllStandardError());
            return false;
        }
        QThread::msleep(200);
    }
    // The program may still be running here; the destructor ends it.
    why = "no window titled \"" + windowTitle + "\" appeared within " + QString::number(kAppearLimitMs) + " ms";
    return false;
}

bool WineWindow::running() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

int WineWindow::waitForEnd(int limitMs)
{
    // No program, a timeout and a crash all give -1.
    if (!m_process)
        return -1;
    if (!m_process->waitForFinished(limitMs))
        return -1;
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

WindowReading WineWindow::read() const
{
    return read(title);
}

WindowReading WineWindow::read(const QString& windowTitle) const
{
    const WineRig::Run run =
        m_wine.wine().run(WineCable::windowsProgram("window_probe.exe"), {windowTitle}, kProbeLimitMs);
    // A probe that fails or is killed gives an empty reading, whose valid() is false.
    return run.finished && run.exitCode == 0 ? parse(run.out) : WindowReading{};
}

WindowReading WineWindow::readUntil(const std::function<bool(const WindowReading&)>& ready, int limitMs) const
{
    QElapsedTimer waited;
    waited.start();
    // There is at least one reading, even with a limit of 0. `ready` may be handed an empty
    // reading after a failed probe, so a test for something being absent should check valid() too.
    WindowReading reading = read();
    while (!ready(reading) && waited.elapsed() < limitMs) {
        QThread::msleep(100);
        reading = read();
    }
    return reading;
}

bool WineWindow::click(const QString& caption)
{
    const WindowReading reading = read();
    const int id = reading.idOf(caption);
    if (id < 0)
        return false;
    // For rect=140,160,73,25 the middle is (176, 172). Whether the control is visible or enabled
    // is not checked: true means only that a click was sent.
    return clickAt(reading.controls.value(id).rect.center());
}

bool WineWindow::clickAt(const QPoint& clientPoint, bool doubleClick, const QString& heldKey)
{
    // Everything goes into one xdotool call, which carries out its commands in order: move, key
    // down, click, key up. Without the key up, the key would stay held for later input.
    QStringList arguments{"mousemove", "--window", m_xWindow, QString::number(clientPoint.x()),
                          QString::number(clientPoint.y())};
    if (!heldKey.isEmpty())
        arguments << "keydown" << heldKey;
    arguments << "click";
    if (doubleClick)
        arguments << "--repeat" << "2" << "--delay" << "80";
    arguments << "1";
    if (!heldKey.isEmpty())
        arguments << "keyup" << heldKey;
    // Taken before xdotool runs, so that whatever the click sets off is later than this time.
    m_lastClickAt = std::chrono::steady_clock::now();
    xdotool(arguments);
    return !m_xWindow.isEmpty();
}

bool WineWindow::moveMouseTo(const QPoint& clientPoint)
{
    xdotool({"mousemove", "--window", m_xWindow, QString::number(clientPoint.x()), QString::number(clientPoint.y())});
    return !m_xWindow.isEmpty();
}

bool WineWindow::keys(const QString& xdotoolKeys)
{
    // The string is passed as a single argument, so it names one key or combination, such as
    // ctrl+a.
    xdotool({"key", "--window", m_xWindow, xdotoolKeys});
    return !m_xWindow.isEmpty();
}

bool WineWindow::screenshot(const QString& file) const
{
    return QProcess::execute("import", {"-window", m_xWindow, file}) == 0;
}

QStringList WineWindow::measure(const QStringList& requests, const QString& windowTitle) const
{
    // The folder is deleted when this goes out of scope, so it must live until the probe has
    // ended.
    QTemporaryDir folder;
    QFile file(folder.filePath("texts.txt"));
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly))
        return {};
    file.write((requests.join('\n') + '\n').toUtf8());
    // Closing flushes the requests to disk before the probe opens the file through Wine's Z:
    // drive, the Linux root.
    file.close();
    const WineRig::Run run = m_wine.wine().run(WineCable::windowsProgram("window_probe.exe"),
                                               {windowTitle, "--measure", "Z:" + file.fileName()}, kProbeLimitMs);
    if (!run.finished || run.exitCode != 0)
        return {};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts))
        lines << line.trimmed();
    return lines;
}

bool WineWindow::boxShown() const
{
    return !xdotool({"search", "--name", "^Tarvo_K7_Power$"}).isEmpty();
}

QString WineWindow::xdotool(const QStringList& arguments) const
{
    QProcess process;
    process.start("xdotool", arguments);
    // Callers see only the output: no match, a missing xdotool and a timeout without output all
    // give an empty string.
    process.waitForFinished(30'000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

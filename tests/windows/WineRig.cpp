#include "WineRig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/personality.h>
#include <sys/prctl.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>

namespace {

// Generous: a first boot takes 6-8 s on an idle machine, several times that under load.
constexpr int kBootLimitMs = 240'000;
// Bounds the waits on wineserver and on the keeper's start. endSession can use it twice, so with
// the keeper's own waits it may take 60 + 10 + 5 + 60 = 135 s.
constexpr int kServerLimitMs = 60'000;
constexpr int kMappingLimitMs = 120'000;

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

QString describe(const WineRig::Run& run)
{
    const QString ending = run.finished ? QString("ended with %1").arg(run.exitCode)
                                        : QString("was killed after %1 ms").arg(run.wallMs);
    return ending + ": " + QString::fromLocal8Bit(run.err.trimmed());
}

}  // namespace

QString WineRig::loader()
{
    return QStringLiteral("/usr/lib/wine/wine64");
}

QString WineRig::wineserver()
{
    return QStringLiteral("/usr/lib/wine/wineserver");
}

WineRig::WineRig(const QString& preloadPath, const QList<PortMapping>& ports,
                 const QProcessEnvironment& environment, const QStringList& nativeDlls)
    : m_dir(QDir::tempPath() + "/tarvo-wine-XXXXXX")
{
    if (!QFileInfo(loader()).isExecutable() || !QFileInfo(wineserver()).isExecutable())
        fail("Wine is not installed (" + loader() + " is missing): scripts/deps test installs wine64");
    if (!QFileInfo(preloadPath).isReadable())
        fail("the Wine rig's preload is missing: " + preloadPath);
    if (!m_dir.isValid())
        fail("cannot make a temporary directory for the Wine prefix: " + m_dir.errorString());

    m_environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "LD_PRELOAD", "UMOCKDEV_DIR"})
        m_environment.remove(name);
    m_environment.insert("WINEPREFIX", m_dir.filePath("prefix"));
    m_environment.insert("WINEARCH", "win64");
    // TARVO_WINEDEBUG=+timestamp,+comm shows what Wine's serial layer does, for a diagnosis.
    m_environment.insert("WINEDEBUG", qEnvironmentVariable("TARVO_WINEDEBUG", "-all"));
    // No Mono or Gecko prompts, and no menu builder, which writes .desktop files, icons and
    // file associations under the user's home at the prefix's boot and at every shortcut;
    // the DLLs given take the place of Wine's own.
    QString overrides = "mscoree,mshtml=;winemenubuilder.exe=d";
    for (const QString& dll : nativeDlls)
        overrides += ";" + QFileInfo(dll).completeBaseName() + "=n,b";
    m_environment.insert("WINEDLLOVERRIDES", overrides);
    m_environment.insert("LD_PRELOAD", preloadPath);
    m_environment.insert(environment);

    try {
        // The first Wine command boots the prefix; the ports are in its registry from
        // then on, but Wine lays them out only when it starts again.
        writeRegistryFile(ports);
        const Run import = run("reg", {"import", "Z:" + QDir::toNativeSeparators(m_dir.filePath("ports.reg"))},
                                   kBootLimitMs);
        if (!import.finished || import.exitCode != 0)
            fail("Wine could not boot a fresh prefix and import the COM port mapping: the import " +
                 describe(import));
        installNativeDlls(nativeDlls);
        QProcess server;
        server.setProcessEnvironment(m_environment);
        server.start(wineserver(), {"-w"});
        if (!server.waitForFinished(kServerLimitMs))
            fail("Wine did not shut down after the boot within " + QString::number(kServerLimitMs) + " ms");
        startKeeper();
        waitForMappings(ports);
    } catch (...) {
        endWine();
        throw;
    }
}

void WineRig::prepare(QProcess& process) const
{
    process.setProcessEnvironment(m_environment);
    process.setChildProcessModifier([] {
        // Wine's processes end with the test, even when it is killed: once the last of
        // them is gone, the wineserver ends by itself.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Every Wine process maps the system's shared page at the fixed address 0x7ffe0000.
        // Wine's preloader reserves it before anything else is mapped, but Debian's wine64
        // ships none; the loader sits at 0x7d000000 and the kernel starts its heap up to
        // 1 GiB above it, so about one Wine process in a few thousand finds its heap on that
        // page and ends at once with status 1, silently under WINEDEBUG=-all ("failed to map
        // the shared user data: c0000018"). Without randomization the heap starts right
        // after the loader, 48 MiB below the page. Wine's children inherit the setting.
        ::personality(::personality(0xffffffff) | ADDR_NO_RANDOMIZE);
    });
}

WineRig::~WineRig()
{
    endWine();
}

void WineRig::writeRegistryFile(const QList<PortMapping>& ports) const
{
    QFile file(m_dir.filePath("ports.reg"));
    if (!file.open(QIODevice::WriteOnly))
        fail("cannot write " + file.fileName());
    QByteArray text = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n";
    for (const PortMapping& port : ports)
        text += "\"" + port.comName.toUtf8() + "\"=\"" + port.unixPath.toUtf8() + "\"\r\n";
    // The file is flushed and closed when the function returns, before reg reads it.
    file.write(text);
}

void WineRig::installNativeDlls(const QStringList& nativeDlls) const
{
    // The 64-bit system folder; what Wine put there under the same name is its placeholder
    // of a built-in DLL.
    const QDir system32(m_dir.filePath("prefix/drive_c/windows/system32"));
    for (const QString& dll : nativeDlls) {
        const QString target = system32.filePath(QFileInfo(dll).fileName());
        // QFile::copy does not overwrite, so an existing file has to go first. If it cannot be
        // removed, the copy fails and reports it.
        QFile::remove(target);
        if (!QFile::copy(dll, target))
            fail("cannot put " + dll + " into the prefix's system folder " + system32.path());
    }
}

void WineRig::startKeeper()
{
    // A command interpreter that reads its commands from a pipe nobody writes to.
    m_keeper = std::make_unique<QProcess>();
    prepare(*m_keeper);
    // Only standard input stays a pipe: with the null device there, cmd.exe would read the end of
    // its input and exit, and the session could end between runs.
    m_keeper->setStandardOutputFile(QProcess::nullDevice());
    m_keeper->setStandardErrorFile(QProcess::nullDevice());
    m_keeper->start(loader(), {"cmd.exe"});
    if (!m_keeper->waitForStarted(kServerLimitMs))
        fail("cannot start Wine's command interpreter: " + m_keeper->errorString());
}

// Each round compares the links with the request. An empty unix path matches a missing link, since
// comTarget returns an empty string for it, and an empty port list passes at once.
void WineRig::waitForMappings(const QList<PortMapping>& ports)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        bool laidOut = true;
        for (const PortMapping& port : ports)
            laidOut = laidOut && comTarget(port.comName) == port.unixPath;
        if (laidOut)
            return;
        if (waited.elapsed() > kMappingLimitMs || m_keeper->state() == QProcess::NotRunning)
            fail("Wine did not lay out the COM ports as mapped; it has: " +
                 comLayout().join(", "));
        QThread::msleep(50);
    }
}

QString WineRig::comTarget(const QString& comName) const
{
    // The link's own text is read without following it, so it can be compared with the path as
    // given. The error code keeps a missing link from throwing.
    std::error_code error;
    const auto link = std::filesystem::path(m_dir.filePath("prefix/dosdevices/" + comName.toLower()).toStdString());
    const auto target = std::filesystem::read_symlink(link, error);
    return error ? QString() : QString::fromStdString(target.string());
}

bool WineRig::pointComName(const QString& comName, const QString& target)
{
    std::error_code error;
    const auto link = std::filesystem::path(m_dir.filePath("prefix/dosdevices/" + comName.toLower()).toStdString());
    std::filesystem::remove(link, error);
    std::filesystem::create_symlink(target.toStdString(), link, error);
    return !error;
}

QStringList WineRig::comLayout() const
{
    QStringList layout;
    const QDir devices(m_dir.filePath("prefix/dosdevices"));
    // QDir::System is needed because links to device files do not count as plain files.
    for (const QString& name : devices.entryList({"com*"}, QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        layout << name.toUpper() + " -> " + comTarget(name);
    return layout;
}

WineRig::Run WineRig::run(const QString& program, const QStringList& arguments, int limitMs)
{
    QProcess process;
    prepare(process);
    // A program that reads its input meets the end of it at once instead of waiting until the
    // limit.
    process.setStandardInputFile(QProcess::nullDevice());
    Run result;
    QElapsedTimer clock;
    clock.start();
    result.startedAt = std::chrono::steady_clock::now();
    process.start(loader(), QStringList{program} + arguments);
    result.finished = process.waitForFinished(limitMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.wallMs = clock.elapsed();
    // A killed or crashed program gives -1. Check `finished` first, as the exit code means nothing
    // for a program that never started.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

void WineRig::restartSession()
{
    endSession();
    startKeeper();
}

// Returns without waiting for the start, so the caller checks waitForStarted. The caller owns the
// process, and destroying the QProcess kills it.
std::unique_ptr<QProcess> WineRig::start(const QString& program, const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    prepare(*process);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(loader(), QStringList{program} + arguments);
    return process;
}

void WineRig::endWine()
{
    // An empty environment marks a prefix already ended. Without WINEPREFIX the commands below
    // would not be aimed at this prefix, so nothing may be run through the rig after this.
    if (m_environment.isEmpty())
        return;
    endSession();
    m_environment.clear();
}

void WineRig::endSession()
{
    // Reports no failure by throwing, since the destructor and the constructor's catch block end
    // up here. The keeper may be null when the setup failed early.
    QProcess killer;
    prepare(killer);
    killer.start(wineserver(), {"-k"});
    killer.waitForFinished(kServerLimitMs);
    if (m_keeper) {
        if (!m_keeper->waitForFinished(10'000))
            m_keeper->kill();
        m_keeper->waitForFinished(5000);
        m_keeper.reset();
    }
    // No process of the prefix may outlive the rig: wait for the server's own end.
    QProcess waiter;
    prepare(waiter);
    waiter.start(wineserver(), {"-w"});
    waiter.waitForFinished(kServerLimitMs);
}

#pragma once

// A fresh 64-bit Wine prefix in a temporary directory whose COM ports lead to the
// simulated cable, for running the Windows programs of this project.
//
// Wine maps COM1 to /dev/ttyS0 unless told otherwise, and gives every serial port of the
// machine a COM name of its own. So the rig maps the COM names it is given in the prefix's
// registry before any program runs, waits until Wine has laid them out as asked (and
// refuses to go on otherwise), and runs every Wine process with the preload of
// sim/wine/pty_lines_preload.cpp, which answers the modem-line requests on the simulated
// pty and refuses any open of one of the machine's serial ports.
//
// A program of its own keeps the prefix's services up between runs, so a run costs a
// process start, not a Wine start. The destructor ends every process of the prefix
// (wineserver -k) and removes the prefix.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

class WineRig {
public:
    struct PortMapping {
        QString comName;   // "COM1"
        QString unixPath;  // "/dev/pts/4"
    };

    struct Run {
        bool finished = false;  // false: killed when its time ran out
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
        qint64 wallMs = 0;  // from start to exit of the wine64 process
        std::chrono::steady_clock::time_point startedAt;  // the clock of the cable's record
    };

    // Boots the prefix and maps `ports` (an empty unix path leaves a name unmapped).
    // `environment` is added to every Wine process (the PtyPort's variables).
    // `nativeDlls` (Linux paths of Windows DLLs) go into the prefix's system folder and are
    // loaded there in place of Wine's own DLLs of the same name. Throws
    // std::runtime_error with a plain account of what failed: Wine missing, a boot that
    // fails or hangs, a mapping that does not take.
    WineRig(const QString& preloadPath, const QList<PortMapping>& ports,
            const QProcessEnvironment& environment, const QStringList& nativeDlls = {});
    ~WineRig();
    WineRig(const WineRig&) = delete;
    WineRig& operator=(const WineRig&) = delete;

    // Runs a Windows program (a Linux path to the .exe) to its end, killing it after
    // `limitMs`.
    Run run(const QString& program, const QStringList& arguments, int limitMs);
    // Starts a Windows program that runs until it is ended (a window); killing the process
    // ends it.
    std::unique_ptr<QProcess> start(const QString& program, const QStringList& arguments);

    // Ends every process of the prefix and starts its services again, so that what Wine
    // reads once a session (the screen's DPI) is read anew.
    void restartSession();

    // What the prefix's COM name leads to ("" when Wine did not create it).
    QString comTarget(const QString& comName) const;
    // Points the prefix's COM name at `target` (a path that does not exist: the port cannot
    // be opened, as when its device has gone). False when the link could not be made.
    bool pointComName(const QString& comName, const QString& target);
    // Every COM name of the prefix with its target ("COM3 -> /dev/ttyS0"), for messages.
    QStringList comLayout() const;

    static QString loader();      // /usr/lib/wine/wine64
    static QString wineserver();  // /usr/lib/wine/wineserver

private:
    void prepare(QProcess& process) const;
    void writeRegistryFile(const QList<PortMapping>& ports) const;
    void installNativeDlls(const QStringList& nativeDlls) const;
    void startKeeper();
    void waitForMappings(const QList<PortMapping>& ports);
    void endWine();
    void endSession();  // every process of the prefix ended, the server gone

    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
    std::unique_ptr<QProcess> m_keeper;
};

// tarvo_k7_ctl run as a program of its own against simulated cables on simulated USB
// serial ports. The suite runs under the umockdev preload, which the program inherits:
// it lists the testbed's ports and opens them with real termios calls.
#pragma once

#include "CableOnPort.h"
#include "CableRecord.h"
#include "UsbTestbed.h"

#include <QProcess>
#include <QStringList>
#include <QtTest>

#include <csignal>
#include <functional>
#include <map>
#include <memory>

struct CtlResult {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::NormalExit;
    QString out;
    QString err;
};

class CtlRig {
public:
    // Adds a USB serial port with a cable on it.
    sim::CableOnPort& plugCable(const std::string& tty = "ttyUSB0")
    {
        testbed.addUsbSerialAdapter(tty, "TARVO K7");
        auto& port = ports[tty];
        port = std::make_unique<sim::CableOnPort>(testbed, tty);
        return *port;
    }
    sim::SimulatedCable& cable(const std::string& tty = "ttyUSB0") { return ports.at(tty)->cable(); }

    QStringList commands(const std::string& tty = "ttyUSB0") const { return cablerecord::commands(*ports.at(tty)); }

    // Runs the program to its end; `whileRunning` is called once it has started. The
    // program starts with the termination signals at their default, as from a terminal (a
    // shell's background job without job control, this suite's often, ignores SIGINT and
    // SIGQUIT, and the program would keep them ignored); `asUser` runs in the child after
    // that, before the program starts (to change its user, or what it inherits).
    CtlResult run(const QStringList& arguments, const std::function<void(QProcess&)>& whileRunning = {},
                  const std::function<void()>& asUser = {})
    {
        QProcess program;
        if (!standardOutputFile.isEmpty())
            program.setStandardOutputFile(standardOutputFile);
        program.setChildProcessModifier([asUser] {
            for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP})
                std::signal(signal, SIG_DFL);
            if (asUser)
                asUser();
        });
        program.start(QStringLiteral(TARVO_K7_CTL), arguments);
        QTEST_ASSERT(program.waitForStarted(5000));
        if (whileRunning)
            whileRunning(program);
        // `whileRunning` may have waited for the end already.
        QTEST_ASSERT(program.state() == QProcess::NotRunning || program.waitForFinished(20000));
        return {program.exitCode(), program.exitStatus(), QString::fromUtf8(program.readAllStandardOutput()),
                QString::fromUtf8(program.readAllStandardError())};
    }

    QString standardOutputFile;  // where the program's standard output goes; empty: read by the rig
    sim::UsbTestbed testbed;
    std::map<std::string, std::unique_ptr<sim::CableOnPort>> ports;  // destroyed before the testbed
};

// Another program that has a port open without any lock, as a terminal program or a modem
// manager's probe has (tarvo_port_holder, in a child process). The child inherits the
// umockdev preload and the testbed (UMOCKDEV_DIR) from the test, so the test must keep its
// testbed alive until the holder is gone. Link tarvo_port_holder_fixture.
#pragma once

#include "ModemLines.h"

#include <QProcess>
#include <QString>
#include <QtTest>

class PortHolder {
public:
    // `lines` are the port's, through which the testbed sees every open of it. `program`:
    // the holder, or a link to it whose name the holder then goes by.
    PortHolder(const QString& devicePath, const sim::ModemLines& lines,
               const QString& program = QStringLiteral(TARVO_PORT_HOLDER_PROGRAM))
        : m_lines(lines)
    {
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(program, {devicePath});
    }
    ~PortHolder()
    {
        m_program.closeWriteChannel();  // the holder's input ends: it closes the port
        if (!m_program.waitForFinished(5000)) {
            m_program.kill();
            m_program.waitForFinished();
        }
    }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;

    // True once the holder has the port open and the testbed has seen an open of it (a
    // descriptor the tool has just closed may still count there for a moment).
    bool waitUntilHeld()
    {
        while (!m_output.contains('\n')) {
            if (!m_program.waitForReadyRead(10000))
                return false;
            m_output += m_program.readAllStandardOutput();
        }
        return m_output == "held\n" &&
               QTest::qWaitFor([this] { return m_lines.openCount() > 0; }, 10000);
    }

    qint64 pid() const { return m_program.processId(); }

private:
    const sim::ModemLines& m_lines;
    QProcess m_program;
    QByteArray m_output;
};

// The cable is pulled out right after it received a command. The cable's thread removes the
// port while the tool waits out the pause after that command; on a loaded machine the
// removal can outlast the pause, and the tool's next command would then still reach a port
// that is on its way out. This watch holds the tool's message processing inside that pause
// until the removal is complete, so the row shows what a real unplug in the pause does.
#pragma once

#include "CableRig.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <string>

#include <sys/ioctl.h>

class PullOutAfterCommand {
public:
    PullOutAfterCommand(CableRig& rig, std::string command, std::string ttyName = "ttyUSB0")
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, &rig, command = std::move(command), ttyName] {
            // Bytes the tool wrote that the cable's thread has not read yet: let it catch up, so
            // a command sent just before this wait is seen in this wait.
            QElapsedTimer catchUp;
            catchUp.start();
            while (unread(rig, ttyName) > 0 && catchUp.elapsed() < 1000)
                QThread::msleep(1);
            if (!received(rig, command))
                return;
            m_poll.stop();
            QElapsedTimer bound;
            bound.start();
            while (rig.testbed.modemLines(ttyName) && bound.elapsed() < 5000)
                QThread::msleep(1);
        });
        m_poll.start(0);
    }

private:
    static int unread(CableRig& rig, const std::string& ttyName)
    {
        int count = 0;
        if (!rig.testbed.modemLines(ttyName) || ::ioctl(rig.testbed.masterFd(ttyName), FIONREAD, &count) != 0)
            return 0;
        return count;
    }

    static bool received(const CableRig& rig, const std::string& command)
    {
        for (const sim::ReceivedCommand& each : rig.port->received())
            if (each.text == command)
                return true;
        return false;
    }

    QTimer m_poll;
};

// Rows that need the tool to run as an unprivileged user. Root passes every permission
// check, so when the tests run as root such a row runs again in a child process of the
// test program, which starts as root (to build its testbed) and becomes the user nobody
// for the operation itself.
#pragma once

#include <QString>

namespace unprivileged {

// True in the child process that runs one row for a parent running as root.
bool inChild();

// True when the operation must be run in a child: the test runs as root, not in the child.
bool needsChild();

// Runs `function:tag` of this test program in a child process; returns its exit status
// (0 when every check passed) and puts what it printed into `output`.
int runRowInChild(const QString& function, const QString& tag, QString& output);

// Makes this process nobody (uid and gid 65534, no supplementary groups) for its file
// accesses, keeping root as the saved user so that it can come back. No-op unless root.
bool becomeNobody();
// Root again, for a step the test itself takes (changing a mode) or for the clean-up.
bool becomeRootAgain();

// Lets nobody reach the testbed (its directory and ioctl sockets) and gives the port's
// node `mode`; the node is a link to a pseudo-terminal, which takes the mode.
bool setPortMode(const std::string& testbedRoot, const std::string& tty, unsigned mode);

}  // namespace unprivileged

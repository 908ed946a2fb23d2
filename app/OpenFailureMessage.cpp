// The open failures by the serial component's error code. On Linux a port the user may
// not open gets a message of its own that names the fix, read from the device node.
#include "OpenFailureMessage.h"

#include <cerrno>

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#endif

namespace {

#ifndef _WIN32
// The group that owns the node, when joining it lets the user read and write the port:
// never root's group, and only when the node's mode gives the group both.
QString groupThatMayUse(const std::string& devicePath)
{
    struct stat st {};
    const mode_t readWrite = S_IRGRP | S_IWGRP;
    if (stat(devicePath.c_str(), &st) != 0 || st.st_gid == 0 || (st.st_mode & readWrite) != readWrite)
        return {};
    const long size = sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return QString::fromLocal8Bit(found->gr_name);
}

QString permissionDeniedMessage(const QString& portName, const std::string& devicePath)
{
    const QString header = QStringLiteral("Serial port %1 not available (permission denied)...\n").arg(portName);
    const QString group = groupThatMayUse(devicePath);
    if (group.isEmpty())
        return header + QStringLiteral("Install the device rule 60-tarvo-k7.rules and plug the cable in again.");
    return header + QStringLiteral("Add your user to the group %1, which owns %2, then log in again, "
                                   "or install the device rule 60-tarvo-k7.rules and plug the cable in again.")
                        .arg(group, QString::fromLocal8Bit(devicePath.c_str()));
}
#endif

}  // namespace

bool isPermissionDenied([[maybe_unused]] const ECommError& failure)
{
#ifdef _WIN32
    return false;
#else
    return failure.ErrorCode == EACCES;
#endif
}

QString openFailureMessage(const ECommError& failure, const QString& portName,
                           [[maybe_unused]] const std::string& devicePath, int baudRate)
{
#ifndef _WIN32
    if (isPermissionDenied(failure))
        return permissionDeniedMessage(portName, devicePath);
#endif
    switch (failure.ErrorCode) {
    case 2:
        return QStringLiteral("Serial port %1 not available (maybe removed)...").arg(portName);
    case 5:
        return QStringLiteral("Serial port %1 not available (maybe in used)...").arg(portName);
    case 87:
        return QStringLiteral("Serial port %1 is not able to communicate at %2 bauds...").arg(portName).arg(baudRate);
    default:
        return QString::fromLocal8Bit(failure.what());
    }
}

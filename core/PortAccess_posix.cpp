#include "PortAccess.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace core {

std::string groupThatMayUse(const std::string& devicePath)
{
    struct stat st {};
    const mode_t readWrite = S_IRGRP | S_IWGRP;
    if (stat(devicePath.c_str(), &st) != 0 || st.st_gid == 0 || (st.st_mode & readWrite) != readWrite)
        return {};
    const long size = sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return found->gr_name;
}

}  // namespace core

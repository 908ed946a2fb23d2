#include "PortAccess.h"

namespace core {

bool isPermissionDenied(const SerialError&)
{
    return false;
}

std::string groupThatMayUse(const std::string&)
{
    return {};
}

}  // namespace core

#include "PortAccess.h"

namespace core {

bool isPermissionDenied(const ECommError&)
{
    return false;
}

std::string groupThatMayUse(const std::string&)
{
    return {};
}

}  // namespace core

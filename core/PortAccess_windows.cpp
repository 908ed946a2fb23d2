#include "PortAccess.h"

namespace core {

std::string groupThatMayUse(const std::string&)
{
    return {};
}

}  // namespace core

#include "HandlerGuard.h"

#include "AppObject.h"

#include <exception>

bool runGuarded(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception& failure) {
        Application().ShowException(QString::fromLocal8Bit(failure.what()));
    } catch (...) {
        Application().ShowException(QStringLiteral("Unexpected failure"));
    }
    return false;
}

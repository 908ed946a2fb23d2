/*
 * Runs a handler inside a catch-all, so its exceptions end here as an error box and a false
 * result.
 */
#include "HandlerGuard.h"

#include "ApplicationServices.h"

#include <exception>

bool runGuarded(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception& failure) {
        applicationServices().showErrorBox(QString::fromLocal8Bit(failure.what()));
    } catch (...) {
        applicationServices().showErrorBox(QStringLiteral("Unexpected failure"));
    }
    return false;
}

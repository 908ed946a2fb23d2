#include "Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {
// Qt calls a plain widget a client area. The panel bar is a status bar, which a screen
// reader reads on request; a form made straight from a plain widget is a window (a frame
// to AT-SPI), titled by its caption, which is how a screen reader recognises the
// application's window.
QAccessibleInterface* toolkitInterface(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("PanelStatusBar"))
        return new QAccessibleWidget(widget, QAccessible::StatusBar);
    const QMetaObject* kind = object->metaObject();
    if (widget->isWindow() && className == QLatin1String(kind->className())
        && kind->superClass() == &QWidget::staticMetaObject)
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}
}  // namespace

void installToolkitAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(toolkitInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

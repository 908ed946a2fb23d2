#include "AccessibilityProbe.h"

#include "MainWindow.h"
#include "WindowControls.h"

#include <QAccessibleActionInterface>
#include <QTest>
#include <QKeySequence>

namespace {
AccessibilityEvents* recording = nullptr;
QAccessible::UpdateHandler previousHandler = nullptr;

void record(QAccessibleEvent* event)
{
    if (!recording)
        return;
    QAccessibleInterface* iface = event->accessibleInterface();
    recording->events.append({event->object(), event->type(), iface ? iface->text(QAccessible::Name) : QString()});
}

QAccessibleInterface* interfaceOf(const QObject* object)
{
    return QAccessible::queryAccessibleInterface(const_cast<QObject*>(object));
}

// A text as the window shows it, which is what its accessible name must be.
QString shown(const QString& text)
{
    QString result = text;
    return result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

QString withoutAccelerator(QString caption)
{
    return caption.remove(QLatin1Char('&'));
}

class Mismatches {
public:
    void expect(const QString& what, const QVariant& actual, const QVariant& expected)
    {
        if (actual != expected)
            list << QStringLiteral("%1: accessible %2, shown %3")
                        .arg(what, QDebug::toString(actual), QDebug::toString(expected));
    }

    // Role, enabled and visible state, which every control's interface must tell right.
    void expectControl(const QString& what, const QWidget* widget, QAccessible::Role role)
    {
        QAccessibleInterface* iface = interfaceOf(widget);
        if (!iface || !iface->isValid()) {
            list << what + QStringLiteral(": no accessible interface");
            return;
        }
        expect(what + QStringLiteral(" role"), iface->role(), role);
        expect(what + QStringLiteral(" disabled"), bool(iface->state().disabled), !widget->isEnabled());
        expect(what + QStringLiteral(" invisible"), bool(iface->state().invisible), !widget->isVisible());
    }

    QStringList list;
};

void checkWindow(Mismatches& m, const MainWindow& window)
{
    m.expectControl(QStringLiteral("window"), &window, QAccessible::Window);
    m.expect(QStringLiteral("window name"), interfaceOf(&window)->text(QAccessible::Name), window.windowTitle());
}

void checkGuidance(Mismatches& m, const MainWindow& window)
{
    m.expectControl(QStringLiteral("guidance text"), controlsOf(window).guidanceText, QAccessible::StaticText);
    m.expect(QStringLiteral("guidance text name"), interfaceOf(controlsOf(window).guidanceText)->text(QAccessible::Name),
             shown(controlsOf(window).guidanceText->exactText()));
}

void checkStatusBar(Mismatches& m, const MainWindow& window)
{
    m.expectControl(QStringLiteral("status bar"), controlsOf(window).statusBar, QAccessible::StatusBar);
    QAccessibleInterface* bar = interfaceOf(controlsOf(window).statusBar);
    const QStringList meanings = panelMeanings();
    m.expect(QStringLiteral("status bar panel count"), bar->childCount(), controlsOf(window).statusBar->panelCount());
    for (int i = 0; i < controlsOf(window).statusBar->panelCount(); ++i) {
        const QString what = QStringLiteral("panel %1").arg(i);
        QAccessibleInterface* panel = bar->child(i);
        if (!panel || panel->object() != controlsOf(window).statusBar->panel(i)) {
            m.list << what + QStringLiteral(": not the status bar's child %1").arg(i);
            continue;
        }
        m.expectControl(what, controlsOf(window).statusBar->panel(i), QAccessible::StaticText);
        m.expect(what + QStringLiteral(" name"), panel->text(QAccessible::Name), controlsOf(window).statusBar->panelText(i));
        m.expect(what + QStringLiteral(" description"), panel->text(QAccessible::Description), meanings.value(i));
    }
}

void checkButtons(Mismatches& m, const MainWindow& window)
{
    for (const QPushButton* button :
         {controlsOf(window).activateButton, controlsOf(window).powerOffButton, controlsOf(window).exitButton, controlsOf(window).resetButton, controlsOf(window).storeDefaultButton}) {
        const QString what = withoutAccelerator(button->text());
        m.expectControl(what, button, QAccessible::Button);
        QAccessibleInterface* iface = interfaceOf(button);
        m.expect(what + QStringLiteral(" name"), iface->text(QAccessible::Name), what);
        m.expect(what + QStringLiteral(" description"), iface->text(QAccessible::Description), button->toolTip());
        const QStringList keys =
            iface->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction());
        m.expect(what + QStringLiteral(" keys"), keys,
                 QStringList{QKeySequence::mnemonic(button->text()).toString()});
    }
}

void checkSupplyGroup(Mismatches& m, const MainWindow& window)
{
    const SupplyOptionGroup* group = controlsOf(window).supplyChoices;
    m.expectControl(QStringLiteral("supply group"), group, QAccessible::Grouping);
    m.expect(QStringLiteral("supply group name"), interfaceOf(group)->text(QAccessible::Name), group->title());
    for (int i = 0; i < group->itemCount(); ++i) {
        const QRadioButton* option = group->button(i);
        const QString what = QStringLiteral("supply option ") + option->text();
        m.expectControl(what, option, QAccessible::RadioButton);
        QAccessibleInterface* iface = interfaceOf(option);
        m.expect(what + QStringLiteral(" name"), iface->text(QAccessible::Name), option->text());
        m.expect(what + QStringLiteral(" checked"), bool(iface->state().checked), option->isChecked());
    }
}

void checkPortList(Mismatches& m, const MainWindow& window)
{
    const ChoiceListBox* list = controlsOf(window).portList;
    m.expectControl(QStringLiteral("port list"), list, QAccessible::List);
    QAccessibleInterface* iface = interfaceOf(list);
    m.expect(QStringLiteral("port list name"), iface->text(QAccessible::Name), controlsOf(window).portListLabel->text());
    m.expect(QStringLiteral("port list entries"), iface->childCount(), list->count());
    for (int i = 0; i < qMin(iface->childCount(), list->count()); ++i) {
        QAccessibleInterface* entry = iface->child(i);
        const QString what = QStringLiteral("port entry %1").arg(i);
        m.expect(what + QStringLiteral(" role"), entry->role(), QAccessible::ListItem);
        m.expect(what + QStringLiteral(" name"), entry->text(QAccessible::Name), list->item(i)->text());
        m.expect(what + QStringLiteral(" selected"), bool(entry->state().selected), list->item(i)->isSelected());
    }
}

void checkAnnounced(QStringList& problems, const QString& what, const QObject* object, const QString& before,
                    const QString& now, const AccessibilityEvents& events)
{
    if (now == before)
        return;
    const QStringList announced = events.announcedNames(object);
    if (announced.isEmpty())
        problems << QStringLiteral("%1: changed to \"%2\" without a notice").arg(what, now);
    else if (announced.last() != now)
        problems << QStringLiteral("%1: last notice \"%2\", shown \"%3\"").arg(what, announced.last(), now);
}
}  // namespace

AccessibilityEvents::AccessibilityEvents()
{
    QTEST_ASSERT(!recording);
    recording = this;
    previousHandler = QAccessible::installUpdateHandler(record);
}

AccessibilityEvents::~AccessibilityEvents()
{
    QAccessible::installUpdateHandler(previousHandler);
    recording = nullptr;
}

QStringList AccessibilityEvents::announcedNames(const QObject* object) const
{
    QStringList names;
    for (const Event& event : events) {
        if (event.object == object && event.type == QAccessible::NameChanged)
            names << event.name;
    }
    return names;
}

ShownTexts ShownTexts::of(const MainWindow& window)
{
    ShownTexts texts{shown(controlsOf(window).guidanceText->exactText()), {}};
    for (int i = 0; i < controlsOf(window).statusBar->panelCount(); ++i)
        texts.panels << controlsOf(window).statusBar->panelText(i);
    return texts;
}

QStringList panelMeanings()
{
    return {"Serial port", "Link to the relay", "Cable supply", "Voltage on pin 9", "Cable identity"};
}

QStringList accessibilityMismatches(const MainWindow& window)
{
    Mismatches m;
    checkWindow(m, window);
    checkGuidance(m, window);
    checkStatusBar(m, window);
    checkButtons(m, window);
    checkSupplyGroup(m, window);
    checkPortList(m, window);
    return m.list;
}

QStringList unannouncedChanges(const MainWindow& window, const ShownTexts& before, const AccessibilityEvents& events)
{
    const ShownTexts now = ShownTexts::of(window);
    QStringList problems;
    checkAnnounced(problems, QStringLiteral("guidance text"), controlsOf(window).guidanceText, before.guidance, now.guidance, events);
    for (int i = 0; i < now.panels.size(); ++i)
        checkAnnounced(problems, QStringLiteral("panel %1").arg(i), controlsOf(window).statusBar->panel(i),
                       before.panels.value(i), now.panels.at(i), events);
    return problems;
}

QStringList screenReaderProblems(const MainWindow& window, const ShownTexts& before, const AccessibilityEvents& events)
{
    return accessibilityMismatches(window) + unannouncedChanges(window, before, events);
}

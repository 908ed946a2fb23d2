#include "UserOperations.h"

#include "ClickedLine.h"

namespace {

const char* const choiceCaptions[] = {"Stop", "4.5V", "5.2V", "5.5V", "8V", "10.4V"};
const char choiceLetters[] = {'0', '4', '5', '6', '8', '9'};
const sim::Supply choiceSupplies[] = {sim::Supply::Off,  sim::Supply::V4_5, sim::Supply::V5_2,
                                      sim::Supply::V5_5, sim::Supply::V8,   sim::Supply::V10_4};
constexpr int highestChoice = 5;

// Clicks `control` and waits for the operation it starts, as the user sees it end.
void click(QWidget* control)
{
    QTest::mouseClick(control, Qt::LeftButton);
    QTEST_ASSERT(operationsOver(*qobject_cast<MainWindow*>(control->window())));
}

void choose(CableRig& rig, int item)
{
    click(controlsOf(*rig.window).supplyChoices->button(item));
}

}  // namespace

QString UserOperation::name() const
{
    switch (kind) {
    case Activate:
        return QStringLiteral("Activate");
    case SupplyChoice:
        return QStringLiteral("choice %1").arg(QLatin1String(choiceCaptions[item]));
    case Reset:
        return QStringLiteral("Reset");
    case StoreDefault:
        return QStringLiteral("Store Default");
    case PowerOff:
        return QStringLiteral("Power OFF");
    case CloseWithSupplyOn:
        return QStringLiteral("close with the supply on");
    }
    return {};
}

QWidget* UserOperation::control(MainWindow& window) const
{
    switch (kind) {
    case Activate:
        return controlsOf(window).activateButton;
    case SupplyChoice:
        return controlsOf(window).supplyChoices->button(item);
    case Reset:
        return controlsOf(window).resetButton;
    case StoreDefault:
        return controlsOf(window).storeDefaultButton;
    case PowerOff:
        return controlsOf(window).powerOffButton;
    case CloseWithSupplyOn:
        return controlsOf(window).exitButton;  // the close check moves the focus there
    }
    return nullptr;
}

char UserOperation::commandLetter() const
{
    switch (kind) {
    case Activate:
        return 0;
    case SupplyChoice:
        return choiceLetters[item];
    case Reset:
        return 'R';
    case StoreDefault:
        return 'E';
    case PowerOff:
    case CloseWithSupplyOn:
        return '0';
    }
    return 0;
}

QList<UserOperation> allUserOperations()
{
    QList<UserOperation> operations{{UserOperation::Activate}};
    for (int item = 0; item <= highestChoice; ++item)
        operations.append(UserOperation{UserOperation::SupplyChoice, item});
    operations.append(UserOperation{UserOperation::Reset});
    operations.append(UserOperation{UserOperation::StoreDefault});
    operations.append(UserOperation{UserOperation::PowerOff});
    operations.append(UserOperation{UserOperation::CloseWithSupplyOn});
    return operations;
}

bool makeReady(CableRig& rig, const UserOperation& operation)
{
    MainWindow& window = *rig.window;
    if (!window.isVisible())
        window.show();
    // The user's own pick of the port, so that Power OFF keeps the verdict it reads.
    if (controlsOf(window).portList->selectedIndex() > 0 && lastClickedLine(window.model().state()) != controlsOf(window).portList->currentItem()->text())
        rig.clickPortEntry(controlsOf(window).portList->selectedIndex());

    if (operation.kind == UserOperation::Activate) {
        if (!controlsOf(window).activateButton->isEnabled() && controlsOf(window).powerOffButton->isEnabled())
            click(controlsOf(window).powerOffButton);  // a supply that is on keeps Activate disabled
        return controlsOf(window).activateButton->isEnabled();
    }

    if (!window.model().state().detected)
        click(controlsOf(window).activateButton);
    rig.revealExpertControls();
    const bool needsSupplyOn = operation.kind == UserOperation::PowerOff
                               || operation.kind == UserOperation::CloseWithSupplyOn;
    if (needsSupplyOn && !controlsOf(window).powerOffButton->isEnabled())
        choose(rig, controlsOf(window).supplyChoices->selectedIndex() == highestChoice ? highestChoice - 1 : highestChoice);
    if (operation.kind == UserOperation::SupplyChoice && controlsOf(window).supplyChoices->selectedIndex() == operation.item)
        choose(rig, operation.item == highestChoice ? highestChoice - 1 : highestChoice);

    const bool controlsUsable = window.model().state().detected && operation.control(window)->isEnabled()
                                && operation.control(window)->isVisible();
    return controlsUsable && (!needsSupplyOn || controlsOf(window).powerOffButton->isEnabled());
}

void start(CableRig& rig, const UserOperation& operation)
{
    if (operation.kind == UserOperation::CloseWithSupplyOn) {
        rig.window->close();
        QTEST_ASSERT(operationsOver(*rig.window));
    } else
        click(operation.control(*rig.window));
}

QString commandsOfAFaultlessRun(const UserOperation& operation)
{
    if (operation.kind == UserOperation::Activate)
        return QStringLiteral("mI mV mA mU m9 mA mU");
    return QStringLiteral("m%1 mA mU").arg(QLatin1Char(operation.commandLetter()));
}

CableBefore lookAtCable(CableRig& rig)
{
    return {rig.cable().resetCount()};
}

QString effectMissing(CableRig& rig, const UserOperation& operation, const CableBefore& before)
{
    MainWindow& window = *rig.window;
    sim::SimulatedCable& cable = rig.cable();
    if (operation.kind != UserOperation::PowerOff && operation.kind != UserOperation::CloseWithSupplyOn
        && !window.model().state().detected)
        return QStringLiteral("the cable is not detected");
    switch (operation.kind) {
    case UserOperation::Activate:
        return cable.supplyOn() ? QString() : QStringLiteral("the supply is off");
    case UserOperation::SupplyChoice:
        return cable.supply() == choiceSupplies[operation.item] ? QString()
                                                                : QStringLiteral("the supply is not the one chosen");
    case UserOperation::Reset:
        return cable.resetCount() == before.resets + 1 ? QString() : QStringLiteral("the cable was not reset");
    case UserOperation::StoreDefault:
        return cable.storedDefault() == cable.supply() ? QString() : QStringLiteral("the default was not stored");
    case UserOperation::PowerOff:
        return cable.supplyOn() ? QStringLiteral("the supply is still on") : QString();
    case UserOperation::CloseWithSupplyOn:
        if (window.isVisible())
            return QStringLiteral("the window is still open");
        return cable.supplyOn() ? QStringLiteral("the supply is still on") : QString();
    }
    return QStringLiteral("unknown operation");
}

bool anyControlKeepsACursor(MainWindow& window)
{
    if (window.testAttribute(Qt::WA_SetCursor))
        return true;
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (control->testAttribute(Qt::WA_SetCursor))
            return true;
    }
    return false;
}

QString leftBehind(MainWindow& window)
{
    QStringList found;
    if (window.cableChannel().isOpen())
        found << QStringLiteral("the port is open");
    if (window.model().state().busy)
        found << QStringLiteral("the busy gate is taken");
    if (anyControlKeepsACursor(window))
        found << QStringLiteral("a control keeps the hourglass");
    if (!controlsOf(window).portRefreshTimer->isActive())
        found << QStringLiteral("the port list refresh is stopped");
    return found.join(QStringLiteral(", "));
}

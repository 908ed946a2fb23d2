#include "UserOperations.h"

#include "ClickedLine.h"

namespace {

const char* const choiceCaptions[] = {"Stop", "4.5V", "5.2V", "5.5V", "8V", "10.4V"};
const char choiceLetters[] = {'0', '4', '5', '6', '8', '9'};
const sim::Supply choiceSupplies[] = {sim::Supply::Off,  sim::Supply::V4_5, sim::Supply::V5_2,
                                      sim::Supply::V5_5, sim::Supply::V8,   sim::Supply::V10_4};
constexpr int highestChoice = 5;

void click(QWidget* control)
{
    QTest::mouseClick(control, Qt::LeftButton);
}

void choose(CableRig& rig, int item)
{
    click(controlsOf(*rig.form).supplyChoices->button(item));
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

QWidget* UserOperation::control(MainWindow& form) const
{
    switch (kind) {
    case Activate:
        return controlsOf(form).activateButton;
    case SupplyChoice:
        return controlsOf(form).supplyChoices->button(item);
    case Reset:
        return controlsOf(form).resetButton;
    case StoreDefault:
        return controlsOf(form).storeDefaultButton;
    case PowerOff:
        return controlsOf(form).powerOffButton;
    case CloseWithSupplyOn:
        return controlsOf(form).exitButton;  // the close check moves the focus there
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
    MainWindow& form = *rig.form;
    if (!form.isVisible())
        form.show();
    // The user's own pick of the port, so that Power OFF keeps the verdict it reads.
    if (controlsOf(form).portList->selectedIndex() > 0 && lastClickedLine(form.model().state()) != controlsOf(form).portList->currentItem()->text())
        rig.clickPortEntry(controlsOf(form).portList->selectedIndex());

    if (operation.kind == UserOperation::Activate) {
        if (!controlsOf(form).activateButton->isEnabled() && controlsOf(form).powerOffButton->isEnabled())
            click(controlsOf(form).powerOffButton);  // a supply that is on keeps Activate disabled
        return controlsOf(form).activateButton->isEnabled();
    }

    if (!form.model().state().detected)
        click(controlsOf(form).activateButton);
    rig.revealExpertControls();
    const bool needsSupplyOn = operation.kind == UserOperation::PowerOff
                               || operation.kind == UserOperation::CloseWithSupplyOn;
    if (needsSupplyOn && !controlsOf(form).powerOffButton->isEnabled())
        choose(rig, controlsOf(form).supplyChoices->selectedIndex() == highestChoice ? highestChoice - 1 : highestChoice);
    if (operation.kind == UserOperation::SupplyChoice && controlsOf(form).supplyChoices->selectedIndex() == operation.item)
        choose(rig, operation.item == highestChoice ? highestChoice - 1 : highestChoice);

    const bool controlsUsable = form.model().state().detected && operation.control(form)->isEnabled()
                                && operation.control(form)->isVisible();
    return controlsUsable && (!needsSupplyOn || controlsOf(form).powerOffButton->isEnabled());
}

void start(CableRig& rig, const UserOperation& operation)
{
    if (operation.kind == UserOperation::CloseWithSupplyOn)
        rig.form->close();
    else
        click(operation.control(*rig.form));
}

CableBefore lookAtCable(CableRig& rig)
{
    return {rig.cable().resetCount()};
}

QString effectMissing(CableRig& rig, const UserOperation& operation, const CableBefore& before)
{
    MainWindow& form = *rig.form;
    sim::SimulatedCable& cable = rig.cable();
    if (operation.kind != UserOperation::PowerOff && operation.kind != UserOperation::CloseWithSupplyOn
        && !form.model().state().detected)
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
        if (form.isVisible())
            return QStringLiteral("the window is still open");
        return cable.supplyOn() ? QStringLiteral("the supply is still on") : QString();
    }
    return QStringLiteral("unknown operation");
}

bool anyControlKeepsACursor(MainWindow& form)
{
    if (form.testAttribute(Qt::WA_SetCursor))
        return true;
    for (QWidget* control : form.findChildren<QWidget*>()) {
        if (control->testAttribute(Qt::WA_SetCursor))
            return true;
    }
    return false;
}

QString leftBehind(MainWindow& form)
{
    QStringList found;
    if (form.cableChannel().isOpen())
        found << QStringLiteral("the port is open");
    if (form.model().state().busy)
        found << QStringLiteral("the busy gate is taken");
    if (anyControlKeepsACursor(form))
        found << QStringLiteral("a control keeps the hourglass");
    if (!controlsOf(form).portRefreshTimer->isActive())
        found << QStringLiteral("the port list refresh is stopped");
    return found.join(QStringLiteral(", "));
}

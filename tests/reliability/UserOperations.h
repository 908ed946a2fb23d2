// The cable operations as a user starts them on the window, what each needs before it
// can be started, and what the cable shows once it has done its job.
#pragma once

#include "CableRig.h"

#include <QList>
#include <QMetaType>
#include <QString>

struct UserOperation {
    enum Kind { Activate, SupplyChoice, Reset, StoreDefault, PowerOff, CloseWithSupplyOn };
    Kind kind = Activate;
    int item = -1;  // the supply choice's item (0 "Stop" ... 5 "10.4V")

    QString name() const;
    // The control the user acts on; the hourglass goes on it for the run.
    QWidget* control(MainWindow& window) const;
    // The supply command's letter ('0', '4', ..., 'R', 'E'); 0 for Activate.
    char commandLetter() const;
    bool isSupplyOperation() const { return kind != Activate; }
};
Q_DECLARE_METATYPE(UserOperation)

// Activate, the six supply choices, Reset, Store Default, Power OFF and the close request.
QList<UserOperation> allUserOperations();

// The cable's relay for these runs: it comes up on the cable's supply, so Activate ends
// with the cable detected and its supply on.
constexpr sim::Relay operationsRelay = sim::Relay::Phase2Unpowered;

// Brings the window to where the user can start `operation`, by the user's own steps:
// picks the port, activates the cable, reveals the expert controls, switches the supply on
// or picks another item first. Returns whether the operation can now be started.
bool makeReady(CableRig& rig, const UserOperation& operation);

// Starts the operation as the user does: a click, or the window's close request. It has
// run to its end when this returns.
void start(CableRig& rig, const UserOperation& operation);

// What the cable was like before a run, to judge what the run did to it.
struct CableBefore {
    int resets = 0;
};
CableBefore lookAtCable(CableRig& rig);

// The commands the operation sends the cable when it runs without a fault, from where
// makeReady leaves the window (Activate: the supply off, so that it switches it on).
QString commandsOfAFaultlessRun(const UserOperation& operation);

// Empty when the operation did its job; otherwise what is missing.
QString effectMissing(CableRig& rig, const UserOperation& operation, const CableBefore& before);

// True when some control of the window still shows a cursor of its own.
bool anyControlKeepsACursor(MainWindow& window);

// What an operation that has ended left behind: the port open, the busy gate taken, an
// hourglass, the port list refresh stopped. Empty when it tidied up.
QString leftBehind(MainWindow& window);

// The window's model: takes the user's events and what the cable operations report, keeps
// the window's state, and tells the window what to show (StateRules.h) and what to do
// next: run a cable operation, or close. The window's session (Session.h), the same behind
// both windows, drives it:
//   - hands it the user's events (port chosen, Activate, a supply button, close, ...);
//   - runs the operation a returned OperationRequest names (core::runOperation), passing on
//     what the operation reports, then hands the CableRun back through operationFinished()
//     and follows the Requests that returns;
//   - has the window draw shown() after every call.
// No toolkit, no Windows headers.
#pragma once

#include "CableOperation.h"
#include "CableRun.h"
#include "ReadBackMeaning.h"
#include "StateRules.h"
#include "WindowState.h"

#include <optional>
#include <string>
#include <vector>

namespace window {

// The cable operations, as the core runs them (the window never asks for Status).
using core::Operation;

// A cable operation the window must run now. The busy gate is taken for it and stays
// taken until operationFinished().
struct OperationRequest {
    Operation operation = Operation::Activate;
    std::string port;             // "ttyUSB0"
    int supplyItem = -1;          // SupplyChoice: the item of the supply choice
    bool identifyFirst = false;   // check that a TARVO K7 answers before the command
    bool forClose = false;        // part of the close check
    bool otherPort = false;       // a port this program may have left on, not the chosen one
    int delayMs = 0;              // wait this long before running it (a retry of the close's switch-off)
};

// What the window must do after an event.
struct Requests {
    std::optional<OperationRequest> run;  // run this operation, then report its end
    bool close = false;                   // the window may close now (the program ends)
    // The close's switch-off did not read the supply back off at this port (it would not
    // open, no TARVO K7 answered, the send failed, the read-back failed): ask the user
    // `question` (Retry, or Cancel to close all the same), then hand the answer to
    // closeRetryChosen().
    std::string askAboutPort;
    std::string question;
    // The run's failure is part of the question, the report or the retry that follows:
    // it takes no box (nor line) of its own.
    bool failureTold = false;
    // Nobody is at the screen and the retries are spent: write this on standard error,
    // then follow `run` and `close` as usual.
    std::string stillOnReport;

    static Requests toRun(const std::optional<OperationRequest>& request)
    {
        Requests next;
        next.run = request;
        return next;
    }
    static Requests toClose()
    {
        Requests next;
        next.close = true;
        return next;
    }
};

// Nobody at the screen: how often, and how long apart, the close retries a switch-off
// that did not reach the cable (a few seconds in all) before it gives up and says so.
inline constexpr int closeRetryCount = 12;
inline constexpr int closeRetryPauseMs = 250;

// The text that says the window will close once the running operation ends.
extern const std::string closeWhenDoneText;
// The guidance while this program's supply at `port` is on where the window does not
// show it (another port chosen, a run that could not reach the cable).
std::string supplyLeftOnText(const std::string& port);
// The guidance when a run could not read back the supply it switched: it may be on.
std::string supplyMayBeOnText(const std::string& port);
// The guidance after a switch-off read back off: what the cable said, and what next.
std::string supplyReadOffText(const std::string& port, const core::SupplyReading& reading);
// The guidance after a supply command read the supply back on as it asked: what the cable
// said, and how to switch it off.
std::string supplyReadOnText(const std::string& port, const core::SupplyReading& reading);
// The guidance after a supply command whose read-back is not what it asked
// (core::readBackMeaning): what the cable read, in the core's words, and what to do.
std::string readBackOtherThanAskedText(core::ReadBackMeaning meaning, core::SupplyCommandKind kind,
                                       const std::string& port, const core::SupplyReading& reading);
// The guidance after Store Default read back: what the cable does at its next power-up.
std::string storedDefaultText(const std::string& port, const core::SupplyReading& reading);
// Store Default turned away: a prototype cable keeps no power-up default.
extern const std::string storeDefaultNotOfferedText;

// How the close's switch-off at a port missed: `knownOn`, the supply read on before and
// the switch-off never went out, or it reads back on; `sent`, it went out but was not read
// back (or reads back on: `readBackOn`); `portOpened`, the port opened (else its own box
// told why not); `cause`, the run's cause line.
struct SwitchOffMiss {
    std::string port;
    bool knownOn = false;
    bool sent = false;
    bool portOpened = false;
    std::string cause;
    std::optional<core::SupplyReading> readBackOn;
};
// The question to the user (Retry, or Cancel to close the window all the same), and the
// line on standard error when nobody is there.
std::string switchOffMissQuestion(const SwitchOffMiss& miss);
std::string switchOffMissReport(const SwitchOffMiss& miss);
// The same for a supply that read on before and a port another program holds.
std::string supplyStillOnQuestion(const std::string& port);
std::string supplyStillOnReport(const std::string& port);

class WindowModel {
public:
    WindowModel() { applyRules(); }

    const WindowState& state() const { return m_state; }
    ShownWindow shown() const { return showState(m_state); }

    // The port list. portsListed() with the present entries (core::presentUsbSerialPorts()):
    // keeps the choice, picks a lone cable, says what to do next. With no entry, `noPortCause`
    // (noPortCauseNow()) is told after the guidance. False when nothing changed.
    bool portsListed(const std::vector<ports::PortEntry>& entries, const std::string& noPortCause = {});
    // The user chose a line of the port list (0: the placeholder).
    void portChosen(int line);

    // The user's operations. Each returns the operation to run, or nothing when the busy
    // gate turns it away or no port is chosen (the guidance then points to the list).
    std::optional<OperationRequest> activateClicked();
    std::optional<OperationRequest> supplyChoiceClicked(int item);
    std::optional<OperationRequest> resetClicked();
    std::optional<OperationRequest> storeDefaultClicked();
    std::optional<OperationRequest> powerOffClicked();

    // The Ctrl double click on the voltage panel or the expert keys.
    void expertRevealed();

    // What a running operation reports (core::Progress), as it reports it.
    void guidanceGiven(const std::string& text);
    void openFailed(bool permissionDenied);
    void sendFailed();
    void identified(const std::string& identity, const std::optional<std::string>& version);
    void supplyMeasured(core::SupplyState state, double measured);
    void supplyFound(const core::SupplyReading& reading);
    void linkFound(bool dsrOn);
    // The DSR or CTS line changed while no operation reads it: the state rules run again.
    void linesChanged();

    // The operation ended (`failed`: by a failure, which the window reports). What it
    // found counts only while its port is still the chosen one. Releases the busy gate.
    // `causeLine` (runEndOf()) says why Activate did not detect the cable: it follows the
    // not-detected guidance on a line of its own.
    // `cableGone`: the run's port is no longer listed (its cable was pulled out), so its
    // supply feeds nothing.
    Requests operationFinished(const OperationRequest& request, const core::CableRun& run, bool failed,
                               const std::string& causeLine = {}, bool cableGone = false);

    // A close request, a termination signal or the end of the session. Idle: the close
    // check starts (it switches off every supply this program left on) or the window may
    // close at once. Busy: remembered, and carried out when the operation ends.
    Requests closeRequested(CloseCause cause);
    // Nobody is at the screen (a signal or the session's end runs the close): failures go
    // to standard error, never to a box that waits for a click.
    bool unattended() const;
    // The user's answer to askAboutPort: try the switch-off again, or close all the same
    // (the supply stays on).
    Requests closeRetryChosen(bool retry);
    // The session did not end after all (the user cancelled the log-off): the window stays.
    void sessionGoesOn();
    // The window has closed; shown again, it starts from its state as it was.
    void windowClosed();

private:
    void applyRules();
    void portChosenAgain();
    std::optional<OperationRequest> takeGate(Operation operation, int supplyItem = -1);
    void forgetChosenIdentity();
    void noteIdentification(const OperationRequest& request, const core::CableRun& run);
    void noteSupplyAfter(const OperationRequest& request, const core::CableRun& run);
    // The guidance for a supply this program may have left on at `port`.
    std::string rememberedSupplyText(const std::string& port) const;
    // A start text of the guidance gives way to the supply this program may have left on.
    void sayRememberedSupply();
    void showSupplyResult(const OperationRequest& request, const core::CableRun& run, bool failed);
    // The guidance for a read-back of the chosen port that a supply command asked for.
    void sayReadBack(const OperationRequest& request, const core::CableRun& run);
    // A text that states the supply of the chosen port as a read-back found it.
    void sayReadBackText(const std::string& text);
    // The steps of operationFinished().
    void showResult(const OperationRequest& request, const core::CableRun& run, bool failed,
                    const std::string& causeLine, bool cableGone);
    void noteSuppliesLeftOn(const OperationRequest& request, const core::CableRun& run, bool cableGone);
    void releaseGate();
    Requests closeStepAfter(const OperationRequest& request, const core::CableRun& run, const std::string& causeLine,
                            bool cableGone);
    Requests startCloseCheck(CloseCause cause);
    Requests nextCloseStep();
    Requests switchOffMissed(const OperationRequest& request, const SwitchOffMiss& miss);

    WindowState m_state;
};

}  // namespace window

#include "WindowModel.h"

#include "GuidanceTexts.h"
#include "SupplyReadBack.h"
#include "SupplyTable.h"
#include "Verdict.h"

#include <algorithm>
#include <cctype>

namespace window {

const std::string closeWhenDoneText = "The window closes once the TARVO K7 USB cable is done...";
const std::string storeDefaultNotOfferedText =
    "This TARVO K7 cable gives no firmware version (prototype): it keeps no power-up default.";

namespace {
constexpr const char* howToSwitchOff = "Power OFF switches it off; so does closing the window.";
}  // namespace

// The texts are put together with append(), not literal + temporary: MinGW's GCC 12 at
// -O3 takes the latter for an overlapping copy (-Wrestrict), and warnings are errors there.
std::string supplyLeftOnText(const std::string& port)
{
    return std::string("TARVO K7 USB Cable on ").append(port).append(" still delivers power.\r\n").append(howToSwitchOff);
}

std::string supplyMayBeOnText(const std::string& port)
{
    return std::string("TARVO K7 USB Cable on ")
        .append(port)
        .append(" may still deliver power: its supply could not be read back.\r\n")
        .append(howToSwitchOff);
}

std::string supplyReadOffText(const std::string& port, const core::SupplyReading& reading)
{
    return core::supplyOnPin9(reading).append(" of ").append(port).append(".\r\n").append(core::connectRelayText);
}

std::string supplyReadOnText(const std::string& port, const core::SupplyReading& reading)
{
    return core::supplyOnPin9(reading).append(" of ").append(port).append(".\r\n").append(howToSwitchOff);
}

std::string readBackOtherThanAskedText(core::ReadBackMeaning meaning, core::SupplyCommandKind kind,
                                       const std::string& port, const core::SupplyReading& reading)
{
    std::string text = port;
    switch (kind) {
    case core::SupplyCommandKind::Setting:
        text.append(" reads back ");
        break;
    case core::SupplyCommandKind::Reset:
        text.append(" came back from the reset with ");
        break;
    case core::SupplyCommandKind::StoreDefault:
        text.append(" stored its power-up default with ");
        break;
    }
    text.append(core::supplyOnPin9(reading)).append(": ").append(core::readBackShows(meaning, kind)).append(".");
    switch (meaning) {
    case core::ReadBackMeaning::StillOn:
        return text.append("\r\nTry Power OFF again; if it stays on, unplug the cable.");
    case core::ReadBackMeaning::StayedOff:
        return text.append("\r\nCheck the cable, then try again.");
    case core::ReadBackMeaning::TooLow:
        return text.append("\r\nCheck what is connected to pin 9.");
    case core::ReadBackMeaning::AsAsked:
    case core::ReadBackMeaning::HeldDownByRelay:
    case core::ReadBackMeaning::TooHigh:
        break;  // Power OFF, offered while the supply is on, switches it off
    }
    return text;
}

std::string storedDefaultText(const std::string& port, const core::SupplyReading& reading)
{
    std::string volts = core::voltsText(reading.volts);
    volts.pop_back();  // "10.4", for "10.4 V"
    return std::string("TARVO K7 USB Cable on ")
        .append(port)
        .append(" stored its power-up default: it comes up with ")
        .append(reading.on() ? volts.append(" V on pin 9.") : std::string("its supply off."));
}

namespace {
// "The supply on pin 9 of ttyUSB0 is still on: switching it off did not reach the TARVO K7
// USB cable.": what is known of the supply, and how far its switch-off got.
std::string switchOffMissHead(const SwitchOffMiss& miss)
{
    return std::string("The supply on pin 9 of ")
        .append(miss.port)
        .append(miss.knownOn ? " is still on: " : " may still be on: ")
        .append(miss.readBackOn ? std::string("its switch-off reads back ").append(core::supplyOnPin9(*miss.readBackOn)).append(".")
                : miss.sent     ? std::string("its switch-off could not be read back.")
                                : std::string("switching it off did not reach the TARVO K7 USB cable."));
}
}  // namespace

std::string switchOffMissQuestion(const SwitchOffMiss& miss)
{
    std::string question = switchOffMissHead(miss);
    if (!miss.cause.empty())
        question.append("\r\n").append(miss.cause);
    // A port that did not open is held by another program (its box said so).
    question.append(miss.portOpened ? "\r\nRetry, or Cancel to close the window"
                                    : "\r\nRetry once the port is free, or Cancel to close the window");
    return question.append(miss.knownOn ? " and leave the supply on." : " all the same.");
}

std::string switchOffMissReport(const SwitchOffMiss& miss)
{
    std::string report = switchOffMissHead(miss);
    if (!miss.cause.empty())
        report.append(" ").append(miss.cause);
    return report;
}

std::string supplyStillOnQuestion(const std::string& port)
{
    return switchOffMissQuestion({port, true, false, false, {}, {}});
}

std::string supplyStillOnReport(const std::string& port)
{
    return switchOffMissReport({port, true, false, false, {}, {}});
}

namespace {
// A guidance text the user knows keeps its sentence; why, when known, follows on a line
// of its own.
std::string textWithCause(const std::string& text, const std::string& cause)
{
    if (cause.empty())
        return text;
    return std::string(text).append("\r\n").append(cause);
}

// Why no port shows up, when the machine tells.
std::string connectCableGuidance(const std::string& noPortCause)
{
    return textWithCause(core::connectCableText, noPortCause);
}

bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The same port, letter case aside: its entry in the list reads the same but for case.
bool samePortIgnoringCase(const ports::PortEntry& a, const ports::PortEntry& b)
{
    return sameIgnoringCase(a.name, b.name) && sameIgnoringCase(a.description, b.description);
}

// The texts the guidance starts from when a port is chosen or the list changes: each
// gives way to a supply this program may have left on.
bool isStartText(const std::string& guidance)
{
    for (const std::string* text : {&core::selectCableText, &core::connectCableText, &core::connectRelayText,
                                    &core::selectRightPortText})
        if (guidance.find(*text) != std::string::npos)
            return true;
    return false;
}

// The verdicts that say the cable's supply powers the relay: a read-back that shows it
// off takes their place.
bool saysTheCableFeedsTheRelay(const std::string& guidance)
{
    for (const core::Verdict verdict :
         {core::Verdict::PowersPhase1, core::Verdict::PowersPhase2, core::Verdict::SupplyAlreadyOn})
        if (guidance == core::verdictText(verdict))
            return true;
    return false;
}

// The verdicts that say the cable's supply is not on, and the text that says it may be on
// but could not be read: a read-back that shows it on takes their place.
bool saysTheSupplyIsNotOn(const std::string& guidance, const std::string& port)
{
    return guidance == core::verdictText(core::Verdict::OwnSupplyPhase1)
           || guidance == core::verdictText(core::Verdict::OwnSupplyPhase2) || guidance == supplyMayBeOnText(port);
}

// What a supply operation asked of the supply, as the read-back rule and its words take it.
struct SupplyAsked {
    core::SupplyCommandKind kind = core::SupplyCommandKind::Setting;
    int item = core::stopItem;              // the setting (Setting only)
    std::optional<int> setting;             // none: the cable decides (reset, store default)
};

std::optional<SupplyAsked> supplyAskedBy(const OperationRequest& request)
{
    switch (request.operation) {
    case Operation::SupplyChoice:
        return SupplyAsked{core::SupplyCommandKind::Setting, request.supplyItem, request.supplyItem};
    case Operation::PowerOff:
        return SupplyAsked{core::SupplyCommandKind::Setting, core::stopItem, core::stopItem};
    case Operation::Reset:
        return SupplyAsked{core::SupplyCommandKind::Reset, core::stopItem, std::nullopt};
    case Operation::StoreDefault:
        return SupplyAsked{core::SupplyCommandKind::StoreDefault, core::stopItem, std::nullopt};
    case Operation::Activate:  // its verdicts judge what it reads back
    case Operation::Status:
        break;
    }
    return std::nullopt;
}

// What the status read after the run's supply command means (core::readBackMeaning); none
// for Activate and where no status read came back after the command.
std::optional<core::ReadBackMeaning> readBackMeaningOf(const OperationRequest& request, const core::CableRun& run)
{
    const std::optional<SupplyAsked> asked = supplyAskedBy(request);
    if (!asked || !run.detected || !run.supply || !run.supplyCommandSent || run.supplyUnconfirmed)
        return std::nullopt;
    return core::readBackMeaning(asked->setting, *run.supply, run.dsr);
}

// The guidance for a read-back other than the run's command asked; empty when it is as
// asked, or there was none.
std::string otherThanAskedText(const OperationRequest& request, const core::CableRun& run)
{
    const std::optional<core::ReadBackMeaning> meaning = readBackMeaningOf(request, run);
    if (!meaning || *meaning == core::ReadBackMeaning::AsAsked)
        return {};
    const SupplyAsked asked = *supplyAskedBy(request);
    return readBackOtherThanAskedText(*meaning, asked.kind, request.port, *run.supply);
}

// Whether the run may have left the supply on at its port: Activate switched it on (the
// read-back may have failed after "m9"), a voltage was chosen, or a supply command went
// out and was not read back (a switch-off too).
bool mayHaveSwitchedOn(const OperationRequest& request, const core::CableRun& run)
{
    if (run.supplyUnconfirmed)
        return true;
    if (run.switchedOffAgain == true || (run.detected && run.supply && !run.supply->on()))
        return false;
    switch (request.operation) {
    case Operation::Activate:
        return run.verdict == core::Verdict::PowersPhase1 || run.verdict == core::Verdict::PowersPhase2
               || run.verdict == core::Verdict::PowerNotConfirmed || (run.supplyCommandSent && !run.detected);
    case Operation::SupplyChoice:
        // A send that failed may have gone out in part; one after no TARVO K7 answered did not.
        // A Stop that reads back on left the supply on as well.
        return (request.supplyItem > 0 && run.opened && (run.identified || !request.identifyFirst))
               || (run.detected && run.supply && run.supply->on());
    case Operation::Reset:
    case Operation::StoreDefault:
        // The reset may have brought back an "on" default, and an unread status hides it.
        return run.detected ? run.supply && run.supply->on() : run.supplyCommandSent;
    case Operation::PowerOff:
        // A switch-off that reads back on is not done: the supply is still on.
        return run.detected && run.supply && run.supply->on();
    case Operation::Status:
        return false;
    }
    return false;
}
}  // namespace

// The state side of the rules: what a state change implies for the rest of the state.
void WindowModel::applyRules()
{
    WindowState& s = m_state;
    if (s.chosenLine == 0) {
        s.identityShown = IdentityShown::Nothing;
        s.supplyChoice = -1;
        s.activateOffered = false;
        s.detected = false;
        s.chosenIdentified = false;
    } else if (!s.detected) {
        s.supplyChoice = -1;
        s.activateOffered = true;
        if (s.identityShown != IdentityShown::Nothing)
            s.identityShown = IdentityShown::NotDetected;
    }
    if (!s.detected) {
        s.supply.reset();
        s.link.reset();
    }
    s.expertJustRevealed = false;
}

void WindowModel::forgetChosenIdentity()
{
    m_state.detected = false;
    m_state.identityShown = IdentityShown::Nothing;
    m_state.chosenIdentified = false;
}

std::string WindowModel::rememberedSupplyText(const std::string& port) const
{
    return m_state.portsUnconfirmed.count(port) != 0 ? supplyMayBeOnText(port) : supplyLeftOnText(port);
}

// Whatever the list shows chosen, the user reads which port this program may have left
// powered, and that Power OFF switches it off.
void WindowModel::sayRememberedSupply()
{
    const std::string port = powerOffPort(m_state);
    if (m_state.portsSwitchedOn.count(port) != 0 && isStartText(m_state.guidance))
        m_state.guidance = rememberedSupplyText(port);
}

bool WindowModel::portsListed(const std::vector<ports::PortEntry>& entries, const std::string& noPortCause)
{
    WindowState& s = m_state;
    const bool causeChanged = noPortCause != s.noPortCause;
    s.noPortCause = noPortCause;
    if (s.portsListed && entries == s.portEntries) {
        if (!causeChanged || !entries.empty())
            return false;  // steady ports: no flicker, no change of state
        s.guidance = connectCableGuidance(noPortCause);  // still no port, another reason
        applyRules();
        return true;
    }

    const std::optional<ports::PortEntry> noted = chosenPort(s);
    s.portEntries = entries;
    s.portsListed = true;
    // A cable that is gone feeds nothing: there is no supply left to switch off there.
    const auto gone = [&](const std::string& port) {
        return std::none_of(entries.begin(), entries.end(),
                            [&](const ports::PortEntry& entry) { return entry.name == port; });
    };
    std::erase_if(s.portsSwitchedOn, gone);
    std::erase_if(s.portsUnconfirmed, gone);

    // The chosen port found again; the placeholder chosen, or nothing, starts over.
    int found = -1;
    for (std::size_t i = 0; noted && found < 0 && i < entries.size(); ++i) {
        if (samePortIgnoringCase(*noted, entries[i]))
            found = int(i) + 1;
    }

    int line = found;
    if (found <= 0) {
        // The choice is lost: start over from the ports that are present.
        line = 0;
        forgetChosenIdentity();
        if (entries.size() == 1) {
            line = 1;
            s.guidance = core::connectRelayText;
        } else if (entries.size() > 1) {
            s.guidance = core::selectRightPortText;
        } else {
            s.guidance = connectCableGuidance(noPortCause);
        }
    }
    s.chosenLine = line;
    s.activateOffered = line != 0;
    applyRules();
    sayRememberedSupply();
    return true;
}

void WindowModel::portChosen(int line)
{
    WindowState& s = m_state;
    if (line < 0 || std::size_t(line) > s.portEntries.size())
        return;
    s.chosenLine = line;
    portChosenAgain();
}

// A line picked (again): a different entry starts over, and the guidance says what next.
void WindowModel::portChosenAgain()
{
    WindowState& s = m_state;
    const ClickedLine clicked{chosenPort(s)};
    if (clicked != s.lastClicked)
        forgetChosenIdentity();
    s.lastClicked = clicked;
    if (s.chosenLine == 0)
        s.guidance = s.portEntries.size() == 1 ? core::selectCableText : core::selectRightPortText;
    else if (s.chosenLine > 0)
        s.guidance = core::connectRelayText;
    applyRules();
    sayRememberedSupply();
}

std::optional<OperationRequest> WindowModel::takeGate(Operation operation, int supplyItem)
{
    WindowState& s = m_state;
    if (s.busy || s.closing || s.closeApproved)
        return std::nullopt;
    const std::string chosen = chosenPortName(s);
    // Power OFF goes where this program may have left a supply on, else to the chosen port.
    const std::string offPort = operation == Operation::PowerOff ? powerOffPort(s) : std::string();
    const std::string port = offPort.empty() ? chosen : offPort;
    if (port.empty()) {
        // Nothing to open: point to the port list, or to the plug when it is empty.
        if (s.portEntries.empty())
            s.guidance = core::connectCableText;
        else
            s.guidance = s.portEntries.size() == 1 ? core::selectCableText : core::selectRightPortText;
        return std::nullopt;
    }
    if (operation == Operation::StoreDefault && port == chosen && s.chosenIdentified && !s.version) {
        s.guidance = storeDefaultNotOfferedText;  // a prototype: "mE" never goes out to it
        return std::nullopt;
    }
    s.busy = true;
    s.activateRunning = operation == Operation::Activate;
    s.openDenied = false;
    OperationRequest request;
    request.operation = operation;
    request.port = port;
    request.supplyItem = supplyItem;
    request.otherPort = port != chosen;
    // A command that acts on the supply goes only to a cable that answered as a TARVO K7
    // since its port was chosen; else the run asks it first, and sends nothing more where
    // none answers.
    request.identifyFirst = operation != Operation::Activate && (request.otherPort || !s.chosenIdentified);
    return request;
}

std::optional<OperationRequest> WindowModel::activateClicked()
{
    return takeGate(Operation::Activate);
}

std::optional<OperationRequest> WindowModel::supplyChoiceClicked(int item)
{
    if (item < 0 || item >= core::supplyChoiceCount)
        return std::nullopt;
    if (m_state.busy)
        return std::nullopt;  // the running operation decides which option is checked
    m_state.supplyChoice = item;
    return takeGate(Operation::SupplyChoice, item);
}

std::optional<OperationRequest> WindowModel::resetClicked()
{
    return takeGate(Operation::Reset);
}

std::optional<OperationRequest> WindowModel::storeDefaultClicked()
{
    return takeGate(Operation::StoreDefault);
}

std::optional<OperationRequest> WindowModel::powerOffClicked()
{
    return takeGate(Operation::PowerOff);
}

void WindowModel::expertRevealed()
{
    m_state.expertShown = true;
    m_state.expertJustRevealed = true;
}

void WindowModel::guidanceGiven(const std::string& text)
{
    if (!m_state.closePending)  // the user keeps reading that the window will close
        m_state.guidance = text;
}

void WindowModel::openFailed(bool permissionDenied)
{
    m_state.openDenied = permissionDenied;
}

void WindowModel::sendFailed()
{
    m_state.detected = false;
    applyRules();
}

void WindowModel::identified(const std::string& identity, const std::optional<std::string>& version)
{
    m_state.identity = identity;
    m_state.version = version;
    m_state.identityShown = IdentityShown::Identified;
}

// The supply choice follows what was measured.
void WindowModel::supplyMeasured(core::SupplyState state, double measured)
{
    WindowState& s = m_state;
    if (state == core::SupplyState::Off) {
        s.supplyChoice = 0;
    } else if (s.supplyChoice > core::stopItem && s.supplyChoice < core::supplyChoiceCount
               && measured < core::supplySettings[std::size_t(s.supplyChoice)].threshold) {
        s.supplyChoice = -1;
    }
}

void WindowModel::supplyFound(const core::SupplyReading& reading)
{
    m_state.supply = reading;
}

void WindowModel::linkFound(bool dsrOn)
{
    m_state.link = dsrOn;
}

void WindowModel::linesChanged()
{
    applyRules();
}

// Whether a TARVO K7 answered on the chosen port since it was chosen, from a run that asked.
void WindowModel::noteIdentification(const OperationRequest& request, const core::CableRun& run)
{
    WindowState& s = m_state;
    const bool asked = request.operation == Operation::Activate || request.identifyFirst;
    if (request.port != chosenPortName(s) || !asked || !run.opened)
        return;
    s.chosenIdentified = run.identified;
    if (run.identified) {
        s.identity = run.identity;
        s.version = run.version;
    }
}

// Which ports this program may have left powered, from what the run found. A port is
// forgotten only when a status read after the run's last supply command shows it off.
void WindowModel::noteSupplyAfter(const OperationRequest& request, const core::CableRun& run)
{
    WindowState& s = m_state;
    if (!run.opened)
        return;  // nothing reached the cable: its supply is as it was
    if (core::supplyReadBackOff(run)) {
        s.portsSwitchedOn.erase(request.port);
        s.portsUnconfirmed.erase(request.port);
    } else if (mayHaveSwitchedOn(request, run)) {
        s.portsSwitchedOn.insert(request.port);
        if (run.supplyUnconfirmed)
            s.portsUnconfirmed.insert(request.port);
        else
            s.portsUnconfirmed.erase(request.port);
    } else if (core::supplyReadBackOn(run)) {
        s.portsUnconfirmed.erase(request.port);
    }
}

// Five steps, in this order: what the run found, for the port it belongs to; who answered
// on the chosen port; which supplies this program may have left on; the busy gate; and
// the close, when one waits for the run.
Requests WindowModel::operationFinished(const OperationRequest& request, const core::CableRun& run, bool failed,
                                        const std::string& causeLine, bool cableGone)
{
    noteIdentification(request, run);
    if (cableGone) {
        // Its cable is gone: no supply is left to switch off there.
        m_state.portsSwitchedOn.erase(request.port);
        m_state.portsUnconfirmed.erase(request.port);
    }
    showResult(request, run, failed, causeLine, cableGone);
    noteSuppliesLeftOn(request, run, cableGone);
    // Pulled out under the run: the line says so, as after Activate (no box does).
    if (cableGone && run.opened && !request.forClose && request.port == chosenPortName(m_state))
        m_state.guidance = textWithCause(core::notDetectedText, causeLine);
    releaseGate();
    return closeStepAfter(request, run, causeLine, cableGone);
}

// What the run found counts only while its port is still the chosen one.
void WindowModel::showResult(const OperationRequest& request, const core::CableRun& run, bool failed,
                             const std::string& causeLine, bool cableGone)
{
    WindowState& s = m_state;
    const bool samePort = request.port == chosenPortName(s);
    if ((request.forClose || request.otherPort) && !samePort) {
        // A port switched on earlier, not the one shown: nothing of it is on the screen.
    } else if (request.operation == Operation::Activate) {
        if (!samePort) {
            // The user picked another port meanwhile: what was read belongs to the old one.
            s.detected = false;
            s.identityShown = IdentityShown::Nothing;
            portChosenAgain();
        } else {
            // A run cut short by a failure has identified nothing, whatever it read before.
            s.detected = run.detected && !failed;
            if (s.detected) {
                s.identity = run.identity;
                s.version = run.version;
                s.identityShown = IdentityShown::Identified;
                s.supply = run.supply;
            } else {
                s.identityShown = IdentityShown::NotDetected;
                // Another port would not help when this user may not use ports: the box
                // that came before says how to get the permission. Any other cause
                // follows the text the user knows, on a line of its own.
                s.guidance = s.openDenied ? core::noPermissionText : textWithCause(core::notDetectedText, causeLine);
            }
            applyRules();
        }
        if (s.detected)
            s.activateOffered = !(s.supply && s.supply->on());
    } else if (!run.opened && samePort && !cableGone) {
        // Nothing reached the cable (another program holds the port): what the window knew
        // of it stays, and so does the supply.
        applyRules();
    } else {
        showSupplyResult(request, run, failed);
    }
}

// A supply command's result, for the chosen port or another one picked meanwhile.
void WindowModel::showSupplyResult(const OperationRequest& request, const core::CableRun& run, bool failed)
{
    WindowState& s = m_state;
    const bool samePort = request.port == chosenPortName(s);
    // The result belongs to the port the run talked to; another port picked meanwhile
    // (by the user, or by the refresh after an unplug) has not been identified.
    s.detected = run.detected && samePort && !failed;
    if (!samePort)
        s.identityShown = IdentityShown::Nothing;
    else if (s.detected)
        s.supply = run.supply;
    else if (s.identityShown == IdentityShown::Nothing)
        s.identityShown = IdentityShown::NotDetected;
    if (s.detected && s.chosenIdentified)
        s.identityShown = IdentityShown::Identified;  // the cable answered since it was chosen
    if (samePort && run.notOffered)
        s.guidance = storeDefaultNotOfferedText;
    const bool readOff = s.detected && !s.supply->on();
    if (request.operation == Operation::PowerOff) {
        s.activateOffered = true;  // so the cable can be activated again
        if (request.forClose) {
            // The close check's leaves the window showing what it read, for a session that
            // goes on.
            applyRules();
        } else {
            // The user's Power OFF treats the chosen port as picked again, and says what
            // the cable read back.
            const std::optional<SupplyReading> read = s.supply;
            portChosenAgain();
            const std::string otherThanAsked = otherThanAskedText(request, run);
            if (readOff)
                sayReadBackText(supplyReadOffText(request.port, *read));
            else if (!otherThanAsked.empty() && !s.closePending)
                sayReadBackText(otherThanAsked);
        }
        return;
    }
    applyRules();
    if (!s.detected)
        return;
    if (readOff)
        s.activateOffered = true;  // the relay no longer has the cable's power
    sayReadBack(request, run);
}

// The guidance follows what the read-back showed: a read-back other than asked says so; one
// as asked replaces a text it contradicts (a verdict or an earlier read-back).
void WindowModel::sayReadBack(const OperationRequest& request, const core::CableRun& run)
{
    WindowState& s = m_state;
    const std::optional<core::ReadBackMeaning> meaning = readBackMeaningOf(request, run);
    if (meaning && *meaning != core::ReadBackMeaning::AsAsked) {
        if (!s.closePending)  // the user keeps reading that the window will close
            sayReadBackText(otherThanAskedText(request, run));
        return;
    }
    const bool saidByAReadBack = !s.readBackGuidance.empty() && s.guidance == s.readBackGuidance;
    if (!s.supply->on()) {
        // The relay no longer has the cable's power, whatever the verdict said before.
        if (saidByAReadBack || saysTheCableFeedsTheRelay(s.guidance))
            sayReadBackText(supplyReadOffText(request.port, *s.supply));
    } else if (saidByAReadBack || saysTheSupplyIsNotOn(s.guidance, request.port)) {
        sayReadBackText(supplyReadOnText(request.port, *s.supply));
    }
    if (request.operation == Operation::StoreDefault && run.supplyCommandSent)
        s.guidance = storedDefaultText(request.port, *s.supply);
}

void WindowModel::sayReadBackText(const std::string& text)
{
    m_state.guidance = text;
    m_state.readBackGuidance = text;
}

// Which ports this program may have left powered, and what the user reads of a supply left
// on where the window no longer shows it, or could not read it back.
void WindowModel::noteSuppliesLeftOn(const OperationRequest& request, const core::CableRun& run, bool cableGone)
{
    WindowState& s = m_state;
    if (!cableGone)
        noteSupplyAfter(request, run);
    if (request.forClose)
        return;
    if (s.portsSwitchedOn.count(request.port) == 0) {
        // The doubt has ended: the supply read back off.
        const bool spokeOfIt = request.otherPort || s.guidance == supplyLeftOnText(request.port)
                               || s.guidance == supplyMayBeOnText(request.port);
        if (spokeOfIt && core::supplyReadBackOff(run))
            sayReadBackText(supplyReadOffText(request.port, *run.supply));
        sayRememberedSupply();
        return;
    }
    // Not "try another port": the supply there may be on, or reads back other than asked.
    if (request.port != chosenPortName(s) || !(run.opened && run.detected) || run.supplyUnconfirmed || !run.supply) {
        const std::string otherThanAsked = otherThanAskedText(request, run);
        s.guidance = otherThanAsked.empty() ? rememberedSupplyText(request.port) : otherThanAsked;
    }
}

void WindowModel::releaseGate()
{
    m_state.busy = false;
    m_state.activateRunning = false;
}

// The close check's next step after a run of its own, or the close that waited for the run.
Requests WindowModel::closeStepAfter(const OperationRequest& request, const core::CableRun& run,
                                     const std::string& causeLine, bool cableGone)
{
    WindowState& s = m_state;
    if (s.closing) {
        if (request.forClose && !cableGone && !core::supplyReadBackOff(run)) {
            SwitchOffMiss miss;
            miss.port = request.port;
            miss.sent = run.supplyCommandSent;
            if (readBackMeaningOf(request, run) == core::ReadBackMeaning::StillOn)
                miss.readBackOn = run.supply;
            miss.knownOn = miss.readBackOn || (!miss.sent && s.portsUnconfirmed.count(request.port) == 0);
            miss.portOpened = run.opened;
            // The open's own box told why a port did not open.
            miss.cause = run.opened ? causeLine : std::string();
            Requests next = switchOffMissed(request, miss);
            next.failureTold = true;
            return next;
        }
        s.closeRetries = 0;
        return nextCloseStep();
    }
    if (s.closePending) {
        const CloseCause cause = *s.closePending;
        s.closePending.reset();
        return startCloseCheck(cause);
    }
    return {};
}

Requests WindowModel::closeRequested(CloseCause cause)
{
    WindowState& s = m_state;
    if (s.closeApproved)
        return Requests::toClose();
    if (s.closing) {
        // An unattended end outranks the user's close already under way.
        if (cause != CloseCause::User)
            s.closing = cause;
        return {};
    }
    if (s.busy) {
        if (!s.closePending || cause != CloseCause::User)
            s.closePending = cause;
        s.guidance = closeWhenDoneText;
        return {};
    }
    return startCloseCheck(cause);
}

// The chosen port first, as the power-off button would do it, then every other port this
// program switched on, each after checking that a TARVO K7 still answers there.
Requests WindowModel::startCloseCheck(CloseCause cause)
{
    WindowState& s = m_state;
    s.closing = cause;
    s.closeQueue.clear();
    const std::string chosen = chosenPortName(s);
    const bool chosenOn = !chosen.empty() && powerOffPort(s) == chosen;
    if (chosenOn)
        s.closeQueue.push_back(chosen);
    for (const std::string& port : s.portsSwitchedOn) {
        if (!(chosenOn && port == chosen))
            s.closeQueue.push_back(port);
    }
    return nextCloseStep();
}

Requests WindowModel::nextCloseStep()
{
    WindowState& s = m_state;
    if (s.closeQueue.empty()) {
        const CloseCause cause = *s.closing;
        s.closing.reset();
        // At the session's end the supply is off now; the program ends only when the
        // session really ends.
        if (cause == CloseCause::SessionEnd)
            return {};
        s.closeApproved = true;
        return Requests::toClose();
    }
    const std::string port = s.closeQueue.front();
    s.closeQueue.erase(s.closeQueue.begin());
    OperationRequest request;
    request.operation = Operation::PowerOff;
    request.port = port;
    request.identifyFirst = !(port == chosenPortName(s) && s.chosenIdentified);
    request.forClose = true;
    s.busy = true;
    return Requests::toRun(request);
}

// The close's switch-off did not read the supply back off, so it may still be on. The user
// decides whether to try again; with nobody at the screen the close tries again for a few
// seconds (another program may let go of the port), then goes on and says so.
Requests WindowModel::switchOffMissed(const OperationRequest& request, const SwitchOffMiss& miss)
{
    WindowState& s = m_state;
    if (*s.closing == CloseCause::User) {
        s.closeRetryPort = request.port;
        s.closeRetryIdentifies = request.identifyFirst;
        Requests ask;
        ask.askAboutPort = request.port;
        ask.question = switchOffMissQuestion(miss);
        return ask;
    }
    if (s.closeRetries < closeRetryCount) {
        ++s.closeRetries;
        OperationRequest again = request;
        again.delayMs = closeRetryPauseMs;
        s.busy = true;
        return Requests::toRun(again);
    }
    s.closeRetries = 0;
    Requests next = nextCloseStep();
    next.stillOnReport = switchOffMissReport(miss);
    return next;
}

Requests WindowModel::closeRetryChosen(bool retry)
{
    WindowState& s = m_state;
    if (!s.closing || !s.closeRetryPort || s.busy)
        return {};
    const std::string port = *s.closeRetryPort;
    s.closeRetryPort.reset();
    if (!retry)
        return nextCloseStep();
    OperationRequest again;
    again.operation = Operation::PowerOff;
    again.port = port;
    again.identifyFirst = s.closeRetryIdentifies;
    again.forClose = true;
    s.busy = true;
    return Requests::toRun(again);
}

bool WindowModel::unattended() const
{
    const auto& cause = m_state.closing ? m_state.closing : m_state.closePending;
    return cause && *cause != CloseCause::User;
}

void WindowModel::windowClosed()
{
    m_state.closeApproved = false;
}

void WindowModel::sessionGoesOn()
{
    m_state.closeRetryPort.reset();
    m_state.closeRetries = 0;
    m_state.closing.reset();
    m_state.closePending.reset();
    m_state.closeQueue.clear();
}

}  // namespace window

#include "Verdict.h"

namespace core {

const std::string notDetectedText = " TARVO K7 cable not detected on USB port.\r\nTry an other COM port...";
const std::string noPermissionText = " TARVO K7 cable not detected on USB port.\r\nNo permission to use the port.";

const std::string& verdictText(Verdict verdict)
{
    static const std::string supplyAlreadyOn =
        "TARVO K7 USB Cable already delivers power\r\nSerial software can be used.";
    static const std::string ownSupplyPhase1 = "Tarvo Rv60 phase 1 with auxiliary supply powered detected\r\n"
                                               "TARVO K7 power not activated.\r\nSerial software can be used.";
    static const std::string ownSupplyPhase2 = "Tarvo Rv60 phase 2 with auxiliary supply powered\r\n"
                                               "TARVO K7 power not activated.\r\nSerial software can be used.";
    static const std::string unknownDevice = "Unknown device connected";
    static const std::string unpowered = "Cable not connected or unpowered device connected";
    static const std::string powersPhase2 =
        "TARVO K7 Cable powers Tarvo Rv60 Phase 2 Relay\r\nSerial software can be used.";
    static const std::string powersPhase1 =
        "TARVO K7 Cable powers Tarvo Rv60 Phase 1 Relay\r\nSerial software can be used.";
    static const std::string powerNotConfirmed = "Activate TARVO K7 Power...";
    static const std::string shortCircuit = "Short Circuit on USB Cable or internal default";
    static const std::string relayNotConnected =
        "TARVO K7 Cable not connected to Rv60 Relay... Please connect and retry";

    switch (verdict) {
    case Verdict::NotDetected:
        return notDetectedText;
    case Verdict::SupplyAlreadyOn:
        return supplyAlreadyOn;
    case Verdict::OwnSupplyPhase1:
        return ownSupplyPhase1;
    case Verdict::OwnSupplyPhase2:
        return ownSupplyPhase2;
    case Verdict::UnknownDevice:
        return unknownDevice;
    case Verdict::Unpowered:
        return unpowered;
    case Verdict::PowersPhase2:
        return powersPhase2;
    case Verdict::PowersPhase1:
        return powersPhase1;
    case Verdict::PowerNotConfirmed:
        return powerNotConfirmed;
    case Verdict::ShortCircuit:
        return shortCircuit;
    case Verdict::RelayNotConnected:
        return relayNotConnected;
    }
    return notDetectedText;
}

const char* verdictCode(Verdict verdict)
{
    switch (verdict) {
    case Verdict::NotDetected:
        return "not-detected";
    case Verdict::SupplyAlreadyOn:
        return "already-on";
    case Verdict::OwnSupplyPhase1:
        return "own-supply-phase-1";
    case Verdict::OwnSupplyPhase2:
        return "own-supply-phase-2";
    case Verdict::UnknownDevice:
        return "unknown-device";
    case Verdict::Unpowered:
        return "unpowered";
    case Verdict::PowersPhase2:
        return "powers-phase-2";
    case Verdict::PowersPhase1:
        return "powers-phase-1";
    case Verdict::PowerNotConfirmed:
        return "power-not-confirmed";
    case Verdict::ShortCircuit:
        return "short-circuit";
    case Verdict::RelayNotConnected:
        return "relay-not-connected";
    }
    return "not-detected";
}

bool relayHasPower(Verdict verdict)
{
    switch (verdict) {
    case Verdict::SupplyAlreadyOn:
    case Verdict::OwnSupplyPhase1:
    case Verdict::OwnSupplyPhase2:
    case Verdict::PowersPhase2:
    case Verdict::PowersPhase1:
        return true;
    default:
        return false;
    }
}

bool comesAfterSwitchingOn(Verdict verdict)
{
    switch (verdict) {
    case Verdict::PowersPhase2:
    case Verdict::PowersPhase1:
    case Verdict::PowerNotConfirmed:
    case Verdict::ShortCircuit:
    case Verdict::RelayNotConnected:
        return true;
    default:
        return false;
    }
}

}  // namespace core

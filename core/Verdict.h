// What a run concludes about the cable and the relay behind it, with the text the user
// reads for it.
#pragma once

#include <string>

namespace core {

enum class Verdict {
    NotDetected,        // no TARVO K7 answered on the port, or its status could not be read
    SupplyAlreadyOn,    // the cable already feeds pin 9
    OwnSupplyPhase1,    // supply off, a phase 1 relay powered by its own auxiliary supply
    OwnSupplyPhase2,    // the same for phase 2
    UnknownDevice,      // supply off, DSR on, no relay voltage
    Unpowered,          // supply off, DSR off: Activate goes on and switches the supply on
    PowersPhase2,       // the cable's supply now powers a phase 2 relay
    PowersPhase1,       // the same for phase 1
    PowerNotConfirmed,  // switched on and back off, DSR still on: no verdict beyond the attempt
    ShortCircuit,       // switched on, no voltage came up
    RelayNotConnected,  // switched on, a voltage came up but no relay answered on DSR
};
inline constexpr Verdict lastVerdict = Verdict::RelayNotConnected;

// The guidance text for the verdict, exactly as the user reads it.
const std::string& verdictText(Verdict verdict);

// The verdict as one word that scripts may rely on ("short-circuit", "already-on", ...):
// it never changes with the wording of the text.
const char* verdictCode(Verdict verdict);

// Whether the relay has power once the run is over, so serial software can be used.
bool relayHasPower(Verdict verdict);

// Whether Activate gives the verdict only once it has switched the supply on ("m9").
bool comesAfterSwitchingOn(Verdict verdict);

// The text that replaces the guidance when the cable was not detected, and when the port
// could not be opened because this user may not use it.
extern const std::string notDetectedText;
extern const std::string noPermissionText;

}  // namespace core

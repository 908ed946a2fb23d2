// Activate's verdict table: how the simulated cable and what hangs on it are set up, and
// what the run must send and conclude. The window's suite and the core's suite both run
// every row, each checking what it shows of the result.
#pragma once

#include "SimulatedCable.h"

#include <QString>
#include <QtTest>

namespace scenarios {

enum class Scenario {
    SupplyAlreadyOn,
    Phase1OwnSupply,
    Phase2OwnSupply,
    OwnSupplyAt8_0,
    OwnSupplyAt8_1,
    OwnSupplyAt3_0,
    Phase2Unpowered,
    Phase1Unpowered,
    PoweredAt8_0,
    PoweredAt3_0,
    PoweredAt3_0WithoutDsr,
    ShortCircuit,
    ShortCircuitWithStoredDefaultOn,
    NothingConnected,
    StatusAfterSwitchOnFails,
    StatusAfterResetFailsToo,
    PrototypeFirmware,
    WrongVersionForm,
    SilentCable,
    WrongIdentity,
    StateReplyTooShort,
    StateReplyInLowerCase,
};

inline const QString notDetected = " TARVO K7 cable not detected on USB port.\r\nTry an other COM port...";

// The line a window adds under the not-detected text, in the words tarvo_k7_ctl uses for
// the cause; empty for a scenario whose cable is detected.
inline QString windowCauseLine(Scenario scenario, const QString& port)
{
    switch (scenario) {
    case Scenario::WrongVersionForm:
        return "The TARVO K7 cable on " + port + " answered, but the version reply was garbled.";
    case Scenario::SilentCable:
    case Scenario::WrongIdentity:
        return "No TARVO K7 answered on " + port + ".";
    case Scenario::StatusAfterResetFailsToo:
    case Scenario::StateReplyTooShort:
    case Scenario::StateReplyInLowerCase:
        return "The TARVO K7 cable on " + port + " answered, but its supply status could not be read.";
    default:
        return {};
    }
}

inline void setUp(sim::SimulatedCable& cable, Scenario scenario)
{
    using sim::Fault;
    using sim::Relay;
    switch (scenario) {
    case Scenario::SupplyAlreadyOn:
        cable.receive("m9");
        cable.clearRecord();
        break;
    case Scenario::Phase1OwnSupply:
        cable.setRelay(Relay::Phase1OwnSupply);
        break;
    case Scenario::Phase2OwnSupply:
        cable.setRelay(Relay::Phase2OwnSupply);
        break;
    case Scenario::OwnSupplyAt8_0:
        cable.setOwnSupplyVoltage(8.0);
        break;
    case Scenario::OwnSupplyAt8_1:
        cable.setOwnSupplyVoltage(8.1);
        break;
    case Scenario::OwnSupplyAt3_0:
        cable.setOwnSupplyVoltage(3.0);
        break;
    case Scenario::Phase2Unpowered:
        cable.setRelay(Relay::Phase2Unpowered);
        break;
    case Scenario::Phase1Unpowered:
        cable.setRelay(Relay::Phase1Unpowered);
        break;
    case Scenario::PoweredAt8_0:
        cable.setPoweredReading(8.0, true);
        break;
    case Scenario::PoweredAt3_0:
        cable.setPoweredReading(3.0, true);
        break;
    case Scenario::PoweredAt3_0WithoutDsr:
        cable.setPoweredReading(3.0, false);
        break;
    case Scenario::ShortCircuit:
        cable.setRelay(Relay::ShortCircuit);
        break;
    case Scenario::ShortCircuitWithStoredDefaultOn:
        // Store Default was once run with the supply on: the reset brings 10.4 V back.
        cable.setRelay(Relay::ShortCircuit);
        cable.setStoredDefault(sim::Supply::V10_4);
        break;
    case Scenario::NothingConnected:
        cable.setRelay(Relay::None);
        break;
    case Scenario::StatusAfterSwitchOnFails:
        cable.setRelay(Relay::Phase2Unpowered);
        cable.injectFault('A', Fault::silence(), 1, 1);  // the second state reply is lost
        break;
    case Scenario::StatusAfterResetFailsToo:
        // The state reply after the supply's last switch-off comes again.
        cable.setRelay(Relay::Phase2Unpowered);
        cable.injectFault('A', Fault::silence(), 2, 1);
        break;
    case Scenario::PrototypeFirmware:
        cable.setRelay(Relay::Phase2OwnSupply);
        cable.setVersionReply(std::nullopt);
        break;
    case Scenario::WrongVersionForm:
        cable.setVersionReply("V1002\r");
        break;
    case Scenario::SilentCable:
        cable.injectFault('I', Fault::silence());
        break;
    case Scenario::WrongIdentity:
        cable.injectFault('I', Fault::replace("USBRV61\r"));
        break;
    case Scenario::StateReplyTooShort:
        cable.injectFault('A', Fault::truncate(3));
        break;
    case Scenario::StateReplyInLowerCase:
        cable.receive("m9");
        cable.clearRecord();
        cable.injectFault('A', Fault::replace(" on\r"));
        break;
    }
}

// Columns: scenario, the commands the cable receives, the guidance text at the end, whether
// the cable counts as detected, the identity panel, the power panel, and the beeps.
inline void addVerdictRows()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QString>("expectedCommands");
    QTest::addColumn<QString>("expectedMemo");
    QTest::addColumn<bool>("detected");
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QString>("power");
    QTest::addColumn<int>("beeps");

    const QString statusOnly = "mI mV mA mU";
    const QString switchedOn = "mI mV mA mU m9 mA mU";
    const QString fallback = "mI mV mA mU m9 mA mU m0 mR mA mU";
    const QString version = " USBRV60 V1.02 detected.";
    const QString auxPhase1 = "Tarvo Rv60 phase 1 with auxiliary supply powered detected\r\n"
                              "TARVO K7 power not activated.\r\nSerial software can be used.";
    const QString auxPhase2 = "Tarvo Rv60 phase 2 with auxiliary supply powered\r\n"
                              "TARVO K7 power not activated.\r\nSerial software can be used.";
    const QString powersPhase1 = "TARVO K7 Cable powers Tarvo Rv60 Phase 1 Relay\r\nSerial software can be used.";
    const QString powersPhase2 = "TARVO K7 Cable powers Tarvo Rv60 Phase 2 Relay\r\nSerial software can be used.";

    QTest::newRow("supply already on") << Scenario::SupplyAlreadyOn << statusOnly
                                       << "TARVO K7 USB Cable already delivers power\r\nSerial software can be used."
                                       << true << version << " Power  ON" << 0;
    QTest::newRow("phase 1 relay with its own supply")
        << Scenario::Phase1OwnSupply << statusOnly << auxPhase1 << true << version << " Power OFF" << 0;
    QTest::newRow("phase 2 relay with its own supply")
        << Scenario::Phase2OwnSupply << statusOnly << auxPhase2 << true << version << " Power OFF" << 0;
    QTest::newRow("own supply at 8.0 V is phase 1")
        << Scenario::OwnSupplyAt8_0 << statusOnly << auxPhase1 << true << version << " Power OFF" << 0;
    QTest::newRow("own supply at 8.1 V is phase 2")
        << Scenario::OwnSupplyAt8_1 << statusOnly << auxPhase2 << true << version << " Power OFF" << 0;
    QTest::newRow("own supply at 3.0 V is unknown")
        << Scenario::OwnSupplyAt3_0 << statusOnly << "Unknown device connected" << true << version << " Power OFF"
        << 0;
    QTest::newRow("unpowered phase 2 relay")
        << Scenario::Phase2Unpowered << switchedOn << powersPhase2 << true << version << " Power  ON" << 0;
    QTest::newRow("unpowered phase 1 relay, one more status read")
        << Scenario::Phase1Unpowered << switchedOn + " mA mU" << powersPhase1 << true << version << " Power  ON"
        << 0;
    QTest::newRow("powered at exactly 8.0 V is phase 2")
        << Scenario::PoweredAt8_0 << switchedOn << powersPhase2 << true << version << " Power  ON" << 0;
    QTest::newRow("powered at exactly 3.0 V is phase 1")
        << Scenario::PoweredAt3_0 << switchedOn + " mA mU" << powersPhase1 << true << version << " Power  ON" << 0;
    QTest::newRow("powered at 3.0 V without DSR: not connected")
        << Scenario::PoweredAt3_0WithoutDsr << fallback
        << "TARVO K7 Cable not connected to Rv60 Relay... Please connect and retry" << true << version
        << " Power OFF" << 1;
    QTest::newRow("short circuit") << Scenario::ShortCircuit << fallback
                                   << "Short Circuit on USB Cable or internal default" << true << version
                                   << " Power OFF" << 1;
    // The status after the reset shows the supply back on: switched off once more, and the
    // panels show the status read after that.
    QTest::newRow("short circuit, the reset brings a stored default back on")
        << Scenario::ShortCircuitWithStoredDefaultOn << fallback + " m0 mA mU"
        << "Short Circuit on USB Cable or internal default" << true << version << " Power OFF" << 1;
    QTest::newRow("nothing on the cable")
        << Scenario::NothingConnected << fallback
        << "TARVO K7 Cable not connected to Rv60 Relay... Please connect and retry" << true << version
        << " Power OFF" << 1;
    QTest::newRow("status after switch-on fails, after reset succeeds")
        << Scenario::StatusAfterSwitchOnFails << "mI mV mA mU m9 mA m0 mR mA mU"
        << "Short Circuit on USB Cable or internal default" << true << version << " Power OFF" << 1;
    // No status after the reset: switched off once more, and read back off.
    QTest::newRow("status fails after switch-on and after reset")
        << Scenario::StatusAfterResetFailsToo << "mI mV mA mU m9 mA m0 mR mA m0 mA mU" << notDetected << false
        << " NOT detected." << " ---" << 1;
    QTest::newRow("prototype firmware") << Scenario::PrototypeFirmware << statusOnly << auxPhase2 << true
                                        << " USBRV60 proto detected." << " Power OFF" << 0;
    QTest::newRow("version with a digit third")
        << Scenario::WrongVersionForm << "mI mV" << notDetected << false << " NOT detected." << " ---" << 0;
    QTest::newRow("no identity reply")
        << Scenario::SilentCable << "mI" << notDetected << false << " NOT detected." << " ---" << 0;
    QTest::newRow("another identity") << Scenario::WrongIdentity << "mI" << notDetected << false << " NOT detected."
                                      << " ---" << 0;
    QTest::newRow("state reply of 3 bytes: no voltage asked")
        << Scenario::StateReplyTooShort << "mI mV mA" << notDetected << false << " NOT detected." << " ---" << 0;
    QTest::newRow("state reply in lower case: supply on is not read")
        << Scenario::StateReplyInLowerCase << "mI mV mA" << notDetected << false << " NOT detected." << " ---" << 0;
}

}  // namespace scenarios

Q_DECLARE_METATYPE(scenarios::Scenario)
Q_DECLARE_METATYPE(sim::Fault)

// Every text the window's guidance box and status panels can show, made by the functions
// that make them, for the suites that measure them against each window: the fixed texts,
// each verdict, the close texts, and each cause line under the text it follows. Line ends
// as the window gets them ("\r\n").
#pragma once

#include "CableProtocol.h"
#include "FailureLine.h"
#include "Findings.h"
#include "GuidanceTexts.h"
#include "OpenFailure.h"
#include "SupplyStatus.h"
#include "Verdict.h"
#include "WindowModel.h"

#include <string>
#include <vector>

namespace window_texts {

// What stops an operation, as the core words it: a reading that is no number (or none),
// a command that could not be sent, a port that failed under the run.
inline std::vector<std::string> stopTexts(const std::string& port)
{
    std::vector<std::string> texts;
    for (const std::string reading : {"1x.4V", "     "}) {
        try {
            core::measuredVolts(reading);
        } catch (const CableProtocol::NumberFormatError& failure) {
            texts.push_back(failure.what());
        }
    }
    texts.push_back(core::talkFailedWords(port, " Error while sending byte on serial port"));
    texts.push_back(core::talkFailedWords(port, "Read error (Error: 109)"));
    return texts;
}

// The line under the not-detected text for each cause, with a representative detail.
inline std::vector<std::string> causeLines(const std::string& port)
{
    std::vector<std::string> lines;
    for (int cause = 0; cause <= int(core::lastFailureCause); ++cause) {
        std::vector<std::string> details = {{}};
        switch (core::FailureCause(cause)) {
        case core::FailureCause::PortInUse:
            details = {"Held by minicom (process 4242)."};
            break;
        case core::FailureCause::PortRefused:
            details.clear();
            for (serial::SerialFault fault : {serial::SerialFault::RateRefused, serial::SerialFault::SettingsRefused})
                details.push_back(core::openFailureMessage(serial::SerialError(fault, "refused", 22), port, "/dev/" + port, 300));
            break;
        case core::FailureCause::Stopped:
            details = stopTexts(port);
            break;
        case core::FailureCause::WrongReply:
            details = {"the version reply was garbled", "12 bytes came after the identity reply"};
            break;
        default:
            break;
        }
        for (const std::string& detail : details)
            lines.push_back(window::failureLine({core::FailureCause(cause), port, detail}));
    }
    return lines;
}

// The line under "Please connect..." for each kind of adapter without a port.
inline std::vector<std::string> noPortCauseLines()
{
    diagnosis::UsbSerialDevice adapter;
    adapter.location = "1-1";
    adapter.vendorId = "0403";
    adapter.productId = "6001";
    diagnosis::MachineFacts linux;
    linux.usesUdev = true;
    diagnosis::MachineFacts windows;
    std::vector<diagnosis::MachineFacts> machines;
    for (diagnosis::MachineFacts machine : {linux, windows}) {
        machine.devices = {adapter};
        machines.push_back(machine);
    }
    adapter.vendorId = "1a86";
    adapter.productId = "7523";
    adapter.claimedThroughUsbfs = true;
    for (const std::vector<diagnosis::Process>& claimants :
         std::vector<std::vector<diagnosis::Process>>{{}, {{4242, "brltty"}}, {{42424, "serial-monitor1"}}}) {
        adapter.claimants = claimants;
        diagnosis::MachineFacts machine = linux;
        machine.devices = {adapter};
        machines.push_back(machine);
    }
    std::vector<std::string> lines;
    for (const diagnosis::MachineFacts& machine : machines)
        lines.push_back(diagnosis::noPortCauseLine(machine));
    return lines;
}

// Every guidance text the window can show with the cable on `port`.
inline std::vector<std::string> guidanceTexts(const std::string& port)
{
    std::vector<std::string> texts;
    for (const std::string* text : core::fixedGuidanceTexts)
        texts.push_back(*text);
    for (int verdict = 0; verdict <= int(core::lastVerdict); ++verdict)
        texts.push_back(core::verdictText(core::Verdict(verdict)));
    texts.push_back(core::noPermissionText);
    texts.push_back(window::closeWhenDoneText);
    texts.push_back(window::supplyLeftOnText(port));
    texts.push_back(window::supplyMayBeOnText(port));
    texts.push_back(window::supplyReadOffText(port, {core::SupplyState::Off, 0.0}));
    texts.push_back(window::storedDefaultText(port, {core::SupplyState::On, 10.4}));
    texts.push_back(window::storedDefaultText(port, {core::SupplyState::Off, 0.0}));
    texts.push_back(window::storeDefaultNotOfferedText);
    for (const std::string& line : causeLines(port))
        texts.push_back(core::notDetectedText + "\r\n" + line);
    for (const std::string& line : noPortCauseLines())
        texts.push_back(core::connectCableText + "\r\n" + line);
    return texts;
}

// Every text each status panel can hold, left to right, with the port names given.
inline std::vector<std::vector<std::string>> panelTexts(const std::vector<std::string>& portNames)
{
    std::vector<std::string> ports = {" ---"};
    for (const std::string& name : portNames)
        ports.push_back(" " + name);
    return {
        ports,
        {" ---", " NOT Connected", "  Connected"},
        {" ---", " Power OFF", " Power  ON"},
        {" ---", " 10.4V", "  0.0V", "  4.5V", "  8.0V", "  9.0V"},
        {"", " NOT detected.", "not detected.", " USBRV60 V1.02 detected.", " USBRV60 proto detected."},
    };
}

}  // namespace window_texts

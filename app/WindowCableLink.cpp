#include "WindowCableLink.h"

#include "CableProtocol.h"
#include "toolkit/ApplicationServices.h"
#include "MainWindow.h"

void WindowCableLink::forInput(int timeMs, int count)
{
    m_form.waitForInput(timeMs, count);
}

bool WindowCableLink::forTxEmpty(int timeMs)
{
    return m_form.waitForOutputEmpty(timeMs);
}

void WindowCableLink::guidance(const std::string& text)
{
    m_form.guidanceText->setText(QString::fromLatin1(text));
}

// The port name in the message is the one-byte form the port was opened by.
void WindowCableLink::openFailed(const std::string& message, bool permissionDenied)
{
    m_form.lastOpenDenied = permissionDenied;
    Application().messageBox(QString::fromLatin1(message));
}

void WindowCableLink::sendFailed()
{
    m_form.cableDetected = 0;
    m_form.applyStateRules(nullptr);
}

void WindowCableLink::identified(const std::string& identity, const std::string& version)
{
    m_form.setPanelText(IdentityPanel, MainWindow::identityPanelText(identity, version));
}

// The supply choice follows what was measured. The program moves it, so the click this
// raises is not taken for the user's.
void WindowCableLink::supplyMeasured(const std::string& powerState, double measured)
{
    m_form.updatingSupplyChoice = 1;
    ItemRadioGroup* choice = m_form.supplyChoices;
    if (powerState == "OFF") {
        choice->setSelectedIndex(0);
    } else {
        const int item = choice->selectedIndex();
        if (item >= 1 && item <= 5 && measured < CableProtocol::supplyThresholds[item])
            choice->setSelectedIndex(-1);
    }
}

void WindowCableLink::supplyFound(const std::string& powerState, const std::string& voltageText)
{
    m_form.showSupplyStatus(powerState, voltageText);
}

void WindowCableLink::linkFound(bool dsrOn)
{
    m_form.setPanelText(LinkPanel, dsrOn ? QStringLiteral("  Connected") : QStringLiteral(" NOT Connected"));
}

void WindowCableLink::beep()
{
    Application().beep();
}

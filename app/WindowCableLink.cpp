#include "WindowCableLink.h"

#include "CableProtocol.h"
#include "toolkit/AppObject.h"
#include "utarvo_k7_power1.h"

void WindowCableLink::forInput(int timeMs, int count)
{
    m_form.WaitForInput(timeMs, count);
}

bool WindowCableLink::forTxEmpty(int timeMs)
{
    return m_form.WaitForTxEmpty(timeMs);
}

void WindowCableLink::guidance(const std::string& text)
{
    m_form.MemoInfo->setText(QString::fromLatin1(text));
}

// The port name in the message is the one-byte form the port was opened by.
void WindowCableLink::openFailed(const std::string& message, bool permissionDenied)
{
    m_form.lastOpenDenied = permissionDenied;
    Application().MessageBox(QString::fromLatin1(message));
}

void WindowCableLink::sendFailed()
{
    m_form.CableDetected = 0;
    m_form.MiseAJourForm(nullptr);
}

void WindowCableLink::identified(const std::string& identity, const std::string& version)
{
    m_form.setPanelText(IdentityPanel, TForm1::identityPanelText(identity, version));
}

// The supply choice follows what was measured. The program moves it, so the click this
// raises is not taken for the user's.
void WindowCableLink::supplyMeasured(const std::string& powerState, double measured)
{
    m_form.UpdatingSupplyChoice = 1;
    ItemRadioGroup* choice = m_form.RadioGroup1;
    if (powerState == "OFF") {
        choice->setItemIndex(0);
    } else {
        const int item = choice->ItemIndex();
        if (item >= 1 && item <= 5 && measured < CableProtocol::supplyThresholds[item])
            choice->setItemIndex(-1);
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
    Application().Beep();
}

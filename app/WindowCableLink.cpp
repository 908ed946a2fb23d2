#include "WindowCableLink.h"

#include "toolkit/ApplicationServices.h"
#include "MainWindow.h"

#include <cstdio>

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
    m_form.m_model.guidanceGiven(text);
    m_form.draw();
}

// The port name in the message is the one-byte form the port was opened by. With nobody
// at the screen the message goes to standard error: no box waits for a click.
void WindowCableLink::openFailed(const std::string& message, bool permissionDenied)
{
    m_form.m_model.openFailed(permissionDenied);
    if (m_form.m_model.unattended())
        std::fprintf(stderr, "%s\n", message.c_str());
    else
        Application().messageBox(QString::fromLatin1(message));
}

void WindowCableLink::sendFailed()
{
    m_form.m_model.sendFailed();
    m_form.draw();
}

void WindowCableLink::identified(const std::string& identity, const std::string& version)
{
    m_form.m_model.identified(identity, version);
    m_form.draw();
}

void WindowCableLink::supplyMeasured(const std::string& powerState, double measured)
{
    m_form.m_model.supplyMeasured(powerState, measured);
    m_form.draw();
}

void WindowCableLink::supplyFound(const std::string& powerState, const std::string& voltageText)
{
    m_form.m_model.supplyFound(powerState, voltageText);
    m_form.draw();
}

void WindowCableLink::linkFound(bool dsrOn)
{
    m_form.m_model.linkFound(dsrOn);
    m_form.draw();
}

void WindowCableLink::beep()
{
    Application().beep();
}

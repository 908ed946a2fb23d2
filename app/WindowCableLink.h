// The window's side of the core's cable operations: it waits the window's way (responsive,
// over as soon as the cable has answered), and hands what the operations report to the
// window's model, which the window draws at the moment they report it.
#pragma once

#include "Progress.h"
#include "Waiting.h"

class MainWindow;

class WindowCableLink : public core::Waiting, public core::Progress {
public:
    explicit WindowCableLink(MainWindow& form) : m_form(form) {}

    void forInput(int timeMs, int count) override;
    bool forTxEmpty(int timeMs) override;

    void guidance(const std::string& text) override;
    void openFailed(const std::string& message, bool permissionDenied) override;
    void sendFailed() override;
    void identified(const std::string& identity, const std::string& version) override;
    void supplyMeasured(const std::string& powerState, double measured) override;
    void supplyFound(const std::string& powerState, const std::string& voltageText) override;
    void linkFound(bool dsrOn) override;
    void beep() override;

private:
    MainWindow& m_form;
};

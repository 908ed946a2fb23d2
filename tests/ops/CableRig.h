// The real window wired to a simulated TARVO K7 cable on a simulated USB serial port:
// real port listing, real serial component, real termios, umockdev underneath.
#pragma once

#include "CableOnPort.h"
#include "RecordingPrompter.h"
#include "UsbTestbed.h"
#include "utarvo_k7_power1.h"

#include <QStringList>
#include <QtTest>

#include <memory>

class CableRig {
public:
    explicit CableRig(const std::string& ttyName = "ttyUSB0")
    {
        Application().setTitle(QStringLiteral("Tarvo_K7_Power"));
        testbed.addUsbSerialAdapter(ttyName, "TARVO K7");
        port = std::make_unique<sim::CableOnPort>(testbed, ttyName);
        form = std::make_unique<TForm1>();
    }
    ~CableRig()
    {
        form.reset();  // the window first: it may still hold the port
        port.reset();
    }

    // Shows the window; its first refresh picks the lone cable.
    void showWindow()
    {
        form->show();
        QTEST_ASSERT(form->ListBoxCOM->ItemIndex() == 1);
    }

    sim::SimulatedCable& cable() { return port->cable(); }

    QStringList commands() const
    {
        QStringList texts;
        for (const std::string& command : port->commands())
            texts << QString::fromStdString(command);
        return texts;
    }
    // True when DTR was off as each command arrived.
    bool dtrOffForEveryCommand() const
    {
        for (const sim::ReceivedCommand& command : port->received()) {
            if (command.dtrOn)
                return false;
        }
        return true;
    }

    // Puts the cable's supply in a state before the test starts, unrecorded.
    void presetSupply(const std::string& command)
    {
        cable().receive(command);
        cable().clearRecord();
    }

    QString memo() const { return form->MemoInfo->Text(); }
    QString panel(StatusPanel which) const { return form->panelText(which); }

    RecordingPrompter prompter;
    sim::UsbTestbed testbed;
    std::unique_ptr<sim::CableOnPort> port;
    std::unique_ptr<TForm1> form;
};

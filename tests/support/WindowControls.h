// The main window's controls as a test reaches them: by their names in the window's
// description, the way assistive technology and the user see them. The window keeps them
// to itself.
#pragma once

#include "MainWindow.h"
#include "toolkit/ChoiceListBox.h"
#include "toolkit/SupplyOptionGroup.h"
#include "toolkit/GuidanceTextView.h"
#include "toolkit/PanelStatusBar.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The window's names as the suites use them.
using app::expertRevealKeys;
using app::MainWindow;
using app::StatusPanel;
using app::portPanel;
using app::linkPanel;
using app::powerPanel;
using app::voltagePanel;
using app::identityPanel;

struct WindowControls {
    explicit WindowControls(const MainWindow& window)
        : activateButton(find<QPushButton>(window, "activateButton")),
          resetButton(find<QPushButton>(window, "resetButton")),
          powerOffButton(find<QPushButton>(window, "powerOffButton")),
          exitButton(find<QPushButton>(window, "exitButton")),
          storeDefaultButton(find<QPushButton>(window, "storeDefaultButton")),
          supplyChoices(find<SupplyOptionGroup>(window, "supplyChoices")),
          portList(find<ChoiceListBox>(window, "portList")),
          portListLabel(find<QLabel>(window, "portListLabel")),
          guidanceText(find<GuidanceTextView>(window, "guidanceText")),
          statusBar(find<PanelStatusBar>(window, "statusBar")),
          portRefreshTimer(find<QTimer>(window, "portRefreshTimer"))
    {
    }

    QPushButton* activateButton;
    QPushButton* resetButton;
    QPushButton* powerOffButton;
    QPushButton* exitButton;
    QPushButton* storeDefaultButton;
    SupplyOptionGroup* supplyChoices;
    ChoiceListBox* portList;
    QLabel* portListLabel;
    GuidanceTextView* guidanceText;
    PanelStatusBar* statusBar;
    QTimer* portRefreshTimer;

private:
    template <class Control>
    static Control* find(const MainWindow& window, const char* name)
    {
        // The search covers nested children and matches type as well as name, so a renamed control
        // or one of another class gives null. QTEST_ASSERT then aborts the test program, which is
        // why the members need no null checks.
        Control* control = window.findChild<Control*>(QLatin1String(name));
        QTEST_ASSERT(control);
        return control;
    }
};

inline WindowControls controlsOf(const MainWindow& window)
{
    return WindowControls(window);
}

// The window's operations run on its session's worker while the window goes on with its
// messages: a test that starts one waits here, the window's loop running, until the busy
// gate is free again (the run, and what the close check runs after it, are over).
inline bool operationsOver(const MainWindow& window, int limitMs = 60'000)
{
    return QTest::qWaitFor([&window] { return !window.model().state().busy; }, limitMs);
}

// Reads the text at the moment of the call, so call it again after an operation.
inline QString panelTextOf(const MainWindow& window, StatusPanel panel)
{
    return controlsOf(window).statusBar->panelText(panel);
}

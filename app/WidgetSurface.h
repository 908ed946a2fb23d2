// The main window's widgets as the portable drawing, the expert reveal and the focus rule
// reach them (window/ControlSurface.h): one Qt call or two per primitive. The widgets'
// own changes raise no user events while the window draws (MainWindow::draw).
#pragma once

#include "ControlSurface.h"

#include <QPointer>

class QTimer;
class QWidget;

namespace Ui {
class MainWindow;
}

namespace app {

class WidgetSurface final : public window::ControlSurface {
public:
    // The widgets of `ui` are read as they are needed: `ui` may be set up after this. The
    // port list's refresh timer is a child of `window`, named portRefreshTimer.
    WidgetSurface(QWidget& window, const Ui::MainWindow& ui);

    QWidget* widget(Control control) const;
    QTimer* refreshTimer() const { return m_refreshTimer; }

    std::string text(Control control) const override;
    void setText(Control control, const std::string& text) override;
    std::string panelText(window::design::StatusPanel panel) const override;
    void setPanelText(window::design::StatusPanel panel, const std::string& text) override;
    std::vector<std::string> lines(Control list) const override;
    void setLines(Control list, const std::vector<std::string>& lines) override;
    int selectedItem(Control control) const override;
    void setSelectedItem(Control control, int item) override;
    void setEnabled(Control control, bool enabled) override;
    void setVisible(Control control, bool visible) override;
    void giveFocus(Control control, int item, window::FocusWay way) override;
    bool hasFocus(Control control) const override;
    void widenTo(int outerWidth) override;
    void setBusyCursor(bool busy) override;
    void setRefreshTimer(bool running, int intervalMs) override;

private:
    QWidget& m_window;
    const Ui::MainWindow& m_ui;
    QTimer* m_refreshTimer;
    QPointer<QWidget> m_busyCursorControl;
};

}  // namespace app

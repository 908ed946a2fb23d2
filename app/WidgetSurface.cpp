#include "WidgetSurface.h"

#include "ShownText.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QTimer>

namespace app {

namespace design = window::design;

namespace {
std::string oneBytePerCharacter(const QString& text)
{
    return text.toLatin1().toStdString();
}
}  // namespace

WidgetSurface::WidgetSurface(QWidget& window, const Ui::MainWindow& ui)
    : m_window(window), m_ui(ui), m_refreshTimer(new QTimer(&window))
{
    m_refreshTimer->setObjectName(QStringLiteral("portRefreshTimer"));
}

QWidget* WidgetSurface::widget(Control control) const
{
    switch (control) {
    case Control::storeDefault: return m_ui.storeDefaultButton;
    case Control::activate: return m_ui.activateButton;
    case Control::reset: return m_ui.resetButton;
    case Control::exit: return m_ui.exitButton;
    case Control::supplyGroup: return m_ui.supplyChoices;
    case Control::portListLabel: return m_ui.portListLabel;
    case Control::portList: return m_ui.portList;
    case Control::powerOff: return m_ui.powerOffButton;
    case Control::guidance: return m_ui.guidanceText;
    case Control::statusBar: return m_ui.statusBar;
    }
    return nullptr;
}

// The guidance keeps its text exactly as given; other controls show it as their caption.
std::string WidgetSurface::text(Control control) const
{
    const QWidget* target = widget(control);
    if (control == Control::guidance)
        return oneBytePerCharacter(m_ui.guidanceText->exactText());
    if (auto* button = qobject_cast<const QAbstractButton*>(target))
        return oneBytePerCharacter(button->text());
    if (auto* group = qobject_cast<const QGroupBox*>(target))
        return oneBytePerCharacter(group->title());
    if (auto* label = qobject_cast<const QLabel*>(target))
        return oneBytePerCharacter(label->text());
    return {};
}

void WidgetSurface::setText(Control control, const std::string& text)
{
    const QString shown = shownText(text);
    QWidget* target = widget(control);
    if (control == Control::guidance)
        m_ui.guidanceText->setText(shown);
    else if (auto* button = qobject_cast<QAbstractButton*>(target))
        button->setText(shown);
    else if (auto* group = qobject_cast<QGroupBox*>(target))
        group->setTitle(shown);
    else if (auto* label = qobject_cast<QLabel*>(target))
        label->setText(shown);
}

std::string WidgetSurface::panelText(design::StatusPanel panel) const
{
    return oneBytePerCharacter(m_ui.statusBar->panelText(panel));
}

void WidgetSurface::setPanelText(design::StatusPanel panel, const std::string& text)
{
    m_ui.statusBar->setPanelText(panel, shownText(text));
}

std::vector<std::string> WidgetSurface::lines(Control list) const
{
    std::vector<std::string> shown;
    if (list != Control::portList)
        return shown;
    for (const QString& line : m_ui.portList->lines())
        shown.push_back(line.toUtf8().toStdString());
    return shown;
}

void WidgetSurface::setLines(Control list, const std::vector<std::string>& lines)
{
    if (list != Control::portList)
        return;
    QStringList shown;
    shown.reserve(qsizetype(lines.size()));
    for (const std::string& line : lines)
        shown.append(QString::fromUtf8(line.data(), qsizetype(line.size())));
    m_ui.portList->replaceLines(shown);
}

int WidgetSurface::selectedItem(Control control) const
{
    if (control == Control::portList)
        return m_ui.portList->selectedIndex();
    if (control == Control::supplyGroup)
        return m_ui.supplyChoices->selectedIndex();
    return -1;
}

void WidgetSurface::setSelectedItem(Control control, int item)
{
    if (control == Control::portList)
        m_ui.portList->setSelectedIndex(item);
    else if (control == Control::supplyGroup)
        m_ui.supplyChoices->setSelectedIndex(item);
}

void WidgetSurface::setEnabled(Control control, bool enabled)
{
    widget(control)->setEnabled(enabled);
}

void WidgetSurface::setVisible(Control control, bool visible)
{
    widget(control)->setVisible(visible);
}

// The keyboard's way marks the focus for keyboard use, as a shortcut does.
void WidgetSurface::giveFocus(Control control, int item, window::FocusWay way)
{
    QWidget* target = control == Control::supplyGroup && item >= 0 ? m_ui.supplyChoices->button(item) : widget(control);
    target->setFocus(way == window::FocusWay::keyboard ? Qt::ShortcutFocusReason : Qt::OtherFocusReason);
}

bool WidgetSurface::hasFocus(Control control) const
{
    const QWidget* focused = QApplication::focusWidget();
    const QWidget* target = widget(control);
    return focused && (focused == target || target->isAncestorOf(focused));
}

void WidgetSurface::widenTo(int outerWidth)
{
    const int frameWidth = m_window.frameGeometry().width() - m_window.width();
    if (m_window.frameGeometry().width() < outerWidth)
        m_window.setFixedWidth(outerWidth - frameWidth);
}

// The hourglass on the control that holds the focus for the run of an operation; it goes
// off the control that got it, even if the focus moved meanwhile.
void WidgetSurface::setBusyCursor(bool busy)
{
    if (busy && !m_busyCursorControl) {
        m_busyCursorControl = m_window.focusWidget();
        if (m_busyCursorControl)
            m_busyCursorControl->setCursor(Qt::WaitCursor);
    } else if (!busy && m_busyCursorControl) {
        m_busyCursorControl->unsetCursor();
        m_busyCursorControl = nullptr;
    }
}

void WidgetSurface::setRefreshTimer(bool running, int intervalMs)
{
    if (m_refreshTimer->interval() != intervalMs)
        m_refreshTimer->setInterval(intervalMs);
    if (running && !m_refreshTimer->isActive())
        m_refreshTimer->start();
    else if (!running && m_refreshTimer->isActive())
        m_refreshTimer->stop();
}

}  // namespace app

#include "PanelStatusBar.h"

#include "Accessibility.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

PanelStatusBar::PanelStatusBar(QWidget* parent) : QWidget(parent)
{
    installToolkitAccessibility();
    setAutoFillBackground(true);
}

void PanelStatusBar::setPanels(const QVector<int>& widths, const QStringList& texts, const QStringList& names,
                               const QStringList& meanings)
{
    qDeleteAll(m_panels);
    m_panels.clear();
    m_widths = widths;
    for (int i = 0; i < widths.size(); ++i) {
        auto* label = new QLabel(texts.value(i), this);
        label->setObjectName(names.value(i));
        // No accessible name: a screen reader then reads the panel's text and is told of
        // every change; the description says what the panel is about.
        label->setAccessibleDescription(meanings.value(i));
        label->setTextFormat(Qt::PlainText);  // texts made of cable replies are never markup
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The texts bring their own leading blanks; a framed label would indent them
        // by half an "x" more and cut the end of a text that fills its panel.
        label->setIndent(0);
        // Presses go to the bar itself, in its own coordinates.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_panels.append(label);
    }
    layoutPanels();
}

QString PanelStatusBar::panelText(int index) const
{
    return m_panels.at(index)->text();
}

void PanelStatusBar::setPanelText(int index, const QString& text)
{
    m_panels.at(index)->setText(text);
}

// The panels let the mouse through to the bar, so the bar shows the tool tip of the panel
// under the mouse.
bool PanelStatusBar::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const int index = panelAt(help->pos().x());
    const QString meaning = index < 0 ? QString() : m_panels.at(index)->accessibleDescription();
    if (meaning.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), meaning, this, m_panels.at(index)->geometry());
    }
    return true;
}

void PanelStatusBar::mousePressEvent(QMouseEvent* event)
{
    reportPress(event, false);
}

// Qt delivers the second press of a double click only as a double-click event.
void PanelStatusBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    reportPress(event, true);
}

void PanelStatusBar::reportPress(QMouseEvent* event, bool secondPressOfDoubleClick)
{
    const QPoint at = event->position().toPoint();
    emit mouseDown(event->button(), event->modifiers(), secondPressOfDoubleClick, at.x(), at.y());
    event->accept();
}

void PanelStatusBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPanels();
}

int PanelStatusBar::panelAt(int x) const
{
    for (int i = 0; i < m_panels.size(); ++i) {
        const QRect place = m_panels.at(i)->geometry();
        if (x >= place.left() && x <= place.right())
            return i;
    }
    return -1;
}

void PanelStatusBar::layoutPanels()
{
    int left = 0;
    for (int i = 0; i < m_panels.size(); ++i) {
        const bool last = i == m_panels.size() - 1;
        const int width = last ? qMax(0, this->width() - left) : m_widths.at(i);
        m_panels.at(i)->setGeometry(left, 0, width, height());
        left += width;
    }
}

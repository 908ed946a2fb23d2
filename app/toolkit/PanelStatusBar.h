// A status bar of fixed-width text panels; the last panel stretches to the right end.
// Panels are labels, so assistive technology reads each one's text as its name, with the
// panel's meaning as its description; the bar itself has the status bar role, and every
// change of a panel's text is announced. The mouse resting on a panel shows its meaning as a
// tool tip. A mouse press is reported with its button, the modifier keys, whether it is the
// second press of a double click, and the position.
#pragma once

#include <QLabel>
#include <QVector>
#include <QWidget>

class PanelStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit PanelStatusBar(QWidget* parent = nullptr);

    // Replaces the panels; each gets its width (the last one's is only nominal), its text,
    // an object name and what it means to the user (the accessible description and the
    // tool tip).
    void setPanels(const QVector<int>& widths, const QStringList& texts, const QStringList& names,
                   const QStringList& meanings);
    int panelCount() const { return m_panels.size(); }
    int panelWidth(int index) const { return m_widths.at(index); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);
    QLabel* panel(int index) const { return m_panels.at(index); }

signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers keys, bool doubleClick, int x, int y);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void reportPress(QMouseEvent* event, bool secondPressOfDoubleClick);
    void layoutPanels();
    int panelAt(int x) const;

    QVector<QLabel*> m_panels;
    QVector<int> m_widths;
};

// A single-selection list box whose userSelected() is raised when the user selects an
// entry with the mouse or the keyboard, also when clicking the entry already selected,
// but never when the program fills the list or moves the selection.
#pragma once

#include <QListWidget>

class ChoiceListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ChoiceListBox(QWidget* parent = nullptr);

    int selectedIndex() const { return currentRow(); }  // -1 when nothing is selected
    void setSelectedIndex(int index);
    QStringList lines() const;
    void replaceLines(const QStringList& lines);  // one update, drawing suspended

signals:
    void userSelected();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    bool m_programChange = false;
};

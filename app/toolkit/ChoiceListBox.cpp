#include "ChoiceListBox.h"

#include <QMouseEvent>

ChoiceListBox::ChoiceListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_programChange && row >= 0)
            emit userSelected();
    });
}

void ChoiceListBox::setSelectedIndex(int index)
{
    m_programChange = true;
    setCurrentRow(index);
    m_programChange = false;
}

QStringList ChoiceListBox::lines() const
{
    QStringList result;
    result.reserve(count());
    for (int i = 0; i < count(); ++i)
        result.append(item(i)->text());
    return result;
}

void ChoiceListBox::replaceLines(const QStringList& lines)
{
    m_programChange = true;
    setUpdatesEnabled(false);
    clear();
    addItems(lines);
    setUpdatesEnabled(true);
    m_programChange = false;
}

// A click on the entry that is already selected moves nothing but still counts as a choice.
void ChoiceListBox::mousePressEvent(QMouseEvent* event)
{
    const int before = currentRow();
    QListWidget::mousePressEvent(event);
    const QListWidgetItem* pressed = itemAt(event->position().toPoint());
    if (pressed && event->button() == Qt::LeftButton && currentRow() == before && row(pressed) == before)
        emit userSelected();
}

// Ctrl with a click or the space bar would toggle the chosen line off, and a click below
// the lines would clear it: the user can only move the selection, never leave the list
// without one.
QItemSelectionModel::SelectionFlags ChoiceListBox::selectionCommand(const QModelIndex& index,
                                                                    const QEvent* event) const
{
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    const QItemSelectionModel::SelectionFlags command = QListWidget::selectionCommand(index, event);
    if (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
        return QItemSelectionModel::ClearAndSelect;
    return command;
}

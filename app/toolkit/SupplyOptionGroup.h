// A framed, captioned group of mutually exclusive options addressed by item index.
// itemSelected() is raised whenever the selection moves to an item, whether the user
// clicked it or the program set it; clearing the selection (index -1) raises nothing,
// and neither does a click on the item that is already selected.
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QVector>

class SupplyOptionGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit SupplyOptionGroup(QWidget* parent = nullptr);

    // Creates the options, each at its place in the group.
    void setItems(const QStringList& captions, const QVector<QRect>& places);
    int itemCount() const { return m_buttons.size(); }
    QRadioButton* button(int index) const { return m_buttons.at(index); }

    int selectedIndex() const;         // -1 when no item is selected
    void setSelectedIndex(int index);  // -1 clears the selection

signals:
    void itemSelected();

private:
    QButtonGroup m_group;
    QVector<QRadioButton*> m_buttons;
};

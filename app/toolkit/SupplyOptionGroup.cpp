#include "SupplyOptionGroup.h"

SupplyOptionGroup::SupplyOptionGroup(QWidget* parent) : QGroupBox(parent)
{
    m_group.setExclusive(true);
    connect(&m_group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            emit itemSelected();
    });
}

void SupplyOptionGroup::setItems(const QStringList& captions)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (int i = 0; i < captions.size(); ++i) {
        auto* option = new QRadioButton(captions.at(i), this);
        option->setObjectName(QStringLiteral("%1_option%2").arg(objectName()).arg(i));
        m_group.addButton(option, i);
        m_buttons.append(option);
    }
    layoutButtons();
}

int SupplyOptionGroup::selectedIndex() const
{
    return m_group.checkedId();
}

void SupplyOptionGroup::setSelectedIndex(int index)
{
    if (index == selectedIndex())
        return;
    if (index < 0 || index >= m_buttons.size()) {
        // An exclusive group keeps one button checked; lift that for the clearing.
        if (QAbstractButton* checked = m_group.checkedButton()) {
            const QSignalBlocker quiet(&m_group);
            m_group.setExclusive(false);
            checked->setChecked(false);
            m_group.setExclusive(true);
        }
        return;
    }
    m_buttons.at(index)->setChecked(true);
}

// The options share the group's inner height evenly in one column. Narrow side margins
// leave a caption such as "10.4V" room in a narrow group, also once the options are
// indented.
void SupplyOptionGroup::layoutButtons()
{
    if (m_buttons.isEmpty())
        return;
    const int top = 16, left = 4, right = 2, bottom = 4;
    const int slot = (height() - top - bottom) / m_buttons.size();
    const int buttonHeight = qMin(slot, 17);
    for (int i = 0; i < m_buttons.size(); ++i) {
        const int y = top + i * slot + (slot - buttonHeight) / 2;
        m_buttons.at(i)->setGeometry(left, y, width() - left - right, buttonHeight);
    }
}

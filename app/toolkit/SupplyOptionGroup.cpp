#include "SupplyOptionGroup.h"

SupplyOptionGroup::SupplyOptionGroup(QWidget* parent) : QGroupBox(parent)
{
    m_group.setExclusive(true);
    connect(&m_group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            emit itemSelected();
    });
}

void SupplyOptionGroup::setItems(const QStringList& captions, const QVector<QRect>& places)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (int i = 0; i < captions.size(); ++i) {
        auto* option = new QRadioButton(captions.at(i), this);
        option->setObjectName(QStringLiteral("%1_option%2").arg(objectName()).arg(i));
        option->setGeometry(places.value(i));
        m_group.addButton(option, i);
        m_buttons.append(option);
    }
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

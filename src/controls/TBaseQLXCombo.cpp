#include "controls/TBaseQLXCombo.h"

TBaseQLXCombo::TBaseQLXCombo(QWidget* Parent)
    : QComboBox(Parent)
{
    setEditable(false);
    // Entries are a number and a name ("1 Operating account"): room for one that can be read,
    // whatever the list holds when the window is laid out.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(15);
}

bool TBaseQLXCombo::AllowBlank() const
{
    // A user limited to some entries never gets the blank (all) choice.
    return m_allowBlank && m_includeList.isEmpty();
}

void TBaseQLXCombo::SetAllowBlank(bool Allow)
{
    m_allowBlank = Allow;
    LoadItems();
}

void TBaseQLXCombo::Clear()
{
    clear();
    m_itemList.clear();
    LoadItems();
}

int TBaseQLXCombo::LineOfItemIndex(int P) const
{
    const int I = AllowBlank() ? P - 1 : P;
    return I >= 0 && I < m_itemList.size() ? I : -1;
}

void TBaseQLXCombo::showPopup()
{
    LoadItems();
    QComboBox::showPopup();
}

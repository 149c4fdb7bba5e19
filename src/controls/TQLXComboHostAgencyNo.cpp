/*
 * Fills the combo from the shared host code list, showing field 2 while field 1 remains the
 * number.
 */
#include "controls/TQLXComboHostAgencyNo.h"

#include "framework/client/TGlobalLookupLists.h"

TQLXComboHostAgencyNo::TQLXComboHostAgencyNo(QWidget* Parent)
    : TQLXComboNum(Parent)
{
    ItemTitle = QStringLiteral("Host Code");
    SetLists(&TGlobalLookupLists::Instance().HostCodeList, nullptr);
}

QString TQLXComboHostAgencyNo::FormatText(int I) const
{
    return Field(m_itemList.at(I), 2);
}

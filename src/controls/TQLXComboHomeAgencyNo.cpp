/*
 * Fills the combo from the shared home code list, showing field 2 while field 1 remains the
 * number.
 */
#include "controls/TQLXComboHomeAgencyNo.h"

#include "framework/client/TGlobalLookupLists.h"

TQLXComboHomeAgencyNo::TQLXComboHomeAgencyNo(QWidget* Parent)
    : TQLXComboNum(Parent)
{
    ItemTitle = QStringLiteral("Home Code");
    SetLists(&TGlobalLookupLists::Instance().HomeCodeList, nullptr);
}

QString TQLXComboHomeAgencyNo::FormatText(int I) const
{
    return Field(m_itemList.at(I), 2);
}

/*
 * Lists every ARC entry, with no per-user limit, and pads the number for display, so 1234567 shows
 * as 01234567 before the name.
 */
#include "controls/TQLXComboARCNo.h"

#include "foundation/text/Misc.h"
#include "framework/client/TGlobalLookupLists.h"

TQLXComboARCNo::TQLXComboARCNo(QWidget* Parent)
    : TQLXComboNum(Parent)
{
    ItemTitle = QStringLiteral("ARC Number");
    SetLists(&TGlobalLookupLists::Instance().ARCNoList, nullptr);
}

QString TQLXComboARCNo::FormatText(int I) const
{
    const QString& Line = m_itemList.at(I);
    return Misc::ZeroPad(Field(Line, 1), 8) + QLatin1Char(' ') + Field(Line, 2);
}

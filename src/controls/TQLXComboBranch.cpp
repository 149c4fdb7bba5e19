/*
 * Offers the branches the user is allowed, marks the inactive ones, and reads the numbers of
 * linked records from the selected line.
 */
#include "controls/TQLXComboBranch.h"

#include "framework/client/TGlobalLookupLists.h"

TQLXComboBranch::TQLXComboBranch(QWidget* Parent)
    : TQLXComboNum(Parent)
{
    ItemTitle = QStringLiteral("Branch");
    TGlobalLookupLists& L = TGlobalLookupLists::Instance();
    SetLists(&L.BranchList, &L.AllowedBranchList);
}

bool TQLXComboBranch::IsItemActive(const QString& Line) const
{
    return Field(Line, 5) == QLatin1String("Y");
}

QString TQLXComboBranch::BranchText(const QString& Line)
{
    const QString No = Field(Line, 1);
    const QString Id = Field(Line, 2);
    // Avoids showing the same text twice: number 12 with id 12 gives "12 Main", with id NY "12 NY
    // Main".
    if (Id == No)
        return No + QLatin1Char(' ') + Field(Line, 3);
    return No + QLatin1Char(' ') + Id + QLatin1Char(' ') + Field(Line, 3);
}

QString TQLXComboBranch::FormatText(int I) const
{
    const QString& Line = m_itemList.at(I);
    QString S = BranchText(Line);
    if (!IsItemActive(Line))
        S += QStringLiteral(" (Inactive)");
    return S;
}

qint64 TQLXComboBranch::Link(int FieldNo) const
{
    // No selection gives an empty field too, so both cases return -1.
    const QString S = SelectedField(FieldNo).trimmed();
    return S.isEmpty() ? -1 : S.toLongLong();
}

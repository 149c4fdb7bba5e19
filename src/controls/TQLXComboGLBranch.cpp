/*
 * Offers the G/L branches the user is allowed, each shown as number and name; the constructor
 * raises an error when none are allowed.
 */
#include "controls/TQLXComboGLBranch.h"

#include "framework/client/TGlobalLookupLists.h"

TQLXComboGLBranch::TQLXComboGLBranch(QWidget* Parent)
    : TQLXComboNum(Parent)
{
    ItemTitle = QStringLiteral("GL Branch");
    TGlobalLookupLists& L = TGlobalLookupLists::Instance();
    SetLists(&L.GLBranchList, &L.AllowedGLBranchList);
}

QString TQLXComboGLBranch::FormatText(int I) const
{
    const QString& Line = m_itemList.at(I);
    return Field(Line, 1) + QLatin1Char(' ') + Field(Line, 2);
}

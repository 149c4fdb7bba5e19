/*
 * Turns lines of the global lookup lists into the items and values of a check list. The fillers
 * share one routine and differ in the source list, the text of an item and whether the user's
 * allowed numbers limit it.
 */
#include "controls/CheckListFillers.h"

#include "controls/TQLXComboBranch.h"
#include "controls/TVKComboCheckList.h"
#include "framework/client/TGlobalLookupLists.h"

#include <QtCore/QSet>

namespace {


// Fills List with the lines Allowed lets through ("*" all, else the listed numbers).
void Fill(TVKComboCheckList& List, const QStringList& Lines, const QString& Allowed, bool Limited,
    QString (*Text)(const QString&))
{
    // Both sides are compared as numbers, so with Allowed "1, 3" a line numbered "03" passes, yet
    // its value stays "03". A limited list with an empty Allowed lets no line through.
    QSet<qint64> Numbers;
    const bool All = !Limited || Allowed == QLatin1String("*");
    if (!All)
        for (const QString& S : Allowed.split(QLatin1Char(','), Qt::SkipEmptyParts))
            Numbers.insert(S.trimmed().toLongLong());
    // Items and Values grow together, so an item and its value share one index; a skipped line
    // must add to neither.
    QStringList Items;
    QStringList Values;
    for (const QString& Line : Lines) {
        const QString No = TQLXComboNum::Field(Line, 1).trimmed();
        if (!All && !Numbers.contains(No.toLongLong()))
            continue;
        Items << Text(Line);
        Values << No;
    }
    List.SetItems(Items);
    List.SetLookup(Values);
    if (!All)
        List.IsSubset = true;
}

QString NumberAndName(const QString& Line)
{
    return TQLXComboNum::Field(Line, 1) + QLatin1Char(' ') + TQLXComboNum::Field(Line, 2);
}

} // namespace

void FillBankCheckList(TVKComboCheckList& List)
{
    // With Limited false the empty Allowed is not looked at; with true it would empty the list.
    Fill(List, TGlobalLookupLists::Instance().BankList, QString(), false, &NumberAndName);
}

void FillBranchCheckList(TVKComboCheckList& List)
{
    const TGlobalLookupLists& L = TGlobalLookupLists::Instance();
    Fill(List, L.BranchList, L.AllowedBranchList, true, &TQLXComboBranch::BranchText);
}

void FillGLBranchCheckList(TVKComboCheckList& List)
{
    const TGlobalLookupLists& L = TGlobalLookupLists::Instance();
    Fill(List, L.GLBranchList, L.AllowedGLBranchList, true, &NumberAndName);
}

QString GetCheckListSQLCondition(
    TVKComboCheckList& List, const QString& FieldName, const QString& ValueList, int Offset, bool AllowNot)
{
    return List.BuildInCondition(FieldName, ValueList, Offset, AllowNot);
}

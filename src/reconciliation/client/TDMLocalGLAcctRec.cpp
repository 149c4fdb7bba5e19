/*
 * Turns G/L criteria into query parameters, flips the cleared mark on journal lines and adds up
 * the cleared ones. Marks and totals work through the current row of the main query dataset, so
 * IsCleared answers for whichever row the caller has moved to. CheckBalanced takes its sums from
 * CalculateTotals, and RefreshAllGLAcctRec reuses SetParams on the refresh query.
 */
#include "reconciliation/client/TDMLocalGLAcctRec.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalGLAcctRec)

void TDMLocalGLAcctRec::SetParams(TParams &Params, int GLNo, int GLGroup, int GLBranchNo, int GLBranchGroup,
                                  int Posted, int Cleared, const QDateTime &JEDateFrom, const QDateTime &JEDateTo)
{
    auto param = [&](const char *Name) -> TParam & { return Params.ParamByName(QString::fromLatin1(Name)); };
    // Parameters of criteria left out are not touched, so values already in Params stay in force.
    // Account 0 with group 5 sets GLGroup alone.
    if (GLNo > 0)
        param("GLNo").SetAsInteger(GLNo);
    else if (GLGroup != -1)
        param("GLGroup").SetAsInteger(GLGroup);
    if (GLBranchNo != -1)
        param("GLBranchNo").SetAsInteger(GLBranchNo);
    else if (GLBranchGroup != -1)
        param("GLBranchGroup").SetAsInteger(GLBranchGroup);
    // The two flags run in opposite directions: Posted 1 sends false and 2 true, while Cleared 1
    // sends true and 2 false.
    if (Posted > 0)
        param("posted").SetAsBoolean(Posted == 2);
    if (Cleared > 0)
        param("cleared").SetAsBoolean(Cleared == 1);
    if (JEDateFrom.isValid())
        param("JEDateFrom").SetAsDateTime(JEDateFrom);
    if (JEDateTo.isValid())
        param("JEDateTo").SetAsDateTime(JEDateTo);
}

bool TDMLocalGLAcctRec::IsCleared()
{
    return MainQueryDataset()->FieldByName(QStringLiteral("cleared"))->AsString() == QLatin1String("Y");
}

void TDMLocalGLAcctRec::InvertRecord()
{
    TClientDataSet &rows = *MainQueryDataset();
    const bool cleared = IsCleared();
    rows.Edit();
    rows.FieldByName(QStringLiteral("cleared"))->SetAsString(cleared ? QStringLiteral("N") : QStringLiteral("Y"));
    rows.Post();
}

// Copies the current refresh row over the current main row, so both must stand on the same journal
// line. The cleared field is not in the list, which is why the user's mark survives.
void TDMLocalGLAcctRec::UpdateFromRefresh()
{
    TClientDataSet &rows = *MainQueryDataset();
    TClientDataSet &fresh = RefreshQueryDataset();
    rows.Edit();
    for (const char *name : {"GL_LinkNo", "GLName", "Branch_LinkNo", "Amount", "DebitAmount", "CreditAmount", "Remarks",
                             "JERemarks", "PaymentRemarks"})
        rows.FieldByName(QString::fromLatin1(name))->SetValue(fresh.FieldByName(QString::fromLatin1(name))->Value());
    rows.Post();
}

void TDMLocalGLAcctRec::CalculateTotals(qint64 &ClearedDebits, qint64 &ClearedCredits)
{
    ClearedDebits = ClearedCredits = 0;
    TClientDataSet &rows = *MainQueryDataset();
    // The loop has to move the shared cursor because IsCleared reads the current row; the bookmark
    // brings it back.
    const TClientDataSet::TBookmark mark = rows.GetBookmark();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        if (!IsCleared())
            continue;
        ClearedDebits += rows.FieldByName(QStringLiteral("debitAmount"))->AsLargeInt();
        ClearedCredits += rows.FieldByName(QStringLiteral("creditAmount"))->AsLargeInt();
    }
    if (rows.BookmarkValid(mark))
        rows.GotoBookmark(mark);
}

void TDMLocalGLAcctRec::CheckBalanced()
{
    qint64 debits = 0, credits = 0;
    CalculateTotals(debits, credits);
    // The sums are integers, so the comparison is exact: 12500 against 12000 throws, while nothing
    // cleared gives 0 and 0 and passes.
    if (debits != credits)
        throw Exception(QStringLiteral("Cleared Debits and Credits Do Not Match -- Cannot Save"));
}

void TDMLocalGLAcctRec::RefreshAllGLAcctRec(int GLNo, int GLGroup, int GLBranchNo, int GLBranchGroup, int Posted,
                                            int Cleared, const QDateTime &JEDateFrom, const QDateTime &JEDateTo)
{
    // Comes first because SetParams looks its parameters up by name in the refresh query.
    PrepareRefreshQuery();
    SetParams(RefreshParams(), GLNo, GLGroup, GLBranchNo, GLBranchGroup, Posted, Cleared, JEDateFrom, JEDateTo);
    RefreshAllRecords(QStringLiteral("JEDetailNo"));
}

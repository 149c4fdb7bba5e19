/*
 * Serves the Bank table through the setup-table base class and keeps the rows that depend on a
 * bank in step with it. Inserting or deleting a bank runs a hook that adds or removes its
 * Bank_CheckNo row and its G/L setup rows. Check numbers are read and stored by separate calls,
 * outside the normal update of a bank row. The statements are tied to the current agency, so equal
 * bank numbers of two agencies stay apart.
 */
#include "setup/server/TdmServerBank.h"

#include "database/schema/AgencyStarterRows.h"
#include "database/session/TConnectionBorrow.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerBank)

void TdmServerBank::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerSetupTable::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("Bank");
    FieldDefs.TableAlias = QStringLiteral("B");
    FieldDefs.Add(QStringLiteral("BankNo"), ftInteger, TVeskoFieldFlagsSet{tffPKField});
    FieldDefs.AddString(QStringLiteral("CurrCode"), 3);
    FieldDefs.AddString(QStringLiteral("Remarks"), 128);
    FieldDefs.Add(QStringLiteral("ConvRate"), ftFloat);
    FieldDefs.Add(QStringLiteral("Balance"), ftLargeint);
    FieldDefs.Add(QStringLiteral("GLBranch_LinkNo"), ftInteger);
    FieldDefs.AddYNField(QStringLiteral("IsActive"));
    FieldDefs.AddString(QStringLiteral("Name"), 128);
    FieldDefs.AddString(QStringLiteral("AccountNo"), 25);
    FieldDefs.AddString(QStringLiteral("RoutingNo"), 9);
    FieldDefs.AddString(QStringLiteral("ACHCompanyName"), 16);
    FieldDefs.AddString(QStringLiteral("ACHCompanyID"), 10);
    FieldDefs.AddString(QStringLiteral("ACHEntryDesc"), 10);
    FieldDefs.AddYNField(QStringLiteral("ACHDescriptorLine"));
    // The number lives in Bank_CheckNo, so it is read by a subquery here and written through
    // UpdateCheckNo. As a scalar subquery it needs at most one row per bank and agency.
    FieldDefs.Add(QStringLiteral("CheckNo"), ftInteger, QString(),
                  QStringLiteral("(select CheckNo from Bank_CheckNo where BankNo=B.BankNo and "
                                 "Agency_LinkNo=B.Agency_LinkNo)"));
    // Gives 1 when a payment of the agency uses the bank, otherwise null.
    FieldDefs.Add(QStringLiteral("HasPay"), ftInteger, QString(),
                  QStringLiteral("(select 1 from %GenericTableName% where Exists   (select paymentno from payment "
                                 "where bank_linkno=B.bankno and Agency_LinkNo=B.Agency_LinkNo))"));
    // Adds up the payments with no cleared date, counting only those whose pair of pay type and
    // pay method is found in BankRecReportCode. A bank without such payments gets null, not 0.
    FieldDefs.Add(QStringLiteral("BookBalance"), ftLargeint, QString(),
                  QStringLiteral("(   Select Sum(Y.Amount)   From Payment Y     Join BankRecReportCode BR On "
                                 "BR.PayType_LinkNo=Y.PayType_LinkNo And BR.PayMethod_LinkNo=Y.PayMethod_LinkNo   "
                                 "Where     Y.Bank_LinkNo=B.BankNo and     Y.Agency_LinkNo=B.Agency_LinkNo and     "
                                 "Y.DateCleared is null )"));
    FieldDefs.AddAgencyLinkNo();
    FieldDefs.OnAfterProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind UpdateKind, TVeskoFieldDefs &,
                                             bool &) { AfterProcessUpdates(Delta, UpdateKind); };
}

void TdmServerBank::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerSetupTable::AddParamDefs(Params, NoChildDefs);
    Params.AddBoolean(QStringLiteral("IncludeBookBal"));
}

void TdmServerBank::RunQuery()
{
    PrepareQuery();
    const bool bookBalance =
        !IsParamNull(QStringLiteral("IncludeBookBal")) && GetParamAsBoolean(QStringLiteral("IncludeBookBal"));
    // Both branches set the flag, so a run without the parameter does not inherit the choice of an
    // earlier one. This has to happen before RunRecordQuery; a missing or null parameter counts as
    // false.
    TVeskoFieldDef *field = VeskoFieldDefs().FindField(QStringLiteral("BookBalance"));
    if (bookBalance)
        field->Flags.Exclude(tffNoSelect);
    else
        field->Flags.Include(tffNoSelect);
    RunRecordQuery();
}

// Also called from AfterProcessUpdates and UpdateCheckNo, which may need the statements before
// anything else has set them.
void TdmServerBank::PrepareUpdateQueries()
{
    TdmServerSetupTable::PrepareUpdateQueries();
    InsertBankCheckNo.SetSQL(QStringLiteral("insert into Bank_CheckNo(BankNo, Agency_LinkNo) values(:BankNo, :AgencyNo)"));
    UpdateBankCheckNo.SetSQL(
        QStringLiteral("update Bank_CheckNo set CheckNo=:CheckNo where BankNo=:BankNo and Agency_LinkNo=:AgencyNo"));
    DeleteBankCheckNo.SetSQL(QStringLiteral("delete from bank_checkno where bankno=:bankno and agency_linkno=:AgencyNo"));
    InsertBankGLSetup.SetSQL(AgencyStarterRows::BankSetupRowSQL());
    DeleteBankGLSetup.SetSQL(AgencyStarterRows::DeleteBankSetupRowsSQL());
}

void TdmServerBank::UnbindQueries()
{
    TdmServerSetupTable::UnbindQueries();
    InsertBankCheckNo.Unprepare();
    UpdateBankCheckNo.Unprepare();
    DeleteBankCheckNo.Unprepare();
    InsertBankGLSetup.Unprepare();
    DeleteBankGLSetup.Unprepare();
}

void TdmServerBank::AfterProcessUpdates(TClientDataSet &Delta, TUpdateKind UpdateKind)
{
    // A modified bank keeps its dependent rows as they are, so only inserts and deletes go on from
    // here.
    TModuleQuery *query = UpdateKind == ukInsert ? &InsertBankCheckNo : UpdateKind == ukDelete ? &DeleteBankCheckNo : nullptr;
    if (!query)
        return;
    // One call sets the text of all five statements, so testing this one also covers the G/L
    // statements used below.
    if (!query->HasSQL())
        PrepareUpdateQueries();
    const QVariant bankNo = GetFieldValue(*Delta.FieldByName(QStringLiteral("BankNo")));
    query->SetParam(QStringLiteral("BankNo"), bankNo);
    SetAgencyParam(*query);
    ExecuteQuery(*query);
    // The G/L setup window only updates the bank's account rows: they come
    // and go with the bank.
    if (UpdateKind == ukInsert) {
        // Adds one setup row for each kind, all carrying the new bank's number. The delete below
        // needs no kind, only the bank and the agency.
        for (int kind : AgencyStarterRows::BankSetupKinds()) {
            InsertBankGLSetup.SetParam(QStringLiteral("Kind"), kind);
            InsertBankGLSetup.SetParam(QStringLiteral("BankNo"), bankNo);
            SetAgencyParam(InsertBankGLSetup);
            ExecuteQuery(InsertBankGLSetup);
        }
    } else {
        DeleteBankGLSetup.SetParam(QStringLiteral("BankNo"), bankNo);
        SetAgencyParam(DeleteBankGLSetup);
        ExecuteQuery(DeleteBankGLSetup);
    }
}

// Walks the used numbers in ascending order and stops at the first gap. With 0, 1 and 3 in use,
// bankNo goes 0, 1, 2 and the 3 ends the loop, giving 2. With no banks the result is 0. The number
// is not reserved: until a bank is saved with it, another call can return the same one.
int TdmServerBank::FirstAvailBankNo()
{
    TConnectionBorrow borrow(DatabaseDM(), QStringLiteral("FirstAvailBankNo"));
    QList<int> used;
    for (TClientDataSet &rows = DatabaseDM().RunQuery(
             QStringLiteral("select BankNo from Bank where Agency_LinkNo=:AgencyNo order by BankNo"), true, false);
         !rows.Eof(); rows.Next())
        used << rows.Fields(0)->AsInteger();
    int bankNo = 0;
    for (int n : used) {
        // Relies on the "order by" above: once a number is larger than the candidate, the
        // candidate cannot follow later.
        if (n > bankNo)
            break;
        if (n == bankNo)
            ++bankNo;
    }
    return bankNo;
}

int TdmServerBank::GetNewCheckNo(int BankNo)
{
    TConnectionBorrow borrow(DatabaseDM(), QStringLiteral("GetNewCheckNo"));
    const TQueryParams params{{QStringLiteral("BankNo"), BankNo}};
    TClientDataSet &rows = DatabaseDM().RunQuery(
        QStringLiteral("Select CheckNo from Bank_CheckNo Where BankNo=:BankNo and Agency_LinkNo=:AgencyNo"), true,
        false, &params);
    rows.First();
    // The row made along with a new bank is inserted without a CheckNo, so a null is treated like
    // a missing row.
    if (rows.Eof() || rows.Fields(0)->IsNull())
        return -1;
    return rows.Fields(0)->AsInteger();
}

void TdmServerBank::UpdateCheckNo(int BankNo, int CheckNo)
{
    const QString action = QStringLiteral("UpdateCheckNo");
    StartDBTransaction(action);
    try {
        PrepareUpdateQueries();
        UpdateBankCheckNo.SetParam(QStringLiteral("CheckNo"), CheckNo);
        UpdateBankCheckNo.SetParam(QStringLiteral("BankNo"), BankNo);
        SetAgencyParam(UpdateBankCheckNo);
        // Zero updated rows means the bank has no Bank_CheckNo row, or that the agency has no such
        // bank. The insert below tells the two apart.
        if (ExecuteQuery(UpdateBankCheckNo) == 0) {
            // A bank saved before check numbers were kept has no row yet.
            TModuleQuery add(QStringLiteral("AddBankCheckNo"), true);
            // Selecting from Bank makes the insert depend on the bank: for an unknown number it
            // adds no row, and the check on the count then raises the error.
            add.SetSQL(QStringLiteral("insert into Bank_CheckNo(BankNo, Agency_LinkNo, CheckNo) select BankNo, "
                                      "Agency_LinkNo, :CheckNo from Bank where BankNo=:BankNo and "
                                      "Agency_LinkNo=:AgencyNo"));
            add.SetParam(QStringLiteral("CheckNo"), CheckNo);
            add.SetParam(QStringLiteral("BankNo"), BankNo);
            SetAgencyParam(add);
            const qint64 added = ExecuteQuery(add);
            add.Unprepare();
            if (added != 1)
                throw Exception(QStringLiteral("Bank %1 Not Found").arg(BankNo));
        }
        CommitDBTransaction(action);
    } catch (...) {
        // Undoes the work before passing the same exception on, so the caller sees the failure and
        // no half-done transaction stays open.
        RollbackDBTransaction(action);
        throw;
    }
}

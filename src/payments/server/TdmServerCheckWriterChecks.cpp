/*
 * Collects the check payments of one bank for printing and later stores the printed numbers.
 * GetData builds one condition with BuildWhere and uses it for the payments, their invoice lines
 * and their journal lines, so all three cover the same payments. For checks still without a number
 * it then tests that the numbers about to be used are free. UpdateCheckNo is a separate step that
 * edits the payment through an owned payment module, which works on the same database module as
 * this one.
 */
#include "payments/server/TdmServerCheckWriterChecks.h"

#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/server/ServerModuleRegistration.h"
#include "payments/server/TdmServerPayment.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerCheckWriterChecks)

namespace
{
// The address is left joined, so a payee without an address of type 1 still gets a check, with
// empty address fields. The profile's payee name is renamed PayeeName_1 because the payment has a
// PayeeName of its own. Like the other statements here, the text ends in a blank and has no
// condition; GetData appends it.
const char *const CheckColumns =
    "Select P.PaymentNo, P.Bank_LinkNo, P.Code, P.PaymentDate, P.Profile_LinkNo, P.JERecord_LinkNo, P.CheckNo, "
    "P.SubmitTo_LinkCode, P.Amount, P.Remarks, P.PayeeName, P.PaymentGroup, P.PayeeAddr, P.Branch_LinkNo, "
    "P.Voucher_LinkNo, P.InvoiceRef, PR.Name, PR.FirstName, PR.LastName, PR.PayeeName as PayeeName_1, "
    "PR.ProfileType_LinkCode, PR.CheckRemarks, A.Address1, A.Address2, A.City, A.State, A.Zip, A.Country, "
    "A.AptSuite "
    "From Payment P Join Profile PR On PR.ProfileNo=P.Profile_LinkNo "
    "left Join AddrInstance AI On AI.Profile_LinkNo=PR.ProfileNo And AI.AddrType_LinkNo=1 "
    "left Join Address A On A.AddressNo=AI.Address_LinkNo ";

// The first inside agent of the booking names the agent of a stub line.
const char *const InvoiceColumns =
    "Select P.PaymentNo, I.InvoiceNumber, I.Remarks InvoiceRemarks, I.Branch_LinkNo Invoi_Branch_LinkNo, "
    "CP.Name ClientName, AP.Name AgentName, AP.InterfaceID AgentId, B.TotalFare, B.CommAmt, B.RemitAmount, "
    "B.ConfirmNo, B.PassengerName, B.VendorRemarks, B.DepartDate "
    "From Payment P Left Join PayDtl PD On PD.Payment_LinkNo=P.PaymentNo "
    "Left Join Booking B On B.BookingNo=PD.Booking_LinkNo "
    "Left Join Invoice I On I.InvoiceNo=PD.Invoice_LinkNo "
    "Left Join Profile CP On CP.ProfileNo=I.Client_LinkNo "
    "Left Outer Join AgentBkg AI On AI.Booking_LinkNo=B.BookingNo and AI.AgentBkgNo="
    "(select min(AgentBkgNo+0) from AgentBkg where Booking_LinkNo=B.BookingNo and AgentStatus_LinkCode='I') "
    "Left Outer Join Profile AP On AP.ProfileNo=AI.Agent_LinkNo ";

// Accounts are numbered per agency: the line's account is the payment's
// agency's.
const char *const OwnEntryColumns =
    "Select P.PaymentNo, J.JERecordNo, JD.IndexNo, J.Remarks, JD.DebitAmount, JD.CreditAmount, "
    "JD.Remarks JD_Remarks, JD.Branch_LinkNo JEQue_Branch_LinkNo, G.GLNo, G.GLName "
    "From Payment P join JE J on J.JERecordNo=P.JERecord_LinkNo "
    "join JEDtl JD on JD.JERecord_LinkNo=J.JERecordNo "
    "join GL G on G.GLNo=JD.GL_LinkNo and G.Agency_LinkNo=P.Agency_LinkNo ";

// Reaches the journal entries of the payables that point to the payment, where OwnEntryColumns
// takes the payment's own entry. GetData joins the two with a union, so their column lists must
// keep the same number, order and types.
const char *const PayableEntryColumns =
    "Select P.PaymentNo, J.JERecordNo, JD.IndexNo, J.Remarks, JD.DebitAmount, JD.CreditAmount, "
    "JD.Remarks JD_Remarks, JD.Branch_LinkNo JEQue_Branch_LinkNo, G.GLNo, G.GLName "
    "From Payment P join Payable Py on Py.Payment_LinkNo=P.PaymentNo "
    "join JE J on J.JERecordNo=Py.JERecord_LinkNo "
    "join JEDtl JD on JD.JERecord_LinkNo=J.JERecordNo "
    "join GL G on G.GLNo=JD.GL_LinkNo and G.Agency_LinkNo=P.Agency_LinkNo ";

// The English text goes along as the default for the lookup.
QString Translated(const char *Name, const char *Default)
{
    return Translate::TranslationManager().LookupString(QString::fromLatin1(Name), QString::fromLatin1(Default));
}
} // namespace

TdmServerCheckWriterChecks::TdmServerCheckWriterChecks() : m_payment(std::make_unique<TdmServerPayment>()) {}

// Defined here and not in the header, where TdmServerPayment is only declared: the unique_ptr
// needs the complete type to delete it.
TdmServerCheckWriterChecks::~TdmServerCheckWriterChecks() = default;

// The payment module gets its database module only here, so this must have run before
// UpdateCheckNo is called.
void TdmServerCheckWriterChecks::SetDatabaseDM(TBaseDatabaseDataModule *Value)
{
    TdmBaseDSProvider::SetDatabaseDM(Value);
    m_payment->SetDatabaseDM(Value);
}

void TdmServerCheckWriterChecks::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    FieldDefs.Add(QStringLiteral("PaymentNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("Bank_LinkNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("Code"), ftString, 10);
    FieldDefs.Add(QStringLiteral("PaymentDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("Profile_LinkNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("JERecord_LinkNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("CheckNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("SubmitTo_LinkCode"), ftString, 1);
    FieldDefs.Add(QStringLiteral("Amount"), ftLargeint);
    FieldDefs.Add(QStringLiteral("Remarks"), ftString, 512);
    FieldDefs.Add(QStringLiteral("PayeeName"), ftString, 128);
    FieldDefs.Add(QStringLiteral("PaymentGroup"), ftString, 128);
    FieldDefs.Add(QStringLiteral("PayeeAddr"), ftString, 512);
    FieldDefs.Add(QStringLiteral("Branch_LinkNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("Voucher_LinkNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("InvoiceRef"), ftString, 30);
    FieldDefs.Add(QStringLiteral("Name"), ftString, 150);
    FieldDefs.Add(QStringLiteral("FirstName"), ftString, 50);
    FieldDefs.Add(QStringLiteral("LastName"), ftString, 50);
    FieldDefs.Add(QStringLiteral("PayeeName_1"), ftString, 150);
    FieldDefs.Add(QStringLiteral("ProfileType_LinkCode"), ftString, 1);
    FieldDefs.Add(QStringLiteral("CheckRemarks"), ftString, 128);
    FieldDefs.Add(QStringLiteral("Address1"), ftString, 80);
    FieldDefs.Add(QStringLiteral("Address2"), ftString, 80);
    FieldDefs.Add(QStringLiteral("City"), ftString, 50);
    FieldDefs.Add(QStringLiteral("State"), ftString, 20);
    FieldDefs.Add(QStringLiteral("Zip"), ftString, 20);
    FieldDefs.Add(QStringLiteral("Country"), ftString, 20);
    FieldDefs.Add(QStringLiteral("AptSuite"), ftString, 50);
    // The nested datasets have no PaymentNo field. Their statements still select it as the first
    // column, because it links each row to its check.
    TFieldDefs &invoices = FieldDefs.Add(QStringLiteral("InvoiceQuery"), ftDataSet).ChildDefs();
    invoices.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    invoices.Add(QStringLiteral("InvoiceRemarks"), ftString, 512);
    invoices.Add(QStringLiteral("Branch_LinkNo"), ftInteger);
    invoices.Add(QStringLiteral("ClientName"), ftString, 150);
    invoices.Add(QStringLiteral("AgentName"), ftString, 150);
    invoices.Add(QStringLiteral("AgentID"), ftString, 10);
    invoices.Add(QStringLiteral("TotalFare"), ftLargeint);
    invoices.Add(QStringLiteral("CommAmt"), ftLargeint);
    invoices.Add(QStringLiteral("RemitAmount"), ftLargeint);
    invoices.Add(QStringLiteral("ConfirmNo"), ftString, 40);
    invoices.Add(QStringLiteral("PassengerName"), ftString, 80);
    invoices.Add(QStringLiteral("VendorRemarks"), ftString, 512);
    invoices.Add(QStringLiteral("DepartDate"), ftDateTime);
    // Remarks is the text of the journal entry and JD_Remarks that of the single line.
    TFieldDefs &lines = FieldDefs.Add(QStringLiteral("JEQuery"), ftDataSet).ChildDefs();
    lines.Add(QStringLiteral("JERecordNo"), ftLargeint);
    lines.Add(QStringLiteral("GLNo"), ftInteger);
    lines.Add(QStringLiteral("GLName"), ftString, 80);
    lines.Add(QStringLiteral("Branch_LinkNo"), ftInteger);
    lines.Add(QStringLiteral("DebitAmount"), ftLargeint);
    lines.Add(QStringLiteral("CreditAmount"), ftLargeint);
    lines.Add(QStringLiteral("Remarks"), ftString, 512);
    lines.Add(QStringLiteral("JD_Remarks"), ftString, 80);
    lines.Add(QStringLiteral("IndexNo"), ftInteger);
}

void TdmServerCheckWriterChecks::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    // BankNo is needed in both modes, since its condition is added without a test. The other
    // parameters below narrow the list or choose the mode.
    Params.CreateParam(ftInteger, QStringLiteral("BankNo"));
    Params.CreateParam(ftInteger, QStringLiteral("StartCheckNo"));
    Params.CreateParam(ftInteger, QStringLiteral("EndCheckNo"));
    Params.CreateParam(ftBoolean, QStringLiteral("PreNumbered"));
    Params.CreateParam(ftInteger, QStringLiteral("PaymentNo"));
    Params.CreateParam(ftString, QStringLiteral("PaymentNoList"));
}

QString TdmServerCheckWriterChecks::BuildWhere()
{
    // Both lists are emptied first, or the conditions and values of an earlier call would be added
    // to the new ones. The conditions may name only the alias P, the one table that all the
    // statements using them share.
    WhereSQL.clear();
    GeneratedParams.clear();
    AddWhere(QStringLiteral("P.Agency_LinkNo=:AgencyNo"));
    // TestNumbersFree asks for the same pay type and method. Change them together, or the numbers
    // are tested against other payments than those listed.
    AddWhere(QStringLiteral("P.PayType_LinkNo=2"));
    AddWhere(QStringLiteral("P.PayMethod_LinkNo=2"));
    AddWhere(QStringLiteral("P.Bank_LinkNo=:BankNo"));
    // A null or a number below 1 means no limit to a single payment.
    if (!IsParamNull(QStringLiteral("PaymentNo")) && GetParamAsLargeInt(QStringLiteral("PaymentNo")) >= 1)
        AddWhere(QStringLiteral("P.PaymentNo=:PaymentNo"));
    // A null PreNumbered counts as false, so the default is to list checks without a number.
    const bool preNumbered = !IsParamNull(QStringLiteral("PreNumbered")) && GetParamAsBoolean(QStringLiteral("PreNumbered"));
    if (preNumbered) {
        TSQLParamMap values;
        // An end of the range that was not given is passed on as an empty value, not as 0, which
        // would be a real limit.
        for (const QString &n : {QStringLiteral("StartCheckNo"), QStringLiteral("EndCheckNo")})
            values.Set(n, IsParamNull(n) ? QVariant() : QVariant(GetParamAsLargeInt(n)));
        AddWhere(SQLProcs::IntRangeWhere(QStringLiteral("P.CheckNo"), values, QStringLiteral("StartCheckNo"),
                                         QStringLiteral("EndCheckNo")));
    } else {
        // Voided payments are left out only in this mode; a voided check whose number lies in a
        // pre-numbered range is still listed.
        AddWhere(QStringLiteral("P.CheckNo is null"));
        AddWhere(QStringLiteral("(P.Voided is null Or P.Voided='N')"));
        // The list comes from the client: its numbers are bound, one each.
        if (!GetParamAsString(QStringLiteral("PaymentNoList")).trimmed().isEmpty()) {
            // The set is put straight after "In", so it has to bring its own brackets. A blank
            // list never gets here and sets no limit, as "In" with nothing to compare is not valid
            // SQL.
            int count = 0;
            QString set;
            GetListParamAsSQLSet(QStringLiteral("PaymentNoList"), count, set, true);
            AddWhere(QStringLiteral("P.PaymentNo In ") + set);
        }
    }
    return SQLProcs::WhereClause(WhereSQL, QStringLiteral("AND"));
}

void TdmServerCheckWriterChecks::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    // Built once and reused in each statement below. The leading blank keeps it apart from the
    // text before it.
    const QString where = QLatin1Char(' ') + BuildWhere();
    ProcessMasterQuery(MainQuery, DataSet, true, 0, 0, 0, false, QString(),
                       QString::fromLatin1(CheckColumns) + where + QStringLiteral(" Order By P.PaymentNo"));
    // With no checks there is nothing to nest and no number to use up, so the test for free
    // numbers is skipped too.
    if (DataSet.IsEmpty())
        return;
    // The joins from the payment are left joins, so a payment without detail lines still returns
    // one row, with empty invoice and booking fields. Rows come in payment order, then in the
    // order of the detail lines.
    ProcessSubQuery(DetailQuery, DataSet, false, false, QString(), QStringLiteral("PaymentNo"),
                    QStringLiteral("InvoiceQuery"),
                    QString::fromLatin1(InvoiceColumns) + where + QStringLiteral(" Order By 1, PD.PayDtlNo"));
    // The order is given by column position, since the table aliases are not known outside the
    // halves of a union: payment, journal entry, line. With "union all" equal lines are kept, so
    // two lines with the same amount and account are both shown.
    ProcessSubQuery(DetailQuery, DataSet, false, false, QString(), QStringLiteral("PaymentNo"),
                    QStringLiteral("JEQuery"),
                    QString::fromLatin1(OwnEntryColumns) + where + QStringLiteral(" union all ") +
                        QString::fromLatin1(PayableEntryColumns) + where + QStringLiteral(" Order By 1, 2, 3"));
    // Pre-numbered checks already hold their numbers, so the test would find the listed payments
    // themselves and fail.
    const bool preNumbered = !IsParamNull(QStringLiteral("PreNumbered")) && GetParamAsBoolean(QStringLiteral("PreNumbered"));
    if (!preNumbered)
        TestNumbersFree(DataSet.RecordCount());
    DataSet.First();
}

// Tests the whole run of numbers the listed checks will take, one each: 3 checks from 501 test 501
// to 503, and a payment with 502 is enough to fail. There is no condition on Voided, so the number
// of a voided check counts as used. The caller passes a Count of at least 1; with 0 the last
// number would lie below the first.
void TdmServerCheckWriterChecks::TestNumbersFree(int Count)
{
    const qint64 start = IsParamNull(QStringLiteral("StartCheckNo")) ? 0 : GetParamAsLargeInt(QStringLiteral("StartCheckNo"));
    TModuleQuery &q = DetailQuery;
    q.SetSQL(ExpandMacros(QStringLiteral(
        "Select PaymentNo from Payment Where CheckNo Between :FirstNo and :LastNo and Bank_LinkNo=:BankNo and "
        "PayMethod_LinkNo=2 and PayType_LinkNo=2 and Agency_LinkNo=:AgencyNo")));
    // BankNo and AgencyNo are left to this call; only the two ends of the range are set by hand.
    AssignProviderParams(q, true);
    q.SetParam(QStringLiteral("FirstNo"), start);
    q.SetParam(QStringLiteral("LastNo"), start + Count - 1);
    LogQueryStart(q);
    LogQueryParams(q);
    OpenQuery(q, false);
    // Read before Close, while the rows are still there. The exception comes after it, so the
    // query is not left open.
    const bool taken = !q.Rows()->Eof();
    q.Close();
    if (taken)
        throw Exception(Translated("AlreadyAssignedCheck", "Starting %STRCHECK% Number Already Assigned"));
}

// Loads the payment as a record of the payment module, changes one field and applies it there, so
// the number goes through that module's own update path and not through a direct statement.
void TdmServerCheckWriterChecks::UpdateCheckNo(qint64 PaymentNo, qint32 CheckNo)
{
    TParams params = m_payment->GetProviderParams();
    params.ParamByName(QStringLiteral("RecNo")).SetAsLargeInt(PaymentNo);
    QVariant owner;
    TClientDataSet record;
    record.CopyDataFrom(*m_payment->GetRecords(params, owner));
    if (record.IsEmpty())
        return;
    // Must be on before Edit, so that the new number is logged as a change for ApplyUpdates to
    // write.
    record.SetLogChanges(true);
    record.First();
    record.Edit();
    // The payment module has its own name for the number, CKCCNo, and takes it as text.
    record.FieldByName(QStringLiteral("CKCCNo"))->SetAsString(QString::number(CheckNo));
    record.Post();
    QVariant applied;
    // Any result but 0 means the update failed; the payment module's message is passed on, so the
    // caller learns that the number was not stored.
    if (m_payment->ApplyUpdates(record, applied) != 0)
        throw Exception(m_payment->GetExceptionMsg());
}

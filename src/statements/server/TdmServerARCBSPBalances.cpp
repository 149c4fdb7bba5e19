/*
 * Lists or totals the agency's settlement bookings that are open now or were open at the end of a
 * given day. Both entry points get a lower date limit from FirstSettlementDate and build their SQL
 * from the same two pieces: bookings still open, and bookings closed by a payment made after that
 * day. RunQuery returns the single bookings through the base class, while
 * GetARCBSPBalanceTotalsByBranch adds sums per branch to the caller's dataset.
 */
#include "statements/server/TdmServerARCBSPBalances.h"

#include "foundation/translation/TranslationManager.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QMap>

VESKO_REGISTER_SERVER_MODULE(TdmServerARCBSPBalances)

namespace
{
// Both halves of the union in RunQuery select this list, so their columns always match. A column
// added here also needs its definition in CreateVeskoFieldDefs.
const QString kColumns = QStringLiteral(
    "I.IssueDate, I.InvoiceNumber, I.Branch_LinkNo, I.InvoiceType_LinkCode, B.StartingTicketNo, B.PassengerName, "
    "B.RemitAmount");
// Settlement bookings settled by a settlement payment made after the day.
const QString kSettledAfter = QStringLiteral(
    "from Payment P join PayDtl PD on PD.Payment_LinkNo=P.PaymentNo join Booking B on PD.Booking_LinkNo=B.BookingNo "
    "join Invoice I on I.InvoiceNo=B.Invoice_LinkNo where P.PayType_LinkNo in (1,2) and P.SubmitTo_LinkCode='A' and "
    "P.PaymentDate>=:AsOfNext and B.SubmitTo_LinkCode='A' and B.VendorPayStatus_LinkCode='C' and "
    "I.IssueDate<=:AsOfDate and P.Agency_LinkNo=:AgencyNo and B.Agency_LinkNo=:AgencyNo%1");
// The trailing %1 here and in kSettledAfter takes further conditions, each beginning with " and ";
// an empty string adds none.
const QString kOpen = QStringLiteral(
    "from Booking B join Invoice I on I.InvoiceNo=B.Invoice_LinkNo where B.VendorPayStatus_LinkCode='O' and "
    "B.SubmitTo_LinkCode='A' and B.Agency_LinkNo=:AgencyNo%1");
} // namespace

void TdmServerARCBSPBalances::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("Booking");
    FieldDefs.TableAlias = QStringLiteral("B");
    FieldDefs.Flags.Include(tdfReadOnly);
    FieldDefs.Add(QStringLiteral("IssueDate"), ftDate);
    FieldDefs.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    FieldDefs.Add(QStringLiteral("Branch_LinkNo"), ftInteger);
    FieldDefs.AddString(QStringLiteral("InvoiceType_LinkCode"), 1);
    FieldDefs.AddString(QStringLiteral("StartingTicketNo"), 10);
    FieldDefs.AddString(QStringLiteral("PassengerName"), 80);
    FieldDefs.Add(QStringLiteral("RemitAmount"), ftLargeint);
}

void TdmServerARCBSPBalances::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseDataset::AddParamDefs(Params, NoChildDefs);
    // Both parameters may be null: without a date RunQuery lists what is open now, and a null flag
    // counts as false.
    Params.AddDate(QStringLiteral("AsOfDate"));
    Params.AddBoolean(QStringLiteral("IgnoreNoARCSettlement"));
}

// Finds the day of the agency's earliest settlement payment. With no payments at all it returns an
// invalid date if AllowNone is set and throws otherwise; payments that all lack a date throw in
// either case. It replaces the SQL and parameters of MainQuery, so callers must set up their own
// query afterwards.
QDate TdmServerARCBSPBalances::FirstSettlementDate(bool AllowNone)
{
    // An aggregate without "group by" gives one row even when no payment matches: a null date and
    // a count of 0. The count tells that case apart from payments without a date.
    MainQuery.SetSQL(QStringLiteral("select min(PaymentDate), count(PaymentNo) from Payment where "
                                    "SubmitTo_LinkCode='A' and Agency_LinkNo=:AgencyNo"));
    MainQuery.ClearParams();
    SetAgencyParam(MainQuery);
    QDateTime first;
    qint64 count = 0;
    try {
        OpenQuery(MainQuery, false);
        TQueryResultDataSet &row = *MainQuery.Rows();
        if (!row.Eof()) {
            if (!row.Fields(0)->IsNull())
                first = row.Fields(0)->AsDateTime();
            count = row.Fields(1)->AsLargeInt();
        }
    } catch (...) {
        // Closed on failure too, so that MainQuery is not left open for its next user.
        MainQuery.Close();
        throw;
    }
    MainQuery.Close();
    if (count == 0) {
        if (AllowNone)
            return QDate();
        throw Exception(Translate::TranslationManager().StrSubstitute(
            QStringLiteral("No %STRARC% Settlements Found Prior To As Of Date.")));
    }
    // Settlement payments without a date give no first day.
    if (!first.isValid())
        throw Exception(Translate::TranslationManager().StrSubstitute(
            QStringLiteral("As Of Date Is Prior To First %STRARC% Settlement.")));
    return first.date();
}

void TdmServerARCBSPBalances::RunQuery()
{
    PrepareQuery();
    const bool ignore =
        !IsParamNull(QStringLiteral("IgnoreNoARCSettlement")) && GetParamAsBoolean(QStringLiteral("IgnoreNoARCSettlement"));
    const QDate firstARC = FirstSettlementDate(ignore);
    // Only possible with IgnoreNoARCSettlement set, as FirstSettlementDate throws otherwise. No
    // query is run then.
    if (!firstARC.isValid())
        return;
    GeneratedParams[QStringLiteral("FIRSTARC")] = firstARC;
    const bool allowCancel = !IsParamNull(QStringLiteral("allowCancel")) && GetParamAsBoolean(QStringLiteral("allowCancel"));
    QString sql;
    if (IsParamNull(QStringLiteral("AsOfDate"))) {
        sql = QStringLiteral("Select %1 %2").arg(kColumns, kOpen.arg(QStringLiteral(" and I.IssueDate>=:FirstARC")));
    } else {
        const QDate asOf = GetParamAsDateTime(QStringLiteral("AsOfDate")).date();
        // Midnight after the as-of day. For the 10th, a payment at any hour of the 10th counts as
        // made, and only those from the 11th at 0:00 on put a booking back among the open ones.
        GeneratedParams[QStringLiteral("ASOFNEXT")] = QDateTime(asOf.addDays(1), QTime(0, 0));
        // The halves ask for different pay states, 'C' and 'O', so no booking is in both and
        // "union all" is enough.
        sql = QStringLiteral("Select %1 %2 union all Select %1 %3")
                  .arg(kColumns, kSettledAfter.arg(QStringLiteral(" and I.IssueDate>=:FirstARC")),
                       kOpen.arg(QStringLiteral(" and I.IssueDate between :FirstARC and :AsOfDate")));
    }
    RunMasterDetailQuery(sql, QString(), {}, QString(), allowCancel, false);
}

void TdmServerARCBSPBalances::GetARCBSPBalanceTotalsByBranch(const QDateTime &AsOfDate, TClientDataSet &ARCBalCDS)
{
    const QString action = ClassName() + QStringLiteral(".GetARCBSPBalanceTotalsByBranch");
    // The connection is released under the same action name on success and on failure. The sums
    // are gathered in a map first, so the caller's dataset is filled only after the release.
    GrabDatabaseConnection(action);
    // Branch number -> open settlement amount.
    QMap<qint64, qint64> sums;
    try {
        // Having no settlements is allowed here: the lower date limit is dropped and every open
        // booking counts, whereas RunQuery throws or returns no rows.
        const QDate firstARC = FirstSettlementDate(true);
        const QString from = firstARC.isValid() ? QStringLiteral(" and I.IssueDate>=:FirstARC") : QString();
        // That day is zero in Delphi date values, so an unset date passed as zero means "now",
        // just like an invalid one.
        const bool asOf = AsOfDate.isValid() && AsOfDate.date() > QDate(1899, 12, 30);
        const QString sum = QStringLiteral("Select I.Branch_LinkNo, cast(Sum(B.RemitAmount) as bigint) RemitAmountSum ");
        QString sql;
        // Each half is grouped on its own, so a branch can come back in two rows; the loop below
        // adds them up.
        if (asOf)
            sql = sum + kSettledAfter.arg(from) + QStringLiteral(" group by I.Branch_LinkNo union all ") + sum +
                  kOpen.arg(from + QStringLiteral(" and I.IssueDate<=:AsOfDate")) +
                  QStringLiteral(" group by I.Branch_LinkNo order by 1");
        else
            sql = sum + kOpen.arg(from) + QStringLiteral(" group by I.Branch_LinkNo order by 1");
        MainQuery.SetSQL(sql);
        MainQuery.ClearParams();
        // The SQL names this parameter only when a first settlement date was found.
        if (MainQuery.HasParam(QStringLiteral("FirstARC")))
            MainQuery.SetParam(QStringLiteral("FirstARC"), firstARC);
        if (asOf) {
            MainQuery.SetParam(QStringLiteral("AsOfDate"), AsOfDate.date());
            MainQuery.SetParam(QStringLiteral("AsOfNext"), QDateTime(AsOfDate.date().addDays(1), QTime(0, 0)));
        }
        SetAgencyParam(MainQuery);
        LogQueryStart(MainQuery);
        OpenQuery(MainQuery, false);
        // A branch with 300 settled later and 200 still open ends up with 500. Bookings without a
        // branch are gathered under 0.
        for (TQueryResultDataSet &rows = *MainQuery.Rows(); !rows.Eof(); rows.Next())
            sums[rows.Fields(0)->IsNull() ? 0 : rows.Fields(0)->AsLargeInt()] += rows.Fields(1)->AsLargeInt();
        MainQuery.Close();
    } catch (...) {
        MainQuery.Close();
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
    // Rows already there are added to, not replaced.
    TField *branch = ARCBalCDS.FieldByName(QStringLiteral("Branch_LinkNo"));
    TField *balance = ARCBalCDS.FieldByName(QStringLiteral("BranchBalance"));
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        // Edits the branch's row if there is one, else appends it; a branch without matching
        // bookings is left untouched.
        if (ARCBalCDS.Locate(QStringLiteral("Branch_LinkNo"), it.key())) {
            ARCBalCDS.Edit();
        } else {
            ARCBalCDS.Append();
            branch->SetValue(it.key());
        }
        // The field's type decides which accessors are used. A null balance, as in a row just
        // appended, counts as 0.
        if (balance->DataType() == ftCurrency)
            balance->SetAsCurrency((balance->IsNull() ? 0 : balance->AsCurrency()) + it.value());
        else
            balance->SetAsLargeInt((balance->IsNull() ? 0 : balance->AsLargeInt()) + it.value());
        ARCBalCDS.Post();
    }
    // Leaves the caller at the first row instead of the last one posted.
    ARCBalCDS.First();
}

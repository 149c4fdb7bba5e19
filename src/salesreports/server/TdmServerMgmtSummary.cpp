/*
 * Builds a one-row management summary, with nested datasets for bookings, branches and banks
 * hanging on that row. RunQuery appends the row first, folds two grouped booking queries into it
 * by travel type, then fills in balances from other server modules and from queries run here, and
 * posts the row last. The queries take turns on the one MainQuery, so each closes it before the
 * next starts. The end date doubles as the day the balances are taken at, and GeneratedParams
 * carries the midnight after it to the SQL as MS_TONEXT.
 */
#include "salesreports/server/TdmServerMgmtSummary.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleFactory.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/TQueryResultDataSet.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "statements/server/TdmServerARCBSPBalances.h"
#include "statements/server/TdmServerClientBalances.h"
#include "statements/server/TdmServerVendorBalances.h"

#include <QHash>

VESKO_REGISTER_SERVER_MODULE(TdmServerMgmtSummary)

namespace
{
// FoldActivity reads these columns by position: 0 to 2 are the type, its name and the preferred
// flag, 3 to 5 the sums. A change of order here has to be made there too. Each tax part is
// coalesced by itself, because a single null would turn the whole addition null and drop that
// booking's tax from the sum.
const QString kSums = QStringLiteral(
    "Select B.TravelType_LinkNo, TT.TravelType, PR.PreferredVendor, Sum(B.TotalFare) TotalFare, Sum(B.CommAmt) CommAmt, "
    "Sum(Coalesce(B.Tax1Amt,0)+Coalesce(B.Tax2Amt,0)+Coalesce(B.Tax3Amt,0)+Coalesce(B.Tax4Amt,0)+"
    "Coalesce(B.ClientGSTAmt,0)) TaxAmt ");
// The vendor and travel type of the booking, both of the session's agency.
const QString kNames = QStringLiteral(
    "Left Join Profile PR On PR.ProfileNo=B.Vendor_LinkNo And PR.Agency_LinkNo=:AgencyNo "
    "Left Join TravelType TT On TT.TravelTypeNo=B.TravelType_LinkNo And TT.Agency_LinkNo=:AgencyNo ");
// Must list every column of kSums that is not summed. With the preferred flag among them, one
// travel type can come back as several rows, which FoldActivity brings together again.
const QString kGroup = QStringLiteral(" Group By B.TravelType_LinkNo, TT.TravelType, PR.PreferredVendor ");

// The bookings of invoices issued in the range; %1 the date condition, %2
// the submit-to codes.
QString IssuedBookings(const QString &Dates, const QString &SubmitTo)
{
    // Dates is either empty or ends in " And ", so the next condition can follow it directly. The
    // arg call binds to the last literal only, so it never scans the date text for place markers.
    // A null pay status fails the <> test as well, and such a booking is left out.
    return kSums +
           QStringLiteral("From Invoice I Join Booking B On B.Invoice_LinkNo=I.InvoiceNo And B.Agency_LinkNo=:AgencyNo ") +
           kNames + QStringLiteral("Where I.Agency_LinkNo=:AgencyNo And ") + Dates +
           QStringLiteral("B.ClientPayStatus_LinkCode<>'V' And B.SubmitTo_LinkCode In (%1)").arg(SubmitTo) + kGroup;
}

// Both activity datasets get the same fields, which lets FoldActivity fill either one by name.
void AddActivityFields(TVeskoFieldDefs &Defs)
{
    Defs.AddString(QStringLiteral("TravelType"), 20);
    Defs.Add(QStringLiteral("TravelType_LinkNo"), ftInteger);
    for (const char *name : {"TotalFare", "CommAmt", "TaxAmt", "TotalFarePreferred", "CommAmtPreferred", "TaxAmtPreferred"})
        Defs.Add(QString::fromLatin1(name), ftLargeint);
}

// A sum over no rows is null in SQL; here that, like an absent field, becomes 0 and can be added
// without a further check.
qint64 Cents(TField *F)
{
    return !F || F->IsNull() ? 0 : F->AsLargeInt();
}
} // namespace

// The five totals sit on the main row itself. The four children are filled during RunQuery, each
// through a dataset bound for a while to the field of the same name.
void TdmServerMgmtSummary::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.Flags.Include(tdfReadOnly);
    for (const char *name : {"CliBalQuery_TotalFareSum", "CliBalQuery_UnappliedBalance", "VenBalQuery_RemitAmountSum",
                             "VenBalQuery_UnappliedBalance", "OperPayQuery_Balance"})
        FieldDefs.Add(QString::fromLatin1(name), ftLargeint);
    AddActivityFields(*FieldDefs.AddChild(QStringLiteral("Booking")));
    AddActivityFields(*FieldDefs.AddChild(QStringLiteral("IncStmt")));
    TVeskoFieldDefs *banks = FieldDefs.AddChild(QStringLiteral("BankBal"));
    banks->Add(QStringLiteral("BankNo"), ftInteger);
    banks->Add(QStringLiteral("StartingBalance"), ftLargeint);
    TVeskoFieldDefs *arc = FieldDefs.AddChild(QStringLiteral("ARCBal"));
    arc->Add(QStringLiteral("BranchBalance"), ftLargeint);
    arc->Add(QStringLiteral("Branch_LinkNo"), ftInteger);
}

// Both dates may be left out. Without FromDate or ToDate the activity is open at that end, and
// without ToDate the payables and bank balances are taken as they stand now.
void TdmServerMgmtSummary::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseDataset::AddParamDefs(Params, NoChildDefs);
    Params.AddDate(QStringLiteral("FromDate"));
    Params.AddDate(QStringLiteral("ToDate"));
}

// Gives an invalid QDateTime for no date. That covers a null parameter and also 30 December 1899,
// the zero day of TDateTime, which an empty date value turns into; 31 December 1899 is the first
// day accepted.
QDateTime TdmServerMgmtSummary::DateParam(const QString &Name)
{
    if (IsParamNull(Name))
        return {};
    const QDateTime d = GetParamAsDateTime(Name);
    return d.isValid() && d.date() > QDate(1899, 12, 30) ? d : QDateTime();
}

// The dates pass through DateParam first, so a zero date limits nothing instead of being compared
// as a real day.
QString TdmServerMgmtSummary::DateCondition(const QString &Column)
{
    TSQLParamMap dates;
    dates.Set(QStringLiteral("FromDate"), DateParam(QStringLiteral("FromDate")));
    dates.Set(QStringLiteral("ToDate"), DateParam(QStringLiteral("ToDate")));
    const QString range = SQLProcs::DateRangeWhere(Column, dates, QStringLiteral("FromDate"), QStringLiteral("ToDate"),
                                                   true, DatabaseDM().DBType());
    return range.isEmpty() ? QString() : range + QStringLiteral(" And ");
}

// The caller owns the module. Its status callback holds this object's pointer, so the module must
// not outlive this one; the callers here keep it in a local variable.
std::unique_ptr<TdmBaseDataSnap> TdmServerMgmtSummary::Module(const QString &ClassName)
{
    if (!ServerModuleFactory::IsRegistered(ClassName))
        throw Exception(QStringLiteral("%1 is not available").arg(ClassName));
    std::unique_ptr<TdmBaseDataSnap> module = ServerModuleFactory::Create(ClassName);
    module->SetDatabaseDM(&DatabaseDM());
    module->SetLocalQueryStatusCallback(
        [this](const QString &Msg, int Progress, bool &Cancel) { Cancel = NotifyQueryStatus(Msg, Progress); });
    return module;
}

// Turns the grouped rows into one row per travel type. For example, type 5 with a preferred row of
// 100 and another row of 40 ends as TotalFare 140 and TotalFarePreferred 100. The main row must
// already be appended, since the nested rows belong to it.
void TdmServerMgmtSummary::FoldActivity(const QString &Sql, const QString &Nested)
{
    TClientDataSet rows;
    rows.SetDataSetField(static_cast<TDataSetField *>(MainCDSQuery().FieldByName(Nested)));
    rows.SetIndexFieldNames(QStringLiteral("TravelType_LinkNo"));
    MainQuery.SetSQL(ExpandMacros(Sql));
    AssignQueryParams(MainQuery, &ParamDefs().Params, true);
    LogQueryStart(MainQuery);
    try {
        OpenQuery(MainQuery, true);
        for (TQueryResultDataSet &r = *MainQuery.Rows(); !r.Eof(); r.Next()) {
            // Bookings without a travel type are gathered under number 0 rather than lost.
            const int type = r.Fields(0)->IsNull() ? 0 : r.Fields(0)->AsInteger();
            // A type can return for each preferred flag, and in the income statement from both
            // halves of the union, so an existing row is looked for before one is added.
            if (!rows.Locate(QStringLiteral("TravelType_LinkNo"), type)) {
                rows.Append();
                rows.FieldByName(QStringLiteral("TravelType_LinkNo"))->SetAsInteger(type);
                rows.FieldByName(QStringLiteral("TravelType"))->SetAsString(r.Fields(1)->AsString());
                // The sums below add to the value already in the field, so a new row has to start
                // from zero.
                for (const char *name :
                     {"TotalFare", "CommAmt", "TaxAmt", "TotalFarePreferred", "CommAmtPreferred", "TaxAmtPreferred"})
                    rows.FieldByName(QString::fromLatin1(name))->SetAsLargeInt(0);
            } else {
                rows.Edit();
            }
            // Trimmed so that a flag padded with blanks still matches.
            const bool preferred = r.Fields(2)->AsString().trimmed() == QLatin1String("Y");
            const struct
            {
                const char *Total, *Preferred;
                int Column;
            } sums[] = {{"TotalFare", "TotalFarePreferred", 3}, {"CommAmt", "CommAmtPreferred", 4},
                        {"TaxAmt", "TaxAmtPreferred", 5}};
            // The amount goes into the total in either case; the preferred column is a part of
            // that total, not an amount beside it.
            for (const auto &s : sums) {
                const qint64 v = Cents(r.Fields(s.Column));
                TField *total = rows.FieldByName(QString::fromLatin1(s.Total));
                total->SetAsLargeInt(total->AsLargeInt() + v);
                if (preferred) {
                    TField *pref = rows.FieldByName(QString::fromLatin1(s.Preferred));
                    pref->SetAsLargeInt(pref->AsLargeInt() + v);
                }
            }
            rows.Post();
        }
    } catch (...) {
        // The query is shared and the local dataset is bound to the main row's field, so both are
        // released before the error travels on, as on the normal way out.
        MainQuery.Close();
        rows.SetDataSetField(nullptr);
        throw;
    }
    MainQuery.Close();
    rows.SetDataSetField(nullptr);
}

// Returns the first column of the first row, with 0 for no row or a null sum. MainQuery is closed
// before returning, so two calls can stand in one expression.
qint64 TdmServerMgmtSummary::SumOf(const QString &Sql)
{
    MainQuery.SetSQL(ExpandMacros(Sql));
    AssignQueryParams(MainQuery, &ParamDefs().Params, true);
    LogQueryStart(MainQuery);
    qint64 sum = 0;
    try {
        OpenQuery(MainQuery, true);
        if (TQueryResultDataSet &r = *MainQuery.Rows(); !r.Eof())
            sum = Cents(r.Fields(0));
    } catch (...) {
        MainQuery.Close();
        throw;
    }
    MainQuery.Close();
    return sum;
}

// Without an end date this is what is unpaid now. With one, MS_TONEXT is the midnight after it:
// for 31 March it is 1 April 00:00, so a payable created late on the 31st counts, and one paid on
// 1 April was still owed.
qint64 TdmServerMgmtSummary::OperatingPayables()
{
    const QDateTime to = DateParam(QStringLiteral("ToDate"));
    if (!to.isValid())
        return SumOf(QStringLiteral("Select Sum(Amount) From Payable Where Agency_LinkNo=:AgencyNo And "
                                    "PayableStatus_LinkNo=1"));
    // Owed as of the day: created by then and unpaid, or paid only after it.
    GeneratedParams.insert(QStringLiteral("MS_TONEXT"), to.date().addDays(1).startOfDay());
    // The two sums ask for different statuses, so no payable is in both.
    return SumOf(QStringLiteral("Select Sum(Amount) From Payable Where Agency_LinkNo=:AgencyNo And PayableStatus_LinkNo=1 "
                                "And CreationDate<:MS_TONEXT")) +
           SumOf(QStringLiteral("Select Sum(PA.Amount) From Payable PA Join Payment P On P.PaymentNo=PA.Payment_LinkNo "
                                "And P.Agency_LinkNo=:AgencyNo Where PA.Agency_LinkNo=:AgencyNo And "
                                "PA.PayableStatus_LinkNo=2 And PA.CreationDate<:MS_TONEXT And P.PaymentDate>=:MS_TONEXT"));
}

void TdmServerMgmtSummary::BankBalances(TClientDataSet &Banks)
{
    std::unique_ptr<TdmBaseDataSnap> made = Module(QStringLiteral("TdmServerBank"));
    auto *bank = dynamic_cast<TdmServerBaseDataset *>(made.get());
    if (!bank)
        throw Exception(QStringLiteral("TdmServerBank is no dataset module"));
    // The reset comes before the flag is set, or it would wipe the flag out.
    bank->ParamDefs().ResetValues(true);
    bank->ParamDefs().Params.ParamByName(QStringLiteral("IncludeBookBal")).SetAsBoolean(true);
    TClientDataSet &accounts = bank->GetData(&bank->ParamDefs().Params);
    const QDateTime to = DateParam(QStringLiteral("ToDate"));
    for (accounts.First(); !accounts.Eof(); accounts.Next()) {
        Banks.Append();
        Banks.FieldByName(QStringLiteral("BankNo"))->SetAsInteger(accounts.FieldByName(QStringLiteral("BankNo"))->AsInteger());
        qint64 balance = Cents(accounts.FieldByName(QStringLiteral("Balance")));
        // BookBalance is added only when no end date is given; otherwise the correction query
        // below brings Balance to the day.
        if (!to.isValid())
            balance += Cents(accounts.FieldByName(QStringLiteral("BookBalance")));
        Banks.FieldByName(QStringLiteral("StartingBalance"))->SetAsLargeInt(balance);
        Banks.Post();
    }
    if (!to.isValid())
        return;
    // Back to the day: its uncleared payments added, the later cleared ones taken off.
    GeneratedParams.insert(QStringLiteral("MS_TONEXT"), to.date().addDays(1).startOfDay());
    // With MS_TONEXT at 1 April, a balance of 1000, an uncleared payment of 200 from March and a
    // cleared one of 50 from April give a correction of 150 and a result of 1150. Payments whose
    // type and method have no BankRecReportCode row take no part.
    MainQuery.SetSQL(QStringLiteral(
        "Select P.Bank_LinkNo, Sum(Case When P.DateCleared Is Null And P.PaymentDate<:MS_TONEXT Then P.Amount Else 0 End) - "
        "Sum(Case When P.DateCleared Is Not Null And P.PaymentDate>=:MS_TONEXT Then P.Amount Else 0 End) Correction "
        "From Payment P Join BankRecReportCode BR On BR.PayType_LinkNo=P.PayType_LinkNo And "
        "BR.PayMethod_LinkNo=P.PayMethod_LinkNo Where P.Agency_LinkNo=:AgencyNo Group By P.Bank_LinkNo"));
    AssignQueryParams(MainQuery, &ParamDefs().Params, true);
    LogQueryStart(MainQuery);
    // Kept aside by bank so that the query is closed before the bank rows are edited. Rows without
    // a bank and corrections of zero are skipped.
    QHash<int, qint64> corrections;
    try {
        OpenQuery(MainQuery, true);
        for (TQueryResultDataSet &r = *MainQuery.Rows(); !r.Eof(); r.Next())
            if (!r.Fields(0)->IsNull() && Cents(r.Fields(1)) != 0)
                corrections.insert(r.Fields(0)->AsInteger(), Cents(r.Fields(1)));
    } catch (...) {
        MainQuery.Close();
        throw;
    }
    MainQuery.Close();
    // A correction for a bank that is not among the listed accounts finds no row and is dropped.
    for (auto it = corrections.cbegin(); it != corrections.cend(); ++it)
        if (Banks.Locate(QStringLiteral("BankNo"), it.key())) {
            Banks.Edit();
            TField *balance = Banks.FieldByName(QStringLiteral("StartingBalance"));
            balance->SetAsLargeInt(balance->AsLargeInt() + it.value());
            Banks.Post();
        }
}

void TdmServerMgmtSummary::RunQuery()
{
    // Drops the MS_TONEXT of an earlier run, which may have had another end date.
    GeneratedParams.clear();
    TClientDataSet &main = MainCDSQuery();
    // The row stays open until the end, because the nested datasets filled below hang on it.
    main.Append();
    const QString issued = DateCondition(QStringLiteral("I.IssueDate"));
    FoldActivity(IssuedBookings(issued, QStringLiteral("'A','S','C'")) + QStringLiteral(" Order By 1, 2, 3"),
                 QStringLiteral("Booking"));
    // Commission bookings count when a vendor payment for them falls in the range: once,
    // however many payment details pay them.
    const QString paid =
        kSums + QStringLiteral("From Booking B ") + kNames +
        QStringLiteral("Where B.Agency_LinkNo=:AgencyNo And B.ClientPayStatus_LinkCode<>'V' And B.SubmitTo_LinkCode='C' "
                       "And Exists (Select 1 From PayDtl PD Join Payment P On P.PaymentNo=PD.Payment_LinkNo And "
                       "P.Agency_LinkNo=:AgencyNo Where PD.Booking_LinkNo=B.BookingNo And PD.Agency_LinkNo=:AgencyNo And ") +
        DateCondition(QStringLiteral("P.PaymentDate")) +
        QStringLiteral("P.PayType_LinkNo In (1,2) And P.SubmitTo_LinkCode In ('C','V') And PD.ProfileType_LinkCode='V')") +
        kGroup;
    // The first half leaves out code C, which the second half covers by payment, so no booking is
    // counted in both. Order By uses positions, which also hold for the result of a union.
    FoldActivity(IssuedBookings(issued, QStringLiteral("'A','S'")) + QStringLiteral(" Union All ") + paid +
                     QStringLiteral(" Order By 1, 2, 3"),
                 QStringLiteral("IncStmt"));

    // Stays invalid when there is no end date, and is passed on to the balance modules like that.
    const QDateTime asOf = DateParam(QStringLiteral("ToDate"));
    TClientDataSet nested;
    // One local dataset serves both ARCBal and BankBal, and is detached from the first before it
    // is bound to the second.
    auto bind = [&](const char *Name) {
        nested.SetDataSetField(static_cast<TDataSetField *>(main.FieldByName(QString::fromLatin1(Name))));
    };
    try {
        {
            // Each module lives in its own block, so it is destroyed before the next one is made.
            std::unique_ptr<TdmBaseDataSnap> made = Module(QStringLiteral("TdmServerARCBSPBalances"));
            auto *arc = dynamic_cast<TdmServerARCBSPBalances *>(made.get());
            if (!arc)
                throw Exception(QStringLiteral("TdmServerARCBSPBalances is not available"));
            bind("ARCBal");
            arc->GetARCBSPBalanceTotalsByBranch(asOf, nested);
            nested.SetDataSetField(nullptr);
        }
        // The text names the stage about to start, not the one just done.
        CheckCancelQuery(0, true, QStringLiteral("Client Balances"));
        {
            std::unique_ptr<TdmBaseDataSnap> made = Module(QStringLiteral("TdmServerClientBalances"));
            auto *clients = dynamic_cast<TdmServerClientBalances *>(made.get());
            if (!clients)
                throw Exception(QStringLiteral("TdmServerClientBalances is not available"));
            qint64 open = 0, unapplied = 0;
            clients->GetClientBalanceTotals(asOf, open, unapplied);
            main.FieldByName(QStringLiteral("CliBalQuery_TotalFareSum"))->SetAsLargeInt(open);
            main.FieldByName(QStringLiteral("CliBalQuery_UnappliedBalance"))->SetAsLargeInt(unapplied);
        }
        CheckCancelQuery(0, true, QStringLiteral("Vendor Balances"));
        {
            std::unique_ptr<TdmBaseDataSnap> made = Module(QStringLiteral("TdmServerVendorBalances"));
            auto *vendors = dynamic_cast<TdmServerVendorBalances *>(made.get());
            if (!vendors)
                throw Exception(QStringLiteral("TdmServerVendorBalances is not available"));
            qint64 open = 0, unapplied = 0;
            vendors->GetVendorBalanceTotals(asOf, open, unapplied);
            main.FieldByName(QStringLiteral("VenBalQuery_RemitAmountSum"))->SetAsLargeInt(open);
            main.FieldByName(QStringLiteral("VenBalQuery_UnappliedBalance"))->SetAsLargeInt(unapplied);
        }
        CheckCancelQuery(0, true, QStringLiteral("Operating Payables"));
        main.FieldByName(QStringLiteral("OperPayQuery_Balance"))->SetAsLargeInt(OperatingPayables());
        CheckCancelQuery(0, true, QStringLiteral("Bank Balances"));
        bind("BankBal");
        BankBalances(nested);
        nested.SetDataSetField(nullptr);
    } catch (...) {
        // Detached first, since the cancel throws away the row that the nested data belongs to.
        nested.SetDataSetField(nullptr);
        main.Cancel();
        throw;
    }
    main.Post();
    main.First();
}

/*
 * Works out what vendors are owed by loading rows from several queries into one vendor dataset and
 * then folding them. RunQuery loads vendors with an unapplied balance and the open bookings, and
 * for a past day adds what was paid or applied since, because status and balance are stored as
 * they stand now. FoldVendors then merges repeated booking rows, ages the amounts, corrects the
 * unapplied amount and drops vendors with nothing left, so it must follow the last query.
 * GetVendorBalanceTotals gets agency-wide figures by summing in SQL, apart from that dataset. The
 * two condition builders share WhereSQL and leave it empty.
 */
#include "statements/server/TdmServerVendorBalances.h"

#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/dataset/Field.h"
#include "statements/server/TBalanceAging.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerVendorBalances)

namespace
{

// Queries that use these columns must bring in Profile under the alias P. The unapplied-credit
// query in RunQuery spells out its own list, because it has to group by its columns.
const QString kVendorColumns = QStringLiteral(
    "P.ProfileNo VendorNo, P.Name VendorName, P.InterfaceID VendorID, P.UnappliedBalance, "
    "%PrimaryPhoneSubSelect(P, ProfileNo)% VendorPhone");
// The booking's columns; its agent is that of its first agent booking.
const QString kBookingColumns = QStringLiteral(
    "I.InvoiceNo, I.InvoiceNumber, I.IssueDate, I.Branch_LinkNo, I.InvoiceType_LinkCode, B.BookingNo, "
    "PA.ProfileNo AgentNo, PA.Name AgentName, PA.InterfaceID AgentID, B.PassengerName, B.ConvRemitAmt, "
    "B.ConvCurrCode, B.VendorRemarks Remarks, C.Name ClientName, I.Remarks InvoiceRemarks");
// Goes after a from clause that already has B and I. The vendor join is an inner one, so a booking
// without a vendor profile drops out, while a missing client or agent just leaves nulls. Taking
// the lowest AgentBkgNo keeps the agent join to one row: with agent bookings 31 and 45, the agent
// of 31 is used.
const QString kBookingJoins = QStringLiteral(
    " join Profile P on P.ProfileNo=B.Vendor_LinkNo left join Profile C on C.ProfileNo=I.Client_LinkNo"
    " left join Profile PA on PA.ProfileNo=(select AB.Agent_LinkNo from AgentBkg AB where AB.AgentBkgNo="
    "(select min(AB2.AgentBkgNo) from AgentBkg AB2 where AB2.Booking_LinkNo=B.BookingNo))");
// Starts from the payment so that callers can filter on Y.PaymentDate. RunQuery and
// GetVendorBalanceTotals share it, so a change here shifts both the rows and the totals.
const QString kPaidBookings = QStringLiteral(
    "from Payment Y join PayDtl PD on PD.Payment_LinkNo=Y.PaymentNo join Invoice I on I.InvoiceNo=PD.Invoice_LinkNo "
    "join Booking B on B.BookingNo=PD.Booking_LinkNo");
// The vendor columns the module fills itself.
const QString kFilled = QStringLiteral("BookingTotal,BookingTotal2,BookingTotal3,BookingTotal4");
// Begins with In, so it is appended straight to the column that holds the vendor number:
// P.ProfileNo in VendorCondition, B.Vendor_LinkNo in BookingCondition.
const QString kVendorGroupOf = QStringLiteral(
    " In (Select M.Profile_LinkNo From Marketing M Where M.MarketingType_LinkNo=1 And "
    "M.MarketingValue=:VendorGroup and M.Agency_LinkNo=:AgencyNo)");
} // namespace

void TdmServerVendorBalances::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseBalances::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("Profile");
    FieldDefs.TableAlias = QStringLiteral("P");
    FieldDefs.Flags.Include(tdfReadOnly);
    const TVeskoFieldFlagsSet calc{tffCalculated};
    // The name is also the key RunQuery passes with its queries, and the value is what FoldVendors
    // looks up in the credit taken.
    FieldDefs.Add(QStringLiteral("VendorNo"), ftLargeint)->Flags.Include(tffPKField);
    FieldDefs.AddString(QStringLiteral("VendorName"), 150);
    FieldDefs.AddString(QStringLiteral("VendorID"), 20);
    FieldDefs.AddString(QStringLiteral("VendorPhone"), 40);
    // The order follows the bucket numbers: bucket 1 goes to BookingTotal and bucket 4 to
    // BookingTotal4. A name changed here must change in kFilled and FoldVendors too.
    for (const char *bucket : {"BookingTotal", "BookingTotal2", "BookingTotal3", "BookingTotal4"})
        FieldDefs.Add(QString::fromLatin1(bucket), ftCurrency, calc);
    FieldDefs.Add(QStringLiteral("UnappliedBalance"), ftCurrency);
    // The child's name must match the level name in RunQuery and the field FoldVendors opens.
    TVeskoFieldDefs &bookings = *FieldDefs.AddChild(QStringLiteral("Booking"));
    bookings.Add(QStringLiteral("BookingNo"), ftLargeint);
    bookings.Add(QStringLiteral("IssueDate"), ftDateTime);
    bookings.Add(QStringLiteral("InvoiceNo"), ftLargeint);
    bookings.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    bookings.Add(QStringLiteral("Branch_LinkNo"), ftInteger);
    bookings.AddString(QStringLiteral("InvoiceType_LinkCode"), 1);
    bookings.Add(QStringLiteral("RemitAmount"), ftCurrency);
    bookings.Add(QStringLiteral("ConvRemitAmt"), ftCurrency);
    bookings.AddString(QStringLiteral("ConvCurrCode"), 3);
    bookings.AddString(QStringLiteral("VendorName"), 150);
    bookings.AddString(QStringLiteral("PassengerName"), 80);
    bookings.AddString(QStringLiteral("AgentID"), 20);
    bookings.AddString(QStringLiteral("AgentName"), 150);
    bookings.Add(QStringLiteral("AgentNo"), ftLargeint);
    bookings.AddString(QStringLiteral("Remarks"), 1024);
    bookings.AddString(QStringLiteral("ClientName"), 80);
    bookings.AddString(QStringLiteral("InvoiceRemarks"), 1024);
}

void TdmServerVendorBalances::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseBalances::AddParamDefs(Params, NoChildDefs);
    // Null means today, and the queries for later payments are then skipped.
    Params.AddDate(QStringLiteral("AsOfDate"));
    Params.AddInteger(QStringLiteral("Format"));
    Params.AddLargeInt(QStringLiteral("BranchGroup"));
    // The branch check list's values and its In (7) or Not In (8).
    Params.AddString(QStringLiteral("BranchList"));
    Params.AddInteger(QStringLiteral("BranchListCompare"));
    Params.AddInteger(QStringLiteral("Aging"));
    Params.AddInteger(QStringLiteral("SortBy"));
    Params.AddLargeInt(QStringLiteral("VendorNo"));
    Params.AddString(QStringLiteral("VendorGroup"));
}

// Gives the vendor choice as a tail starting with " and ", or an empty string when nothing is
// chosen, so it can follow an existing condition as it is. A given VendorNo wins over VendorGroup.
QString TdmServerVendorBalances::VendorCondition()
{
    WhereSQL.clear();
    if (!IsParamNull(QStringLiteral("VendorNo")))
        AddWhere(QStringLiteral("P.ProfileNo=:VendorNo"));
    else if (!GetParamAsString(QStringLiteral("VendorGroup")).isEmpty())
        AddWhere(QStringLiteral("P.ProfileNo") + kVendorGroupOf);
    const QString condition = SQLProcs::JoinConditions(WhereSQL, QStringLiteral("AND"));
    // WhereSQL is a member, so conditions left in it would leak into whatever is built on it next.
    WhereSQL.clear();
    return condition.isEmpty() ? QString() : QStringLiteral(" and ") + condition;
}

// Makes the same choice as VendorCondition, but on the booking's own vendor column and with the
// branch conditions added. It therefore fits the queries that read bookings, and VendorCondition
// those that read just the vendor.
QString TdmServerVendorBalances::BookingCondition()
{
    WhereSQL.clear();
    AddBranchWhere();
    if (!IsParamNull(QStringLiteral("VendorNo")))
        AddWhere(QStringLiteral("B.Vendor_LinkNo=:VendorNo"));
    else if (!GetParamAsString(QStringLiteral("VendorGroup")).isEmpty())
        AddWhere(QStringLiteral("B.Vendor_LinkNo") + kVendorGroupOf);
    const QString condition = SQLProcs::JoinConditions(WhereSQL, QStringLiteral("AND"));
    WhereSQL.clear();
    return condition.isEmpty() ? QString() : QStringLiteral(" and ") + condition;
}

// Runs two loading queries for today and five for a past day, with the same key and filled
// columns, then folds the result once.
void TdmServerVendorBalances::RunQuery()
{
    PrepareQuery();
    const QString vendorCond = VendorCondition();
    const QString bookingCond = BookingCondition();
    const bool asOf = !IsParamNull(QStringLiteral("AsOfDate"));
    const QDate asOfDate = asOf ? GetParamAsDateTime(QStringLiteral("AsOfDate")).date() : TBalanceAging::Today();
    // The later-payment queries name :AsOfNext, so it is set before any query runs.
    SetAsOfNext(asOfDate);
    const bool allowCancel = !IsParamNull(QStringLiteral("allowCancel")) && GetParamAsBoolean(QStringLiteral("allowCancel"));
    const QString key = QStringLiteral("VendorNo");
    const QStringList levels{QStringLiteral("Booking")};

    // Passes no child level: it brings in vendors with an unapplied balance even when they have no
    // open booking. The branch choice is not applied here; FoldVendors drops such vendors when one
    // is in force.
    RunMasterDetailQuery(QStringLiteral("Select %1 from Profile P where P.Agency_LinkNo=:AgencyNo and "
                                        "P.UnappliedBalance<>0 and P.ProfileType_LinkCode='V'%2")
                             .arg(kVendorColumns, vendorCond),
                         key, {}, kFilled, allowCancel, true);
    // Expanded on its own first. In the calls below .arg belongs to the literal after the plus
    // sign, so the markers there start again at %1.
    const QString select = QStringLiteral("Select %1, %2, ").arg(kVendorColumns, kBookingColumns);
    // The status 'O' is the present one. For a past day, bookings paid since then may no longer
    // carry it, which is why the payment queries below add them back.
    RunMasterDetailQuery(select + QStringLiteral("B.RemitAmount from Booking B join Invoice I on I.InvoiceNo=B.Invoice_LinkNo%1 "
                                                 "where B.Agency_LinkNo=:AgencyNo and I.Agency_LinkNo=:AgencyNo and "
                                                 "B.VendorPayStatus_LinkCode='O' and B.SubmitTo_LinkCode in ('S','V')%2%3")
                                      .arg(kBookingJoins, asOf ? QStringLiteral(" and I.IssueDate<=:AsOfDate") : QString(),
                                           bookingCond),
                         key, levels, kFilled, allowCancel, true);
    // Stays empty without an as-of date, so FoldVendors finds 0 for each vendor and leaves the
    // balance as read.
    QHash<qint64, qint64> creditTaken;
    if (asOf) {
        // Bookings paid after the day.
        RunMasterDetailQuery(select + QStringLiteral("B.RemitAmount %1%2 where Y.Agency_LinkNo=:AgencyNo and "
                                                     "I.Agency_LinkNo=:AgencyNo and Y.PaymentDate>=:AsOfNext and "
                                                     "Y.SubmitTo_LinkCode In ('S','C','V') and I.IssueDate<=:AsOfDate and "
                                                     "B.SubmitTo_LinkCode In ('S','V')%3")
                                          .arg(kPaidBookings, kBookingJoins, bookingCond),
                             key, levels, kFilled, allowCancel, true);
        // Bookings the client paid by card after the day: the supplier is
        // paid through the card, not by the agency.
        RunMasterDetailQuery(select + QStringLiteral("-B.TotalFare RemitAmount %1%2 left join Profile PC on "
                                                     "PC.ProfileNo=Y.Profile_LinkNo and PC.ProfileType_LinkCode In ('I','C') "
                                                     "where Y.Agency_LinkNo=:AgencyNo and I.Agency_LinkNo=:AgencyNo and "
                                                     "Y.PaymentDate>=:AsOfNext and Y.PayMethod_LinkNo=3 and "
                                                     "I.IssueDate<=:AsOfDate and B.ClientPaidByCC='Y' and "
                                                     "B.SubmitTo_LinkCode='S' and PC.ProfileNo is not null%3")
                                          .arg(kPaidBookings, kBookingJoins, bookingCond),
                             key, levels, kFilled, allowCancel, true);
        // Unapplied amounts taken after the day.
        const QString taken = QStringLiteral(
                                  "Select P.ProfileNo VendorNo, P.Name VendorName, P.InterfaceID VendorID, P.UnappliedBalance, "
                                  "PH.CommValue VendorPhone, cast(Sum(Y.AppExCr) as bigint) CreditTaken from Payment Y "
                                  "join Profile P on P.ProfileNo=Y.Profile_LinkNo "
                                  "left join %PrimaryPhoneJoin(Profile, ProfileNo, P, PH)% "
                                  "where Y.Agency_LinkNo=:AgencyNo and P.Agency_LinkNo=:AgencyNo and "
                                  "Y.PaymentDate>=:AsOfNext and Y.AppExCr<>0 and P.ProfileType_LinkCode='V'%1 "
                                  "group by P.ProfileNo, P.Name, P.InterfaceID, P.UnappliedBalance, PH.CommValue "
                                  "having Sum(Y.AppExCr)<>0")
                                  .arg(vendorCond);
        // Loaded as vendor rows because a vendor whose balance is zero now may have had one on the
        // day: with 0 now and -20000 applied since, the day's balance was 20000.
        RunMasterDetailQuery(taken, key, {}, kFilled, allowCancel, true);
        // CreditTaken has no field in the dataset, so the same query also supplies the sums by
        // vendor.
        creditTaken = SumsByKey(taken, QStringLiteral("VendorNo"), QStringLiteral("CreditTaken"));
    }
    const bool branchRestricted = BranchRestricted();
    FoldVendors(asOfDate, IsParamNull(QStringLiteral("Aging")) ? 0 : GetParamAsInteger(QStringLiteral("Aging")),
                branchRestricted, creditTaken);
}

// Turns the loaded rows into the final result in place. CreditTaken holds the AppExCr sum since
// the day by vendor number. Amounts are added as 64-bit integers, so no rounding creeps in.
void TdmServerVendorBalances::FoldVendors(const QDate &AsOfDate, int Aging, bool BranchRestricted,
                                          const QHash<qint64, qint64> &CreditTaken)
{
    TClientDataSet &vendors = m_mainCDSQuery;
    const TBalanceAging aging(Aging, AsOfDate);
    TField *unapplied = vendors.FieldByName(QStringLiteral("UnappliedBalance"));
    TField *vendorId = vendors.FieldByName(QStringLiteral("VendorID"));
    TField *bucketFields[4] = {vendors.FieldByName(QStringLiteral("BookingTotal")),
                               vendors.FieldByName(QStringLiteral("BookingTotal2")),
                               vendors.FieldByName(QStringLiteral("BookingTotal3")),
                               vendors.FieldByName(QStringLiteral("BookingTotal4"))};
    auto *bookingField = static_cast<TDataSetField *>(vendors.FieldByName(QStringLiteral("Booking")));
    // By position: deleting the last row moves back to the one before.
    for (int row = 1; row <= vendors.RecordCount();) {
        // The position moves on only when the vendor is kept; after a delete the next vendor has
        // this same number.
        vendors.SetRecNo(row);
        CheckCancelQuery(row);
        // Fetched again for each vendor, after SetRecNo, because the nested rows belong to the
        // current one.
        TClientDataSet &bookings = *bookingField->NestedDataSet();
        TField *bookingNo = bookings.FieldByName(QStringLiteral("BookingNo"));
        TField *remit = bookings.FieldByName(QStringLiteral("RemitAmount"));
        // One row per booking wherever its rows stand: the amounts summed
        // into the first.
        QHash<qint64, qint64> sums;
        // The sums must be complete before the second loop deletes anything. Rows 7: 100, 8: 50,
        // 7: -30 give 70 for booking 7 and 50 for booking 8; the third row is then deleted and the
        // buckets receive 120 together.
        for (bookings.First(); !bookings.Eof(); bookings.Next())
            if (!bookingNo->IsNull())
                sums[bookingNo->AsLargeInt()] += remit->AsCurrency();
        QSet<qint64> kept;
        qint64 buckets[4] = {0, 0, 0, 0};
        // By position: deleting the last row moves back to the one before.
        for (int row = 1; row <= bookings.RecordCount();) {
            bookings.SetRecNo(row);
            // A row without a booking number stands for no booking, and a number already kept has
            // its amount in the first row.
            if (bookingNo->IsNull() || kept.contains(bookingNo->AsLargeInt())) {
                bookings.Delete();
                continue;
            }
            const qint64 no = bookingNo->AsLargeInt();
            kept.insert(no);
            bookings.Edit();
            remit->SetAsCurrency(sums.value(no));
            bookings.Post();
            // Bucket has to return 1 to 4, as the result less one indexes the array. The issue
            // date is that of the row kept.
            buckets[aging.Bucket(bookings.FieldByName(QStringLiteral("IssueDate"))->AsDate()) - 1] += sums.value(no);
            ++row;
        }
        // A booking whose amounts cancel out to zero still counts, and keeps its vendor in the
        // result.
        const bool hasBookings = bookings.RecordCount() > 0;
        vendors.Edit();
        // The unapplied balance belongs to the vendor as a whole and cannot be split by branch, so
        // a branch choice sets it to 0. Otherwise what was applied since is taken off: 50000 now
        // less 30000 gives 20000 on the day.
        if (BranchRestricted)
            unapplied->SetAsCurrency(0);
        else if (const qint64 taken = CreditTaken.value(vendors.FieldByName(QStringLiteral("VendorNo"))->AsLargeInt()))
            unapplied->SetAsCurrency(unapplied->AsCurrency() - taken);
        if (!vendorId->IsNull() && vendorId->AsString().isEmpty())
            vendorId->Clear();
        for (int i = 0; i < 4; ++i)
            bucketFields[i]->SetAsCurrency(buckets[i]);
        // Tested after the correction above, so a vendor without bookings goes when its credit
        // came wholly after the day: 30000 less 30000 leaves 0.
        const bool keep = hasBookings || (unapplied->AsCurrency() != 0 && !BranchRestricted);
        vendors.Post();
        if (keep)
            ++row;
        else
            vendors.Delete();
    }
    vendors.First();
}

void TdmServerVendorBalances::GetVendorBalanceTotals(const QDateTime &AsOfDate, qint64 &TotalOpen,
                                                     qint64 &TotalUnapplied)
{
    // Set first so that the caller's old values do not survive an exception. A failure further on
    // can still leave one total filled and the other not.
    TotalOpen = 0;
    TotalUnapplied = 0;
    const QString action = ClassName() + QStringLiteral(".GetVendorBalanceTotals");
    // Stands outside the try block, so a failed grab is not followed by a release.
    GrabDatabaseConnection(action);
    try {
        // 30 December 1899 is day zero of a TDateTime, so a zero date counts as no date, like an
        // invalid one.
        const bool asOf = AsOfDate.isValid() && AsOfDate.date() > QDate(1899, 12, 30);
        const QDate day = asOf ? AsOfDate.date() : QDate();
        const QString open = QStringLiteral("Select cast(Sum(B.RemitAmount) as bigint) from Booking B "
                                            "join Invoice I on I.InvoiceNo=B.Invoice_LinkNo where B.Agency_LinkNo=:AgencyNo "
                                            "and B.VendorPayStatus_LinkCode='O' and B.SubmitTo_LinkCode in ('S','V')");
        if (!asOf) {
            TotalOpen = SumOfRows(open, day);
        } else {
            // Each select returns one sum. With plain union, two equal sums such as 5000 and 5000
            // would merge into one row and half the amount would be lost.
            TotalOpen = SumOfRows(open + QStringLiteral(" and B.RemitAmount<>0 and I.IssueDate<=:AsOfDate union all "
                                                        "Select cast(Sum(B.RemitAmount) as bigint) %1 where "
                                                        "Y.Agency_LinkNo=:AgencyNo and I.Agency_LinkNo=:AgencyNo and "
                                                        "Y.PaymentDate>=:AsOfNext and Y.SubmitTo_LinkCode In ('S','C','V') "
                                                        "and I.IssueDate<=:AsOfDate and B.SubmitTo_LinkCode In ('S','V') "
                                                        "and B.RemitAmount<>0 union all "
                                                        "Select cast(Sum(-B.TotalFare) as bigint) %1 left join Profile PC on "
                                                        "PC.ProfileNo=Y.Profile_LinkNo and PC.ProfileType_LinkCode In ('I','C') "
                                                        "where Y.Agency_LinkNo=:AgencyNo and I.Agency_LinkNo=:AgencyNo and "
                                                        "Y.PaymentDate>=:AsOfNext and Y.PayMethod_LinkNo=3 and "
                                                        "I.IssueDate<=:AsOfDate and B.ClientPaidByCC='Y' and "
                                                        "B.SubmitTo_LinkCode='S' and PC.ProfileNo is not null and "
                                                        "B.TotalFare<>0")
                                                 .arg(kPaidBookings),
                                  day);
        }
        TotalUnapplied = SumOfRows(QStringLiteral("Select cast(Sum(P.UnappliedBalance) as bigint) from Profile P where "
                                                  "P.Agency_LinkNo=:AgencyNo and P.UnappliedBalance<>0 and "
                                                  "P.ProfileType_LinkCode='V'"),
                                   day);
        // Works back from the present balance as FoldVendors does, but for the whole agency at
        // once.
        if (asOf)
            TotalUnapplied -= SumOfRows(QStringLiteral("Select cast(Sum(Y.AppExCr) as bigint) from Payment Y join Profile P "
                                                       "on P.ProfileNo=Y.Profile_LinkNo where Y.Agency_LinkNo=:AgencyNo and "
                                                       "P.Agency_LinkNo=:AgencyNo and Y.PaymentDate>=:AsOfNext and "
                                                       "Y.AppExCr<>0 and P.ProfileType_LinkCode='V'"),
                                        day);
    } catch (...) {
        // The connection is given back on this path too before the exception goes on to the
        // caller.
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
}

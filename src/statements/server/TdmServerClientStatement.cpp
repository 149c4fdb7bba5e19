/*
 * Builds client statements: one row per client, with its invoices, their bookings and segments,
 * its vouchers and its payments nested beneath. RunQuery sends several SQL statements into the
 * same data set; they share one list of client columns and meet on ProfileNo, so a client can
 * enter through whichever statement finds it. The report type decides which statements run and how
 * they filter by date and pay status. FoldClients has to come last, because it sums the open
 * amounts over the gathered rows, turns those issued before the period into a beginning balance
 * and deletes them, and drops clients the report does not want.
 */
#include "statements/server/TdmServerClientStatement.h"

#include "foundation/sql/SQLProcs.h"
#include "framework/server/ListParamWhere.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/ServerSQL.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerClientStatement)

namespace
{
const QString kProfileColumns = QStringLiteral(
    "P.ProfileNo, P.ProfileType_LinkCode, P.Name, P.FirstName, P.LastName, P.CourtesyTitle, A.Address1, A.Address2, "
    "A.City, A.State, A.Zip, A.Country, P.StmtRemarks, P.UnappliedBalance, "
    "%PrimaryFaxSubSelect(P, Profileno)% Fax, %PrimaryPhoneSubSelect(P, Profileno)% Phone, "
    "%PrimaryEmailSubSelect(P, Profileno)% Email, P.InterfaceId, Br.Name BranchName, Br.Address BranchAddr, "
    "Br.CityStZip BranchCityStZip, A.AptSuite, Br.Misc1 BranchMisc1, P.Misc1 ProfileMisc1, "
    "%PrimaryEmailSubSelect(P, PrimaryAgent_LinkNo)% AgentEmail, P.CreditLimit");
// Remarks gets an alias because the field defs call it InvoiceRemarks. Invoices and vouchers share
// this list, just as they share one set of field definitions.
const QString kInvoiceColumns = QStringLiteral(
    "I.InvoiceNo, I.IssueDate, I.InvoiceNumber, I.PayStatus_LinkCode, I.InvoiceGroup, I.Branch_LinkNo, "
    "I.InvoiceType_LinkCode, I.PartPayAmt, I.Remarks InvoiceRemarks");
// The main address, and the branch the agency's settings name for statements.
const QString kAddressBranchJoins = QStringLiteral(
    " left join AddrInstance AI on AI.Profile_LinkNo=P.ProfileNo and AI.AddrType_LinkNo=1 and "
    "AI.Agency_LinkNo=P.Agency_LinkNo"
    " left join Address A on A.AddressNo=AI.Address_LinkNo and A.Agency_LinkNo=P.Agency_LinkNo"
    " left join Branch Br on Br.Agency_LinkNo=P.Agency_LinkNo and Br.BranchNo=(select cast(S38.FieldStrValue as "
    "integer) from Vesko_Settings S38 where S38.FieldNo=38 and S38.Agency_LinkNo=P.Agency_LinkNo)");
// Computed by the module, never copied from a query.
const QString kComputed = QStringLiteral("BeginningBalance,TotalOpen");
// For the statements that select no TotalFare column although the invoice and voucher levels
// define that field. InvoiceSQL does select one, the booking's, so it runs with the shorter list.
const QString kComputedAndFare = QStringLiteral("BeginningBalance,TotalOpen,TotalFare");

const QString kMasterKey = QStringLiteral("ProfileNo");

QString And(const QStringList &Conditions)
{
    return SQLProcs::JoinConditions(Conditions, QStringLiteral("and"));
}

// Gives the child rows of the record D stands on, so position D first. The cast is unchecked: Name
// must be a data set field, such as InvoiceCDS.
TClientDataSet &Nested(TDataSet &D, const char *Name)
{
    return *static_cast<TDataSetField *>(D.FieldByName(QString::fromLatin1(Name)))->NestedDataSet();
}
} // namespace

void TdmServerClientStatement::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("Profile");
    FieldDefs.TableAlias = QStringLiteral("P");
    FieldDefs.Flags.Include(tdfReadOnly);
    // Key on which the rows of all the statements meet, the same column as kMasterKey.
    FieldDefs.Add(QStringLiteral("ProfileNo"), ftLargeint)->Flags.Include(tffPKField);
    const std::pair<const char *, int> profileText[] = {
        {"ProfileType_LinkCode", 1}, {"Name", 150}, {"FirstName", 50}, {"LastName", 50}, {"CourtesyTitle", 15},
        {"Address1", 80}, {"Address2", 80}, {"AptSuite", 20}, {"City", 80}, {"State", 30}, {"Zip", 12},
        {"Country", 80}, {"ProfileMisc1", 20}, {"Fax", 200}, {"Phone", 200}, {"EMail", 200}, {"AgentEMail", 200},
        {"BranchName", 40}, {"StmtRemarks", 128}, {"BranchAddr", 50}, {"BranchCityStZip", 50}, {"BranchMisc1", 20}};
    for (const auto &[name, size] : profileText)
        FieldDefs.AddString(QString::fromLatin1(name), size);
    FieldDefs.Add(QStringLiteral("UnappliedBalance"), ftCurrency);
    FieldDefs.AddString(QStringLiteral("InterfaceID"), 20);
    // FoldClients fills BeginningBalance and TotalOpen once all rows are in; CreditLimit comes
    // straight from the profile columns.
    for (const char *money : {"BeginningBalance", "TotalOpen", "CreditLimit"})
        FieldDefs.Add(QString::fromLatin1(money), ftCurrency);

    // Used for both InvoiceCDS and VoucherCDS, so FoldClients can read IssueDate,
    // PayStatus_LinkCode and PartPayAmt from either by the same names. A field added here also
    // appears in both.
    auto invoiceFields = [](TVeskoFieldDefs &D) {
        D.Add(QStringLiteral("InvoiceNo"), ftLargeint)->Flags.Include(tffPKField);
        D.Add(QStringLiteral("IssueDate"), ftDateTime);
        D.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
        D.AddString(QStringLiteral("InvoiceGroup"), 20);
        D.Add(QStringLiteral("Branch_LinkNo"), ftInteger);
        D.AddString(QStringLiteral("InvoiceType_LinkCode"), 1);
        D.Add(QStringLiteral("TotalFare"), ftCurrency);
        D.Add(QStringLiteral("PartPayAmt"), ftCurrency);
        D.Add(QStringLiteral("InvoiceRemarks"), ftMemo);
        D.AddString(QStringLiteral("PayStatus_LinkCode"), 1);
    };
    TVeskoFieldDefs &invoices = *FieldDefs.AddChild(QStringLiteral("InvoiceCDS"));
    invoiceFields(invoices);
    TVeskoFieldDefs &bookings = *invoices.AddChild(QStringLiteral("BookingCDS"));
    bookings.Add(QStringLiteral("BookingNo"), ftLargeint)->Flags.Include(tffPKField);
    const std::pair<const char *, int> bookingText[] = {{"StartingTicketNo", 10}, {"ConfirmNo", 40},
        {"VendorName", 150}, {"PassengerName", 150}, {"PassengerDept", 80}, {"Itinerary", 80},
        {"SubmitTo_LinkCode", 1}};
    for (const auto &[name, size] : bookingText)
        bookings.AddString(QString::fromLatin1(name), size);
    for (const char *money : {"TotalFare", "HighFare", "LowFare", "FaceValue"})
        bookings.Add(QString::fromLatin1(money), ftCurrency);
    bookings.Add(QStringLiteral("DepartDate"), ftDateTime);
    bookings.Add(QStringLiteral("ReturnDate"), ftDateTime);
    bookings.AddString(QStringLiteral("ClientRemarks"), 255);
    bookings.Add(QStringLiteral("ClientGSTAmt"), ftCurrency);
    bookings.Add(QStringLiteral("ConvTotalFare"), ftCurrency);
    bookings.AddString(QStringLiteral("ConvCurrCode"), 20);
    bookings.Add(QStringLiteral("ConvFaceValue"), ftCurrency);
    bookings.Add(QStringLiteral("TravelCategory_LinkNo"), ftInteger);
    bookings.AddString(QStringLiteral("UDID"), 80);
    // FoldClients needs this to tell which fares are still open, separately from the pay status of
    // the invoice as a whole.
    bookings.AddString(QStringLiteral("ClientPayStatus_LinkCode"), 1);
    bookings.AddString(QStringLiteral("QuorvelCCNo"), 80);
    // Has no key field: each joined row that reaches this level stands for one segment.
    TVeskoFieldDefs &segments = *bookings.AddChild(QStringLiteral("SegmentCDS"));
    segments.Add(QStringLiteral("IndexNo"), ftInteger);
    segments.AddString(QStringLiteral("FlightNo"), 4);
    segments.Add(QStringLiteral("DepartDateTime"), ftDateTime);
    segments.AddString(QStringLiteral("DepartCity"), 3);
    segments.AddString(QStringLiteral("DepartCityNameAir"), 40);
    segments.AddString(QStringLiteral("DepartCityNameRail"), 40);
    segments.Add(QStringLiteral("ArriveDateTime"), ftDateTime);
    segments.AddString(QStringLiteral("ArriveCity"), 3);
    segments.AddString(QStringLiteral("ArriveCityNameAir"), 40);
    segments.AddString(QStringLiteral("ArriveCityNameRail"), 40);

    // Vouchers get no booking level. Their TotalFare is neither selected by VoucherSQL nor set by
    // FoldClients.
    invoiceFields(*FieldDefs.AddChild(QStringLiteral("VoucherCDS")));
    TVeskoFieldDefs &payments = *FieldDefs.AddChild(QStringLiteral("PaymentCDS"));
    payments.Add(QStringLiteral("PaymentDate"), ftDateTime);
    payments.Add(QStringLiteral("PayMethod_LinkNo"), ftInteger);
    payments.AddString(QStringLiteral("CKCCNo"), 40);
    payments.Add(QStringLiteral("EquivAmount"), ftCurrency);
    payments.AddString(QStringLiteral("Remarks"), 255);
    payments.AddString(QStringLiteral("CurrencyCode"), 3);
    payments.AddString(QStringLiteral("CCCode"), 2);
}

void TdmServerClientStatement::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseDataset::AddParamDefs(Params, NoChildDefs);
    // When null, RunQuery takes it as the open items report.
    Params.AddInteger(QStringLiteral("ReportType"));
    Params.AddString(QStringLiteral("ClientType"));
    Params.AddLargeInt(QStringLiteral("ClientNo"));
    Params.AddDate(QStringLiteral("IssueDateFrom"));
    Params.AddDate(QStringLiteral("IssueDateTo"));
    Params.AddString(QStringLiteral("ClientGroupBatch"));
    Params.AddString(QStringLiteral("PassengerName"));
    Params.AddString(QStringLiteral("Department"));
    Params.AddString(QStringLiteral("InvoicePaymentGroup"));
    // The submit-to check list's codes and its In (7) or Not In (8).
    Params.AddString(QStringLiteral("SubmitToList"));
    Params.AddInteger(QStringLiteral("SubmitToListCompare"));
    Params.AddBoolean(QStringLiteral("PrintSegments"));
    Params.AddInteger(QStringLiteral("PrintUDIDNo"));
    Params.AddInteger(QStringLiteral("SortBy"));
    // Null means no minimum, while zero is a real limit that drops clients owing nothing or in
    // credit. It is compared directly with the summed amounts, so it has to be in the same unit.
    Params.AddLargeInt(QStringLiteral("MinTotalOpen"));
}

// Half-open range over Column; either end is left out when its parameter is null. The upper bound
// is a generated parameter, so a call changes GeneratedParams as well as returning text.
QString TdmServerClientStatement::DateRange(const QString &Column)
{
    QStringList range;
    if (!IsParamNull(QStringLiteral("IssueDateFrom")))
        range << Column + QStringLiteral(">=:IssueDateFrom");
    // With IssueDateTo at 31 March the bound becomes 1 April 00:00 and the test is "less than", so
    // a payment made on 31 March at 17:30 is kept and one at midnight on 1 April is not.
    if (!IsParamNull(QStringLiteral("IssueDateTo"))) {
        // Payments carry a time of day: the whole last day counts.
        GeneratedParams[QStringLiteral("ISSUEDATENEXT")] =
            QDateTime(GetParamAsDateTime(QStringLiteral("IssueDateTo")).date().addDays(1), QTime(0, 0));
        range << Column + QStringLiteral("<:IssueDateNext");
    }
    return And(range);
}

// Builds the invoice statement for the period or, with BeforePeriod, for the open invoices issued
// ahead of it. BeforePeriod binds IssueDateFrom, so ask for it only when that date is set, as
// RunQuery does.
QString TdmServerClientStatement::InvoiceSQL(int Kind, bool BeforePeriod)
{
    // A null or zero number means no UDID: the column is then an empty literal and the join is
    // left out, so :PrintUDIDNo does not appear in the statement.
    const bool udid = !IsParamNull(QStringLiteral("PrintUDIDNo")) && GetParamAsInteger(QStringLiteral("PrintUDIDNo")) >= 1;
    QStringList where{QStringLiteral("I.Agency_LinkNo=:AgencyNo"), QStringLiteral("I.InvoiceType_LinkCode in ('S', 'R')")};
    if (!IsParamNull(QStringLiteral("ClientNo")))
        where << QStringLiteral("I.Client_LinkNo=:ClientNo");
    // Open item kinds take no lower date, since an old invoice still open is still owed. If
    // IssueDateFrom is set, FoldClients moves the invoices issued before it into the beginning
    // balance.
    const bool openItems = Kind == skOpenItems || Kind == skOpenItemsWithTotals;
    if (openItems) {
        if (!IsParamNull(QStringLiteral("IssueDateTo")))
            where << QStringLiteral("I.IssueDate<=:IssueDateTo");
    } else if (BeforePeriod)
        where << QStringLiteral("I.IssueDate<:IssueDateFrom");
    else
        where << DateRange(QStringLiteral("I.IssueDate"));
    if (!GetParamAsString(QStringLiteral("InvoicePaymentGroup")).isEmpty())
        where << QStringLiteral("I.InvoiceGroup=Upper(:InvoicePaymentGroup)");
    // These tests on B stand in the where clause, so they undo the left join: an invoice without a
    // booking has NULL there and is dropped. An open invoice whose bookings are all settled fails
    // the open test too; PartPaidSQL picks it up if it carries a part payment.
    if (openItems || BeforePeriod)
        where << QStringLiteral("I.PayStatus_LinkCode='O' and B.ClientPayStatus_LinkCode='O'");
    else if (Kind == skSummary)
        where << QStringLiteral("I.PayStatus_LinkCode<>'V' and B.ClientPayStatus_LinkCode<>'V'");
    const QVariantList submitTo = ListParamWhere::Values(QStringLiteral("SubmitToList"),
                                                         GetParamAsString(QStringLiteral("SubmitToList")));
    // A booking without a submit-to code passes under both In and Not In. Without the NULL test it
    // would drop out of both, because SQL compares NULL as unknown. The parentheses keep the "or"
    // from loosening the other conditions.
    if (!submitTo.isEmpty()) {
        const bool negate = !IsParamNull(QStringLiteral("SubmitToListCompare")) &&
                            GetParamAsInteger(QStringLiteral("SubmitToListCompare")) == SQLProcs::scNotIn;
        where << QStringLiteral("(%1 or B.SubmitTo_LinkCode is NULL)")
                     .arg(ServerSQL::BoundInList(QStringLiteral("B.SubmitTo_LinkCode"), QStringLiteral("SUBMITTO_LV"),
                                                 submitTo, negate, GeneratedParams));
    }
    if (!GetParamAsString(QStringLiteral("PassengerName")).isEmpty())
        where << BuildStringCompareSQL(QStringLiteral("B.PassengerNameUpper"), QStringLiteral("PassengerName"), false,
                                       false, true, 5);
    if (!GetParamAsString(QStringLiteral("Department")).isEmpty())
        where << BuildStringCompareSQL(QStringLiteral("B.PassengerDeptUpper"), QStringLiteral("Department"), false,
                                       false, true, 1);
    // Yields one flat row per segment, repeating the client, invoice and booking columns; an
    // invoice with two bookings of three segments each gives six rows. Each city is joined twice,
    // once per code type, so a code known as both 'A' and 'R' gives two names in one row instead
    // of doubling the segment. All markers are filled by a single arg call, so inserted text is
    // not searched for markers again. The client condition goes last because it brings its own
    // leading "and".
    return QStringLiteral(
               "Select %1, %2, B.BookingNo, B.StartingTicketNo, B.ConfirmNo, V.Name VendorName, B.PassengerName, "
               "B.PassengerDept, B.Itinerary, B.TotalFare, B.HighFare, B.LowFare, B.DepartDate, B.ReturnDate, "
               "B.SubmitTo_LinkCode, B.FareCode, F.FareDesc, B.ConvTotalFare, B.ConvCurrCode, B.ConvFaceValue, "
               "B.QuorvelCCNo, B.FaceValue, B.ClientGSTAmt, B.ClientRemarks, B.ClientPayStatus_LinkCode, S.IndexNo, "
               "S.DepartDateTime, S.Booking_LinkNo, S.FlightNo, S.DepartCity, S.ArriveCity, S.ArriveDateTime, "
               "DCA.CityName DepartCityNameAir, ACA.CityName ArriveCityNameAir, DCR.CityName DepartCityNameRail, "
               "ACR.CityName ArriveCityNameRail, TT.TravelCategory_LinkNo, %3 UDID "
               "from Invoice I join Profile P on P.ProfileNo=I.Client_LinkNo "
               "left join Booking B on B.Invoice_LinkNo=I.InvoiceNo "
               "left join Profile V on V.ProfileNo=B.Vendor_LinkNo "
               "left join FareCode F on F.FareCode=B.FareCode and F.Agency_LinkNo=B.Agency_LinkNo "
               "left join TravelType TT on TT.TravelTypeNo=B.TravelType_LinkNo and TT.Agency_LinkNo=B.Agency_LinkNo "
               "left join Segments S on S.Booking_LinkNo=B.BookingNo "
               "left join City DCA on DCA.City=S.DepartCity and DCA.CodeType='A' and DCA.Agency_LinkNo=S.Agency_LinkNo "
               "left join City ACA on ACA.City=S.ArriveCity and ACA.CodeType='A' and ACA.Agency_LinkNo=S.Agency_LinkNo "
               "left join City DCR on DCR.City=S.DepartCity and DCR.CodeType='R' and DCR.Agency_LinkNo=S.Agency_LinkNo "
               "left join City ACR on ACR.City=S.ArriveCity and ACR.CodeType='R' and ACR.Agency_LinkNo=S.Agency_LinkNo"
               "%4%5 where %6%7")
        .arg(kProfileColumns, kInvoiceColumns, udid ? QStringLiteral("U.UDID") : QStringLiteral("''"),
             udid ? QStringLiteral(" left join UDIDS U on U.Booking_LinkNo=B.BookingNo and U.UDIDNo=:PrintUDIDNo")
                  : QString(),
             kAddressBranchJoins, And(where), ProfileCondition());
}

// Finds open invoices with a part payment, including those InvoiceSQL leaves out because no
// booking on them is open. Such an invoice with 50.00 paid lowers the client's total by 50.00. The
// booking join can repeat an invoice, and InvoiceSQL may have fetched it already, so the InvoiceNo
// key at the invoice level matters: FoldClients subtracts PartPayAmt once per invoice row.
QString TdmServerClientStatement::PartPaidSQL()
{
    QStringList where{QStringLiteral("I.Agency_LinkNo=:AgencyNo"), QStringLiteral("I.InvoiceType_LinkCode in ('S', 'R')")};
    if (!IsParamNull(QStringLiteral("ClientNo")))
        where << QStringLiteral("I.Client_LinkNo=:ClientNo");
    if (!IsParamNull(QStringLiteral("IssueDateTo")))
        where << QStringLiteral("I.IssueDate<=:IssueDateTo");
    if (!GetParamAsString(QStringLiteral("InvoicePaymentGroup")).isEmpty())
        where << QStringLiteral("I.InvoiceGroup=Upper(:InvoicePaymentGroup)");
    where << QStringLiteral("I.PartPayAmt<>0") << QStringLiteral("I.PayStatus_LinkCode='O'");
    return QStringLiteral("Select %1, %2 from Invoice I "
                          "left join Booking B on B.Invoice_LinkNo=I.InvoiceNo and B.ClientPayStatus_LinkCode='O' "
                          "left join Profile P on P.ProfileNo=I.Client_LinkNo%3 where %4%5")
        .arg(kProfileColumns, kInvoiceColumns, kAddressBranchJoins, And(where), ProfileCondition());
}

// Fetches the type 'V' rows that InvoiceSQL excludes. No booking is joined, so there is one row
// per voucher. As there, BeforePeriod needs IssueDateFrom. For a summary the earlier run also
// returns vouchers that are no longer open; FoldClients counts only the open ones and deletes them
// all from the period.
QString TdmServerClientStatement::VoucherSQL(int Kind, bool BeforePeriod)
{
    QStringList where{QStringLiteral("I.Agency_LinkNo=:AgencyNo")};
    if (!IsParamNull(QStringLiteral("ClientNo")))
        where << QStringLiteral("I.Client_LinkNo=:ClientNo");
    if (Kind == skOpenItems) {
        if (!IsParamNull(QStringLiteral("IssueDateTo")))
            where << QStringLiteral("I.IssueDate<=:IssueDateTo");
    } else if (BeforePeriod)
        where << QStringLiteral("I.IssueDate<:IssueDateFrom");
    else
        where << DateRange(QStringLiteral("I.IssueDate"));
    if (!GetParamAsString(QStringLiteral("InvoicePaymentGroup")).isEmpty())
        where << QStringLiteral("I.InvoiceGroup=Upper(:InvoicePaymentGroup)");
    if (Kind == skOpenItems)
        where << QStringLiteral("I.PayStatus_LinkCode='O'");
    else if (Kind == skSummary)
        where << QStringLiteral("I.PayStatus_LinkCode<>'V'");
    where << QStringLiteral("I.InvoiceType_LinkCode='V'");
    return QStringLiteral("Select %1, %2 from Invoice I join Profile P on P.ProfileNo=I.Client_LinkNo%3 where %4%5")
        .arg(kProfileColumns, kInvoiceColumns, kAddressBranchJoins, And(where), ProfileCondition());
}

// Brings in clients with unapplied credit even when they have no invoice or voucher to appear
// through. It has no nested rows and no date or payment group test.
QString TdmServerClientStatement::UnappliedSQL()
{
    QStringList where{QStringLiteral("P.Agency_LinkNo=:AgencyNo")};
    if (!IsParamNull(QStringLiteral("ClientNo")))
        where << QStringLiteral("P.ProfileNo=:ClientNo");
    else if (GetParamAsString(QStringLiteral("ClientType")).isEmpty())
        where << QStringLiteral("P.ProfileType_LinkCode in ('I', 'C')");
    where << QStringLiteral("P.UnappliedBalance<>0");
    return QStringLiteral("Select %1 from Profile P%2 where %3%4")
        .arg(kProfileColumns, kAddressBranchJoins, And(where), ProfileCondition());
}

// Payments dated within the period, not voided; a Voided of NULL counts as not voided.
QString TdmServerClientStatement::PaymentSQL()
{
    QStringList where{QStringLiteral("Pm.Agency_LinkNo=:AgencyNo")};
    if (!IsParamNull(QStringLiteral("ClientNo")))
        where << QStringLiteral("Pm.Profile_LinkNo=:ClientNo");
    else if (GetParamAsString(QStringLiteral("ClientType")).isEmpty())
        where << QStringLiteral("P.ProfileType_LinkCode in ('I', 'C')");
    where << QStringLiteral("Pm.PayType_LinkNo in (1,2)") << DateRange(QStringLiteral("Pm.PaymentDate"));
    // Both sides are upper-cased, so a payment group stored as "abc" still meets the parameter
    // "ABC".
    if (!GetParamAsString(QStringLiteral("InvoicePaymentGroup")).isEmpty())
        where << QStringLiteral("Upper(Pm.PaymentGroup)=Upper(:InvoicePaymentGroup)");
    where << QStringLiteral("(Pm.Voided='N' or Pm.Voided is NULL)");
    // The card type is looked up by the first two digits of the number. The appended '00' gives
    // the cast something to read when the number is short: "4" becomes 40 and an empty one 0. Both
    // lookups are left joins, so a payment that matches no card type stays, with CCCode NULL.
    return QStringLiteral(
               "Select %1, Pm.PaymentDate, Pm.PayMethod_LinkNo, Pm.CKCCNo, Pm.Remarks, "
               "Pm.EquivAmount, Pm.CurrencyCode, T.Code CCCode from Payment Pm "
               "join Profile P on P.ProfileNo=Pm.Profile_LinkNo "
               "left join CCNo_Lookup L on L.CCNo=cast(f_mid(f_fixccno(Pm.CKCCNo)||'00',0,2) as integer) "
               "left join CCTypes T on T.TypeNo=L.CCType_LinkNo%2 where %3%4")
        .arg(kProfileColumns, kAddressBranchJoins, And(where), ProfileCondition());
}

void TdmServerClientStatement::RunQuery()
{
    PrepareQuery();
    // DateRange and the submit-to list add values while the statements are built, so those of the
    // previous run have to go first.
    GeneratedParams.clear();
    const int kind = IsParamNull(QStringLiteral("ReportType")) ? skOpenItems
                                                                 : GetParamAsInteger(QStringLiteral("ReportType"));
    const bool allowCancel =
        !IsParamNull(QStringLiteral("allowCancel")) && GetParamAsBoolean(QStringLiteral("allowCancel"));
    const bool hasFrom = !IsParamNull(QStringLiteral("IssueDateFrom"));
    const QDate fromDate = hasFrom ? GetParamAsDateTime(QStringLiteral("IssueDateFrom")).date() : QDate();

    // A client number overrides the group batch, but a client type still applies along with it.
    QStringList profile;
    if (IsParamNull(QStringLiteral("ClientNo")) && !GetParamAsString(QStringLiteral("ClientGroupBatch")).isEmpty())
        profile << QStringLiteral("P.ProfileNo In (Select M.Profile_LinkNo From Marketing M Where "
                                  "M.MarketingType_LinkNo=1 And M.MarketingValue=:ClientGroupBatch and "
                                  "M.Agency_LinkNo=:AgencyNo)");
    if (!GetParamAsString(QStringLiteral("ClientType")).isEmpty())
        profile << QStringLiteral("P.ProfileType_LinkCode=:ClientType");
    // Set before the first statement is built, because each of them ends with the client
    // condition. The leading "and" lets it follow their own conditions directly; when nothing
    // narrows the clients it is empty and adds nothing.
    m_profileCondition = profile.isEmpty() ? QString() : QStringLiteral(" and ") + And(profile);

    // Each entry names a nested data set and, after the comma, the column that tells its rows
    // apart; this is what folds the repeated columns of the flat segment rows back into single
    // invoices and bookings.
    const QStringList invoiceLevels{QStringLiteral("InvoiceCDS,InvoiceNo"), QStringLiteral("BookingCDS,BookingNo"),
                                    QStringLiteral("SegmentCDS")};
    RunMasterDetailQuery(InvoiceSQL(kind, false), kMasterKey, invoiceLevels, kComputed, allowCancel, true);
    // A second pass for what was already open when the period began. FoldClients needs these rows
    // only for the beginning balance and removes them afterwards.
    if (kind == skSummary && hasFrom)
        RunMasterDetailQuery(InvoiceSQL(kind, true), kMasterKey, invoiceLevels, kComputed, allowCancel, true);

    // Passenger and department are booking columns. The part-paid, voucher and unapplied
    // statements cannot filter by them, so they are skipped rather than adding amounts that belong
    // to other passengers.
    const bool byPassenger = !GetParamAsString(QStringLiteral("PassengerName")).isEmpty() ||
                             !GetParamAsString(QStringLiteral("Department")).isEmpty();
    if (!byPassenger) {
        if (kind == skOpenItems || kind == skSummary)
            RunMasterDetailQuery(PartPaidSQL(), kMasterKey, {QStringLiteral("InvoiceCDS,InvoiceNo")}, kComputedAndFare,
                                 allowCancel, true);
        RunMasterDetailQuery(VoucherSQL(kind, false), kMasterKey, {QStringLiteral("VoucherCDS")}, kComputedAndFare,
                             allowCancel, true);
        // The two voucher runs split at IssueDateFrom, one from that day on and one before it, so
        // no voucher is fetched twice. That matters because the voucher level has no key column.
        if (kind == skSummary && hasFrom)
            RunMasterDetailQuery(VoucherSQL(kind, true), kMasterKey, {QStringLiteral("VoucherCDS")}, kComputedAndFare,
                                 allowCancel, true);
        // Unapplied credit is held per client, not per payment group, so a run for one group
        // leaves it out.
        if (kind == skOpenItems && GetParamAsString(QStringLiteral("InvoicePaymentGroup")).isEmpty())
            RunMasterDetailQuery(UnappliedSQL(), kMasterKey, {}, kComputed, allowCancel, true);
    }
    if (kind == skSummary)
        RunMasterDetailQuery(PaymentSQL(), kMasterKey, {QStringLiteral("PaymentCDS")}, kComputed, allowCancel, true);
    // Has to follow the last query: it deletes rows and clients judging by everything gathered.
    FoldClients(kind, fromDate, allowCancel);
}

// Works out both balances per client and prunes the result in place. FromDate may be invalid,
// meaning no period start; then nothing counts as early and each beginning balance is zero.
void TdmServerClientStatement::FoldClients(int Kind, const QDate &FromDate, bool AllowCancel)
{
    TClientDataSet &clients = m_mainCDSQuery;
    const bool hasMin = !IsParamNull(QStringLiteral("MinTotalOpen"));
    const qint64 minTotalOpen = hasMin ? GetParamAsLargeInt(QStringLiteral("MinTotalOpen")) : 0;
    auto before = [&FromDate](TDataSet &Invoice) {
        return FromDate.isValid() && Invoice.FieldByName(QStringLiteral("IssueDate"))->AsDateTime().date() < FromDate;
    };
    auto isOpen = [](TDataSet &D, const char *StatusField) {
        return D.FieldByName(QString::fromLatin1(StatusField))->AsString() == QLatin1String("O");
    };
    auto cents = [](TDataSet &D, const char *Name) { return D.FieldByName(QString::fromLatin1(Name))->AsCurrency(); };

    // By position: deleting the last row moves back to the one before.
    for (int row = 1; row <= clients.RecordCount();) {
        // row moves on only when a client is kept. After deleting the second of three clients, the
        // third stands at position 2 and RecordCount is 2, so the loop visits it next. The invoice
        // and voucher loops work the same way.
        clients.SetRecNo(row);
        if (AllowCancel)
            CheckCancelQuery(row);
        qint64 beginning = 0, totalOpen = 0;
        TClientDataSet &invoices = Nested(clients, "InvoiceCDS");
        for (int i = 1; i <= invoices.RecordCount();) {
            invoices.SetRecNo(i);
            qint64 fares = 0, open = 0;
            const bool early = before(invoices);
            TClientDataSet &bookings = Nested(invoices, "BookingCDS");
            for (bookings.First(); !bookings.Eof(); bookings.Next()) {
                const QString submitTo = bookings.FieldByName(QStringLiteral("SubmitTo_LinkCode"))->AsString();
                const qint64 fare = cents(bookings, "TotalFare");
                // The two sums are independent: fares takes codes A and S whatever their pay
                // status, open takes open bookings whatever their code. With 300 (A, open), 200
                // (S, not open) and 100 (another code, open), the invoice shows a TotalFare of 500
                // and has 400 open.
                if (submitTo == QLatin1String("A") || submitTo == QLatin1String("S"))
                    fares += fare;
                if (isOpen(bookings, "ClientPayStatus_LinkCode"))
                    (early ? beginning : open) += fare;
            }
            const bool invoiceOpen = isOpen(invoices, "PayStatus_LinkCode");
            // An early invoice leaves only its open remainder behind: open fares of 300 with 100
            // part-paid add 200 to the beginning balance. The amount must be read before the
            // delete, and i stays put because the next invoice moves into this position.
            if (early) {
                if (invoiceOpen)
                    beginning -= cents(invoices, "PartPayAmt");
                invoices.Delete();
                continue;
            }
            invoices.Edit();
            invoices.FieldByName(QStringLiteral("TotalFare"))->SetAsCurrency(fares);
            invoices.Post();
            // With 400 open and 150 part-paid the client owes 250 more. The result may be negative
            // when the part payment exceeds the fares still open.
            if (invoiceOpen)
                totalOpen += open - cents(invoices, "PartPayAmt");
            ++i;
        }
        // A voucher has no fares to set against, so its PartPayAmt is simply subtracted while it
        // is open: from the beginning balance when early, otherwise from the total.
        TClientDataSet &vouchers = Nested(clients, "VoucherCDS");
        for (int v = 1; v <= vouchers.RecordCount();) {
            vouchers.SetRecNo(v);
            const bool open = isOpen(vouchers, "PayStatus_LinkCode");
            if (before(vouchers)) {
                if (open)
                    beginning -= cents(vouchers, "PartPayAmt");
                vouchers.Delete();
                continue;
            }
            if (open)
                totalOpen -= cents(vouchers, "PartPayAmt");
            ++v;
        }
        // Counted after the early rows are gone, so it tells whether anything is left to print for
        // the period itself.
        const bool noRows = invoices.RecordCount() == 0 && vouchers.RecordCount() == 0 &&
                            Nested(clients, "PaymentCDS").RecordCount() == 0;
        // The minimum is exclusive: with a limit of 10000 a total of 10000 is dropped and 10001
        // stays. A summary keeps a client without rows if it has a beginning balance. An open
        // items run has no test for missing rows, so without a minimum, clients with only
        // unapplied credit remain.
        const bool drop = (hasMin && minTotalOpen >= totalOpen) || (Kind == skSummary && beginning == 0 && noRows) ||
                          (Kind == skFareSavings && noRows);
        if (drop) {
            clients.Delete();
            continue;
        }
        clients.Edit();
        // The two balances stay separate: TotalOpen does not contain the beginning balance, and
        // neither has UnappliedBalance taken off.
        clients.FieldByName(QStringLiteral("BeginningBalance"))->SetAsCurrency(beginning);
        clients.FieldByName(QStringLiteral("TotalOpen"))->SetAsCurrency(totalOpen);
        clients.Post();
        ++row;
    }
    // The loop leaves the cursor on the last position visited; readers get the data set at its
    // first client.
    clients.First();
}

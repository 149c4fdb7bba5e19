/*
 * Builds the SQL text that lists either what one payment was applied to or the items still open
 * for a client, a vendor or a settlement. PrepareQuery sets the agency condition and picks the
 * statement: a payment number decides first, then the ProfileType parameter. The statement methods
 * collect conditions in the shared WhereSQL and join them to column and join texts kept as
 * constants, so the order of AddWhere calls and of reads of WhereSQL matters. The selects return
 * the same columns in the same order, which the unions rely on. Macros in the text are expanded
 * last.
 */
#include "payments/server/TdmServerPaymentBookingQuery.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerPaymentBookingQuery)

namespace {
// The text ends in a comma and is complete only with one of the two tails, which add
// AppliedAmount, PayStatus and OpenAmount. That makes 48 columns, and InvoiceLevelSelect lists its
// own 48 by position, so a column added here needs a partner at the same place there.
const QString kColumns = QStringLiteral(
    "Select B.BookingNo, I.InvoiceNo, I.InvoiceType_LinkCode, I.PayStatus_LinkCode, I.IssueDate, I.InvoiceNumber, "
    "B.PassengerName, B.DepartDate, B.TravelType_LinkNo, B.Itinerary, B.RemitAmount, B.ClientPaidByCC, "
    "B.ClientPayStatus_LinkCode, B.VendorPayStatus_LinkCode, B.SubmitTo_LinkCode, B.ConfirmNo, B.StartingTicketNo, "
    "B.ResubmitDate, I.Client_LinkNo, B.Vendor_LinkNo, I.Branch_LinkNo, VP.Name VendorName, CP.Name ClientName, "
    "I.ARC_LinkNo, TT.TravelType, IT.InvoiceType, B.ConvTotalFare, B.ConvCurrCode, B.ClientRemarks, B.VendorRemarks, "
    "I.Remarks InvoiceRemarks, cast(%SubStr(B.startingticketno, 1, 9)% As Char(9)) SortTicketNo, I.InvoiceGroup, "
    "b.origticketno, u70.udid RefundTicketNo, I.PartPayAmt, B.TotalFare, B.CommAmt, B.Tax1Amt, B.Tax2Amt, B.Tax3Amt, "
    "B.Tax4Amt, B.ClientGSTAmt, B.GSTAmt, B.ReturnDate, ");
// Amounts are cents: the applied amount of an open item is a whole 0.
const QString kOpenTail = QStringLiteral("Cast(0 As BigInt) AppliedAmount, Cast('O' As Char(1)) As PayStatus, %1 as OpenAmount ");
// For items of an existing payment, both amounts are what the payment applied to the item, and the
// status is the literal 'C', whatever the booking's own status is.
const QString kAppliedTail =
    QStringLiteral("PD.Amount AppliedAmount, Cast('C' As Char(1)) As PayStatus, PD.Amount as OpenAmount ");
// The texts below are put together from this one while the program starts, in the order of their
// definitions, so it has to stay above them. The U70 join supplies RefundTicketNo, and being a
// left join it keeps bookings that have no such row.
const QString kJoinsAfterBooking = QStringLiteral(
    "Left Join Profile VP On VP.ProfileNo=B.Vendor_LinkNo Left Join Profile CP On CP.ProfileNo=I.Client_LinkNo "
    "Left Join TravelType TT On TT.TravelTypeNo=B.TravelType_LinkNo and TT.Agency_LinkNo=B.Agency_LinkNo "
    "Left Join InvoiceType IT On IT.InvoiceTypeCode=I.InvoiceType_LinkCode "
    "Left Join UDIDS U70 On U70.Booking_LinknO=B.BookingNo And U70.UDIDNo=70 ");
// Starts from PayDtl and joins Booking with a left join, so a detail applied to an invoice as a
// whole, without a booking, is still listed, with its booking columns null.
const QString kAppliedFrom = QStringLiteral("From PayDtl PD Left Join Booking B On B.BookingNo=PD.Booking_LinkNo "
                                            "Left Join Invoice I On I.InvoiceNo=PD.Invoice_LinkNo ") +
                             kJoinsAfterBooking;
const QString kClientGroupFrom =
    QStringLiteral("From Invoice I Join Marketing M On M.Profile_LinkNo=I.Client_LinkNo Left Join Booking B On "
                   "I.InvoiceNo=B.Invoice_LinkNo And B.ClientPayStatus_LinkCode='O' ") +
    kJoinsAfterBooking;
// The first placeholder takes the kind of join, Left or Right, and the second an extra condition
// for the ON clause, which may be empty. Callers fill both in one arg call.
const QString kGeneralFrom = QStringLiteral("From Invoice I %1 Join Booking B On I.InvoiceNo=B.Invoice_LinkNo %2 ") +
                             kJoinsAfterBooking;
const QString kVendorGroupFrom = QStringLiteral("From Booking B %1 Join Marketing M On M.Profile_LinkNo=B.Vendor_LinkNo "
                                                "Left Join Invoice I On I.InvoiceNo=B.Invoice_LinkNo ") +
                                 kJoinsAfterBooking;
// Spells out the joins instead of adding kJoinsAfterBooking, because that text joins Profile as VP
// again and the alias would occur twice. Here VP is an inner join, as the statement filters on the
// vendor's InterfaceID.
const QString kVendorIdFrom =
    QStringLiteral("From Booking B %1 Join Profile VP On VP.ProfileNo=B.Vendor_LinkNo Left Join Invoice I On "
                   "I.InvoiceNo=B.Invoice_LinkNo Left Join Profile CP On CP.ProfileNo=I.Client_LinkNo "
                   "Left Join TravelType TT On TT.TravelTypeNo=B.TravelType_LinkNo and TT.Agency_LinkNo=B.Agency_LinkNo "
                   "Left Join InvoiceType IT On IT.InvoiceTypeCode=I.InvoiceType_LinkCode "
                   "Left Join UDIDS U70 On U70.Booking_LinknO=B.BookingNo And U70.UDIDNo=70 ");

// Gives a subquery that adds up one column over the invoice's bookings still open for the client.
// It refers to the outer alias i, so it works only in a select that reads Invoice under that name.
// An invoice with no open booking gets null, not 0, since sum over no rows is null.
QString OpenBookingSum(const char *Column, const char *Name)
{
    return QStringLiteral("Cast((select sum(%1) from booking b1 where b1.invoice_linkno=i.invoiceno and "
                          "b1.clientpaystatus_linkcode||''='O') As BigInt) %2")
        .arg(QString::fromLatin1(Column), QString::fromLatin1(Name));
}

// One open balance per invoice: every booking column null (the join of
// Booking on a condition that never holds), the invoice's open booking sums.
QString InvoiceLevelSelect(bool ClientGroup)
{
    // UNION matches columns by position and takes the result's names from the first select, so
    // order and type count here and the aliases do not: GSTOnCommAmt arrives as GSTAmt. OpenAmount
    // is the negated PartPayAmt, so 5000 already paid on the invoice shows as -5000 and lowers the
    // total of its open bookings.
    QStringList c{QStringLiteral("Cast(null As BigInt)"), QStringLiteral("I.InvoiceNo"), QStringLiteral("I.InvoiceType_LinkCode"),
                  QStringLiteral("I.PayStatus_LinkCode"), QStringLiteral("I.IssueDate"), QStringLiteral("I.InvoiceNumber"),
                  QStringLiteral("Cast(null As VarChar(150))"), QStringLiteral("Cast(null As Date)"),
                  QStringLiteral("Cast(null As Integer)"), QStringLiteral("Cast(null As VarChar(85))"),
                  QStringLiteral("Cast(null As BigInt)"), QStringLiteral("Cast(null As Char(1))"),
                  QStringLiteral("Cast(null As Char(1))"), QStringLiteral("Cast(null As Char(1))"),
                  QStringLiteral("Cast(null As Char(1))"), QStringLiteral("Cast(null As VarChar(40))"),
                  QStringLiteral("Cast(null As VarChar(10))"), QStringLiteral("Cast(null As Timestamp)"),
                  QStringLiteral("I.Client_LinkNo"), QStringLiteral("Cast(null As BigInt)"), QStringLiteral("I.Branch_LinkNo"),
                  QStringLiteral("Cast(null As VarChar(150))"), QStringLiteral("CP.Name ClientName"), QStringLiteral("I.ARC_LinkNo"),
                  QStringLiteral("Cast(null As VarChar(40))"), QStringLiteral("IT.InvoiceType"), QStringLiteral("Cast(null As BigInt)"),
                  QStringLiteral("Cast(null As VarChar(3))"), QStringLiteral("Cast(null As VarChar(1024))"),
                  QStringLiteral("Cast(null As VarChar(1024))"), QStringLiteral("I.Remarks InvoiceRemarks"),
                  QStringLiteral("Cast(null As Char(9))"), QStringLiteral("I.InvoiceGroup"), QStringLiteral("Cast(null As VarChar(10))"),
                  QStringLiteral("Cast(null As VarChar(80))"), QStringLiteral("I.PartPayAmt"),
                  OpenBookingSum("totalfare", "TotalFare"), OpenBookingSum("commamt", "CommAmt"),
                  OpenBookingSum("tax1amt", "Tax1Amt"), OpenBookingSum("tax2amt", "Tax2Amt"),
                  OpenBookingSum("tax3amt", "Tax3Amt"), OpenBookingSum("tax4amt", "Tax4Amt"),
                  OpenBookingSum("clientgstamt", "ClientGSTAmt"), OpenBookingSum("gstamt", "GSTOnCommAmt"),
                  QStringLiteral("Cast(null As Date)"), QStringLiteral("Cast(0 As BigInt) AppliedAmount"),
                  QStringLiteral("Cast('O' As Char(1)) As PayStatus"), QStringLiteral("-I.PartPayAmt as OpenAmount")};
    // The empty join exists to supply the alias b, because the conditions shared with the booking
    // half name its columns and would not parse without it. Since these columns are null here, a
    // comparison such as one on the passenger name does not hold, and a request with such a
    // condition lists no invoice-level rows.
    return QStringLiteral(" Union All Select ") + c.join(QStringLiteral(", ")) +
           (ClientGroup ? QStringLiteral(" From Invoice I Join Marketing M On M.Profile_LinkNo=I.Client_LinkNo ")
                        : QStringLiteral(" From Invoice I ")) +
           QStringLiteral("Left Join Profile CP On CP.ProfileNo=I.Client_LinkNo Left Join InvoiceType IT On "
                          "IT.InvoiceTypeCode=I.InvoiceType_LinkCode left join booking b on b.bookingno is null ");
}
} // namespace

// Reads a parameter as a number whatever its declared type, as ProfileType and VendorSubmitTo are
// strings. Null, blank, text such as 12a and a value beyond 64 bits all give 0, so a caller that
// must tell 0 from a missing value has to test Has first.
qint64 TdmServerPaymentBookingQuery::Int(const QString &Name)
{
    if (IsParamNull(Name))
        return 0;
    bool ok = false;
    const qint64 v = GetParamAsString(Name).trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

void TdmServerPaymentBookingQuery::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseQuery::CreateVeskoFieldDefs(FieldDefs);
    struct TCol
    {
        const char *Name;
        TFieldType Type;
        int Size;
    };
    // A size above 0 makes the column a string of that length, and its Type is then not looked at;
    // size 0 means the Type decides. The names are the output names of kColumns and its tails, so
    // a column added to the statements needs a row here as well.
    static const TCol cols[] = {
        {"BookingNo", ftLargeint, 0}, {"InvoiceNo", ftLargeint, 0}, {"InvoiceType_LinkCode", ftString, 1},
        {"PayStatus_LinkCode", ftString, 1}, {"IssueDate", ftDateTime, 0}, {"InvoiceNumber", ftLargeint, 0},
        {"PassengerName", ftString, 255}, {"DepartDate", ftDateTime, 0}, {"TravelType_LinkNo", ftInteger, 0},
        {"Itinerary", ftString, 85}, {"RemitAmount", ftLargeint, 0}, {"ClientPaidByCC", ftString, 1},
        {"ClientPayStatus_LinkCode", ftString, 1}, {"VendorPayStatus_LinkCode", ftString, 1},
        {"SubmitTo_LinkCode", ftString, 1}, {"ConfirmNo", ftString, 40}, {"StartingTicketNo", ftString, 10},
        {"ResubmitDate", ftDateTime, 0}, {"Client_LinkNo", ftLargeint, 0}, {"Vendor_LinkNo", ftLargeint, 0},
        {"Branch_LinkNo", ftInteger, 0}, {"VendorName", ftString, 80}, {"ClientName", ftString, 80},
        {"ARC_LinkNo", ftInteger, 0}, {"TravelType", ftString, 40}, {"InvoiceType", ftString, 1},
        {"ConvTotalFare", ftLargeint, 0}, {"ConvCurrCode", ftString, 3}, {"ClientRemarks", ftString, 1024},
        {"VendorRemarks", ftString, 1024}, {"InvoiceRemarks", ftString, 1024}, {"SortTicketNo", ftString, 9},
        {"InvoiceGroup", ftString, 128}, {"OrigTicketNo", ftString, 10}, {"RefundTicketNo", ftString, 10},
        {"PartPayAmt", ftLargeint, 0}, {"TotalFare", ftLargeint, 0}, {"CommAmt", ftLargeint, 0},
        {"Tax1Amt", ftLargeint, 0}, {"Tax2Amt", ftLargeint, 0}, {"Tax3Amt", ftLargeint, 0}, {"Tax4Amt", ftLargeint, 0},
        {"ClientGSTAmt", ftLargeint, 0}, {"GSTAmt", ftLargeint, 0}, {"ReturnDate", ftDateTime, 0},
        {"AppliedAmount", ftLargeint, 0}, {"PayStatus", ftString, 1}, {"OpenAmount", ftLargeint, 0}};
    for (const TCol &c : cols) {
        const QString n = QString::fromLatin1(c.Name);
        // Sorted by their output names.
        if (c.Size > 0)
            FieldDefs.AddString(n, c.Size, QString(), n);
        else
            FieldDefs.Add(n, c.Type, QString(), n);
    }
}

// ProfileType, ARCNo and VendorSubmitTo are declared as strings although they hold numbers; the
// statement methods convert them before use.
void TdmServerPaymentBookingQuery::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseQuery::AddParamDefs(Params, NoChildDefs);
    Params.AddLargeInt(QStringLiteral("PaymentNo"));
    Params.AddString(QStringLiteral("ProfileType"));
    Params.AddLargeInt(QStringLiteral("ProfileNo"));
    Params.AddString(QStringLiteral("ProfileGroup"));
    Params.AddString(QStringLiteral("ProfileId"));
    Params.AddDate(QStringLiteral("FromDate"));
    Params.AddDate(QStringLiteral("ToDate"));
    Params.AddString(QStringLiteral("PaidByCC"));
    Params.AddLargeInt(QStringLiteral("BookingNo"));
    Params.AddLargeInt(QStringLiteral("InvoiceNo"));
    Params.AddString(QStringLiteral("InvoiceGroup"));
    Params.AddString(QStringLiteral("ARCNo"));
    Params.AddLargeInt(QStringLiteral("InvoiceNumFrom"));
    Params.AddLargeInt(QStringLiteral("InvoiceNumTo"));
    Params.AddString(QStringLiteral("Passenger"));
    Params.AddString(QStringLiteral("TicketNo"));
    Params.AddString(QStringLiteral("ConfirmNo"));
    Params.AddInteger(QStringLiteral("BranchNo"));
    Params.AddString(QStringLiteral("VendorSubmitTo"));
    Params.AddDate(QStringLiteral("FromDatePayable"));
    Params.AddDate(QStringLiteral("ToDatePayable"));
    Params.AddLargeInt(QStringLiteral("HomeHostNo"));
    Params.AddLargeInt(QStringLiteral("InvoiceRecNo"));
    Params.AddString(QStringLiteral("BranchList"));
    Params.AddInteger(QStringLiteral("BranchGroup"));
    Params.AddDate(QStringLiteral("DepartFromDate"));
    Params.AddDate(QStringLiteral("DepartToDate"));
    Params.AddInteger(QStringLiteral("UDIDSel"));
    Params.AddInteger(QStringLiteral("UDIDCond"));
    Params.AddString(QStringLiteral("UDIDVal"));
    Params.AddInteger(QStringLiteral("ARCIncItems"));
}

// Adds the conditions that client and vendor lists share. VendorList also adds the UDID condition
// here, because a vendor list is one select over bookings; ClientStatement needs that condition in
// two forms, one for each half of its union, and builds them itself.
void TdmServerPaymentBookingQuery::AddCommonWhere(bool VendorList)
{
    if (HasText(QStringLiteral("InvoiceGroup")))
        AddWhere(QStringLiteral("I.InvoiceGroup=Upper(:InvoiceGroup)"));
    const qint64 from = Int(QStringLiteral("InvoiceNumFrom")), to = Int(QStringLiteral("InvoiceNumTo"));
    if (from != 0 || to != 0)
        AddWhere(SQLProcs::NumRangeWhere(QStringLiteral("I.InvoiceNumber"), from, to));
    // Each filter is a starting-with comparison, added only when its parameter has text. The
    // passenger is compared with the column PassengerNameUpper, not with the name that is
    // displayed.
    for (const auto &[column, param] : {std::pair{"B.PassengerNameUpper", "Passenger"}, std::pair{"B.StartingTicketNo", "TicketNo"},
                                        std::pair{"B.ConfirmNo", "ConfirmNo"}})
        if (HasText(QString::fromLatin1(param)))
            AddWhere(BuildStringCompareSQL(QString::fromLatin1(column), QString::fromLatin1(param), false, false, false,
                                           SQLProcs::scStartingWith));
    // Only one branch criterion is used: a group wins over a single branch, and a single branch
    // over a list.
    if (Has(QStringLiteral("BranchGroup"))) {
        // Only a group of the session's agency: another agency's group number
        // would otherwise pick this agency's branches of the same numbers.
        AddWhere(QStringLiteral("I.Branch_LinkNo In (Select branch_linkno from branchgroups where "
                                "groups_linkno=:BranchGroup and Agency_LinkNo=:AgencyNo)"));
    } else if (Has(QStringLiteral("BranchNo"))) {
        AddWhere(QStringLiteral("I.Branch_LinkNo=:BranchNo"));
    } else if (HasText(QStringLiteral("BranchList"))) {
        // Branch numbers only, each bound.
        int count = 0;
        QString set;
        GetListParamAsSQLSet(QStringLiteral("BranchList"), count, set, true);
        if (count > 0)
            AddWhere(QStringLiteral("I.Branch_LinkNo In ") + set);
    }
    // Both a UDID number and a comparison kind above 0 are needed. The blank comparison is turned
    // round: it drops the text test and asks for bookings that have no UDIDS row of that number,
    // so a row with any text at all excludes the booking.
    if (VendorList && Int(QStringLiteral("UDIDSel")) > 0 && Int(QStringLiteral("UDIDCond")) > 0) {
        const int cond = int(Int(QStringLiteral("UDIDCond")));
        const QString t = cond == SQLProcs::scBlank
                              ? QString()
                              : BuildStringCompareSQL(QStringLiteral("U.UDID"), QStringLiteral("UDIDVal"), false, true, false, cond);
        const QString e = QStringLiteral("Exists (Select * From UDIDS U Where U.UDidNo=:UDidSel And U.Booking_LinkNo=B.BookingNo %1)")
                              .arg(t.isEmpty() ? QString() : QStringLiteral(" And ") + t);
        AddWhere(cond == SQLProcs::scBlank ? QStringLiteral("Not ") + e : e);
    }
}

// Returns a union of open bookings and one balance row for each open invoice. An invoice with open
// bookings of 30000 and 20000 and a PartPayAmt of 12000 gives the rows 30000, 20000 and -12000,
// together 38000 still to pay. Conditions for both halves go into WhereSQL; those for one half go
// into bookingPart or invoiceLevel, and the two are merged only at the end.
QString TdmServerPaymentBookingQuery::ClientStatement()
{
    QStringList invoiceLevel, bookingPart;
    if (Int(QStringLiteral("ProfileNo")) != 0)
        AddWhere(QStringLiteral("I.Client_LinkNo=:ProfileNo"));
    // A from date counts only together with a to date; alone it sets no condition. The +0 does not
    // change the compared date, but it makes the left side an expression, which usually keeps the
    // database from using an index on IssueDate.
    if (Has(QStringLiteral("ToDate")))
        AddWhere(Has(QStringLiteral("FromDate")) ? QStringLiteral("I.IssueDate Between :FromDate And :ToDate")
                                                 : QStringLiteral("I.IssueDate+0<=:ToDate"));
    {
        TSQLParamMap values;
        values.Set(QStringLiteral("DepartFromDate"), ParamValue(QStringLiteral("DepartFromDate")))
            .Set(QStringLiteral("DepartToDate"), ParamValue(QStringLiteral("DepartToDate")));
        AddWhere(SQLProcs::DateRangeWhere(QStringLiteral("B.DepartDate"), values, QStringLiteral("DepartFromDate"),
                                          QStringLiteral("DepartToDate"), false, DatabaseDM().DBType()));
    }
    if (Has(QStringLiteral("HomeHostNo")))
        AddWhere(QStringLiteral("I.HomeHost_Linkno=:HomeHostNo"));
    const bool oneBooking = Has(QStringLiteral("BookingNo"));
    // The booking's own agency is checked besides the invoice's, which PrepareQuery has already
    // added. A booking number also takes precedence over an invoice number.
    if (oneBooking) {
        AddWhere(QStringLiteral("B.BookingNo=:BookingNo"));
        AddWhere(QStringLiteral("B.Agency_LinkNo=:AgencyNo"));
    } else if (Has(QStringLiteral("InvoiceNo"))) {
        AddWhere(QStringLiteral("I.InvoiceNo=:InvoiceNo"));
    }
    AddWhere(QStringLiteral("I.PayStatus_LinkCode='O'"));
    // With "Y" the vendor side must still be open as well. The null alternative is needed for the
    // invoice-level half, where all columns of B are null and the plain comparison would remove
    // every balance row. That half also leaves out invoices of type 'V' in this case.
    if (GetParamAsString(QStringLiteral("PaidByCC")) == QLatin1String("Y")) {
        AddWhere(QStringLiteral("(B.VendorPayStatus_LinkCode='O' Or B.VendorPayStatus_LinkCode Is Null)"));
        invoiceLevel << QStringLiteral("I.InvoiceType_LinkCode In ('S','R')");
    } else {
        invoiceLevel << QStringLiteral("I.InvoiceType_LinkCode In ('S','R','V')");
    }
    AddCommonWhere(false);
    const QString openTail = kOpenTail.arg(QStringLiteral("B.TotalFare"));
    if (oneBooking)
        return kColumns + openTail + kGeneralFrom.arg(QStringLiteral("Right"), QStringLiteral("And B.ClientPayStatus_LinkCode='O'")) +
               SQLProcs::WhereClause(WhereSQL);
    // The same criterion in two forms. The booking half tests the booking itself; the invoice half
    // has no booking in B, so it looks through all bookings of the invoice and accepts it when one
    // of them matches. For a blank comparison both are negated, and the invoice passes only when
    // none of its bookings has a row with that number.
    if (Int(QStringLiteral("UDIDSel")) > 0 && Int(QStringLiteral("UDIDCond")) > 0) {
        const int cond = int(Int(QStringLiteral("UDIDCond")));
        QString t;
        if (cond != SQLProcs::scBlank) {
            t = BuildStringCompareSQL(QStringLiteral("U.UDID"), QStringLiteral("UDIDVal"), false, true, false, cond);
            if (!t.isEmpty())
                t.prepend(QStringLiteral(" And "));
        }
        const QString neg = cond == SQLProcs::scBlank ? QStringLiteral("Not ") : QString();
        bookingPart << neg + QStringLiteral("Exists (Select * From UDIDS U Where U.UDidNo=:UDidSel And U.Booking_LinkNo=B.BookingNo %1)").arg(t);
        invoiceLevel << neg + QStringLiteral("Exists (Select * From BOOKING BU left join UDIDS U on U.Booking_LinkNo=BU.BookingNo "
                                             "Where U.UDidNo=:UDidSel And BU.Invoice_LinkNo=I.InvoiceNo %1)").arg(t);
    }
    bookingPart << QStringLiteral("B.ClientPayStatus_LinkCode='O'") << QStringLiteral("I.Invoicetype_LinkCode In ('S','R')");
    const bool group = HasText(QStringLiteral("ProfileGroup"));
    // Must come before WhereSQL is copied into the two lists, since both halves need it. The group
    // variants of both selects join Marketing as M; the plain variants do not know that alias.
    if (group)
        AddWhere(QStringLiteral("M.MarketingValue=:ProfileGroup"));
    // From here on the lists are complete statements' conditions, shared ones first. A condition
    // added to WhereSQL after this point would reach neither half.
    bookingPart = WhereSQL + bookingPart;
    invoiceLevel = WhereSQL + invoiceLevel;
    invoiceLevel << QStringLiteral("B.BookingNo Is Null");
    const QString first = kColumns + openTail +
                          (group ? kClientGroupFrom : kGeneralFrom.arg(QStringLiteral("Left"), QString())) +
                          SQLProcs::WhereClause(bookingPart);
    return first + InvoiceLevelSelect(group) + SQLProcs::WhereClause(invoiceLevel);
}

// Lists bookings whose vendor side is open, with RemitAmount as the open amount. It is a single
// select, since part payments are kept on the client's invoice and play no role here. A profile
// group decides the joins first, then a profile id; without either the general joins are used.
QString TdmServerPaymentBookingQuery::VendorStatement()
{
    if (Int(QStringLiteral("ProfileNo")) != 0)
        AddWhere(QStringLiteral("B.Vendor_LinkNo=:ProfileNo"));
    if (Has(QStringLiteral("ToDate")))
        AddWhere(Has(QStringLiteral("FromDate")) ? QStringLiteral("I.IssueDate Between :FromDate And :ToDate")
                                                 : QStringLiteral("I.IssueDate<=:ToDate"));
    if (Has(QStringLiteral("HomeHostNo")))
        AddWhere(QStringLiteral("B.HomeHost_Linkno=:HomeHostNo"));
    if (Has(QStringLiteral("BookingNo")))
        AddWhere(QStringLiteral("B.BookingNo=:BookingNo"));
    else if (Has(QStringLiteral("InvoiceNo")))
        AddWhere(QStringLiteral("B.Invoice_LinkNo=:InvoiceNo"));
    AddWhere(QStringLiteral("B.VendorPayStatus_LinkCode='O'"));
    // Each case also accepts 'V'. A missing parameter becomes -1 and, like a number above 2, sets
    // no limit, while text that is not a number counts as 0 through Int and takes the first case.
    switch (Has(QStringLiteral("VendorSubmitTo")) ? int(Int(QStringLiteral("VendorSubmitTo"))) : -1) {
    case 0: AddWhere(QStringLiteral("B.SubmitTo_LinkCode In ('S','C','V')")); break;
    case 1: AddWhere(QStringLiteral("B.SubmitTo_LinkCode In ('S','V')")); break;
    case 2: AddWhere(QStringLiteral("B.SubmitTo_LinkCode In ('C','V')")); break;
    default: break;
    }
    // The payable dates and the departure dates are handled alike, one pass each. The map holds
    // only the two values of the current range, under the parameter names that the generated
    // condition refers to.
    for (const auto &[column, from, to] :
         {std::tuple{"B.ResubmitDate", "FromDatePayable", "ToDatePayable"}, std::tuple{"B.DepartDate", "DepartFromDate", "DepartToDate"}}) {
        TSQLParamMap values;
        values.Set(QString::fromLatin1(from), ParamValue(QString::fromLatin1(from)))
            .Set(QString::fromLatin1(to), ParamValue(QString::fromLatin1(to)));
        AddWhere(SQLProcs::DateRangeWhere(QString::fromLatin1(column), values, QString::fromLatin1(from),
                                          QString::fromLatin1(to), false, DatabaseDM().DBType()));
    }
    AddCommonWhere(true);
    const QString tail = kOpenTail.arg(QStringLiteral("B.RemitAmount"));
    // Fills the join word of the group and id variants: Left when an invoice is given, otherwise
    // nothing, which is an inner join. The conditions added below on M or VP drop rows without a
    // partner in either case.
    const QString kind = Int(QStringLiteral("InvoiceNo")) != 0 ? QStringLiteral("Left") : QString();
    if (HasText(QStringLiteral("ProfileGroup"))) {
        AddWhere(QStringLiteral("M.MarketingValue=Upper(:ProfileGroup)"));
        return kColumns + tail + kVendorGroupFrom.arg(kind) + SQLProcs::WhereClause(WhereSQL);
    }
    if (HasText(QStringLiteral("ProfileId"))) {
        AddWhere(BuildStringCompareSQL(QStringLiteral("VP.InterfaceID"), QStringLiteral("ProfileId"), false, false, false,
                                       SQLProcs::scStartingWith));
        return kColumns + tail + kVendorIdFrom.arg(kind) + SQLProcs::WhereClause(WhereSQL);
    }
    return kColumns + tail + kGeneralFrom.arg(QStringLiteral("Right"), QString()) + SQLProcs::WhereClause(WhereSQL);
}

// Joins up to two lists of open items submitted to 'A': those not resubmitted, chosen by issue
// date, and those resubmitted, chosen by resubmit date. ARCIncItems 0 takes both, 1 the first and
// 2 the second. Both dates are needed, because BETWEEN with a null bound matches nothing.
QString TdmServerPaymentBookingQuery::SettlementStatement()
{
    const int k = Has(QStringLiteral("ARCIncItems")) ? int(Int(QStringLiteral("ARCIncItems"))) : 0;
    // An unknown kind gives an empty text, which PrepareQuery replaces with a statement that
    // returns no rows.
    if (k < 0 || k > 2)
        return QString();
    // The settlement number is a number, bound as one.
    const bool byARC = HasText(QStringLiteral("ARCNo"));
    if (byARC) {
        // Text that is not a whole number raises an error rather than being read as 0, as Int
        // would do. The number is bound under a name of its own, ARCNO_N, because ARCNo itself is
        // a string parameter; both halves use the same binding.
        bool ok = false;
        const qint64 arc = GetParamAsString(QStringLiteral("ARCNo")).trimmed().toLongLong(&ok);
        if (!ok)
            throw Exception(QStringLiteral("Invalid Integer Format: ") + GetParamAsString(QStringLiteral("ARCNo")));
        GeneratedParams.insert(QStringLiteral("ARCNO_N"), arc);
    }
    const QString tail = kOpenTail.arg(QStringLiteral("B.RemitAmount"));
    QString sql;
    if (k == 0 || k == 1) {
        if (byARC)
            AddWhere(QStringLiteral("I.ARC_LinkNo=:ARCNO_N"));
        AddWhere(QStringLiteral("B.SubmitTo_LinkCode='A'"));
        AddWhere(QStringLiteral("B.VendorPayStatus_LinkCode='O'"));
        AddWhere(QStringLiteral("I.IssueDate Between :FromDate And :ToDate"));
        // This keeps the two halves apart, so UNION ALL cannot list a booking twice. One issued in
        // March and resubmitted in April is missing from a March list and appears in the April
        // list through the second half.
        AddWhere(QStringLiteral("B.ResubmitDate Is Null"));
        if (Has(QStringLiteral("BookingNo"))) {
            AddWhere(QStringLiteral("B.BookingNo=:BookingNo"));
            sql = kColumns + tail + kGeneralFrom.arg(QStringLiteral("Right"), QString()) + SQLProcs::WhereClause(WhereSQL);
        } else {
            if (Has(QStringLiteral("InvoiceNo")))
                AddWhere(QStringLiteral("I.InvoiceNo=:InvoiceNo"));
            sql = kColumns + tail + kGeneralFrom.arg(QStringLiteral("Left"), QString()) + SQLProcs::WhereClause(WhereSQL);
        }
    }
    if (k == 0 || k == 2) {
        // The second half starts from an empty list, since the issue date and null resubmit
        // conditions of the first would exclude all of its rows. Clearing also removes the agency
        // condition set by PrepareQuery, so it has to be added again at once, or items of other
        // agencies would be listed.
        WhereSQL.clear();
        AddWhere(QStringLiteral("I.Agency_LinkNo=:AgencyNo"));
        if (byARC)
            AddWhere(QStringLiteral("I.ARC_LinkNo=:ARCNO_N"));
        AddWhere(QStringLiteral("B.SubmitTo_LinkCode='A'"));
        AddWhere(QStringLiteral("B.VendorPayStatus_LinkCode='O'"));
        AddWhere(QStringLiteral("B.ResubmitDate Between :FromDate And :ToDate"));
        if (Has(QStringLiteral("BookingNo")))
            AddWhere(QStringLiteral("B.BookingNo=:BookingNo"));
        else if (Has(QStringLiteral("InvoiceNo")))
            AddWhere(QStringLiteral("B.Invoice_LinkNo=:InvoiceNo"));
        const QString resubmitted =
            kColumns + tail + kGeneralFrom.arg(QStringLiteral("Right"), QString()) + SQLProcs::WhereClause(WhereSQL);
        // For kind 2 the first half was not built and this select stands alone; for kind 0 it is
        // appended to the first.
        sql = sql.isEmpty() ? resubmitted : sql + QStringLiteral(" Union All ") + resubmitted;
    }
    return sql;
}

// The agency condition goes in before any statement method runs, because they read WhereSQL when
// they build their text. With a payment number the open-item criteria are not looked at, and the
// details have to belong to the session's agency as well as their invoice.
QString TdmServerPaymentBookingQuery::PrepareQuery()
{
    TdmServerBaseQuery::PrepareQuery();
    AddWhere(QStringLiteral("I.Agency_LinkNo=:AgencyNo"));
    QString sql;
    if (Has(QStringLiteral("PaymentNo"))) {
        AddWhere(QStringLiteral("PD.Payment_LinkNo=:PaymentNo"));
        AddWhere(QStringLiteral("PD.Agency_LinkNo=:AgencyNo"));
        sql = kColumns + kAppliedTail + kAppliedFrom + SQLProcs::WhereClause(WhereSQL);
    } else {
        if (Has(QStringLiteral("InvoiceRecNo")))
            AddWhere(QStringLiteral("I.InvoiceNo=:InvoiceRecNo"));
        // A missing ProfileType, or text that is not a number, counts as 0 and gives the client
        // list. Numbers without a case leave sql empty.
        switch (Has(QStringLiteral("ProfileType")) ? int(Int(QStringLiteral("ProfileType"))) : 0) {
        case 0: sql = ClientStatement(); break;
        case 1: sql = VendorStatement(); break;
        case 4: sql = SettlementStatement(); break;
        default: break;
        }
    }
    // No statement (an unknown list kind) lists nothing.
    if (sql.isEmpty())
        sql = kColumns + kOpenTail.arg(QStringLiteral("B.TotalFare")) + kGeneralFrom.arg(QStringLiteral("Left"), QString()) +
              QStringLiteral(" Where 1=0 and I.Agency_LinkNo=:AgencyNo");
    // Has to be the last step: kColumns contains a %SubStr(...)% macro, and a settlement union
    // contains it twice, so the text is not valid SQL before this call.
    return ExpandMacros(sql);
}

/*
 * Builds the invoice search: which columns can be fetched, which parameters are accepted, and the
 * SQL that joins and filters for the given ones. InitQuery turns parameters into WHERE conditions
 * and records, in BookingLevelQuery and two weights, whether Booking is needed and which table has
 * the more selective conditions. PrepareQuery then reads those fields to choose the FROM table and
 * the joins, so InitQuery must have run first and the aliases used in both must match. A list of
 * booking numbers is held in BookingRecNos and worked through in chunks, for which RunQuery wraps
 * the base run.
 */
#include "invoices/server/TdmServerInvoiceQuery.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/permissions/QMUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "foundation/text/MiscDates.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/ServerSQL.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerInvoiceQuery)

namespace {
// Takes the lowest-numbered booking of the invoice, then the lowest-numbered agent row of that
// booking whatever its status, and reads that agent's name. Each min() yields one value, which
// keeps the scalar subselect to a single row. The text refers to I.InvoiceNo, so it works only
// where the invoice alias is I.
const QString kAgentName = QStringLiteral(
    "(  select name from profile where profileno=  (    select agent_linkno from agentbkg where agentbkgno=      ("
    "        select min(agentbkgno+0) from agentbkg where booking_linkno=         (          select min(bookingno+0) "
    "from booking where invoice_linkno=I.InvoiceNo         )      )  ))");
// Unlike kAgentName, this goes straight from the invoice to its agent rows, skipping the booking,
// and looks only at status 'I'. With matching rows 12 and 15, the agent on row 12 is named. With
// no such row the column is null.
const QString kIAName = QStringLiteral(
    "(  select iap.name from profile iap where iap.profileno=  (    select iab.agent_linkno from agentbkg iab where "
    "iab.agentbkgno=      (        select min(iab1.agentbkgno+0) from agentbkg iab1 where iab1.invoice_linkno=I.InvoiceNo "
    "AND iab1.AGENTSTATUS_LINKCODE='I'      )  ))");
// Same lookup as kIAName, but for agent rows with status 'O'.
const QString kOAName = QStringLiteral(
    "(  select oap.name from profile oap where oap.profileno=  (    select oab.agent_linkno from agentbkg oab where "
    "oab.agentbkgno=      (        select min(oab1.agentbkgno+0) from agentbkg oab1 where oab1.invoice_linkno=I.InvoiceNo "
    "AND oab1.AGENTSTATUS_LINKCODE='O'      )  ))");
} // namespace

void TdmServerInvoiceQuery::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseQuery::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.SetName(QStringLiteral("invoiceQuery"));
    FieldDefs.TableName = QStringLiteral("Invoice");
    FieldDefs.TableAlias = QStringLiteral("I");
    // A Size above 0 goes through AddString and the Type argument is then ignored; otherwise Type
    // decides. The definition is returned so that a caller can set flags on it, as the key field
    // does. An empty SQL argument is passed for plain columns.
    auto add = [&](const QString &Name, TFieldType Type, const QString &SQL, const QString &Display, qint32 Size = 0) {
        TVeskoFieldDef *f = Size > 0 ? FieldDefs.AddString(Name, Size, QStringLiteral("I"), SQL, Display)
                                     : FieldDefs.Add(Name, Type, QStringLiteral("I"), SQL, Display);
        return f;
    };
    add(QStringLiteral("invoiceNo"), ftLargeint, {}, QStringLiteral("Invoice_InvoiceNo"))->Flags.Include(tffPKField);
    add(QStringLiteral("issueDate"), ftDate, {}, QStringLiteral("Invoice_IssueDate"));
    add(QStringLiteral("invoiceNumber"), ftLargeint, {}, QStringLiteral("Invoice_InvoiceNumber"));
    add(QStringLiteral("branch_LinkNo"), ftInteger, {}, QStringLiteral("Invoice_BranchNo"));
    add(QStringLiteral("invoiceType_LinkCode"), ftString, {}, QStringLiteral("Invoice_InvoiceType_LinkCode"), 1);
    // The SQL given here is a placeholder: InitQuery sets the real expression, because it depends
    // on whether Profile is joined as P.
    add(QStringLiteral("name"), ftString, QStringLiteral("%Name%"), QStringLiteral("Invoice_ClientName"), 150);
    add(QStringLiteral("agentName"), ftString, kAgentName, QStringLiteral("Invoice_AgentName"), 150);
    add(QStringLiteral("client_LinkNo"), ftLargeint, {}, QStringLiteral("Invoice_ClientNo"));
    add(QStringLiteral("payStatus_LinkCode"), ftString, {}, QStringLiteral("Invoice_PayStatus_LinkCode"), 1);
    add(QStringLiteral("invoiceGroup"), ftString, {}, QStringLiteral("Invoice_Group"), 128);
    add(QStringLiteral("recordLocator"), ftString, {}, QStringLiteral("Invoice_RecordLocator"), 20);
    add(QStringLiteral("ARC_LinkNo"), ftInteger, {}, QStringLiteral("Invoice_ARCNo"));
    add(QStringLiteral("remarks"), ftString, QStringLiteral("%DistinctVarCharCast(I.Remarks)%"),
        QStringLiteral("Invoice_Remarks"), 1024);
    add(QStringLiteral("code"), ftString, QStringLiteral("(select Code from HomeHost where HomeHostNo=I.HomeHost_LinkNo)"),
        QStringLiteral("Invoice_Code"), 10);
    add(QStringLiteral("accountingRemarks"), ftString, {}, QStringLiteral("Invoice_AccountingRemarks"), 1024);
    add(QStringLiteral("attachmentCount"), ftInteger,
        QStringLiteral("(select count(*) from attachmentinvoice where invoice_linkno=i.invoiceno)"),
        QStringLiteral("Invoice_AttachmentCount"));
    // Uses the same lowest-numbered booking as agentName, so for bookings 40 and 41 both columns
    // describe booking 40.
    add(QStringLiteral("passengerName"), ftString,
        QStringLiteral("(select PassengerName from Booking where BookingNo=(Select Min(BookingNo+0) From Booking Where "
                       "Invoice_LinkNo=I.InvoiceNo))"),
        QStringLiteral("Invoice_PassengerName"), 255);
    // Counts bookings submitted as 'A' or 'S' whose client pay status is not 'V'. A null pay
    // status also fails the <> test and is left out, and an invoice with no matching booking gives
    // null, not 0.
    add(QStringLiteral("totalFare"), ftLargeint,
        QStringLiteral("(select sum(totalfare) from booking where invoice_linkno=i.invoiceno and submitto_linkcode in "
                       "('A','S') and clientpaystatus_linkcode<>'V')"),
        QStringLiteral("Invoice_TotalFare"));
    // An invoice can hold bookings from several reservations, so min() reduces them to the lowest
    // card number.
    add(QStringLiteral("resCardNo"), ftLargeint,
        QStringLiteral("(select min(rescard_linkno) from booking   join rescardreservation on "
                       "reservationno=reservation_linkno   where reservation_linkno is not null and "
                       "invoice_linkno=i.invoiceno)"),
        QStringLiteral("Invoice_ResCardNo"));
    // Sums only payment lines that belong to the invoice as a whole, that is, those with no
    // booking number.
    add(QStringLiteral("partPayAmt"), ftLargeint,
        QStringLiteral("(select sum(amount) from paydtl where invoice_linkno=i.invoiceno and booking_linkno+0 is null)"),
        QStringLiteral("Invoice_PartPayAmt"));
    // Differs from totalFare by also taking 'C' bookings. With fares of 500 on 'A', 300 on 'C' and
    // 200 on a booking with pay status 'V', totalFare is 500 and totalAmt is 800. totalComm uses
    // the same filter on the commission, so the two can be compared.
    add(QStringLiteral("totalAmt"), ftLargeint,
        QStringLiteral("(select sum(totalfare) from booking where invoice_linkno=i.invoiceno and submitto_linkcode in "
                       "('A','S','C') and clientpaystatus_linkcode<>'V')"),
        QStringLiteral("Invoice_TotalAmt"));
    add(QStringLiteral("totalComm"), ftLargeint,
        QStringLiteral("(select sum(COMMAMT) from booking where invoice_linkno=i.invoiceno and submitto_linkcode in "
                       "('A','S','C') and clientpaystatus_linkcode<>'V')"),
        QStringLiteral("Invoice_TotalComm"));
    // Restricts the sum to bookings that have a reservation and does not look at the client pay
    // status, so a 'V' booking that totalAmt leaves out can be counted here. QMTotalComm uses the
    // same filter.
    add(QStringLiteral("QMTotalAmt"), ftLargeint,
        QStringLiteral("(select sum(totalfare) from booking where invoice_linkno=i.invoiceno and submitto_linkcode in "
                       "('A','S','C') and RESERVATION_LINKNO IS NOT NULL)"),
        QStringLiteral("Invoice_QMTotalAmt"));
    add(QStringLiteral("QMTotalComm"), ftLargeint,
        QStringLiteral("(select sum(COMMAMT) from booking where invoice_linkno=i.invoiceno and submitto_linkcode in "
                       "('A','S','C') and RESERVATION_LINKNO IS NOT NULL)"),
        QStringLiteral("Invoice_QMTotalComm"));
    add(QStringLiteral("IAName"), ftString, kIAName, QStringLiteral("Invoice_IAName"), 150);
    add(QStringLiteral("OAName"), ftString, kOAName, QStringLiteral("Invoice_OAName"), 150);
}

// Declares the names that InitQuery and PrepareQuery later look up as strings. A parameter renamed
// here must be renamed in those lookups and in SQL text that binds it directly, such as
// :clientGroup or :insideAgentNo.
void TdmServerInvoiceQuery::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseQuery::AddParamDefs(Params, NoChildDefs);
    // These short helpers return the new definition so that a Description can be chained on. The
    // list argument marks a parameter that may carry several values.
    auto L = [&](const char *n, const QString &min = QString(), bool list = false) {
        return Params.AddLargeInt(QString::fromLatin1(n), min, QString(), list);
    };
    auto I = [&](const char *n, const QString &min = QString(), const QString &max = QString(), bool list = false,
                 const QString &def = QString()) { return Params.AddInteger(QString::fromLatin1(n), min, max, list, def); };
    auto S = [&](const char *n, bool list = false) { return Params.AddString(QString::fromLatin1(n), list); };
    auto D = [&](const char *n) { return Params.AddDate(QString::fromLatin1(n)); };
    auto C = [&](const char *n) { return Params.AddStringCompare(QString::fromLatin1(n)); };
    auto B = [&](const char *n) { return Params.AddBoolean(QString::fromLatin1(n)); };
    // Passes the permitted codes along with the parameter, for fields where only a fixed set of
    // letters has a meaning in the database.
    auto Check = [&](const char *n, const QVariantList &values, bool list) {
        return Params.Add(QString::fromLatin1(n), ftString, values, list);
    };
    L("paymentNo", QStringLiteral("1"));
    L("invoiceNumberFrom");
    L("invoiceNumberTo");
    D("issueDateFrom");
    D("issueDateTo");
    S("invoiceGroup");
    S("recLoc");
    Check("invoiceType", {QStringLiteral("S"), QStringLiteral("R"), QStringLiteral("A"), QStringLiteral("V")}, true);
    Check("invoiceStatus", {QStringLiteral("O"), QStringLiteral("C"), QStringLiteral("V"), QStringLiteral("N")}, true);
    L("clientNo");
    I("branchGroup");
    I("branchNo");
    L("insideAgentNo");
    L("outsideAgentNo");
    // A nonzero value has three effects: a condition on P.ProfileType_LinkCode, the join to
    // Profile as P, and the switch of the name column to P.Name. These must stay in step.
    I("clientType", QStringLiteral("0"), QStringLiteral("2"))->Description =
        QStringLiteral("0=All Clients, 1=Leisure, 2=Corporate");
    D("departDateFrom");
    D("departDateTo");
    D("returnDateFrom");
    D("returnDateTo");
    S("ticketNo");
    S("origTicketNo");
    S("confirmNo");
    S("ticketConfirmNo");
    {
        // 0 makes AddTicketConfirmWhere return without adding a condition. The other codes are
        // passed on as the comparison type, so they have to agree with the SQLProcs constants.
        TVeskoParamDef *d = Params.Add(QStringLiteral("ticketConfirmNoCombo"), ftInteger,
                                       {0, 1, 5, 6}, false, QStringLiteral("5"));
        d->Description = QStringLiteral("0=Ignore, 1=Equal, 5=Starting With, 6=Contains");
    }
    S("passengerName");
    C("passengerNameCombo");
    L("vendorNo");
    Check("submitTo", {QStringLiteral("A"), QStringLiteral("S"), QStringLiteral("C")}, true);
    I("travelType", QStringLiteral("1"), QStringLiteral("50"), true);
    I("travelCategory", QStringLiteral("1"), QStringLiteral("10"), true);
    S("remarks");
    C("remarksCombo");
    // Declared as a string but read by AddNumberListWhere as a list of numbers, so a value such as
    // 1,3 selects two ticket types.
    S("ticketType")->Description =
        QStringLiteral("NORMAL=1, EXADDCOLL=2, EXREFUND=3, CREDITMEMO=4, DEBITMEMO=5, TAAD=6");
    I("totalFareMin");
    I("totalFareMax");
    L("homeNo");
    L("hostNo");
    B("QMPInvoice");
    S("bkgRecLoc");
    S("clientGroup");
    S("vendorGroup");
    I("agentAction")->Description = QStringLiteral("0 = None, 1 = Booking, 2 = Ticketing");
    S("clientRemarks");
    C("clientRemarksCombo");
    S("vendorRemarks");
    C("vendorRemarksCombo");
    // 0 means the UDID number does not matter; from 1 upwards AddUDIDWhere looks only at that
    // number. Without UDIDCond the selection has no effect.
    I("UDIDSel", QStringLiteral("0"), QStringLiteral("999"));
    C("UDIDCond");
    S("UDIDVal");
    S("flightNo");
    L("agentPaymentNo");
    L("resCardNo");
    S("department");
    S("departCity");
    S("arriveCity");
    S("accountingRemarks");
    C("accountingRemarksCombo");
    S("recordLocator");
    B("hasAttachments");
    L("agentNo");
    Check("clientPayStatus", {QStringLiteral("O"), QStringLiteral("C"), QStringLiteral("V"), QStringLiteral("N")}, true);
    Check("vendorPayStatus", {QStringLiteral("O"), QStringLiteral("C"), QStringLiteral("V"), QStringLiteral("N")}, true);
    L("invoiceRecNo", QString(), true);
    L("profilePrimaryAgent");
    // Can hold a long list, which is why it does not become a single IN condition but is loaded
    // into BookingRecNos and added chunk by chunk.
    L("bookingNo", QString(), true);
    L("ARCBSPNo");
}

// Only builds the condition text; AddDateRangeWhere is what adds it to the query. Both values are
// handed over under their own parameter names, so the helper can see which ends are filled, and
// the database type is passed because date syntax differs between servers.
QString TdmServerInvoiceQuery::DateRange(const QString &Column, const QString &From, const QString &To, bool WholeDays)
{
    TSQLParamMap values;
    values.Set(From, ParamValue(From)).Set(To, ParamValue(To));
    return SQLProcs::DateRangeWhere(Column, values, From, To, WholeDays, DatabaseDM().DBType());
}

// The result tells the caller whether a condition was really added, which InitQuery needs before
// it counts any weight.
bool TdmServerInvoiceQuery::AddDateRangeWhere(const QString &Column, const QString &From, const QString &To)
{
    return AddWhere(DateRange(Column, From, To));
}

bool TdmServerInvoiceQuery::AddIntRangeWhere(const QString &Column, const QString &From, const QString &To)
{
    TSQLParamMap values;
    values.Set(From, ParamValue(From)).Set(To, ParamValue(To));
    return AddWhere(SQLProcs::IntRangeWhere(Column, values, From, To));
}

// Returns false without touching the query when there is nothing to compare. A type of 0 or less
// means no comparison was chosen, even if a value was sent. An empty value is also skipped, except
// for the blank and not-blank types, which test the column and need no value.
bool TdmServerInvoiceQuery::AddCompare(const QString &Column, const QString &ParamName, int CompareType,
                                       bool ColumnIsUpper, bool IsBlob)
{
    if (CompareType <= 0)
        return false;
    if (GetParamAsString(ParamName).isEmpty() && CompareType != SQLProcs::scBlank &&
        CompareType != SQLProcs::scNotBlank)
        return false;
    return AddStringCompareWhere(Column, ParamName, IsBlob, true, ColumnIsUpper, CompareType);
}

// Maps a missing combo parameter to 0, which AddCompare, AddTicketConfirmWhere and AddUDIDWhere
// take as no comparison.
int TdmServerInvoiceQuery::ComboOf(const QString &ComboName)
{
    return IsParamNull(ComboName) ? 0 : GetParamAsInteger(ComboName);
}

// An empty list adds nothing and returns false. Without that check an empty set would follow IN,
// and the caller would mark the query as needing a Booking join for no condition.
bool TdmServerInvoiceQuery::AddNumberListWhere(const QString &Column, const QString &ParamName)
{
    int count = 0;
    QString set;
    GetListParamAsSQLSet(ParamName, count, set, true);
    if (count == 0)
        return false;
    return AddWhere(Column + QStringLiteral(" in ") + set);
}

// True when the query must be narrowed to the user's allowed agents. It is false when agentNo
// names an allowed agent, since the agentNo condition alone is then narrow enough. InitQuery uses
// the result for the filter and PrepareQuery for the QMWAB join that the filter refers to, so both
// must get the same answer.
bool TdmServerInvoiceQuery::OwnResCardsRule()
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    if (dm.AppType() != 2000 || !dm.QMUserPermissions().ViewOwnResCardsOnly)
        return false;
    return !Has(QStringLiteral("agentNo")) || !dm.QMUserPermissions().IsAgentInAllowedAgents(int(Int(QStringLiteral("agentNo"))));
}

// One search field serves ticket numbers and confirmation numbers, and the shape of the value
// decides which columns are searched. A value of up to 10 characters that is not all letters is
// tried on the three ticket columns and ConfirmNo. An all-letter value or a longer one is tried on
// ConfirmNo alone. So 1234567890 searches four columns, while ABCDEF and the 11-character
// 12345678901 search one.
void TdmServerInvoiceQuery::AddTicketConfirmWhere()
{
    const int combo = ComboOf(QStringLiteral("ticketConfirmNoCombo"));
    if (combo <= 0)
        return;
    const QString v = GetParamAsString(QStringLiteral("ticketConfirmNo"));
    // Starts as false for an empty value, since a loop over no characters would otherwise leave it
    // true and treat empty text as letters.
    bool lettersOnly = !v.isEmpty();
    for (QChar c : v)
        lettersOnly = lettersOnly && c.isLetter();
    const bool allBlank = combo == SQLProcs::scEqual && v.isEmpty();
    if (allBlank || (!lettersOnly && v.size() <= 10)) {
        QStringList parts;
        for (const char *col : {"B.StartingTicketNo", "B.EndingTicketNo", "B.OrigTicketNo", "B.ConfirmNo"}) {
            // An equal search on an empty value asks for blank columns.
            const QString c = allBlank ? QString::fromLatin1(col) + QStringLiteral(" Is Null")
                                       : BuildStringCompareSQL(QString::fromLatin1(col), QStringLiteral("ticketConfirmNo"),
                                                               false, true, true, combo);
            // In the blank search both null and the empty string count as blank, so each column
            // gets a pair of tests in its own parentheses, which keeps the Or inside from mixing
            // with the And that joins the columns.
            if (!c.isEmpty())
                parts << (allBlank ? QStringLiteral("(%1 or %2='')").arg(c, QString::fromLatin1(col)) : c);
        }
        // A value may sit in any one of the columns, hence Or. For a blank search the columns must
        // all be blank, hence And; with Or, a booking that has a ticket number but no confirmation
        // number would also match. The outer parentheses keep the group whole beside the other
        // conditions.
        if (!parts.isEmpty() && AddWhere(QLatin1Char('(') + parts.join(allBlank ? QStringLiteral(" And ") : QStringLiteral(" Or ")) + QLatin1Char(')')))
            BookingLevelQuery = true;
    } else {
        if (AddCompare(QStringLiteral("B.ConfirmNo"), QStringLiteral("ticketConfirmNo"), combo, true))
            BookingLevelQuery = true;
        BookingLevelIndexedQuery += 1;
    }
}

// Translates parameters into conditions and leaves behind the flags and weights that PrepareQuery
// uses. Conditions here may name B, P, CP, RCR, PD, ABP or QMWAB before any of them is joined, so
// a new condition on such an alias needs a matching join rule in PrepareQuery.
void TdmServerInvoiceQuery::InitQuery()
{
    TdmServerBaseQuery::InitQuery();
    TBaseDatabaseDataModule &dm = DatabaseDM();
    if (dm.AppType() == 1 && dm.KDVUserPermissions().InvoicePermissions == TKDVUserPermissions::NoLevel)
        throw Exception(QStringLiteral("You Do Not Have Permission To View Invoices"));
    // Reset on each call because the weights are built up with +=. Leftovers from an earlier
    // search would sway the choice of the FROM table or force a Booking join.
    InvoiceLevelQuery = false;
    BookingLevelQuery = false;
    BookingLevelIndexedQuery = 0;
    InvoiceLevelIndexedQuery = 0;
    // Added before the payment test, so the branch restriction also covers lists fetched by
    // payment number.
    AddBranchRestrictionWhere(QStringLiteral("I.Branch_LinkNo"));

    // The || stops at the first condition added: when paymentNo is used, agentPaymentNo is not
    // looked at. PrepareQuery follows the same precedence, which matters because PD and ABP are
    // never both in the FROM clause.
    if (AddParamWhere(QStringLiteral("PD.Payment_LinkNo"), QStringLiteral("paymentNo"), 1) ||
        AddParamWhere(QStringLiteral("ABP.Payment_LinkNo"), QStringLiteral("agentPaymentNo"), 1)) {
        // A payment's own list: the other criteria do not apply.
    } else {
        // Adds weight to the invoice side, but only if the condition went into the query. A
        // skipped parameter must not make Invoice look selective.
        auto I = [this](bool Added, int Weight) {
            if (Added)
                InvoiceLevelIndexedQuery += Weight;
            return Added;
        };
        // As the invoice helper, but it also sets BookingLevelQuery, since the condition refers to
        // Booking or to a table joined through it. The default weight of 0 suits conditions that
        // need the join but should not pull the query towards starting from Booking.
        auto B = [this](bool Added, int Weight = 0) {
            if (Added) {
                BookingLevelQuery = true;
                BookingLevelIndexedQuery += Weight;
            }
            return Added;
        };
        // 0 at both ends counts as no range; one nonzero end is enough to try it.
        if (Int(QStringLiteral("invoiceNumberFrom")) != 0 || Int(QStringLiteral("invoiceNumberTo")) != 0)
            I(AddIntRangeWhere(QStringLiteral("I.InvoiceNumber"), QStringLiteral("invoiceNumberFrom"),
                               QStringLiteral("invoiceNumberTo")), 2);
        // A range of up to 90 days weighs 2 and a longer one 1, so a whole year of issue dates
        // does not outweigh a ticket number (2), while one month draws with it.
        if (Has(QStringLiteral("issueDateFrom")) || Has(QStringLiteral("issueDateTo"))) {
            const QDate from = Has(QStringLiteral("issueDateFrom")) ? GetParamAsDateTime(QStringLiteral("issueDateFrom")).date() : QDate();
            const QDate to = Has(QStringLiteral("issueDateTo")) ? GetParamAsDateTime(QStringLiteral("issueDateTo")).date() : QDate();
            I(AddDateRangeWhere(QStringLiteral("I.IssueDate"), QStringLiteral("issueDateFrom"), QStringLiteral("issueDateTo")),
              Misc::DaysInDateRange(from, to) <= 90 ? 2 : 1);
        }
        // recLoc matches the start of the invoice's record locator, whereas the recordLocator
        // parameter further down asks for an exact match on the same column.
        I(AddCompare(QStringLiteral("I.InvoiceGroup"), QStringLiteral("invoiceGroup"), SQLProcs::scStartingWith, true), 2);
        I(AddCompare(QStringLiteral("I.RecordLocator"), QStringLiteral("recLoc"), SQLProcs::scStartingWith, true), 2);
        B(AddCompare(QStringLiteral("B.RecordLocator"), QStringLiteral("bkgRecLoc"), SQLProcs::scStartingWith, true), 2);
        AddListParamWhere(QStringLiteral("I.InvoiceType_LinkCode"), QStringLiteral("invoiceType"), QString(), false, true, true);
        AddListParamWhere(QStringLiteral("I.PayStatus_LinkCode"), QStringLiteral("invoiceStatus"), QString(), false, true, true);
        // A single client takes precedence over a client group and weighs 4 against 1, as it
        // narrows the invoices far more. The group value is raised to upper case before comparing,
        // so only marketing values stored in upper case can match.
        if (Has(QStringLiteral("clientNo")))
            I(AddParamWhere(QStringLiteral("I.Client_LinkNo"), QStringLiteral("clientNo"), 1), 4);
        else if (HasText(QStringLiteral("clientGroup")))
            I(AddWhere(QStringLiteral("I.Client_LinkNo In (Select M.Profile_LinkNo From Marketing M Where "
                                      "M.MarketingType_LinkNo=1 And M.MarketingValue=Upper(:clientGroup) and "
                                      "M.Agency_LinkNo=:Agency_LinkNo)")), 1);
        // A branch group replaces the single branch: when branchGroup is given, branchNo is not
        // read.
        if (Has(QStringLiteral("branchGroup")))
            I(AddWhere(QStringLiteral("I.Branch_LinkNo In (Select branch_linkno from Branchgroups where "
                                      "groups_linkno=:branchGroup and Agency_LinkNo=:Agency_LinkNo)")), 1);
        else
            I(AddParamWhere(QStringLiteral("I.Branch_LinkNo"), QStringLiteral("branchNo"), 0), 1);
        if (Has(QStringLiteral("insideAgentNo"))) {
            // Exists tests for an agent row without joining it, so an invoice with two matching
            // rows still appears once. The %1 slot takes an optional filter on the action. The +0
            // turns Agent_LinkNo into an expression, which generally keeps a plain index on it
            // from being used and leaves the lookup to Invoice_LinkNo.
            static const QString inside = QStringLiteral(
                "Exists (Select AgentBkgNo From AgentBkg Where Agent_LinkNo+0=:insideAgentNo And AgentStatus_LinkCode='I'%1 "
                "And Invoice_LinkNo=I.InvoiceNo)");
            switch (Has(QStringLiteral("agentAction")) ? GetParamAsInteger(QStringLiteral("agentAction")) : 0) {
            case 0: AddWhere(inside.arg(QString())); break;
            case 1: AddWhere(inside.arg(QStringLiteral(" And Action_LinkCode='B'"))); break;
            case 2: AddWhere(inside.arg(QStringLiteral(" And Action_LinkCode='T'"))); break;
            default: break;
            }
        }
        if (Has(QStringLiteral("outsideAgentNo")))
            AddWhere(QStringLiteral("Exists (Select AgentBkgNo+0 From AgentBkg Where Agent_LinkNo+0=:outsideAgentNo And "
                                    "AgentStatus_LinkCode='O' And Invoice_LinkNo=I.InvoiceNo)"));
        switch (Int(QStringLiteral("clientType"))) {
        case 1: AddWhere(QStringLiteral("P.ProfileType_LinkCode='I'")); break;
        case 2: AddWhere(QStringLiteral("P.ProfileType_LinkCode='C'")); break;
        default: break;
        }
        // Only a range closed at both ends earns weight. An open range, such as departures from a
        // date onwards, still needs Booking but may match too many rows to be a good starting
        // point.
        const bool departBoth = Has(QStringLiteral("departDateFrom")) && Has(QStringLiteral("departDateTo"));
        B(AddDateRangeWhere(QStringLiteral("B.DepartDate"), QStringLiteral("departDateFrom"), QStringLiteral("departDateTo")),
          departBoth ? 2 : 0);
        const bool returnBoth = Has(QStringLiteral("returnDateFrom")) && Has(QStringLiteral("returnDateTo"));
        B(AddDateRangeWhere(QStringLiteral("B.ReturnDate"), QStringLiteral("returnDateFrom"), QStringLiteral("returnDateTo")),
          returnBoth ? 2 : 0);
        B(AddCompare(QStringLiteral("B.StartingTicketNo"), QStringLiteral("ticketNo"), SQLProcs::scStartingWith, true), 2);
        B(AddCompare(QStringLiteral("B.OrigTicketNo"), QStringLiteral("origTicketNo"), SQLProcs::scStartingWith, true), 2);
        B(AddCompare(QStringLiteral("B.ConfirmNo"), QStringLiteral("confirmNo"), SQLProcs::scStartingWith, true), 2);
        AddTicketConfirmWhere();
        {
            const int combo = ComboOf(QStringLiteral("passengerNameCombo"));
            // A blank test is also true for an invoice with no booking at all, because a left join
            // fills B with nulls. Requiring a BookingNo keeps only real bookings whose passenger
            // name is blank.
            if (B(AddCompare(QStringLiteral("B.PassengerNameUpper"), QStringLiteral("passengerName"), combo, true), 2) &&
                combo == SQLProcs::scBlank)
                AddWhere(QStringLiteral("B.BookingNo Is Not Null"));
        }
        if (Has(QStringLiteral("vendorNo")))
            B(AddParamWhere(QStringLiteral("B.Vendor_LinkNo"), QStringLiteral("vendorNo"), 1), 2);
        else if (HasText(QStringLiteral("vendorGroup")))
            B(AddWhere(QStringLiteral("B.Vendor_LinkNo In (Select M.Profile_LinkNo From Marketing M Where "
                                      "M.MarketingType_LinkNo=1 And M.MarketingValue=Upper(:vendorGroup) and "
                                      "M.Agency_LinkNo=:Agency_LinkNo)")), 1);
        B(AddListParamWhere(QStringLiteral("B.SubmitTo_LinkCode"), QStringLiteral("submitTo"), QString(), false, true, true));
        // travelType wins over travelCategory. A category is not stored on the booking, so it is
        // turned into the agency's travel types of that category by a subselect.
        if (HasText(QStringLiteral("travelType"))) {
            B(AddNumberListWhere(QStringLiteral("B.TravelType_LinkNo"), QStringLiteral("travelType")));
        } else if (HasText(QStringLiteral("travelCategory"))) {
            // The categories are bound values, checked as numbers.
            int count = 0;
            QString set;
            GetListParamAsSQLSet(QStringLiteral("travelCategory"), count, set, true);
            if (count > 0)
                B(AddWhere(QStringLiteral("B.TravelType_LinkNo in ( select traveltypeno from traveltype where "
                                          "travelcategory_linkno in ") + set + QStringLiteral(" and agency_linkno=:Agency_LinkNo )")));
        }
        if (AddCompare(QStringLiteral("I.Remarks"), QStringLiteral("remarks"), ComboOf(QStringLiteral("remarksCombo")), false, true))
            InvoiceLevelQuery = true;
        AddCompare(QStringLiteral("I.AccountingRemarks"), QStringLiteral("accountingRemarks"),
                   ComboOf(QStringLiteral("accountingRemarksCombo")), false);
        B(AddCompare(QStringLiteral("B.ClientRemarks"), QStringLiteral("clientRemarks"), ComboOf(QStringLiteral("clientRemarksCombo")), false));
        B(AddCompare(QStringLiteral("B.VendorRemarks"), QStringLiteral("vendorRemarks"), ComboOf(QStringLiteral("vendorRemarksCombo")), false));
        B(AddNumberListWhere(QStringLiteral("B.TicketType_LinkNo"), QStringLiteral("ticketType")));
        // Both ends are required; a minimum or maximum alone adds no condition.
        if (Has(QStringLiteral("totalFareMin")) && Has(QStringLiteral("totalFareMax")))
            B(AddIntRangeWhere(QStringLiteral("B.TotalFare"), QStringLiteral("totalFareMin"), QStringLiteral("totalFareMax")));
        I(AddParamWhere(QStringLiteral("I.HomeHost_LinkNo"), QStringLiteral("homeNo"), 1), 2);
        I(AddParamWhere(QStringLiteral("I.ARC_LinkNo"), QStringLiteral("ARCBSPNo"), 1), 2);
        B(AddParamWhere(QStringLiteral("B.HomeHost_LinkNo"), QStringLiteral("hostNo"), 1), 2);
        if (Has(QStringLiteral("QMPInvoice")) && GetParamAsBoolean(QStringLiteral("QMPInvoice")))
            B(AddWhere(QStringLiteral("B.Reservation_LinkNo Is Not Null")));
        // The second condition goes through B and so sets BookingLevelQuery. That leads
        // PrepareQuery to the branch that puts ResCardReservation in the FROM clause as RCR,
        // without which the first condition would name an unknown alias.
        if (AddParamWhere(QStringLiteral("RCR.ResCard_LinkNo"), QStringLiteral("resCardNo"), 1))
            B(AddWhere(QStringLiteral("B.submitto_linkcode in ('A','S','C')")));
        if (HasText(QStringLiteral("department")))
            B(AddWhere(QStringLiteral("B.PassengerDeptUpper = Upper(:department)")), 2);
        // These two refer to CP, which PrepareQuery joins when either city has text.
        AddOperatorParamWhere(QStringLiteral("CP.DepartCity"), QStringLiteral("departCity"), QStringLiteral("="), false);
        AddOperatorParamWhere(QStringLiteral("CP.ArriveCity"), QStringLiteral("arriveCity"), QStringLiteral("="), false);
        AddOperatorParamWhere(QStringLiteral("i.RecordLocator"), QStringLiteral("recordLocator"), QStringLiteral("="), true);
        // Has three states: not given adds nothing, true asks for at least one attachment, and
        // false puts "not" in front to ask for none.
        if (Has(QStringLiteral("hasAttachments")))
            AddWhere(QStringLiteral("%1exists (select * from attachmentinvoice ai where ai.invoice_linkno=i.invoiceno)")
                         .arg(GetParamAsBoolean(QStringLiteral("hasAttachments")) ? QString() : QStringLiteral("not ")));
        I(AddParamWhere(QStringLiteral("P.PrimaryAgent_LinkNo"), QStringLiteral("profilePrimaryAgent"), 1), 2);

        // The filter and the agentNo condition below apply to the same QMWAB row. If agents 5 and
        // 8 are allowed and agentNo is 9, no row can meet both and the result is empty.
        if (OwnResCardsRule()) {
            // The allowed agents are numbers, bound as values.
            QVariantList agents;
            for (const QString &a : ServerSQL::SplitList(dm.QMUserPermissions().AgentsAllowedCommaText())) {
                bool ok = false;
                const qint64 n = a.toLongLong(&ok);
                if (ok)
                    agents << n;
            }
            // Entries that are not numbers were dropped above. If no agent remains, 1=0 returns no
            // rows; leaving the condition out instead would show the invoices of every agent.
            B(AddWhere(agents.isEmpty() ? QStringLiteral("1=0")
                                        : ServerSQL::BoundValueList(QStringLiteral("QMWAB.AGENT_LINKNO"),
                                                                    QStringLiteral("AGENTS_OWN"), agents, GeneratedParams)));
        }
        B(AddParamWhere(QStringLiteral("QMWAB.Agent_LinkNo"), QStringLiteral("agentNo"), 1), 1);
        B(AddListParamWhere(QStringLiteral("B.ClientPayStatus_LinkCode"), QStringLiteral("clientPayStatus"), QString(), false, true, true));
        B(AddListParamWhere(QStringLiteral("B.VendorPayStatus_LinkCode"), QStringLiteral("vendorPayStatus"), QString(), false, true, true));
        // While a chunked run is in progress the list must not be loaded again, since loading
        // clears it and would disturb the run's place in it. Outside such a run it is loaded here,
        // so the chunk condition has numbers to work with.
        if (Has(QStringLiteral("bookingNo"))) {
            // A parent search's key list runs PrepareQuery alone, without BeforeRunQuery.
            if (!BookingRecNos.Running())
                LoadBookingRecNos();
            BookingLevelQuery = true;
            BookingLevelIndexedQuery += 1;
            BookingRecNos.AddNextChunkWhere(*this, QStringLiteral("B.BookingNo"));
        }
    }
    // P.Name is valid only when Profile is joined as P, which PrepareQuery does for a nonzero
    // clientType. Otherwise the name comes from a subselect with its own P, which needs no join
    // and also works if P happens to be joined for the primary agent.
    TVeskoFieldDef *name = VeskoFieldDefs().FindField(QStringLiteral("name"));
    if (name)
        name->SetSQL(Int(QStringLiteral("clientType")) != 0
                         ? QStringLiteral("P.Name")
                         : QStringLiteral("(select P.Name from Profile P where P.ProfileNo=I.Client_LinkNo)"));
}

// Adds a test on the invoice's or booking's UDID rows, with Link supplying the condition that ties
// them to the outer query. A blank search asks that no such row exists, rather than comparing a
// stored value. For number 5 and a value comparison, the result is an Exists with the comparison,
// UDidNo=:UDIDSel and Link joined by And.
void TdmServerInvoiceQuery::AddUDIDWhere(const QString &Link)
{
    const int cond = ComboOf(QStringLiteral("UDIDCond"));
    if (cond <= 0)
        return;
    // The trailing And lets the comparison stand in front of the next condition; when the text is
    // empty nothing is added and the SQL still reads correctly.
    QString t = BuildStringCompareSQL(QStringLiteral("UDID"), QStringLiteral("UDIDVal"), false, true, false, cond);
    if (!t.isEmpty())
        t += QStringLiteral(" And ");
    if (Int(QStringLiteral("UDIDSel")) >= 1) {
        AddWhere(cond == SQLProcs::scBlank
                     ? QStringLiteral("Not Exists (Select * From UDIDS Where UDidNo=:UDIDSel And %1)").arg(Link)
                     : QStringLiteral("Exists (Select * From UDIDS Where %1UDidNo=:UDIDSel And %2)").arg(t, Link));
    } else {
        // Without a UDID number, any row of the linked record may match. The two-argument arg()
        // fills both slots in one pass, so a percent sign inside the comparison text is not taken
        // for a placeholder.
        AddWhere(cond == SQLProcs::scBlank ? QStringLiteral("Not Exists (Select * From UDIDS Where %1)").arg(Link)
                                           : QStringLiteral("Exists (Select * From UDIDS Where %1%2)").arg(t, Link));
    }
}

// Inner joins are written before left joins, whatever order they were collected in. A join placed
// in JoinSQL may therefore refer only to the FROM table or to an earlier entry of JoinSQL, not to
// an alias that a left join brings in. The lists are emptied afterwards so the next query starts
// afresh.
QString TdmServerInvoiceQuery::SelectFromLists()
{
    QString sql;
    GenerateSelectSQL((FromSQL + JoinSQL + LeftJoinSQL).join(QStringLiteral("\r\n")), nullptr, sql);
    FromSQL.clear();
    JoinSQL.clear();
    LeftJoinSQL.clear();
    return sql;
}

// Chooses the FROM table from what InitQuery recorded, then adds the joins that the conditions
// rely on. The base call comes first, as the flags and weights must be set before they are read
// here.
QString TdmServerInvoiceQuery::PrepareQuery()
{
    TdmServerBaseQuery::PrepareQuery();
    FromSQL.clear();
    JoinSQL.clear();
    LeftJoinSQL.clear();
    // Repeats the precedence of InitQuery: a payment number comes before an agent payment number,
    // and either one sets aside the lookup by invoice number below.
    const bool byPayment = Int(QStringLiteral("paymentNo")) >= 1;
    const bool byAgentPayment = !byPayment && Int(QStringLiteral("agentPaymentNo")) >= 1;
    if (!byPayment && !byAgentPayment) {
        if (Has(QStringLiteral("recNo"))) {
            // The 999 far exceeds what the ordinary conditions add, so an invoice key decides the
            // matter: combined with a ticket number it is 999 against 2 and the query starts from
            // Invoice.
            if (AddWhere(QStringLiteral("I.InvoiceNo=:recNo")))
                InvoiceLevelIndexedQuery += 999;
        } else if (HasText(QStringLiteral("invoiceRecNo"))) {
            // A list of invoice numbers, each bound.
            if (AddNumberListWhere(QStringLiteral("I.InvoiceNo"), QStringLiteral("invoiceRecNo")))
                InvoiceLevelIndexedQuery += 999;
        }
    }
    // These are the cases where joined rows can repeat an invoice. One with three matching
    // bookings would be listed three times without DISTINCT.
    const bool needsDistinct = BookingLevelQuery || Has(QStringLiteral("agentNo")) || byPayment || byAgentPayment ||
                               Has(QStringLiteral("resCardNo")) || HasText(QStringLiteral("clientPayStatus")) ||
                               HasText(QStringLiteral("vendorPayStatus")) || HasText(QStringLiteral("departCity")) ||
                               HasText(QStringLiteral("arriveCity"));
    if (needsDistinct) {
        // A request for a single row with no starting row cannot show duplicates, so DISTINCT is
        // skipped there. Paging needs it even for one row, because repeated invoices would shift
        // the row positions.
        if (Has(QStringLiteral("StartingRow")))
            SetSelectDistinct(true);
        else
            SetSelectDistinct(Int(QStringLiteral("RowCount")) != 1);
    }
    // Each flag says that the table is reached by a left join, so its columns may be null and its
    // alias exists only after the left joins. Both start as true and are cleared where the table
    // is in the FROM clause or inner joined. The later joins to P, QMWAB and CP depend on them.
    BookingLeftJoin = true;
    InvoiceLeftJoin = true;
    const bool agentJoin = Has(QStringLiteral("agentNo")) || OwnResCardsRule();
    bool bookingJoined = BookingLevelQuery;
    if (byPayment) {
        // Starts from the payment lines, as the one selective condition is on PD. The agency
        // filter is placed on PD too, since Invoice is only left joined here.
        FromSQL << QStringLiteral("PayDtl PD");
        LeftJoinSQL << QStringLiteral("Left Join Invoice I On PD.Invoice_LinkNo=I.InvoiceNo");
        // The agent-booking join names the booking: join it when that join comes.
        if (BookingLevelQuery || agentJoin)
            LeftJoinSQL << QStringLiteral("Left Join Booking B On B.Invoice_LinkNo=I.InvoiceNo");
        bookingJoined = BookingLevelQuery || agentJoin;
        AddWhere(QStringLiteral("PD.Agency_LinkNo=:Agency_LinkNo"));
    } else if (byAgentPayment) {
        // The same layout as for a payment, with agent rows as the starting table. ABP is a
        // separate use of AgentBkg from QMWAB, so the two can appear together.
        FromSQL << QStringLiteral("AgentBkg ABP");
        LeftJoinSQL << QStringLiteral("Left Join Invoice I On ABP.Invoice_LinkNo=I.InvoiceNo");
        if (BookingLevelQuery || agentJoin)
            LeftJoinSQL << QStringLiteral("Left Join Booking B On B.Invoice_LinkNo=I.InvoiceNo");
        bookingJoined = BookingLevelQuery || agentJoin;
        AddWhere(QStringLiteral("ABP.Agency_LinkNo=:Agency_LinkNo"));
    } else if (BookingLevelQuery) {
        if (Int(QStringLiteral("resCardNo")) >= 1) {
            // Goes from the card's reservations to bookings and then to invoices. Both flags stay
            // true, so the agency filter is set on RCR and not on B or I.
            FromSQL << QStringLiteral("ResCardReservation RCR ");
            LeftJoinSQL << QStringLiteral("Left Join Booking B On RCR.ReservationNo=B.Reservation_linkno")
                        << QStringLiteral("Left Join Invoice I On B.Invoice_LinkNo=I.InvoiceNo");
            AddWhere(QStringLiteral("RCR.Agency_LinkNo=:Agency_LinkNo"));
        } else if (BookingLevelIndexedQuery < InvoiceLevelIndexedQuery) {
            // The invoice conditions weigh more, for example a client number (4) against a ticket
            // number (2), so Invoice is read first and Booking is looked up from it.
            FromSQL << QStringLiteral("Invoice I");
            LeftJoinSQL << QStringLiteral("Left Join Booking B On B.Invoice_LinkNo=I.InvoiceNo");
            InvoiceLeftJoin = false;
        } else if (InvoiceLevelIndexedQuery < BookingLevelIndexedQuery) {
            // The reverse case, for example a ticket number (2) against a branch (1): Booking is
            // read first and leads to its invoice.
            FromSQL << QStringLiteral("Booking B");
            LeftJoinSQL << QStringLiteral("Left Join Invoice I On B.Invoice_LinkNo=I.InvoiceNo");
            BookingLeftJoin = false;
        } else {
            // On equal weights neither side is preferred. An inner join leaves the database free
            // to choose the order, and as neither table is left joined, the agency filter below is
            // applied to both.
            FromSQL << QStringLiteral("Invoice I");
            JoinSQL << QStringLiteral("Join Booking B On B.Invoice_LinkNo=I.InvoiceNo");
            InvoiceLeftJoin = false;
            BookingLeftJoin = false;
        }
        if (!InvoiceLeftJoin)
            AddWhere(QStringLiteral("I.Agency_LinkNo=:Agency_LinkNo"));
        if (!BookingLeftJoin)
            AddWhere(QStringLiteral("B.Agency_LinkNo=:Agency_LinkNo"));
    } else {
        // No condition refers to Booking, so it is joined only if the agent rows need it, because
        // QMWAB is linked by booking number.
        FromSQL << QStringLiteral("Invoice I");
        InvoiceLeftJoin = false;
        AddWhere(QStringLiteral("I.Agency_LinkNo=:Agency_LinkNo"));
        if (agentJoin) {
            LeftJoinSQL << QStringLiteral("Left Join Booking B On B.Invoice_LinkNo=I.InvoiceNo");
            bookingJoined = true;
        }
    }
    if (Has(QStringLiteral("profilePrimaryAgent")) || Int(QStringLiteral("clientType")) != 0)
        (InvoiceLeftJoin ? LeftJoinSQL : JoinSQL)
            << (InvoiceLeftJoin ? QStringLiteral("left join Profile P on P.ProfileNo=I.Client_LinkNo ")
                                : QStringLiteral("join Profile P on P.ProfileNo=I.Client_LinkNo "));
    // The same rule applied to B: the agent rows join as a left join exactly when Booking does,
    // which keeps them after it in the text.
    if (agentJoin && bookingJoined)
        (BookingLeftJoin ? LeftJoinSQL : JoinSQL)
            << (BookingLeftJoin ? QStringLiteral("LEFT JOIN AGENTBKG QMWAB ON QMWAB.BOOKING_LINKNO=B.BOOKINGNO")
                                : QStringLiteral("JOIN AGENTBKG QMWAB ON QMWAB.BOOKING_LINKNO=B.BOOKINGNO"));
    if (HasText(QStringLiteral("departCity")) || HasText(QStringLiteral("arriveCity"))) {
        // With Booking in the FROM clause or inner joined, B is already known when this join is
        // written, so the city pairs can be tied directly to the booking.
        if (BookingLevelQuery && !BookingLeftJoin) {
            JoinSQL << QStringLiteral("Join CityPair CP on CP.Booking_LinkNo=B.BookingNo");
            AddWhere(QStringLiteral("CP.Agency_LinkNo=B.Agency_LinkNo"));
        } else {
            // When Invoice leads and Booking is left joined, B is not yet known at this point. The
            // city pair is therefore joined by invoice, and the link to the booking is moved to
            // WHERE, so that the city and the booking conditions hold for the same booking.
            JoinSQL << QStringLiteral("Join CityPair CP on CP.Invoice_LinkNo=I.InvoiceNo");
            AddWhere(QStringLiteral("CP.Agency_LinkNo=I.Agency_LinkNo"));
            if (BookingLevelQuery)
                AddWhere(QStringLiteral("B.BookingNo=CP.Booking_LinkNo"));
        }
    }
    if (Has(QStringLiteral("flightNo")))
        AddWhere(QStringLiteral("Exists (Select * from Segments Where FlightNo=:flightNo And Invoice_LinkNo=I.InvoiceNo)"));
    AddUDIDWhere(QStringLiteral("Invoice_LinkNo=I.InvoiceNo"));
    return SelectFromLists();
}

// Fills BookingRecNos before RunQuery hands it the work; the base result is passed on unchanged.
bool TdmServerInvoiceQuery::BeforeRunQuery()
{
    const bool result = TdmServerBaseQuery::BeforeRunQuery();
    LoadBookingRecNos();
    return result;
}

// Clears first, so numbers from an earlier search do not remain when bookingNo is now absent.
// Empty items are skipped and spaces trimmed: "12,, 15" gives 12 and 15. An item that is not a
// number throws, and so does one made only of spaces, since it is not empty until trimmed.
void TdmServerInvoiceQuery::LoadBookingRecNos()
{
    BookingRecNos.Clear();
    if (Has(QStringLiteral("bookingNo"))) {
        // Booking numbers are 64-bit keys; anything else is refused.
        for (const QString &item : GetParamAsString(QStringLiteral("bookingNo")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const qint64 n = item.trimmed().toLongLong(&ok);
            if (!ok)
                throw Exception(QStringLiteral("Invalid Integer Format: ") + item.trimmed());
            BookingRecNos.List.push_back(n);
        }
    }
}

// The base run is passed in as a callable, so BookingRecNos controls when it is executed, and the
// key field goes with it for merging the chunk results. The list must already be loaded.
void TdmServerInvoiceQuery::RunQuery()
{
    BookingRecNos.Run(*this, [this] { TdmServerBaseQuery::RunQuery(); }, MergeKeyField());
}

// With bookingNo present, Inherited is passed on as true even if the caller gave false; otherwise
// the caller's choice stands.
void TdmServerInvoiceQuery::RunQueryJSON(bool Inherited, QString &JSON)
{
    // The chunked runs need the dataset path.
    TdmServerBaseQuery::RunQueryJSON(Inherited || Has(QStringLiteral("bookingNo")), JSON);
}

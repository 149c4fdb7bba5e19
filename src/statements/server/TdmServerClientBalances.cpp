/*
 * Lists clients with what they owe on open invoices, split by age into four totals, next to their
 * unapplied credit, for today or an earlier day. A summary is computed by one statement that
 * RunSummary builds from open items; other runs load client, invoice and amount rows into
 * m_mainCDSQuery, and FoldClients adds them up there. For an earlier day, payments dated after it
 * are undone. GetClientBalanceTotals sums the same kinds of items for the whole agency. A rule for
 * open items is therefore written in three places, which have to change together.
 */
#include "statements/server/TdmServerClientBalances.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/dataset/Field.h"
#include "statements/server/TBalanceAging.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerClientBalances)

namespace
{

// The client's columns; Phone as a sub-select, or from the join PC where
// the query groups.
QString ClientColumns(bool PhoneJoin)
{
    // With PhoneJoin the phone is read from PC, an alias that only ClientJoins(true) brings in, so
    // both helpers must get the same flag. The grouped queries need it that way because
    // kGroupClient can then name the phone as a plain column.
    return QStringLiteral("P.ProfileNo, P.ProfileType_LinkCode, P.Name, P.InterfaceID, P.CreditLimit, "
                          "P.UnappliedBalance, %1 Phone, PPA.ProfileNo AgentNo, PPA.Name AgentName, "
                          "PPA.InterfaceID AgentID")
        .arg(PhoneJoin ? QStringLiteral("PC.CommValue") : QStringLiteral("%PrimaryPhoneSubSelect(P, ProfileNo)%"));
}
QString ClientJoins(bool PhoneJoin)
{
    // The text starts with a blank because callers append it directly to a table alias or a join
    // condition. Left joins keep clients that have no primary agent or no phone.
    QString joins = QStringLiteral(" left join Profile PPA on PPA.ProfileNo=P.PrimaryAgent_LinkNo");
    if (PhoneJoin)
        joins += QStringLiteral(" left join %PrimaryPhoneJoin(Profile, ProfileNo, P, PC)%");
    return joins;
}
QString InvoiceColumns(bool WithRemarks)
{
    QString cols = QStringLiteral("I.InvoiceNumber, I.IssueDate, I.Branch_LinkNo, I.InvoiceType_LinkCode, I.InvoiceNo, "
                                  "I.InvoiceGroup, PA.ProfileNo InvoiceAgentNo, PA.Name InvoiceAgentName, "
                                  "PA.InterfaceID InvoiceAgentID");
    // The grouped query does without Remarks, since kGroupInvoice does not group by it; that
    // caller also has to name Remarks among its excluded columns.
    if (WithRemarks)
        cols += QStringLiteral(", I.Remarks");
    return cols;
}
// The agent of the invoice's first agent booking.
const QString kInvoiceAgentJoin = QStringLiteral(
    " left join Profile PA on PA.ProfileNo=(select AB.Agent_LinkNo from AgentBkg AB where AB.AgentBkgNo="
    "(select min(AB2.AgentBkgNo) from AgentBkg AB2 where AB2.Invoice_LinkNo=I.InvoiceNo))");
// Has to name each plain column of ClientColumns(true), as kGroupInvoice does for
// InvoiceColumns(false). A column added to one of those helpers and not to its group list makes
// the grouped statements invalid.
const QString kGroupClient = QStringLiteral(
    "P.ProfileNo, P.ProfileType_LinkCode, P.Name, P.InterfaceID, P.CreditLimit, P.UnappliedBalance, PC.CommValue, "
    "PPA.ProfileNo, PPA.Name, PPA.InterfaceID");
const QString kGroupInvoice = QStringLiteral(
    "I.InvoiceNumber, I.IssueDate, I.Branch_LinkNo, I.InvoiceType_LinkCode, I.InvoiceNo, I.InvoiceGroup, PA.ProfileNo, "
    "PA.Name, PA.InterfaceID");
// An invoice-level pay detail carries no booking.
const QString kInvoiceLevel = QStringLiteral("(PD.Booking_LinkNo is null or PD.Booking_LinkNo=0)");

// The client columns the module fills itself.
const QString kFilled = QStringLiteral("ProfileTypeNo,InvoiceTotal,InvoiceTotal2,InvoiceTotal3,InvoiceTotal4,"
                                       "CreditLimitProximity");
QString Excluding(const QString &Also = QString())
{
    // The result is the comma list of columns a query does not deliver. With InvoiceAmt given, it
    // is the six filled columns followed by InvoiceAmt. Callers add BookingNo and PassengerName
    // where an amount belongs to the invoice as a whole.
    return Also.isEmpty() ? kFilled : kFilled + QLatin1Char(',') + Also;
}

// Starts with the In so that it can follow either column holding the client number, P.ProfileNo or
// I.Client_LinkNo.
const QString kClientGroupOf = QStringLiteral(
    " In (Select M.Profile_LinkNo From Marketing M Where M.MarketingType_LinkNo=1 And "
    "M.MarketingValue=Upper(:ClientGroup) and M.Agency_LinkNo=:AgencyNo)");
} // namespace

// Declares three nested levels, client, invoice and amount line, which the loading queries fill
// and FoldClients walks. The fields flagged as calculated have no column in those queries:
// FoldClients sets them, or RunSummary does from its own statement.
void TdmServerClientBalances::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseBalances::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("Profile");
    FieldDefs.TableAlias = QStringLiteral("P");
    FieldDefs.Flags.Include(tdfReadOnly);
    const TVeskoFieldFlagsSet calc{tffCalculated};
    FieldDefs.Add(QStringLiteral("ProfileNo"), ftLargeint)->Flags.Include(tffPKField);
    FieldDefs.AddString(QStringLiteral("Name"), 150);
    FieldDefs.AddString(QStringLiteral("AgentID"), 20);
    FieldDefs.AddString(QStringLiteral("AgentName"), 150);
    FieldDefs.Add(QStringLiteral("AgentNo"), ftLargeint);
    FieldDefs.AddString(QStringLiteral("ProfileType_LinkCode"), 1);
    FieldDefs.Add(QStringLiteral("ProfileTypeNo"), ftInteger, calc);
    FieldDefs.AddString(QStringLiteral("Phone"), 40);
    FieldDefs.AddString(QStringLiteral("InterfaceID"), 20);
    FieldDefs.Add(QStringLiteral("CreditLimit"), ftCurrency);
    for (const char *bucket : {"InvoiceTotal", "InvoiceTotal2", "InvoiceTotal3", "InvoiceTotal4"})
        FieldDefs.Add(QString::fromLatin1(bucket), ftCurrency, calc);
    FieldDefs.Add(QStringLiteral("UnappliedBalance"), ftCurrency);
    FieldDefs.Add(QStringLiteral("CreditLimitProximity"), ftCurrency, calc);
    TVeskoFieldDefs &invoices = *FieldDefs.AddChild(QStringLiteral("Invoice"));
    invoices.Add(QStringLiteral("InvoiceNo"), ftLargeint)->Flags.Include(tffPKField);
    invoices.Add(QStringLiteral("IssueDate"), ftDateTime);
    invoices.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    invoices.Add(QStringLiteral("Branch_LinkNo"), ftInteger);
    invoices.AddString(QStringLiteral("InvoiceType_LinkCode"), 1);
    // The loading queries do not deliver this one either, though it is not flagged as calculated.
    // FoldClients sets it to the sum of the invoice's amount lines.
    invoices.Add(QStringLiteral("InvoiceAmt"), ftCurrency);
    invoices.AddString(QStringLiteral("InvoiceGroup"), 128);
    invoices.AddString(QStringLiteral("InvoiceAgentID"), 20);
    invoices.AddString(QStringLiteral("InvoiceAgentName"), 150);
    invoices.Add(QStringLiteral("InvoiceAgentNo"), ftLargeint);
    invoices.Add(QStringLiteral("Remarks"), ftMemo);
    // A line is not always a booking: part payments come in as lines with a negative BookingAmt
    // and with neither BookingNo nor PassengerName. Unlike the two levels above, this one has no
    // key field.
    TVeskoFieldDefs &amounts = *invoices.AddChild(QStringLiteral("Booking"));
    amounts.Add(QStringLiteral("BookingNo"), ftLargeint);
    amounts.AddString(QStringLiteral("PassengerName"), 80);
    amounts.Add(QStringLiteral("BookingAmt"), ftCurrency);
}

void TdmServerClientBalances::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseBalances::AddParamDefs(Params, NoChildDefs);
    Params.AddDate(QStringLiteral("AsOfDate"));
    // The branch check list's values and its In (7) or Not In (8).
    Params.AddString(QStringLiteral("BranchList"));
    Params.AddInteger(QStringLiteral("BranchListCompare"));
    Params.AddLargeInt(QStringLiteral("ClientNo"));
    Params.AddString(QStringLiteral("ClientGroup"));
    Params.AddLargeInt(QStringLiteral("BranchGroup"));
    // Format 0 asks for summary lines, and Aging 0 puts all amounts into the first total. Two
    // values of SortBy change what is computed here: 2, the agent, keeps a summary on the way
    // through the invoice rows, and 3 has CreditLimitProximity filled.
    Params.AddInteger(QStringLiteral("Format"));
    Params.AddInteger(QStringLiteral("Aging"));
    Params.AddInteger(QStringLiteral("SortBy"));
}

// Borrows WhereSQL to collect the parts and empties it before and after, so that nothing carries
// over into InvoiceCondition or a later query. A client number wins over a client group. The
// result is either empty or starts with "and", so it can be appended to a where clause that
// already has a condition. It has no branch part, because it serves the queries on clients and
// their credit, which read no invoices.
QString TdmServerClientBalances::ClientCondition()
{
    WhereSQL.clear();
    if (!IsParamNull(QStringLiteral("ClientNo")))
        AddWhere(QStringLiteral("P.ProfileNo=:ClientNo"));
    else if (!GetParamAsString(QStringLiteral("ClientGroup")).isEmpty())
        AddWhere(QStringLiteral("P.ProfileNo") + kClientGroupOf);
    const QString condition = SQLProcs::JoinConditions(WhereSQL, QStringLiteral("AND"));
    WhereSQL.clear();
    return condition.isEmpty() ? QString() : QStringLiteral(" and ") + condition;
}

// The counterpart of ClientCondition for queries that read invoices under the alias I, with the
// branch selection added. AddBranchWhere writes into WhereSQL, so it has to come after the first
// clear.
QString TdmServerClientBalances::InvoiceCondition()
{
    WhereSQL.clear();
    AddBranchWhere();
    if (!IsParamNull(QStringLiteral("ClientNo")))
        AddWhere(QStringLiteral("I.Client_LinkNo=:ClientNo"));
    else if (!GetParamAsString(QStringLiteral("ClientGroup")).isEmpty())
        AddWhere(QStringLiteral("I.Client_LinkNo") + kClientGroupOf);
    const QString condition = SQLProcs::JoinConditions(WhereSQL, QStringLiteral("AND"));
    WhereSQL.clear();
    return condition.isEmpty() ? QString() : QStringLiteral(" and ") + condition;
}

// The conditions and the day are prepared before the way is chosen, since both ways use them. The
// detailed way runs one query per kind of open item, each giving signed amount lines, so that the
// balance of an invoice is the plain sum of its lines: bookings of 300 and 200 with a part payment
// of 150 give 350.
void TdmServerClientBalances::RunQuery()
{
    PrepareQuery();
    const QString clientCond = ClientCondition();
    const QString invoiceCond = InvoiceCondition();
    const bool asOf = !IsParamNull(QStringLiteral("AsOfDate"));
    // Without AsOfDate, today still serves as the day from which ages are counted, but asOf stays
    // false, so no later payments are undone.
    const QDate asOfDate = asOf ? GetParamAsDateTime(QStringLiteral("AsOfDate")).date() : TBalanceAging::Today();
    // Has to precede the queries that compare PaymentDate with :AsOfNext. A payment at 16:00 on
    // the as-of day itself is before that moment and so counts as made.
    SetAsOfNext(asOfDate);
    const bool allowCancel = !IsParamNull(QStringLiteral("allowCancel")) && GetParamAsBoolean(QStringLiteral("allowCancel"));
    if (SummaryRun()) {
        RunSummary(clientCond, invoiceCond, asOf, asOfDate, allowCancel);
        return;
    }

    const QString key = QStringLiteral("ProfileNo");
    // Names the levels under a client: invoices, told apart by InvoiceNo, and below them the
    // amount lines, which have no key.
    const QStringList invoiceLevels{QStringLiteral("Invoice,InvoiceNo"), QStringLiteral("Booking")};
    const QString clientCols = ClientColumns(false), clientJoins = ClientJoins(false);
    const QString invoiceCols = InvoiceColumns(true);

    // Clients with unapplied credit.
    RunMasterDetailQuery(QStringLiteral("Select %1 from Profile P%2 where P.Agency_LinkNo=:AgencyNo and "
                                        "P.UnappliedBalance<>0 and P.ProfileType_LinkCode In ('I','C')%3")
                             .arg(clientCols, clientJoins, clientCond),
                         key, {}, Excluding(), allowCancel, true);

    // Open bookings (issued by the day when a day is given).
    const QString openBookings =
        QStringLiteral("Select %1, %2, B.BookingNo, B.PassengerName, B.TotalFare BookingAmt from Booking B "
                       "left join Invoice I on I.InvoiceNo=B.Invoice_LinkNo "
                       "left join Profile P on P.ProfileNo=I.Client_LinkNo%3%4 "
                       "where B.Agency_LinkNo=:AgencyNo and I.Agency_LinkNo=:AgencyNo and "
                       "B.ClientPayStatus_LinkCode='O' and B.SubmitTo_LinkCode In ('A','S')%5%6")
            .arg(clientCols, invoiceCols, clientJoins, kInvoiceAgentJoin,
                 asOf ? QStringLiteral(" and I.IssueDate<=:AsOfDate") : QString(), invoiceCond);
    RunMasterDetailQuery(openBookings, key, invoiceLevels, Excluding(QStringLiteral("InvoiceAmt")), allowCancel, true);

    // Stays empty without an as-of day; FoldClients then reads 0 for each client.
    QHash<qint64, qint64> creditTaken;
    // Without a day, the present state is taken as it is. With one, the state at its end is
    // rebuilt: bookings paid later are added back with their full fare, and of the part payments
    // on open invoices those known to be later are not taken off. A booking of 300 issued on the
    // 1st and paid on the 10th may be closed today, yet it counts with 300 as of the 5th.
    if (!asOf) {
        // Part payments of open invoices.
        RunMasterDetailQuery(
            QStringLiteral("Select %1, %2, -I.PartPayAmt BookingAmt from Invoice I "
                           "join Profile P on P.ProfileNo=I.Client_LinkNo%3%4 "
                           "where I.Agency_LinkNo=:AgencyNo and P.Agency_LinkNo=:AgencyNo and "
                           "I.PayStatus_LinkCode='O' and I.PartPayAmt<>0%5")
                .arg(clientCols, invoiceCols, clientJoins, kInvoiceAgentJoin, invoiceCond),
            key, invoiceLevels, Excluding(QStringLiteral("InvoiceAmt,BookingNo,PassengerName")), allowCancel, true);
    } else {
        // Bookings paid after the day.
        RunMasterDetailQuery(
            QStringLiteral("Select %1, %2, B.BookingNo, B.PassengerName, B.TotalFare BookingAmt from Payment Y "
                           "join PayDtl PD on PD.Payment_LinkNo=Y.PaymentNo "
                           "join Invoice I on I.InvoiceNo=PD.Invoice_LinkNo "
                           "join Booking B on B.BookingNo=PD.Booking_LinkNo "
                           "left join Profile P on P.ProfileNo=I.Client_LinkNo%3%4 "
                           "where Y.Agency_LinkNo=:AgencyNo and I.Agency_LinkNo=:AgencyNo and Y.PaymentDate>=:AsOfNext "
                           "and PD.ProfileType_LinkCode<>'V' and I.IssueDate<=:AsOfDate%5")
                .arg(clientCols, invoiceCols, clientJoins, kInvoiceAgentJoin, invoiceCond),
            key, invoiceLevels, Excluding(QStringLiteral("InvoiceAmt")), allowCancel, true);
        // Invoice-level payments after the day on invoices no longer open.
        RunMasterDetailQuery(
            QStringLiteral("Select %1, %2, cast(I.PartPayAmt+Sum(PD.Amount) as bigint) BookingAmt from Payment Y "
                           "join PayDtl PD on PD.Payment_LinkNo=Y.PaymentNo "
                           "join Invoice I on I.InvoiceNo=PD.Invoice_LinkNo "
                           "left join Profile P on P.ProfileNo=I.Client_LinkNo%3%4 "
                           "where Y.Agency_LinkNo=:AgencyNo and I.Agency_LinkNo=:AgencyNo and Y.PaymentDate>=:AsOfNext "
                           "and PD.ProfileType_LinkCode<>'V' and %5 and I.IssueDate<=:AsOfDate and "
                           "I.PayStatus_LinkCode In ('N','C')%6 "
                           "group by %7, %8, I.PartPayAmt having I.PartPayAmt-Sum(PD.Amount)<>0")
                .arg(ClientColumns(true), InvoiceColumns(false), ClientJoins(true), kInvoiceAgentJoin, kInvoiceLevel,
                     invoiceCond, kGroupClient, kGroupInvoice),
            key, invoiceLevels, Excluding(QStringLiteral("InvoiceAmt,BookingNo,PassengerName,Remarks")), allowCancel, true);
        // Part-paid open invoices: the invoice-level payments made by the day.
        const QString paidByTheDay = QStringLiteral(
            "from PayDtl PD left join Payment Y on Y.PaymentNo=PD.Payment_LinkNo and Y.PaymentDate>=:AsOfNext "
            "where PD.Invoice_LinkNo=I.InvoiceNo and %1 and Y.PaymentNo is null").arg(kInvoiceLevel);
        // Y holds only payments after the day, so "Y.PaymentNo is null" keeps the details that
        // have no such payment. The date test must stay in the join: in the where clause it would
        // contradict the null test and leave nothing. With details of 100 on the 3rd and 50 on the
        // 10th, the line as of the 5th is -100. The exists repeats the same text because a Sum
        // over no rows would give a line with a null amount.
        RunMasterDetailQuery(
            QStringLiteral("Select %1, %2, (select cast(-Sum(PD.Amount) as bigint) %3) BookingAmt from Invoice I "
                           "left join Profile P on P.ProfileNo=I.Client_LinkNo%4%5 "
                           "where I.Agency_LinkNo=:AgencyNo and I.PayStatus_LinkCode='O' and I.IssueDate<=:AsOfDate "
                           "and I.PartPayAmt<>0 and exists (select 1 %3)%6")
                .arg(clientCols, invoiceCols, paidByTheDay, clientJoins, kInvoiceAgentJoin, invoiceCond),
            key, invoiceLevels, Excluding(QStringLiteral("InvoiceAmt,BookingNo,PassengerName")), allowCancel, true);
        // Part-paid open invoices without invoice-level pay details.
        RunMasterDetailQuery(
            QStringLiteral("Select %1, %2, -I.PartPayAmt BookingAmt from Invoice I "
                           "left join Profile P on P.ProfileNo=I.Client_LinkNo%3%4 "
                           "where I.Agency_LinkNo=:AgencyNo and I.PayStatus_LinkCode='O' and I.IssueDate<=:AsOfDate "
                           "and I.PartPayAmt<>0 and not exists (select 1 from PayDtl PD where "
                           "PD.Invoice_LinkNo=I.InvoiceNo and %5)%6")
                .arg(clientCols, invoiceCols, clientJoins, kInvoiceAgentJoin, kInvoiceLevel, invoiceCond),
            key, invoiceLevels, Excluding(QStringLiteral("InvoiceAmt,BookingNo,PassengerName")), allowCancel, true);
        // Unapplied credit taken after the day: the client is listed, its
        // unapplied balance is lowered below.
        const QString taken =
            QStringLiteral("Select %1, cast(Sum(Y.AppExCr) as bigint) CreditTaken from Payment Y "
                           "join Profile P on P.ProfileNo=Y.Profile_LinkNo%2 "
                           "where Y.Agency_LinkNo=:AgencyNo and P.Agency_LinkNo=:AgencyNo and Y.PaymentDate>=:AsOfNext "
                           "and Y.AppExCr<>0 and P.ProfileType_LinkCode In ('I','C')%3 "
                           "group by %4 having Sum(Y.AppExCr)<>0")
                .arg(ClientColumns(true), ClientJoins(true), clientCond, kGroupClient);
        // The statement is run twice. This run brings in clients that may have neither open items
        // nor unapplied credit today; SumsByKey then reads the amount per client that FoldClients
        // subtracts.
        RunMasterDetailQuery(taken, key, {}, Excluding(), allowCancel, true);
        creditTaken = SumsByKey(taken, QStringLiteral("ProfileNo"), QStringLiteral("CreditTaken"));
    }

    const bool branchRestricted = BranchRestricted();
    // Has to come last, since it adds up the lines of all the queries above and removes clients
    // that have nothing to show.
    FoldClients(asOfDate, IsParamNull(QStringLiteral("Aging")) ? 0 : GetParamAsInteger(QStringLiteral("Aging")),
                branchRestricted, !IsParamNull(QStringLiteral("SortBy")) && GetParamAsInteger(QStringLiteral("SortBy")) == 3,
                creditTaken);
}

// Format has to be given and be 0; a null Format takes the detailed way. With SortBy 2 a summary
// also goes through the invoice rows, and with m_summaryInSQL false each run does.
bool TdmServerClientBalances::SummaryRun()
{
    // Summary lines sorted by anything but the agent read no invoice rows.
    return m_summaryInSQL && !IsParamNull(QStringLiteral("Format")) && GetParamAsInteger(QStringLiteral("Format")) == 0 &&
           (IsParamNull(QStringLiteral("SortBy")) || GetParamAsInteger(QStringLiteral("SortBy")) != 2);
}

// Wraps the items in two layers: g sums them per client, and the outer select adds the client's
// own columns. It starts from g, so a client with nothing but unapplied credit appears only
// because RunSummary puts a zero row for it among the items. Such rows have no InvoiceNo, and
// count(x.InvoiceNo) skips nulls, so Items counts the open items alone.
QString TdmServerClientBalances::FirebirdSummarySQL(const QString &Items, const QString &Buckets,
                                                   const QString &FirstAgent, bool Proximity)
{
    // Firebird probes the first agent booking per item, its fastest form.
    const QString grouped =
        QStringLiteral("select x.ClientNo, %1, cast(Sum(x.Taken) as bigint) Taken, count(x.InvoiceNo) Items, "
                       "min(case when exists (select 1 from Profile FA where FA.ProfileNo=%2) then x.InvoiceNo end) "
                       "AgentInvoice from (%3) x group by x.ClientNo")
            .arg(Buckets, FirstAgent.arg(QStringLiteral("x.InvoiceNo")), Items);
    const QString open = QStringLiteral("(g.B1+g.B2+g.B3+g.B4)");
    // A branch selection lists only clients with open items in it.
    const QString keep = BranchRestricted() ? QStringLiteral("g.Items>0")
                                            : QStringLiteral("(g.Items>0 or P.UnappliedBalance-g.Taken<>0)");
    // RunSummary reads these columns by position, so their order is fixed, and
    // CreditLimitProximity must stay last because it is there only on request. FA is joined only
    // where the primary agent PPA is missing; it is the agent of the lowest InvoiceNo that has
    // one. The proximity is the limit less the open amount plus the unapplied credit: with a limit
    // of 1000, 350 open and 50 unapplied it is 1000 - 350 + 50 = 700.
    return QStringLiteral(
               "Select P.ProfileNo, P.ProfileType_LinkCode, P.Name, P.InterfaceID, P.CreditLimit, "
               "case when P.ProfileType_LinkCode='I' then 0 else 1 end ProfileTypeNo, "
               "P.UnappliedBalance-g.Taken UnappliedBalance, %PrimaryPhoneSubSelect(P, ProfileNo)% Phone, "
               "coalesce(PPA.ProfileNo, FA.ProfileNo) AgentNo, "
               "case when PPA.ProfileNo is null then FA.Name else PPA.Name end AgentName, "
               "case when PPA.ProfileNo is null then FA.InterfaceID else PPA.InterfaceID end AgentID, "
               "g.B1 InvoiceTotal, g.B2 InvoiceTotal2, g.B3 InvoiceTotal3, g.B4 InvoiceTotal4%1 "
               "from (%2) g join Profile P on P.ProfileNo=g.ClientNo "
               "left join Profile PPA on PPA.ProfileNo=P.PrimaryAgent_LinkNo "
               "left join Profile FA on PPA.ProfileNo is null and FA.ProfileNo=%3 "
               "where P.Agency_LinkNo=:AgencyNo and %4")
        .arg(Proximity ? QStringLiteral(", P.CreditLimit-%1+P.UnappliedBalance-g.Taken CreditLimitProximity").arg(open)
                       : QString(),
             grouped, FirstAgent.arg(QStringLiteral("g.AgentInvoice")), keep);
}

// Starts from Profile and not from the items, so a client with only unapplied credit comes in
// through the left join and needs no zero row among the items. In return g can be missing for a
// client, which is why its sums are wrapped in coalesce and the filter asks for g.ClientNo where
// the Firebird form asks for a count.
QString TdmServerClientBalances::PostgresSummarySQL(const QString &Items, const QString &Buckets,
                                                   const QString &FirstAgent, const QString &ClientCond, bool AsOf,
                                                   bool Proximity)
{
    // Only the open items are summed per client, each joined once to the
    // first agent booking of its invoice (grouped, so hash-joined rather than
    // probed per item); the unapplied credit and the credit taken after the
    // day come from the client row. So the sums stay one plain aggregate the
    // engine may split over its parallel workers.
    const QString grouped =
        QStringLiteral("select x.ClientNo, %1, min(case when IA.ProfileNo is not null then x.InvoiceNo end) AgentInvoice "
                       "from (%2) x "
                       "left join (select AB2.Invoice_LinkNo, min(AB2.AgentBkgNo) FirstBkgNo from AgentBkg AB2 "
                       "group by AB2.Invoice_LinkNo) FB on FB.Invoice_LinkNo=x.InvoiceNo "
                       "left join AgentBkg IAB on IAB.AgentBkgNo=FB.FirstBkgNo "
                       "left join Profile IA on IA.ProfileNo=IAB.Agent_LinkNo group by x.ClientNo")
            .arg(Buckets, Items);
    // Credit taken after the day lowers the unapplied credit of clients.
    const QString taken =
        AsOf ? QStringLiteral("left join (select Y.Profile_LinkNo ClientNo, cast(Sum(Y.AppExCr) as bigint) Taken "
                              "from Payment Y where Y.Agency_LinkNo=:AgencyNo and Y.PaymentDate>=:AsOfNext and "
                              "Y.AppExCr<>0 group by Y.Profile_LinkNo) t on t.ClientNo=P.ProfileNo and "
                              "P.ProfileType_LinkCode In ('I','C') ")
             : QString();
    // The alias t is joined only with an as-of day, so the expression may name it only then. A
    // client without such payments has no t row, and 0 is subtracted.
    const QString unapplied =
        AsOf ? QStringLiteral("P.UnappliedBalance-coalesce(t.Taken, 0)") : QStringLiteral("P.UnappliedBalance");
    const QString open = QStringLiteral("coalesce(g.B1+g.B2+g.B3+g.B4, 0)");
    // A branch selection lists only clients with open items in it, an
    // unrestricted run also the clients left with unapplied credit.
    const QString keep =
        BranchRestricted()
            ? QStringLiteral("g.ClientNo is not null")
            : QStringLiteral("(g.ClientNo is not null or (P.ProfileType_LinkCode In ('I','C') and %1<>0%2))")
                  .arg(unapplied, ClientCond);
    // The next join follows %4 without a blank, so the text in taken has to end with one.
    // ClientCond limits only the clients listed for their credit, as the items were already
    // limited by the invoice condition. The column order has to stay the same as in
    // FirebirdSummarySQL, because RunSummary reads both results in one loop.
    return QStringLiteral(
               "Select P.ProfileNo, P.ProfileType_LinkCode, P.Name, P.InterfaceID, P.CreditLimit, "
               "case when P.ProfileType_LinkCode='I' then 0 else 1 end ProfileTypeNo, "
               "%1 UnappliedBalance, %PrimaryPhoneSubSelect(P, ProfileNo)% Phone, "
               "coalesce(PPA.ProfileNo, FA.ProfileNo) AgentNo, "
               "case when PPA.ProfileNo is null then FA.Name else PPA.Name end AgentName, "
               "case when PPA.ProfileNo is null then FA.InterfaceID else PPA.InterfaceID end AgentID, "
               "coalesce(g.B1, 0) InvoiceTotal, coalesce(g.B2, 0) InvoiceTotal2, coalesce(g.B3, 0) InvoiceTotal3, "
               "coalesce(g.B4, 0) InvoiceTotal4%2 "
               "from Profile P left join (%3) g on g.ClientNo=P.ProfileNo %4"
               "left join Profile PPA on PPA.ProfileNo=P.PrimaryAgent_LinkNo "
               "left join Profile FA on PPA.ProfileNo is null and FA.ProfileNo=%5 "
               "where P.Agency_LinkNo=:AgencyNo and %6")
        .arg(unapplied,
             Proximity ? QStringLiteral(", P.CreditLimit-%1+%2 CreditLimitProximity").arg(open, unapplied) : QString(),
             grouped, taken, FirstAgent.arg(QStringLiteral("g.AgentInvoice")), keep);
}

// Builds the item list, the age totals and the statement for the engine in use, then copies the
// result into m_mainCDSQuery. FoldClients does not run after it, so the type number, the corrected
// credit, the substitute agent and the choice of clients all have to come out of the SQL.
void TdmServerClientBalances::RunSummary(const QString &ClientCond, const QString &InvoiceCond, bool AsOf,
                                         const QDate &AsOfDate, bool AllowCancel)
{
    const bool postgres = DatabaseDM().DBType() == 1;
    // The open items of the run as (client, invoice, issue date, amount,
    // credit taken after the day): the same sources as the invoice rows.
    const QString issued = AsOf ? QStringLiteral(" and I.IssueDate<=:AsOfDate") : QString();
    // Each item select has the same five columns, matched by position in the union, and the first
    // one gives them their names; it has to stay first, and a new column has to go into each of
    // them. They are later joined with "union all", because a plain union would merge two bookings
    // of one invoice that have the same fare.
    QStringList items;
    items << QStringLiteral("select I.Client_LinkNo ClientNo, I.InvoiceNo, I.IssueDate, B.TotalFare Amt, 0 Taken "
                            "from Booking B join Invoice I on I.InvoiceNo=B.Invoice_LinkNo "
                            "where B.Agency_LinkNo=:AgencyNo and I.Agency_LinkNo=:AgencyNo and "
                            "B.ClientPayStatus_LinkCode='O' and B.SubmitTo_LinkCode In ('A','S')%1%2")
                 .arg(issued, InvoiceCond);
    // Part payments enter with a minus sign, so the sums over the items come out as what is still
    // owed.
    if (!AsOf) {
        items << QStringLiteral("select I.Client_LinkNo, I.InvoiceNo, I.IssueDate, -I.PartPayAmt, 0 from Invoice I "
                                "where I.Agency_LinkNo=:AgencyNo and I.PayStatus_LinkCode='O' and I.PartPayAmt<>0%1")
                     .arg(InvoiceCond);
    } else {
        // The inner join to Booking leaves out pay details that name no booking. Those are the
        // invoice-level ones, which the next item handles.
        items << QStringLiteral("select I.Client_LinkNo, I.InvoiceNo, I.IssueDate, B.TotalFare, 0 from Payment Y "
                                "join PayDtl PD on PD.Payment_LinkNo=Y.PaymentNo "
                                "join Invoice I on I.InvoiceNo=PD.Invoice_LinkNo "
                                "join Booking B on B.BookingNo=PD.Booking_LinkNo "
                                "where Y.Agency_LinkNo=:AgencyNo and I.Agency_LinkNo=:AgencyNo and "
                                "Y.PaymentDate>=:AsOfNext and PD.ProfileType_LinkCode<>'V' and "
                                "I.IssueDate<=:AsOfDate%1")
                     .arg(InvoiceCond);
        // Grouped per invoice, so several payments after the day give one item. The cast fixes the
        // type of the amount whatever type the engine gives to a Sum.
        items << QStringLiteral("select I.Client_LinkNo, I.InvoiceNo, I.IssueDate, "
                                "cast(I.PartPayAmt+Sum(PD.Amount) as bigint), 0 from Payment Y "
                                "join PayDtl PD on PD.Payment_LinkNo=Y.PaymentNo "
                                "join Invoice I on I.InvoiceNo=PD.Invoice_LinkNo "
                                "where Y.Agency_LinkNo=:AgencyNo and I.Agency_LinkNo=:AgencyNo and "
                                "Y.PaymentDate>=:AsOfNext and PD.ProfileType_LinkCode<>'V' and %1 and "
                                "I.IssueDate<=:AsOfDate and I.PayStatus_LinkCode In ('N','C')%2 "
                                "group by I.Client_LinkNo, I.InvoiceNo, I.IssueDate, I.PartPayAmt "
                                "having I.PartPayAmt-Sum(PD.Amount)<>0")
                     .arg(kInvoiceLevel, InvoiceCond);
        // Both forms give one item per invoice, with the invoice-level payments made by the day.
        // The exists of the first corresponds to the inner join to PayDtl in the second: an
        // invoice without such a detail gives no row in either, so the two have to be changed
        // alike.
        if (!postgres) {
            const QString paidByTheDay = QStringLiteral(
                "from PayDtl PD left join Payment Y on Y.PaymentNo=PD.Payment_LinkNo and Y.PaymentDate>=:AsOfNext "
                "where PD.Invoice_LinkNo=I.InvoiceNo and %1 and Y.PaymentNo is null").arg(kInvoiceLevel);
            items << QStringLiteral("select I.Client_LinkNo, I.InvoiceNo, I.IssueDate, "
                                    "(select cast(-Sum(PD.Amount) as bigint) %1), 0 from Invoice I "
                                    "where I.Agency_LinkNo=:AgencyNo and I.PayStatus_LinkCode='O' and "
                                    "I.IssueDate<=:AsOfDate and I.PartPayAmt<>0 and exists (select 1 %1)%2")
                         .arg(paidByTheDay, InvoiceCond);
        } else {
            // Joined and grouped: a correlated sub-select would keep the
            // whole statement off PostgreSQL's parallel workers.
            items << QStringLiteral("select I.Client_LinkNo, I.InvoiceNo, I.IssueDate, cast(-Sum(PD.Amount) as bigint), 0 "
                                    "from Invoice I join PayDtl PD on PD.Invoice_LinkNo=I.InvoiceNo and %1 "
                                    "left join Payment Y on Y.PaymentNo=PD.Payment_LinkNo and Y.PaymentDate>=:AsOfNext "
                                    "where I.Agency_LinkNo=:AgencyNo and I.PayStatus_LinkCode='O' and "
                                    "I.IssueDate<=:AsOfDate and I.PartPayAmt<>0 and Y.PaymentNo is null%2 "
                                    "group by I.Client_LinkNo, I.InvoiceNo, I.IssueDate")
                         .arg(kInvoiceLevel, InvoiceCond);
        }
        // Takes off the whole part payment where no invoice-level detail tells when it was made.
        // The "not exists" keeps this item apart from the one above, so that a part payment is
        // taken off once. If an invoice has details but all are later than the day, neither item
        // applies and nothing is taken off.
        items << QStringLiteral("select I.Client_LinkNo, I.InvoiceNo, I.IssueDate, -I.PartPayAmt, 0 from Invoice I "
                                "where I.Agency_LinkNo=:AgencyNo and I.PayStatus_LinkCode='O' and "
                                "I.IssueDate<=:AsOfDate and I.PartPayAmt<>0 and not exists (select 1 from PayDtl PD "
                                "where PD.Invoice_LinkNo=I.InvoiceNo and %1)%2")
                     .arg(kInvoiceLevel, InvoiceCond);
    }
    // In the Firebird form this credit travels with the items: no invoice, an amount of 0 and the
    // credit in the fifth column, which g sums as Taken. PostgresSummarySQL joins it to the client
    // row instead, so adding it here for PostgreSQL too would only bring in lines without an open
    // item.
    if (AsOf && !postgres) {
        items << QStringLiteral("select Y.Profile_LinkNo, null, null, 0, Y.AppExCr from Payment Y "
                                "join Profile P on P.ProfileNo=Y.Profile_LinkNo "
                                "where Y.Agency_LinkNo=:AgencyNo and P.Agency_LinkNo=:AgencyNo and "
                                "Y.PaymentDate>=:AsOfNext and Y.AppExCr<>0 and P.ProfileType_LinkCode In ('I','C')%1")
                     .arg(ClientCond);
    }
    // The zero row gives the client a line in g even without open items. The credit itself is not
    // in the row; the outer select reads it from Profile.
    if (!postgres)
        items << QStringLiteral("select P.ProfileNo, null, null, 0, 0 from Profile P where P.Agency_LinkNo=:AgencyNo and "
                                "P.UnappliedBalance<>0 and P.ProfileType_LinkCode In ('I','C')%1")
                     .arg(ClientCond);

    // Bucket bounds as the first issue day of buckets 1 to 3; without aging
    // everything is in the first, and so is an item without an issue day
    // (its comparison is never true).
    const TBalanceAging aging(IsParamNull(QStringLiteral("Aging")) ? 0 : GetParamAsInteger(QStringLiteral("Aging")),
                              AsOfDate);
    QString buckets;
    // The totals B2 to B4 are still delivered as 0, since both summary builders name all four
    // columns.
    if (aging.Choice() == 0) {
        buckets = QStringLiteral("cast(Sum(x.Amt) as bigint) B1, 0 B2, 0 B3, 0 B4");
    } else {
        // The bound day itself belongs to the younger total. With a limit of 30 days and the 31st
        // as the as-of day, AgeFrom1 is the 1st: an item issued on the 1st goes to B1, one from
        // the day before to B2. Each bound closes one total and opens the next, so with growing
        // limits an amount lands in exactly one. FoldClients leaves this choice to
        // TBalanceAging::Bucket, and the two have to agree.
        for (int i = 1; i <= 3; ++i)
            GeneratedParams[QStringLiteral("AGEFROM%1").arg(i)] = AsOfDate.addDays(-aging.Limit(i));
        buckets = QStringLiteral(
            "cast(Sum(case when x.IssueDate<:AgeFrom1 then 0 else x.Amt end) as bigint) B1, "
            "cast(Sum(case when x.IssueDate<:AgeFrom1 and x.IssueDate>=:AgeFrom2 then x.Amt else 0 end) as bigint) B2, "
            "cast(Sum(case when x.IssueDate<:AgeFrom2 and x.IssueDate>=:AgeFrom3 then x.Amt else 0 end) as bigint) B3, "
            "cast(Sum(case when x.IssueDate<:AgeFrom3 then x.Amt else 0 end) as bigint) B4");
    }
    // An agentless client takes the agent of its first invoice having one.
    const QString firstAgent = QStringLiteral("(select AB.Agent_LinkNo from AgentBkg AB where AB.AgentBkgNo="
                                              "(select min(AB2.AgentBkgNo) from AgentBkg AB2 where AB2.Invoice_LinkNo=%1))");
    const bool proximity = !IsParamNull(QStringLiteral("SortBy")) && GetParamAsInteger(QStringLiteral("SortBy")) == 3;
    // The PostgreSQL builder gets ClientCond and AsOf as well, because it adds the unapplied
    // credit itself; for Firebird both are already worked into the items.
    const QString sql = postgres ? PostgresSummarySQL(items.join(QStringLiteral(" union all ")), buckets, firstAgent,
                                                      ClientCond, AsOf, proximity)
                                 : FirebirdSummarySQL(items.join(QStringLiteral(" union all ")), buckets, firstAgent,
                                                      proximity);
    Q_UNUSED(AllowCancel);
    // Follows the select lists of both summary builders column by column, since the loop below
    // pairs field i with column i. A column added or moved in one of the three places has to be
    // added or moved in the other two.
    static const QStringList columns{
        QStringLiteral("ProfileNo"),     QStringLiteral("ProfileType_LinkCode"), QStringLiteral("Name"),
        QStringLiteral("InterfaceID"),   QStringLiteral("CreditLimit"),          QStringLiteral("ProfileTypeNo"),
        QStringLiteral("UnappliedBalance"), QStringLiteral("Phone"),             QStringLiteral("AgentNo"),
        QStringLiteral("AgentName"),     QStringLiteral("AgentID"),              QStringLiteral("InvoiceTotal"),
        QStringLiteral("InvoiceTotal2"), QStringLiteral("InvoiceTotal3"),        QStringLiteral("InvoiceTotal4")};
    TClientDataSet &clients = m_mainCDSQuery;
    QList<TField *> targets;
    for (const QString &c : columns)
        targets << clients.FieldByName(c);
    // Matches the optional last column of the statement. The same flag has to decide both, or the
    // loop would ask for a column that is not there.
    if (proximity)
        targets << clients.FieldByName(QStringLiteral("CreditLimitProximity"));
    TModuleQuery &q = RunCancellableQuery(ExpandMacros(sql));
    // The query is closed on a failure inside the loop too, before the exception goes on to the
    // caller. Rows already appended stay in the data set.
    try {
        TQueryResultDataSet &rows = *q.Rows();
        for (int n = 1; !rows.Eof(); rows.Next(), ++n) {
            CheckCancelQuery(n);
            clients.Append();
            for (int i = 0; i < targets.size(); ++i) {
                const TField *from = rows.Fields(i);
                // Nulls are set with Clear, such as the agent of a client that has none. Amounts
                // are converted with AsCurrency, because a column arrives in whatever type the
                // statement yields, for instance the plain 0 of an unused age total.
                if (from->IsNull())
                    targets[i]->Clear();
                else if (targets[i]->DataType() == ftCurrency)
                    targets[i]->SetAsCurrency(from->AsCurrency());
                else
                    targets[i]->SetValue(from->Value());
            }
            clients.Post();
        }
    } catch (...) {
        q.Close();
        throw;
    }
    q.Close();
    clients.First();
}

// Sums amount lines into invoices and invoices into age totals, fills in a missing agent, corrects
// the unapplied credit and drops clients that have nothing to show. It may run only once per load,
// since a second run would subtract CreditTaken again.
void TdmServerClientBalances::FoldClients(const QDate &AsOfDate, int Aging, bool BranchRestricted, bool Proximity,
                                          const QHash<qint64, qint64> &CreditTaken)
{
    TClientDataSet &clients = m_mainCDSQuery;
    const TBalanceAging aging(Aging, AsOfDate);
    TField *profileNo = clients.FieldByName(QStringLiteral("ProfileNo"));
    TField *typeCode = clients.FieldByName(QStringLiteral("ProfileType_LinkCode"));
    TField *typeNo = clients.FieldByName(QStringLiteral("ProfileTypeNo"));
    TField *unapplied = clients.FieldByName(QStringLiteral("UnappliedBalance"));
    TField *agentNo = clients.FieldByName(QStringLiteral("AgentNo"));
    TField *agentName = clients.FieldByName(QStringLiteral("AgentName"));
    TField *agentId = clients.FieldByName(QStringLiteral("AgentID"));
    TField *bucketFields[4] = {clients.FieldByName(QStringLiteral("InvoiceTotal")),
                               clients.FieldByName(QStringLiteral("InvoiceTotal2")),
                               clients.FieldByName(QStringLiteral("InvoiceTotal3")),
                               clients.FieldByName(QStringLiteral("InvoiceTotal4"))};
    auto *invoiceField = static_cast<TDataSetField *>(clients.FieldByName(QStringLiteral("Invoice")));
    // By position: deleting the last row moves back to the one before.
    for (int row = 1; row <= clients.RecordCount();) {
        // After a Delete the following client moves into the freed position, so row is not
        // advanced then: with the second of three clients removed, the third is read as row 2. For
        // the same reason the loop asks for RecordCount on each pass.
        clients.SetRecNo(row);
        CheckCancelQuery(row);
        qint64 buckets[4] = {0, 0, 0, 0};
        // Starts with the client's primary agent as loaded; the three values stay null if there is
        // none and no invoice supplies one.
        QVariant agent[3] = {agentNo->Value(), agentName->Value(), agentId->Value()};
        TClientDataSet &invoices = *invoiceField->NestedDataSet();
        // Invoices by number: an agentless client takes the first invoice's agent.
        invoices.SetIndexFieldNames(QStringLiteral("InvoiceNo"));
        for (invoices.First(); !invoices.Eof(); invoices.Next()) {
            TClientDataSet &amounts =
                *static_cast<TDataSetField *>(invoices.FieldByName(QStringLiteral("Booking")))->NestedDataSet();
            // The lines are signed, so part payments lower the sum. It may come out as 0 or less,
            // and the invoice still counts for hasInvoices below.
            qint64 open = 0;
            for (amounts.First(); !amounts.Eof(); amounts.Next())
                open += amounts.FieldByName(QStringLiteral("BookingAmt"))->AsCurrency();
            // InvoiceAmt is not part of the index set above, so posting it does not move the row
            // and Next goes on with the following invoice.
            invoices.Edit();
            invoices.FieldByName(QStringLiteral("InvoiceAmt"))->SetAsCurrency(open);
            invoices.Post();
            // Once a number is found, later invoices are not looked at. All three values come from
            // the same invoice, so that number, name and ID belong to one agent.
            if (agent[0].isNull() && !invoices.FieldByName(QStringLiteral("InvoiceAgentNo"))->IsNull()) {
                agent[0] = invoices.FieldByName(QStringLiteral("InvoiceAgentNo"))->Value();
                agent[1] = invoices.FieldByName(QStringLiteral("InvoiceAgentName"))->Value();
                agent[2] = invoices.FieldByName(QStringLiteral("InvoiceAgentID"))->Value();
            }
            // Bucket has to give 1 to 4, which the -1 turns into an index; another value would
            // reach outside the array.
            buckets[aging.Bucket(invoices.FieldByName(QStringLiteral("IssueDate"))->AsDate()) - 1] += open;
        }
        const bool hasInvoices = invoices.RecordCount() > 0;
        clients.Edit();
        typeNo->SetAsInteger(typeCode->AsString() == QLatin1String("I") ? 0 : 1);
        // For a client missing in the hash value() gives 0 and the balance stays as loaded. The
        // subtraction has to come before the proximity and the keep test, which both read the
        // corrected balance.
        const qint64 taken = CreditTaken.value(profileNo->AsLargeInt());
        if (taken != 0)
            unapplied->SetAsCurrency(unapplied->AsCurrency() - taken);
        agentNo->SetValue(agent[0]);
        agentName->SetValue(agent[1]);
        agentId->SetValue(agent[2]);
        for (int i = 0; i < 4; ++i)
            bucketFields[i]->SetAsCurrency(buckets[i]);
        // The same formula as in the summary statements, limit less open plus unapplied, so both
        // ways have to be changed together.
        if (Proximity)
            clients.FieldByName(QStringLiteral("CreditLimitProximity"))
                ->SetAsCurrency(clients.FieldByName(QStringLiteral("CreditLimit"))->AsCurrency() -
                                (buckets[0] + buckets[1] + buckets[2] + buckets[3]) + unapplied->AsCurrency());
        // Read after the credit was corrected: a client loaded with 50 of unapplied credit and 50
        // in CreditTaken ends at 0 and, without invoices, is dropped.
        const bool keep = hasInvoices || (unapplied->AsCurrency() != 0 && !BranchRestricted);
        clients.Post();
        // A branch selection lists only clients with open invoices in it; an
        // unrestricted run also those with only unapplied credit.
        if (keep)
            ++row;
        else
            clients.Delete();
    }
    clients.First();
}

// Applies no client, group or branch parameter, so the totals are those of the whole agency. It
// does not go through RunQuery and takes the database connection itself, which has to be released
// on the normal way out and on an exception alike, under the same action text.
void TdmServerClientBalances::GetClientBalanceTotals(const QDateTime &AsOfDate, qint64 &TotalOpen,
                                                     qint64 &TotalUnapplied)
{
    TotalOpen = 0;
    TotalUnapplied = 0;
    const QString action = ClassName() + QStringLiteral(".GetClientBalanceTotals");
    GrabDatabaseConnection(action);
    try {
        // An invalid date, or one not later than the fixed day in this test, means that no day was
        // given, and the totals are those of the present state.
        const bool asOf = AsOfDate.isValid() && AsOfDate.date() > QDate(1899, 12, 30);
        const QDate day = asOf ? AsOfDate.date() : QDate();
        QString open;
        if (!asOf) {
            // SumOfRows adds up all rows of the statement, so a part may return one total or many.
            // It has to be "union all": two parts with equal sums would be merged into one row by
            // a plain union, and one of them would be lost.
            open = QStringLiteral(
                "Select cast(Sum(B.TotalFare) as bigint) from Booking B where B.Agency_LinkNo=:AgencyNo and "
                "B.ClientPayStatus_LinkCode='O' and B.SubmitTo_LinkCode In ('A','S') "
                "union all Select cast(Sum(-I.PartPayAmt) as bigint) from Invoice I where I.Agency_LinkNo=:AgencyNo and "
                "I.PayStatus_LinkCode='O' and I.PartPayAmt<>0");
        } else {
            // The five parts correspond to the five invoice items that RunSummary lists for an
            // as-of day, without the client and branch conditions. The third returns one row per
            // invoice, because its having clause needs the sum of each. The invoice-level test
            // stands in three parts, and the one arg call fills them all.
            open = QStringLiteral(
                       "Select cast(Sum(B.TotalFare) as bigint) from Booking B join Invoice I on I.InvoiceNo=B.Invoice_LinkNo "
                       "where B.Agency_LinkNo=:AgencyNo and B.ClientPayStatus_LinkCode='O' and "
                       "B.SubmitTo_LinkCode In ('A','S') and B.TotalFare<>0 and I.IssueDate<=:AsOfDate "
                       "union all Select cast(Sum(B.TotalFare) as bigint) from Payment Y join PayDtl PD on PD.Payment_LinkNo=Y.PaymentNo "
                       "join Invoice I on I.InvoiceNo=PD.Invoice_LinkNo join Booking B on B.BookingNo=PD.Booking_LinkNo "
                       "where Y.Agency_LinkNo=:AgencyNo and I.Agency_LinkNo=:AgencyNo and Y.PaymentDate>=:AsOfNext and "
                       "PD.ProfileType_LinkCode<>'V' and I.IssueDate<=:AsOfDate "
                       "union all Select cast(I.PartPayAmt+Sum(PD.Amount) as bigint) from Payment Y "
                       "join PayDtl PD on PD.Payment_LinkNo=Y.PaymentNo join Invoice I on I.InvoiceNo=PD.Invoice_LinkNo "
                       "where Y.Agency_LinkNo=:AgencyNo and I.Agency_LinkNo=:AgencyNo and Y.PaymentDate>=:AsOfNext and "
                       "PD.ProfileType_LinkCode<>'V' and %1 and I.IssueDate<=:AsOfDate and "
                       "I.PayStatus_LinkCode In ('N','C') group by I.InvoiceNo, I.PartPayAmt "
                       "having I.PartPayAmt-Sum(PD.Amount)<>0 "
                       "union all Select cast(-Sum(PD.Amount) as bigint) from Invoice I join PayDtl PD on PD.Invoice_LinkNo=I.InvoiceNo "
                       "left join Payment Y on Y.PaymentNo=PD.Payment_LinkNo and Y.PaymentDate>=:AsOfNext "
                       "where I.Agency_LinkNo=:AgencyNo and I.PayStatus_LinkCode='O' and I.IssueDate<=:AsOfDate and "
                       "I.PartPayAmt<>0 and %1 and Y.PaymentNo is null "
                       "union all Select cast(Sum(-I.PartPayAmt) as bigint) from Invoice I where I.Agency_LinkNo=:AgencyNo and "
                       "I.PayStatus_LinkCode='O' and I.IssueDate<=:AsOfDate and I.PartPayAmt<>0 and not exists "
                       "(select 1 from PayDtl PD where PD.Invoice_LinkNo=I.InvoiceNo and %1)")
                       .arg(kInvoiceLevel);
        }
        // Without an as-of day a null date is passed, which does no harm to the result because the
        // statement chosen above then names no day parameter.
        TotalOpen = SumOfRows(open, day);
        TotalUnapplied = SumOfRows(QStringLiteral("Select cast(Sum(P.UnappliedBalance) as bigint) from Profile P where "
                                                  "P.Agency_LinkNo=:AgencyNo and P.UnappliedBalance<>0 and "
                                                  "P.ProfileType_LinkCode In ('I','C')"),
                                   day);
        // The correction that FoldClients makes per client, here made once on the total, with the
        // same tests on type and date as the query for the credit taken.
        if (asOf)
            TotalUnapplied -= SumOfRows(QStringLiteral("Select cast(Sum(Y.AppExCr) as bigint) from Payment Y join Profile P on "
                                                       "P.ProfileNo=Y.Profile_LinkNo where Y.Agency_LinkNo=:AgencyNo and "
                                                       "P.Agency_LinkNo=:AgencyNo and Y.PaymentDate>=:AsOfNext and "
                                                       "Y.AppExCr<>0 and P.ProfileType_LinkCode In ('I','C')"),
                                        day);
    } catch (...) {
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
}

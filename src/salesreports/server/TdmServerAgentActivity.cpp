/*
 * Builds the report in two selects and adds it up in memory. RunQuery counts the agents per
 * booking, unless one agent is asked for, then fetches the agents with their invoices and
 * afterwards the bookings under them, matching rows by ProfileNo and InvoiceNo. The totals arrive
 * as zeros and are filled by a final walk that carries the amounts from bookings to invoices to
 * agents. That walk depends on the order of the names in kTotals, which the field definitions and
 * select lists use as well.
 */
#include "salesreports/server/TdmServerAgentActivity.h"

#include "foundation/money/MoneyMath.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/TQueryResultDataSet.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <unordered_map>

VESKO_REGISTER_SERVER_MODULE(TdmServerAgentActivity)

namespace
{
// RunQuery pairs these names with its sums by position, so a new or moved name needs the same
// change in the arrays of five there.
const QString kTotals = QStringLiteral("TotalFare,CommAmt,AgentAmt,FareProd,CommProd");

TClientDataSet &Nested(TDataSet &D, const char *Name)
{
    // The cast is unchecked: Name has to be a dataset field, and D has to stand on the row whose
    // nested rows are wanted.
    return *static_cast<TDataSetField *>(D.FieldByName(QString::fromLatin1(Name)))->NestedDataSet();
}

qint64 Cents(TDataSet &D, const char *Name)
{
    TField *f = D.FieldByName(QString::fromLatin1(Name));
    return f->IsNull() ? 0 : f->AsCurrency();
}

// The totals start at zero: the rows a query adds carry them.
QString ZeroTotals()
{
    // A name gives two columns, for example TotalFare for the agent and Invoice_TotalFare for the
    // invoice under it. BookingCount exists on the agent level alone and so appears once.
    QStringList columns;
    for (const QString &name : kTotals.split(u','))
        columns << QStringLiteral("cast(0 as bigint) ") + name << QStringLiteral("cast(0 as bigint) Invoice_") + name;
    columns << QStringLiteral("0 BookingCount");
    return columns.join(QStringLiteral(", "));
}
} // namespace

void TdmServerAgentActivity::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseAgentReport::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableAlias = QStringLiteral("PA");
    // Bookings without an agent profile share the key 0, so that both queries can put them in the
    // same row; RunQuery turns the 0 into null at the end.
    FieldDefs.Add(QStringLiteral("ProfileNo"), ftLargeint, QString(), QStringLiteral("coalesce(PA.ProfileNo, 0)"));
    FieldDefs.AddString(QStringLiteral("InterfaceID"), 20);
    FieldDefs.AddString(QStringLiteral("Name"), 80);
    FieldDefs.AddString(QStringLiteral("FirstName"), 30);
    FieldDefs.AddString(QStringLiteral("LastName"), 50);
    auto totals = [](TVeskoFieldDefs &D) {
        for (const QString &name : kTotals.split(u','))
            D.Add(name, ftCurrency)->Flags.Include(tffCalculated);
    };
    totals(FieldDefs);
    FieldDefs.Add(QStringLiteral("BookingCount"), ftInteger)->Flags.Include(tffCalculated);
    TVeskoFieldDefs &invoices = *FieldDefs.AddChild(QStringLiteral("Invoice"));
    invoices.TableAlias = QStringLiteral("I");
    invoices.Add(QStringLiteral("InvoiceNo"), ftLargeint);
    invoices.Add(QStringLiteral("IssueDate"), ftDateTime);
    invoices.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    totals(invoices);
    TVeskoFieldDefs &bookings = *invoices.AddChild(QStringLiteral("Booking"));
    bookings.TableAlias = QStringLiteral("B");
    bookings.Add(QStringLiteral("BookingNo"), ftLargeint);
    bookings.Add(QStringLiteral("TotalFare"), ftCurrency);
    bookings.Add(QStringLiteral("CommAmt"), ftCurrency);
    // The parts of the union date an item differently.
    bookings.Add(QStringLiteral("DatePaid"), ftDateTime, QString(), QStringLiteral("cast(%DatePaid()% as timestamp)"));
    // The sum joins an agent's several items on one booking into one amount, which is why the
    // booking query groups by the other booking columns.
    bookings.Add(QStringLiteral("AgentAmt"), ftCurrency, QString(), QStringLiteral("cast(Sum(AB.Amount) as bigint)"));
}

void TdmServerAgentActivity::RunQuery()
{
    const bool allowCancel =
        !IsParamNull(QStringLiteral("allowCancel")) && GetParamAsBoolean(QStringLiteral("allowCancel"));
    const bool oneAgent = !IsParamNull(QStringLiteral("AgentNo"));

    // How many agents share each booking, under the same criteria.
    std::unordered_map<qint64, int> agentCounts;
    // For a single agent the map stays empty and the divisor further down remains 1, so the
    // productivity figures then carry the full fare and commission.
    if (!oneAgent) {
        const QString sql = BuildAgentBookingSQL(
            QStringLiteral("B.BookingNo, count(distinct ab.agent_linkno) AgentCountSum"), QStringLiteral("group by b.bookingno"),
            true);
        // Every category left out: nothing to report, and no query to run.
        if (sql.isEmpty())
            return;
        TModuleQuery &q = RunCancellableQuery(sql);
        int row = 0;
        for (TQueryResultDataSet *r = q.Rows(); r && !r->Eof(); r->Next()) {
            // count(distinct) passes over nulls and gives 0 for a booking without an agent; the
            // floor of 1 keeps the count usable as a divisor.
            const int count = r->FieldByName(QStringLiteral("AgentCountSum"))->AsInteger();
            agentCounts[r->FieldByName(QStringLiteral("BookingNo"))->AsLargeInt()] = count < 1 ? 1 : count;
            if (allowCancel)
                CheckCancelQuery(++row);
        }
        q.Close();
    }

    QString agentList, invoiceList, bookingList;
    GenerateFieldList(QString(), nullptr, agentList, true);
    GenerateFieldList(QStringLiteral("Invoice"), nullptr, invoiceList, true);
    const QString agentsSQL = BuildAgentBookingSQL(agentList + QStringLiteral(", ") + invoiceList + QStringLiteral(", ") + ZeroTotals(),
                                                   QString(), true);
    // Needed beside the earlier check, which a request for one agent does not reach.
    if (agentsSQL.isEmpty())
        return;
    RunMasterDetailQuery(agentsSQL, QStringLiteral("ProfileNo"), {QStringLiteral("Invoice,InvoiceNo")}, QString(),
                         allowCancel, true);

    const TVeskoFieldDef *invoiceDef = VeskoFieldDefs().FindField(QStringLiteral("Invoice"));
    bookingList = TVeskoFieldDefs::GenerateFieldList(*invoiceDef->ChildDefs(), QStringLiteral("Booking"), true);
    // The keys have to match those of the agent query, coalesce included. A plain column added to
    // the Booking fields must join the group by as well, because the list also holds an aggregate.
    const QString bookingsSQL = BuildAgentBookingSQL(
        QStringLiteral("coalesce(PA.ProfileNo, 0) ProfileNo, I.InvoiceNo, ") + bookingList + QStringLiteral(", ") +
            ZeroTotals(),
        QStringLiteral("group by PA.ProfileNo, I.InvoiceNo, B.BookingNo, B.TotalFare, B.CommAmt, %DatePaid()% "), true);
    // The fourth argument names agent and invoice fields that this select does not supply.
    RunMasterDetailQuery(bookingsSQL, QStringLiteral("ProfileNo"),
                         {QStringLiteral("Invoice,InvoiceNo"), QStringLiteral("Booking")},
                         QStringLiteral("InterfaceID,Name,FirstName,LastName,IssueDate,InvoiceNumber"),
                         allowCancel, true);

    TClientDataSet &agents = m_mainCDSQuery;
    int agentRow = 0;
    for (agents.First(); !agents.Eof(); agents.Next()) {
        qint64 sums[5] = {};
        int bookingCount = 0;
        TClientDataSet &invoices = Nested(agents, "Invoice");
        for (invoices.First(); !invoices.Eof(); invoices.Next()) {
            qint64 fare = 0, comm = 0, agentAmt = 0, fareProd = 0, commProd = 0;
            TClientDataSet &bookings = Nested(invoices, "Booking");
            for (bookings.First(); !bookings.Eof(); bookings.Next()) {
                const qint64 bookingFare = Cents(bookings, "TotalFare");
                const qint64 bookingComm = Cents(bookings, "CommAmt");
                fare = Money::Add(fare, bookingFare);
                comm = Money::Add(comm, bookingComm);
                agentAmt = Money::Add(agentAmt, Cents(bookings, "AgentAmt"));
                int n = 1;
                if (!oneAgent) {
                    const auto found = agentCounts.find(bookings.FieldByName(QStringLiteral("BookingNo"))->AsLargeInt());
                    n = found == agentCounts.end() ? 1 : found->second;
                }
                // Shares are rounded per booking, half to even: 10005 over 2 agents is 5002.5 and
                // becomes 5002, while 10015 becomes 5008. The shares need not add up to the fare,
                // as 100 over 3 gives 33 each.
                fareProd = Money::Add(fareProd, Money::MulDiv(bookingFare, 1, n, TMoneyRounding::HalfEven));
                commProd = Money::Add(commProd, Money::MulDiv(bookingComm, 1, n, TMoneyRounding::HalfEven));
            }
            invoices.Edit();
            invoices.FieldByName(QStringLiteral("TotalFare"))->SetAsCurrency(fare);
            invoices.FieldByName(QStringLiteral("CommAmt"))->SetAsCurrency(comm);
            invoices.FieldByName(QStringLiteral("AgentAmt"))->SetAsCurrency(agentAmt);
            invoices.FieldByName(QStringLiteral("FareProd"))->SetAsCurrency(fareProd);
            invoices.FieldByName(QStringLiteral("CommProd"))->SetAsCurrency(commProd);
            invoices.Post();
            // Counted while the invoice is still the current row, since bookings is the set nested
            // in it.
            bookingCount += bookings.RecordCount();
            const qint64 invoiceSums[5] = {fare, comm, agentAmt, fareProd, commProd};
            for (int i = 0; i < 5; ++i)
                sums[i] = Money::Add(sums[i], invoiceSums[i]);
        }
        agents.Edit();
        const QStringList names = kTotals.split(u',');
        for (int i = 0; i < 5; ++i)
            agents.FieldByName(names.at(i))->SetAsCurrency(sums[i]);
        agents.FieldByName(QStringLiteral("BookingCount"))->SetAsInteger(bookingCount);
        // The shared key 0 has done its work once both queries have run, so the row can now lose
        // its number and get a readable name.
        if (agents.FieldByName(QStringLiteral("ProfileNo"))->AsLargeInt() == 0) {
            agents.FieldByName(QStringLiteral("ProfileNo"))->Clear();
            agents.FieldByName(QStringLiteral("InterfaceID"))->Clear();
            agents.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("No Agent Specified"));
        }
        agents.Post();
        if (allowCancel)
            CheckCancelQuery(++agentRow);
    }
    agents.First();
}

/*
 * Fetches one flat select of agent, invoice, booking and commission item columns and folds it into
 * four nested levels, then adds the adjustments as a second list beside the invoices.
 * CreateVeskoFieldDefs declares that tree and RunQuery draws the select list from it level by
 * level, so a field definition decides what is read. At the end RunQuery walks the nested rows and
 * writes the totals of each invoice.
 */
#include "salesreports/server/TdmServerAgentStatement.h"

#include "foundation/money/MoneyMath.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerAgentStatement)

namespace
{
// The invoice fields flagged as calculated in the definitions. Both queries get this list, and the
// closing walk in RunQuery fills the fields, so a new one has to be added in these places too.
const QString kComputed = QStringLiteral("BookingCount,InvoiceTotalFare,InvoiceCommAmt,InvoiceAgentAmt");

TClientDataSet &Nested(TDataSet &D, const char *Name)
{
    return *static_cast<TDataSetField *>(D.FieldByName(QString::fromLatin1(Name)))->NestedDataSet();
}

// A null amount counts as zero, so a booking without a commission still lets the invoice add up.
qint64 LargeInt(TDataSet &D, const char *Name)
{
    TField *f = D.FieldByName(QString::fromLatin1(Name));
    return f->IsNull() ? 0 : f->AsLargeInt();
}
} // namespace

void TdmServerAgentStatement::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseAgentReport::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableAlias = QStringLiteral("PA");
    FieldDefs.Add(QStringLiteral("ProfileNo"), ftLargeint);
    const std::pair<const char *, int> profile[] = {{"InterfaceID", 20}, {"Name", 80},       {"FirstName", 30},
                                                     {"LastName", 50},    {"CourtesyTitle", 15}};
    for (const auto &[name, size] : profile)
        FieldDefs.AddString(QString::fromLatin1(name), size);
    // The address columns come from a table of their own, hence the alias A in place of the PA set
    // above.
    const std::pair<const char *, int> address[] = {{"Address1", 80}, {"Address2", 80}, {"AptSuite", 20}, {"City", 80},
                                                     {"State", 30},    {"Zip", 12},      {"Country", 80}};
    for (const auto &[name, size] : address)
        FieldDefs.AddString(QString::fromLatin1(name), size, QStringLiteral("A"));
    FieldDefs.AddString(QStringLiteral("Other"), 128);
    FieldDefs.AddString(QStringLiteral("StmtRemarks"), 128);
    // Profile and branch both have a Misc1 column, so the results are named apart; Name is treated
    // the same way for branch, vendor and client.
    FieldDefs.AddString(QStringLiteral("ProfileMisc1"), 20, QString(), QStringLiteral("PA.Misc1"));
    FieldDefs.AddString(QStringLiteral("Fax"), 200, QString(), QStringLiteral("%PrimaryFaxSubSelect(PA, Profileno)%"));
    FieldDefs.AddString(QStringLiteral("Phone"), 200, QString(), QStringLiteral("%PrimaryPhoneSubSelect(PA, Profileno)%"));
    FieldDefs.AddString(QStringLiteral("EMail"), 200, QString(), QStringLiteral("%PrimaryEmailSubSelect(PA, Profileno)%"));
    FieldDefs.AddString(QStringLiteral("BranchName"), 40, QString(), QStringLiteral("Br.Name"));
    FieldDefs.AddString(QStringLiteral("BranchAddr"), 50, QString(), QStringLiteral("Br.Address"));
    FieldDefs.AddString(QStringLiteral("BranchCityStZip"), 50, QString(), QStringLiteral("Br.CityStZip"));
    FieldDefs.AddString(QStringLiteral("BranchMisc1"), 20, QString(), QStringLiteral("Br.Misc1"));

    TVeskoFieldDefs &invoices = *FieldDefs.AddChild(QStringLiteral("Invoice"));
    invoices.TableAlias = QStringLiteral("I");
    invoices.Add(QStringLiteral("InvoiceNo"), ftLargeint);
    invoices.Add(QStringLiteral("IssueDate"), ftDateTime);
    invoices.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    invoices.AddString(QStringLiteral("InvoiceType"), 1, QString(), QStringLiteral("I.InvoiceType_LinkCode"));
    // The client is another Profile row than the agent's. A subselect reads its name without a
    // further join and gives null when no client is found, so the invoice is kept.
    invoices.AddString(QStringLiteral("ClientName"), 80, QString(),
                       QStringLiteral("(Select Name from Profile where ProfileNo=I.Client_LinkNo)"));
    invoices.Add(QStringLiteral("BookingCount"), ftInteger)->Flags.Include(tffCalculated);
    for (const char *name : {"InvoiceTotalFare", "InvoiceCommAmt", "InvoiceAgentAmt"})
        invoices.Add(QString::fromLatin1(name), ftLargeint)->Flags.Include(tffCalculated);

    TVeskoFieldDefs &bookings = *invoices.AddChild(QStringLiteral("Booking"));
    bookings.TableAlias = QStringLiteral("B");
    for (const char *name : {"BookingNo", "TotalFare", "CommAmt"})
        bookings.Add(QString::fromLatin1(name), ftLargeint);
    bookings.AddString(QStringLiteral("ClientRemarks"), 255);
    bookings.AddString(QStringLiteral("VendorName"), 80, QString(), QStringLiteral("PV.Name"));
    bookings.AddString(QStringLiteral("TicketNo"), 20, QString(), QStringLiteral("B.StartingTicketNo"));
    bookings.AddString(QStringLiteral("ConfirmNo"), 20);
    bookings.Add(QStringLiteral("DepartDate"), ftDateTime);
    bookings.AddString(QStringLiteral("PassengerName"), 80);
    bookings.Add(QStringLiteral("TravelType_LinkNo"), ftInteger);

    TVeskoFieldDefs &items = *bookings.AddChild(QStringLiteral("AgentBooking"));
    items.TableAlias = QStringLiteral("AB");
    items.AddString(QStringLiteral("AgentStatusCode"), 20, QString(), QStringLiteral("AB.AgentStatus_LinkCode"));
    items.Add(QStringLiteral("AgentAmt"), ftLargeint, QString(), QStringLiteral("AB.Amount"));
    // Stored in hundredths of a per cent: 1500 is 15%.
    items.Add(QStringLiteral("Rate"), ftInteger, QString(), QStringLiteral("cast(AB.Rate as integer)"));
    items.Add(QStringLiteral("DateAgentPaid"), ftDateTime, QString(), QStringLiteral("AB.DatePaid"));
    items.AddString(QStringLiteral("Remarks"), 255);

    // Adjustments hang on the agent, beside Invoice, and are left out of the joined select;
    // BuildAgentAdjustmentSQL provides their rows.
    TVeskoFieldDefs &adjustments = *FieldDefs.AddChild(QStringLiteral("AgentAdj"));
    adjustments.Add(QStringLiteral("IssueDate"), ftDateTime);
    adjustments.Add(QStringLiteral("AgentAmt"), ftLargeint);
    adjustments.AddString(QStringLiteral("Remarks"), 512);
    adjustments.AddString(QStringLiteral("AgentAdjGroup"), 20);
}

void TdmServerAgentStatement::RunQuery()
{
    const bool allowCancel =
        !IsParamNull(QStringLiteral("allowCancel")) && GetParamAsBoolean(QStringLiteral("allowCancel"));
    QStringList lists;
    QString list;
    // The same string serves two calls, which relies on GenerateFieldList replacing its content;
    // appended text would repeat the agent columns in the select.
    GenerateFieldList(QString(), nullptr, list, true);
    lists << list;
    GenerateFieldList(QStringLiteral("Invoice"), nullptr, list, true);
    lists << list;
    const TVeskoFieldDefs &invoiceDefs = *VeskoFieldDefs().FindField(QStringLiteral("Invoice"))->ChildDefs();
    // Levels below the first are reached through the definitions of their parent: Booking is
    // looked up in Invoice, and AgentBooking in Booking.
    lists << TVeskoFieldDefs::GenerateFieldList(invoiceDefs, QStringLiteral("Booking"), true);
    const TVeskoFieldDefs &bookingDefs = *invoiceDefs.FindField(QStringLiteral("Booking"))->ChildDefs();
    lists << TVeskoFieldDefs::GenerateFieldList(bookingDefs, QStringLiteral("AgentBooking"), true);
    // There is no grouping, so a booking with two commission items comes back as two rows. The
    // keys InvoiceNo and BookingNo fold them into one booking with two items, while AgentBooking
    // is listed without a key because a row is an item.
    const QString sql = BuildAgentBookingSQL(lists.join(QStringLiteral(", ")), QString(), false);
    // Every category left out: only the adjustments, when asked for.
    if (!sql.isEmpty())
        RunMasterDetailQuery(sql, QStringLiteral("ProfileNo"),
                             {QStringLiteral("Invoice,InvoiceNo"), QStringLiteral("Booking,BookingNo"),
                              QStringLiteral("AgentBooking")},
                             kComputed, allowCancel, true);
    // Runs into the same dataset after the booking query, and also when that query was skipped, so
    // adjustments can be the whole result.
    if (!IsParamNull(QStringLiteral("Adjustment")) && GetParamAsBoolean(QStringLiteral("Adjustment")))
        RunMasterDetailQuery(BuildAgentAdjustmentSQL(), QStringLiteral("ProfileNo"),
                             {QStringLiteral("AgentAdj")}, kComputed, allowCancel, true);

    TClientDataSet &agents = m_mainCDSQuery;
    for (agents.First(); !agents.Eof(); agents.Next()) {
        TClientDataSet &invoices = Nested(agents, "Invoice");
        // An agent with adjustments alone has no invoices, so nothing is written for it here;
        // adjustment amounts enter none of these totals.
        for (invoices.First(); !invoices.Eof(); invoices.Next()) {
            qint64 fare = 0, comm = 0, agentAmt = 0;
            TClientDataSet &bookings = Nested(invoices, "Booking");
            for (bookings.First(); !bookings.Eof(); bookings.Next()) {
                // Fare and commission are added once per booking, the agent's amount once per
                // item: a booking of 50000 with items of 1000 and 1500 adds 50000 to fare and 2500
                // to agentAmt.
                fare = Money::Add(fare, LargeInt(bookings, "TotalFare"));
                comm = Money::Add(comm, LargeInt(bookings, "CommAmt"));
                TClientDataSet &items = Nested(bookings, "AgentBooking");
                for (items.First(); !items.Eof(); items.Next())
                    agentAmt = Money::Add(agentAmt, LargeInt(items, "AgentAmt"));
            }
            invoices.Edit();
            // The count comes from the set nested in this invoice, so it has to be taken before
            // the move to the next one.
            invoices.FieldByName(QStringLiteral("BookingCount"))->SetAsInteger(bookings.RecordCount());
            invoices.FieldByName(QStringLiteral("InvoiceTotalFare"))->SetAsLargeInt(fare);
            invoices.FieldByName(QStringLiteral("InvoiceCommAmt"))->SetAsLargeInt(comm);
            invoices.FieldByName(QStringLiteral("InvoiceAgentAmt"))->SetAsLargeInt(agentAmt);
            invoices.Post();
        }
    }
    agents.First();
}

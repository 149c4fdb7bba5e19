/*
 * Runs the agent statement query and lays a chain of nested views over it: agents hold invoices
 * and adjustments, invoices hold bookings, and bookings hold the agents' commission items. Moving
 * a row in one dataset changes what the views below it show. RunQuery builds the chain from the
 * top down and Unbind takes it apart from the bottom up. CalcAgentTTTotals then walks the chain
 * for the current agent, so it is to be called again after moving to another agent.
 */
#include "salesreports/reports/TDMLocalAgentStatement.h"

#include "foundation/money/MoneyMath.h"
#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <map>

VESKO_REGISTER_CLIENT_DM(TDMLocalAgentStatement, "")

namespace
{
// Makes View show the rows nested in Owner's current row. Owner must already have its fields, and
// an empty Order sets no sort fields.
void Bind(TClientDataSet &View, TDataSet &Owner, const char *Field, const char *Order)
{
    View.SetDataSetField(static_cast<TDataSetField *>(Owner.FieldByName(QString::fromLatin1(Field))));
    View.SetIndexFieldNames(QString::fromLatin1(Order));
}

// A null amount counts as 0, so it adds nothing to a sum.
qint64 LargeInt(TDataSet &D, const char *Name)
{
    TField *f = D.FieldByName(QString::fromLatin1(Name));
    return f->IsNull() ? 0 : f->AsLargeInt();
}
} // namespace

TDMLocalAgentStatement::TDMLocalAgentStatement(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseDatasetReport(ParamDMAppServerClient), m_invoiceCDS(std::make_unique<TClientDataSet>()),
      m_bookingCDS(std::make_unique<TClientDataSet>()), m_agentBookingCDS(std::make_unique<TClientDataSet>()),
      m_agentAdjCDS(std::make_unique<TClientDataSet>()), m_agentTotalsCDS(std::make_unique<TClientDataSet>())
{
    // The totals dataset is built in memory and is not part of the query result. Its columns are
    // created once here; later calculations replace only its rows.
    TFieldDefs &defs = m_agentTotalsCDS->FieldDefs();
    defs.Add(QStringLiteral("TravelTypeNo"), ftInteger);
    defs.Add(QStringLiteral("Fare"), ftLargeint);
    defs.Add(QStringLiteral("Commission"), ftLargeint);
    defs.Add(QStringLiteral("AgentCommission"), ftLargeint);
    defs.Add(QStringLiteral("BookingCount"), ftInteger);
    m_agentTotalsCDS->CreateDataSet();
}

TDMLocalAgentStatement::~TDMLocalAgentStatement()
{
    Unbind();
}

void TDMLocalAgentStatement::Unbind()
{
    // The deepest views go first, before the rows they show.
    for (TClientDataSet *view : {m_agentBookingCDS.get(), m_bookingCDS.get(), m_invoiceCDS.get(), m_agentAdjCDS.get()})
        view->SetDataSetField(nullptr);
}

void TDMLocalAgentStatement::RunQuery()
{
    // The views are detached before the query replaces the rows they are nested in.
    Unbind();
    TDMLocalBaseDatasetReport::RunQuery();
    TClientDataSet &agents = *GetMainQueryDataset();
    CreateIndex(agents, QStringLiteral("AgentOrder"), QStringLiteral("InterfaceID;LastName;FirstName;ProfileNo"),
                QString());
    agents.First();
    // Without agents the views stay unbound, which is why CalcAgentTTTotals tests whether the
    // invoices are active.
    if (agents.RecordCount() == 0)
        return;
    // The order matters: each view is the owner of the next, and its fields can be found only
    // after it has been bound itself.
    Bind(*m_invoiceCDS, agents, "Invoice", "InvoiceNumber;IssueDate;InvoiceType;InvoiceNo");
    Bind(*m_bookingCDS, *m_invoiceCDS, "Booking", "BookingNo");
    Bind(*m_agentBookingCDS, *m_bookingCDS, "AgentBooking", "");
    Bind(*m_agentAdjCDS, agents, "AgentAdj", "AgentAdjGroup;IssueDate");
}

// Sums into a map first and writes the rows afterwards, since bookings of one travel type can lie
// scattered over many invoices. The agents' position is not moved, but the views below it are.
void TDMLocalAgentStatement::CalcAgentTTTotals()
{
    struct TSlot
    {
        qint64 Fare = 0, Commission = 0, AgentCommission = 0, BookingCount = 0;
    };
    // Any travel type number has a slot of its own.
    std::map<int, TSlot> byType;
    TClientDataSet &invoices = *m_invoiceCDS;
    TClientDataSet &bookings = *m_bookingCDS;
    TClientDataSet &items = *m_agentBookingCDS;
    if (m_invoiceCDS->Active())
        for (invoices.First(); !invoices.Eof(); invoices.Next())
            for (bookings.First(); !bookings.Eof(); bookings.Next()) {
                TField *type = bookings.FieldByName(QStringLiteral("TravelType_LinkNo"));
                // A booking without a travel type is summed under number 0.
                TSlot &s = byType[type->IsNull() ? 0 : type->AsInteger()];
                // Fare and commission are added once per booking, outside the loop over its items.
                // A booking with a fare of 50000 and items of 1000 and 1500 adds 50000 to Fare,
                // 2500 to AgentCommission and 1 to BookingCount.
                s.Fare = Money::Add(s.Fare, LargeInt(bookings, "TotalFare"));
                s.Commission = Money::Add(s.Commission, LargeInt(bookings, "CommAmt"));
                ++s.BookingCount;
                for (items.First(); !items.Eof(); items.Next())
                    s.AgentCommission = Money::Add(s.AgentCommission, LargeInt(items, "AgentAmt"));
            }
    TClientDataSet &totals = *m_agentTotalsCDS;
    totals.EmptyDataSet();
    TotalAgentComm = 0;
    BookingCount = 0;
    // The map runs in ascending key order, so the rows are appended by travel type number without
    // an index.
    for (const auto &[no, s] : byType) {
        TotalAgentComm = Money::Add(TotalAgentComm, s.AgentCommission);
        BookingCount += int(s.BookingCount);
        if (s.Fare == 0 && s.Commission == 0 && s.AgentCommission == 0 && s.BookingCount == 0)
            continue;
        totals.Append();
        totals.FieldByName(QStringLiteral("TravelTypeNo"))->SetAsInteger(no);
        totals.FieldByName(QStringLiteral("Fare"))->SetAsLargeInt(s.Fare);
        totals.FieldByName(QStringLiteral("Commission"))->SetAsLargeInt(s.Commission);
        totals.FieldByName(QStringLiteral("AgentCommission"))->SetAsLargeInt(s.AgentCommission);
        totals.FieldByName(QStringLiteral("BookingCount"))->SetAsInteger(int(s.BookingCount));
        totals.Post();
    }
    // The loops left the views at their ends. They go back from the outside in, so that bookings
    // and items open on those of the first invoice.
    if (invoices.Active()) {
        invoices.First();
        bookings.First();
        items.First();
    }
    totals.First();
}

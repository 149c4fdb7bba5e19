/*
 * Prepares the client balances for printing and mail merge, from client rows that carry nested
 * invoices, which in turn carry nested bookings. RunQuery detaches the views, fetches, attaches
 * them level by level and sets the client order; with SortBy 2 it also builds a local summary by
 * agent from the same rows. Totals and balances are not stored but worked out from the current
 * client row, so their results depend on where that cursor stands. GetFieldText combines the three
 * levels into the columns the mail merge lists name.
 */
#include "statements/ui/TDMLocalClientBalances.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalClientBalances, "")

namespace
{
// The four aging amounts of a client row, which the mail merge lists as AGE1 to AGE4. Together
// they make up the invoices total.
const QString kBuckets[4] = {QStringLiteral("InvoiceTotal"), QStringLiteral("InvoiceTotal2"),
                             QStringLiteral("InvoiceTotal3"), QStringLiteral("InvoiceTotal4")};
}

// Only the agent summary gets a structure here, since it is filled locally. The invoice and
// booking views take theirs from the fetched rows when RunQuery attaches them.
TDMLocalClientBalances::TDMLocalClientBalances(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseDatasetReport(ParamDMAppServerClient), m_invoiceCDS(std::make_unique<TClientDataSet>()),
      m_bookingCDS(std::make_unique<TClientDataSet>()), m_agentSummaryCDS(std::make_unique<TClientDataSet>()),
      m_agentBookingCDS(std::make_unique<TClientDataSet>())
{
    TFieldDefs &agents = m_agentSummaryCDS->FieldDefs();
    agents.Add(QStringLiteral("AgentNo"), ftLargeint);
    agents.Add(QStringLiteral("AgentName"), ftString, 150);
    agents.Add(QStringLiteral("InvoicesTotal"), ftCurrency);
    TFieldDefs &detail = agents.Add(QStringLiteral("BookingCDS"), ftDataSet).ChildDefs();
    detail.Add(QStringLiteral("ClientName"), ftString, 150);
    detail.Add(QStringLiteral("IssueDate"), ftDateTime);
    detail.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    detail.Add(QStringLiteral("Branch_LinkNo"), ftInteger);
    detail.Add(QStringLiteral("InvoiceTotal"), ftCurrency);
    detail.Add(QStringLiteral("PassengerName"), ftString, 80);
    m_agentSummaryCDS->CreateDataSet();
    // The nested field exists only after CreateDataSet, so the view is attached last.
    m_agentBookingCDS->SetDataSetField(static_cast<TDataSetField *>(m_agentSummaryCDS->FieldByName(QStringLiteral("BookingCDS"))));
}

TDMLocalClientBalances::~TDMLocalClientBalances()
{
    // The nested views go before the rows they show.
    m_bookingCDS->SetDataSetField(nullptr);
    m_invoiceCDS->SetDataSetField(nullptr);
    m_agentBookingCDS->SetDataSetField(nullptr);
}

QString TDMLocalClientBalances::NoAgentName()
{
    return QStringLiteral("<No Agent Specified>");
}

// A null parameter reads as 0, which callers treat as the default: the first sort order, the
// client list rather than the invoices, and no aging.
int TDMLocalClientBalances::IntParam(const QString &Name)
{
    const TParam &p = ParamByName(Name);
    return p.IsNull() ? 0 : p.AsInteger();
}

// Adds up the aging amounts of the current client row; the caller must have placed the cursor.
qint64 TDMLocalClientBalances::InvoicesTotal()
{
    TClientDataSet &clients = *GetMainQueryDataset();
    qint64 total = 0;
    for (const QString &b : kBuckets)
        total += clients.FieldByName(b)->AsCurrency();
    return total;
}

// What the current client owes once unapplied money is taken off. Aging amounts of 100, 50, 0 and
// 25 make 175, and an unapplied balance of 30 leaves 145; a larger unapplied balance gives a
// negative result.
qint64 TDMLocalClientBalances::BalanceDue()
{
    return InvoicesTotal() - GetMainQueryDataset()->FieldByName(QStringLiteral("UnappliedBalance"))->AsCurrency();
}

void TDMLocalClientBalances::RunQuery()
{
    // Both views let go before the query runs again, so they do not hold on to fields of the
    // earlier rows. Bookings go first because their field belongs to the invoice view.
    m_bookingCDS->SetDataSetField(nullptr);
    m_invoiceCDS->SetDataSetField(nullptr);
    TDMLocalBaseDatasetReport::RunQuery();
    TClientDataSet &clients = *GetMainQueryDataset();
    // With no clients the views stay detached. The agent summary then has nothing to loop over and
    // does not touch them.
    if (clients.RecordCount() > 0) {
        m_invoiceCDS->SetDataSetField(static_cast<TDataSetField *>(clients.FieldByName(QStringLiteral("Invoice"))));
        m_invoiceCDS->SetIndexFieldNames(QStringLiteral("IssueDate;InvoiceNumber;InvoiceType_LinkCode"));
        // The booking field is looked up in the invoice view, so that view must already be
        // attached.
        m_bookingCDS->SetDataSetField(static_cast<TDataSetField *>(m_invoiceCDS->FieldByName(QStringLiteral("Booking"))));
        m_bookingCDS->SetIndexFieldNames(QStringLiteral("BookingNo"));
        // Part payments stay in the invoice's amount; only bookings show.
        m_bookingCDS->SetFilter(QStringLiteral("BookingNo is not null"));
        m_bookingCDS->SetFiltered(true);
    }
    const int sortBy = IntParam(QStringLiteral("SortBy"));
    static const QString orders[4] = {QStringLiteral("ProfileTypeNo;Name;ProfileNo"), QStringLiteral("InterfaceID;ProfileNo"),
                                      QStringLiteral("AgentNo"),
                                      QStringLiteral("CreditLimitProximity;ProfileTypeNo;Name;ProfileNo")};
    // A SortBy outside 0 to 3 falls back to the first order, so 7 sorts by profile type, name and
    // number. Order 2 sorts by AgentNo, which the grouping in BuildAgentSummary relies on.
    CreateIndex(clients, QStringLiteral("ClientOrder"), orders[sortBy >= 0 && sortBy <= 3 ? sortBy : 0], QString());
    clients.First();
    if (sortBy == 2)
        BuildAgentSummary();
}

// Walks the clients in agent order and opens a summary row whenever the agent changes, then adds
// each invoice to the agent's total and lists it below. An agent with one client owing 100 and 50
// and another owing 30 gets a total of 180 and three detail rows. Grouping goes by the client's
// agent, not the invoice's, and a client without invoices still opens its agent's row, with a
// total of 0.
void TDMLocalClientBalances::BuildAgentSummary()
{
    TClientDataSet &agents = *m_agentSummaryCDS;
    // The view is detached while the rows beneath it are emptied and refilled, and returns once
    // they are in order.
    m_agentBookingCDS->SetDataSetField(nullptr);
    agents.SetIndexFieldNames(QString());
    agents.EmptyDataSet();
    TClientDataSet &clients = *GetMainQueryDataset();
    auto *detailField = static_cast<TDataSetField *>(agents.FieldByName(QStringLiteral("BookingCDS")));
    // An invalid lastAgent also stands for "no agent", so comparing alone would miss the first
    // group when the first client has none. This flag forces that row.
    bool first = true;
    QVariant lastAgent;
    for (clients.First(); !clients.Eof(); clients.Next()) {
        const TField *agentNo = clients.FieldByName(QStringLiteral("AgentNo"));
        // Null becomes an invalid value rather than 0, which keeps clients without an agent
        // together and apart from a real number.
        const QVariant agent = agentNo->IsNull() ? QVariant() : QVariant(agentNo->AsLargeInt());
        if (first || agent != lastAgent) {
            agents.Append();
            agents.FieldByName(QStringLiteral("InvoicesTotal"))->SetAsCurrency(0);
            if (agent.isValid()) {
                agents.FieldByName(QStringLiteral("AgentNo"))->SetValue(agent);
                agents.FieldByName(QStringLiteral("AgentName"))
                    ->SetAsString(clients.FieldByName(QStringLiteral("AgentName"))->AsString());
            } else {
                // AgentNo stays null for this group; only the name marks it.
                agents.FieldByName(QStringLiteral("AgentName"))->SetAsString(NoAgentName());
            }
            agents.Post();
            first = false;
            lastAgent = agent;
        }
        // The view shows just the current client's invoices, so it is rewound for each client.
        for (m_invoiceCDS->First(); !m_invoiceCDS->Eof(); m_invoiceCDS->Next()) {
            const qint64 amount = m_invoiceCDS->FieldByName(QStringLiteral("InvoiceAmt"))->AsCurrency();
            agents.Edit();
            agents.FieldByName(QStringLiteral("InvoicesTotal"))
                ->SetAsCurrency(agents.FieldByName(QStringLiteral("InvoicesTotal"))->AsCurrency() + amount);
            agents.Post();
            // The view is sorted by BookingNo and skips part payments, so this is the passenger of
            // the lowest booking. An invoice with no bookings gets an empty name.
            m_bookingCDS->First();
            const QString passenger =
                m_bookingCDS->Eof() ? QString() : m_bookingCDS->FieldByName(QStringLiteral("PassengerName"))->AsString();
            // Detail rows are written through the field's own nested dataset, because the view on
            // it is detached at this point.
            TClientDataSet &detail = *detailField->NestedDataSet();
            detail.Append();
            detail.FieldByName(QStringLiteral("ClientName"))->SetAsString(clients.FieldByName(QStringLiteral("Name"))->AsString());
            for (const char *f : {"InvoiceNumber", "Branch_LinkNo", "IssueDate"})
                detail.FieldByName(QString::fromLatin1(f))->SetValue(m_invoiceCDS->FieldByName(QString::fromLatin1(f))->Value());
            detail.FieldByName(QStringLiteral("PassengerName"))->SetAsString(passenger);
            detail.FieldByName(QStringLiteral("InvoiceTotal"))->SetAsCurrency(amount);
            detail.Post();
        }
    }
    // The walk left the cursor at the end, while the totals and the report read the current
    // client.
    clients.First();
    CreateIndex(agents, QStringLiteral("AgentOrder"), QStringLiteral("AgentName;AgentNo"), QString());
    m_agentBookingCDS->SetDataSetField(detailField);
    m_agentBookingCDS->SetIndexFieldNames(QStringLiteral("ClientName;InvoiceNumber"));
    agents.First();
}

// Format 1 goes through the invoice view, other formats through the clients. GetMailmergeFields
// makes the same choice and has to stay in step.
TDataSet *TDMLocalClientBalances::GetMailmergeDataset()
{
    if (IntParam(QStringLiteral("Format")) == 1)
        return m_invoiceCDS.get();
    return GetMainQueryDataset();
}

void TDMLocalClientBalances::GetMailmergeFields(QString &Fields)
{
    // Detail lists the invoices, with or without aging.
    if (IntParam(QStringLiteral("Format")) == 1)
        Fields = QStringLiteral(
            "PROFILENO,NAME,PROFILETYPE_LINKCODE\\PROFILETYPECODE,INVOICENUMBER,ISSUEDATE,BRANCH_LINKNO\\BRANCHNO,"
            "INVOICETYPE_LINKCODE\\INVOICETYPE,INVOICENO\\INVOICERECNO,INVOICEAMT,PASSENGERNAME,AGENTNAME,INTERFACEID,"
            "REMARKS,AGENTNO,AGENTID,INVOICEGROUP");
    else if (IntParam(QStringLiteral("Aging")) == 0)
        Fields = QStringLiteral("PROFILENO,NAME,NAMEUPPER,PROFILETYPE_LINKCODE\\PROFILETYPECODE,"
                                "INVOICESTOTAL\\INVOICEAMT,UNAPPLIEDBALANCE,BALANCE,PHONE,INTERFACEID,CREDITLIMIT,"
                                "CREDITLIMITPROXIMITY");
    else
        Fields = QStringLiteral("PROFILENO\\CLIENTNO,NAME\\CLIENTNAME,INTERFACEID\\CLIENTID,INVOICETOTAL\\AGE1,"
                                "INVOICETOTAL2\\AGE2,INVOICETOTAL3\\AGE3,INVOICETOTAL4\\AGE4,INVOICESTOTAL,"
                                "UNAPPLIEDBALANCE\\UNAPPLIEDTOTAL,BALANCE\\BALANCEDUE,CREDITLIMIT");
}

// Writes an amount with the decimal separator in FormatSettings and a null character as thousand
// separator, so no grouping sign is supplied.
QString TDMLocalClientBalances::Money(qint64 Cents) const
{
    TMoneyFormat money;
    money.DecimalSeparator = FormatSettings.DecimalSeparator;
    money.ThousandSeparator = QChar();
    return money.Format(Cents);
}

// Supplies columns that the dataset asked for may not hold. Computed ones come first and use the
// current client whichever dataset is passed; the rest is redirected only for the invoice view,
// whose rows need client, booking and agent columns beside their own.
void TDMLocalClientBalances::GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text,
                                          TFieldType ForcedType)
{
    TClientDataSet &clients = *GetMainQueryDataset();
    const QString name = FieldName.toUpper();
    if (name == QLatin1String("INVOICESTOTAL")) {
        Text = Money(InvoicesTotal());
        return;
    }
    if (name == QLatin1String("BALANCE")) {
        Text = Money(BalanceDue());
        return;
    }
    if (name == QLatin1String("NAMEUPPER")) {
        Text = clients.FieldByName(QStringLiteral("Name"))->AsString().toUpper();
        return;
    }
    if (&Dataset != m_invoiceCDS.get()) {
        TDMLocalBaseDatasetReport::GetFieldText(Dataset, FieldName, Text, ForcedType);
        return;
    }
    if (name == QLatin1String("PROFILENO") || name == QLatin1String("NAME") ||
        name == QLatin1String("PROFILETYPE_LINKCODE") || name == QLatin1String("INTERFACEID")) {
        TDMLocalBaseDatasetReport::GetFieldText(clients, FieldName, Text, ForcedType);
    } else if (name == QLatin1String("PASSENGERNAME")) {
        // Moves the booking view to the invoice's lowest booking number, the same passenger the
        // agent summary picks.
        m_bookingCDS->First();
        if (m_bookingCDS->Eof())
            Text.clear();
        else
            TDMLocalBaseDatasetReport::GetFieldText(*m_bookingCDS, FieldName, Text, ForcedType);
    } else if (name == QLatin1String("AGENTNO") || name == QLatin1String("AGENTNAME") || name == QLatin1String("AGENTID")) {
        // The invoice's agent, else the client's.
        TDMLocalBaseDatasetReport::GetFieldText(Dataset, QStringLiteral("INVOICE") + name, Text, ForcedType);
        // The choice is made column by column on the resulting text: AGENTNAME is first read as
        // INVOICEAGENTNAME, and an empty result gives way to the client's AGENTNAME.
        if (Text.isEmpty())
            TDMLocalBaseDatasetReport::GetFieldText(clients, FieldName, Text, ForcedType);
    } else {
        TDMLocalBaseDatasetReport::GetFieldText(Dataset, FieldName, Text, ForcedType);
    }
}

/*
 * Loads the vendors with their open bookings and serves them in one of three shapes: a row per
 * vendor, a row per booking, or a row per agent. The SortBy and Format parameters pick the shape.
 * For the agent shape, RunQuery regroups the bookings of all vendors into an in-memory table with
 * nested detail rows. Amounts are kept as whole hundredths and become decimal text only in
 * GetFieldText. The vendor totals are read from the current row, so they follow the position of
 * the main dataset.
 */
#include "statements/ui/TDMLocalVendorBalances.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reporting/reports/ReportFormat.h"
#include "statements/ui/TDMLocalClientBalances.h"

#include <QMap>

#include <limits>

VESKO_REGISTER_CLIENT_DM(TDMLocalVendorBalances, "")

TDMLocalVendorBalances::TDMLocalVendorBalances(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseDatasetReport(ParamDMAppServerClient), m_bookingCDS(std::make_unique<TClientDataSet>()),
      m_agentSummaryCDS(std::make_unique<TClientDataSet>()), m_agentBookingCDS(std::make_unique<TClientDataSet>())
{
    // The agent table is filled here in memory, not by the query. Its nested Booking fields must
    // be defined before CreateDataSet, and their names must match the list used in
    // BuildAgentSummary.
    TFieldDefs &agents = m_agentSummaryCDS->FieldDefs();
    agents.Add(QStringLiteral("AgentNo"), ftLargeint);
    agents.Add(QStringLiteral("AgentName"), ftString, 150);
    agents.Add(QStringLiteral("BookingTotal"), ftCurrency);
    TFieldDefs &detail = agents.Add(QStringLiteral("Booking"), ftDataSet).ChildDefs();
    detail.Add(QStringLiteral("VendorNo"), ftLargeint);
    detail.Add(QStringLiteral("VendorName"), ftString, 150);
    detail.Add(QStringLiteral("IssueDate"), ftDateTime);
    detail.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    detail.Add(QStringLiteral("Branch_LinkNo"), ftInteger);
    detail.Add(QStringLiteral("RemitAmount"), ftCurrency);
    detail.Add(QStringLiteral("PassengerName"), ftString, 80);
    m_agentSummaryCDS->CreateDataSet();
}

TDMLocalVendorBalances::~TDMLocalVendorBalances()
{
    // The nested views go before the rows they show.
    m_bookingCDS->SetDataSetField(nullptr);
    m_agentBookingCDS->SetDataSetField(nullptr);
}

int TDMLocalVendorBalances::IntParam(const QString &Name)
{
    // A null parameter reads as 0, which for SortBy means by vendor name.
    const TParam &p = ParamByName(Name);
    return p.IsNull() ? 0 : p.AsInteger();
}

qint64 TDMLocalVendorBalances::BookingsTotal()
{
    // Works on the vendor row that is current now. Buckets of 10000, 5000, 0 and 2500 add up to
    // 17500, that is 175.00.
    TClientDataSet &vendors = *GetMainQueryDataset();
    qint64 total = 0;
    for (const char *b : {"BookingTotal", "BookingTotal2", "BookingTotal3", "BookingTotal4"})
        total += vendors.FieldByName(QString::fromLatin1(b))->AsCurrency();
    return total;
}

qint64 TDMLocalVendorBalances::BalanceDue()
{
    // With bookings of 17500 and an unapplied balance of 2000 the result is 15500, or 155.00. It
    // turns negative when the unapplied balance is the larger one.
    return BookingsTotal() - GetMainQueryDataset()->FieldByName(QStringLiteral("UnappliedBalance"))->AsCurrency();
}

void TDMLocalVendorBalances::RunQuery()
{
    // Detached before the base class replaces the vendor rows this view looks into.
    m_bookingCDS->SetDataSetField(nullptr);
    TDMLocalBaseDatasetReport::RunQuery();
    TClientDataSet &vendors = *GetMainQueryDataset();
    if (vendors.RecordCount() > 0) {
        // Once attached, the view follows the current vendor. With no vendors it stays detached.
        m_bookingCDS->SetDataSetField(static_cast<TDataSetField *>(vendors.FieldByName(QStringLiteral("Booking"))));
        m_bookingCDS->SetIndexFieldNames(QStringLiteral("IssueDate;InvoiceNumber;InvoiceType_LinkCode"));
    }
    const int sortBy = IntParam(QStringLiteral("SortBy"));
    // VendorNo settles equal names or IDs. SortBy 2 creates no vendor index, since its output
    // comes from the agent rows.
    if (sortBy == 0)
        CreateIndex(vendors, QStringLiteral("VendorOrder"), QStringLiteral("VendorName;VendorNo"), QString());
    else if (sortBy == 1)
        CreateIndex(vendors, QStringLiteral("VendorOrder"), QStringLiteral("VendorID;VendorNo"), QString());
    vendors.First();
    // This has to follow the binding above, because the summary reads the bookings through
    // m_bookingCDS.
    if (sortBy == 2)
        BuildAgentSummary();
}

// Works in two passes: the first walks every booking of every vendor and collects totals and
// detail rows per agent, the second writes them to the agent table. It moves the vendor cursor and
// leaves it on the first row. With no vendors the agent table ends up empty.
void TDMLocalVendorBalances::BuildAgentSummary()
{
    struct TAgent
    {
        QVariant No;
        QString Name;
        qint64 Total = 0;
        QList<QVariantList> Bookings;
    };
    // Bookings without agent share one row.
    constexpr qint64 kNoAgent = std::numeric_limits<qint64>::min();
    // Keyed by agent number, so two agents who share a name keep separate rows. The key order does
    // not reach the output, which is sorted by name at the end.
    QMap<qint64, TAgent> byAgent;
    TClientDataSet &vendors = *GetMainQueryDataset();
    TClientDataSet &bookings = *m_bookingCDS;
    // Each step to the next vendor also switches the bookings view to that vendor's rows, so the
    // inner loop needs no filter.
    for (vendors.First(); !vendors.Eof(); vendors.Next()) {
        for (bookings.First(); !bookings.Eof(); bookings.Next()) {
            const TField *agentNo = bookings.FieldByName(QStringLiteral("AgentNo"));
            TAgent &agent = byAgent[agentNo->IsNull() ? kNoAgent : agentNo->AsLargeInt()];
            // Filled from the first booking that carries a name. If an agent's first booking has a
            // blank name and the second says "Ann", the row becomes "Ann".
            if (agent.Name.isEmpty()) {
                agent.No = agentNo->IsNull() ? QVariant() : QVariant(agentNo->AsLargeInt());
                agent.Name = agentNo->IsNull() ? TDMLocalClientBalances::NoAgentName()
                                               : bookings.FieldByName(QStringLiteral("AgentName"))->AsString();
            }
            const qint64 remit = bookings.FieldByName(QStringLiteral("RemitAmount"))->AsCurrency();
            agent.Total += remit;
            // The order of these seven values must match detailFields below, because they are
            // copied by position.
            agent.Bookings << QVariantList{vendors.FieldByName(QStringLiteral("VendorNo"))->Value(),
                                           vendors.FieldByName(QStringLiteral("VendorName"))->AsString(),
                                           bookings.FieldByName(QStringLiteral("IssueDate"))->Value(),
                                           bookings.FieldByName(QStringLiteral("InvoiceNumber"))->Value(),
                                           bookings.FieldByName(QStringLiteral("Branch_LinkNo"))->Value(), remit,
                                           bookings.FieldByName(QStringLiteral("PassengerName"))->AsString()};
        }
    }
    // The loop ended past the last vendor; BookingsTotal and BalanceDue need a current row again.
    vendors.First();
    TClientDataSet &agents = *m_agentSummaryCDS;
    // The agent view is released before the rows under it are emptied, and attached again once the
    // new ones are complete.
    m_agentBookingCDS->SetDataSetField(nullptr);
    agents.SetIndexFieldNames(QString());
    agents.EmptyDataSet();
    auto *detailField = static_cast<TDataSetField *>(agents.FieldByName(QStringLiteral("Booking")));
    static const char *const detailFields[] = {"VendorNo", "VendorName", "IssueDate", "InvoiceNumber",
                                               "Branch_LinkNo", "RemitAmount", "PassengerName"};
    for (const TAgent &a : std::as_const(byAgent)) {
        agents.Append();
        // The number stays null for the row without agent; the map key that stands in for it is
        // never written out.
        agents.FieldByName(QStringLiteral("AgentNo"))->SetValue(a.No);
        agents.FieldByName(QStringLiteral("AgentName"))->SetAsString(a.Name);
        agents.FieldByName(QStringLiteral("BookingTotal"))->SetAsCurrency(a.Total);
        agents.Post();
        // Taken after the Post, while the new agent row is current, so the bookings are stored
        // beneath that agent.
        TClientDataSet &detail = *detailField->NestedDataSet();
        for (const QVariantList &b : a.Bookings) {
            detail.Append();
            for (int i = 0; i < 7; ++i) {
                TField *f = detail.FieldByName(QString::fromLatin1(detailFields[i]));
                // Of the seven fields only RemitAmount is currency. Its value is a whole number of
                // hundredths, as AsCurrency returned it, and goes back in the same unit.
                if (f->DataType() == ftCurrency)
                    f->SetAsCurrency(b[i].toLongLong());
                else
                    f->SetValue(b[i]);
            }
            detail.Post();
        }
    }
    CreateIndex(agents, QStringLiteral("AgentOrder"), QStringLiteral("AgentName"), QString());
    m_agentBookingCDS->SetDataSetField(detailField);
    agents.First();
}

TDataSet *TDMLocalVendorBalances::GetMailmergeDataset()
{
    // SortBy is tested before Format, so the agent order wins even when Format is 1.
    // GetMailmergeFields must test in the same order, or the fields would not belong to the
    // dataset.
    if (IntParam(QStringLiteral("SortBy")) == 2)
        return m_agentSummaryCDS.get();
    if (IntParam(QStringLiteral("Format")) == 1)
        return m_bookingCDS.get();
    return GetMainQueryDataset();
}

bool TDMLocalVendorBalances::IsMailmergeEOF(TDataSet *Dataset, TDataSet *DetailDataset)
{
    // The agent rows are a list of their own: done after the last.
    if (Dataset == m_agentSummaryCDS.get())
        return Dataset->Eof();
    return TDMLocalBaseDatasetReport::IsMailmergeEOF(Dataset, DetailDataset);
}

void TDMLocalVendorBalances::GetMailmergeFields(QString &Fields)
{
    // The doubled backslashes in these lists are single ones in the string.
    if (IntParam(QStringLiteral("SortBy")) == 2)
        Fields = QStringLiteral("AGENTNAME,AGENTNO,BOOKINGTOTAL\\INVOICEAMT");
    else if (IntParam(QStringLiteral("Format")) == 1)
        Fields = QStringLiteral("PROFILENO,INVOICENUMBER,ISSUEDATE,BRANCH_LINKNO\\BRANCHNO,INVOICETYPE_LINKCODE\\INVOICETYPE,"
                                "INVOICENO\\INVOICERECNO,REMITAMOUNT,PASSENGERNAME,UNAPPLIEDBALANCE,APPEXCR,AGENTID,"
                                "INVOICEREMARKS,VENDORNAME\\NAME,AGENTNO,CONVREMITAMT,CONVCURRCODE,CLIENTNAME,INTERFACEID");
    else
        Fields = QStringLiteral("PROFILENO,VENDORNAME\\NAME,INTERFACEID,REMITAMOUNT,UNAPPLIEDBALANCE,BALANCE");
}

void TDMLocalVendorBalances::GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text,
                                          TFieldType ForcedType)
{
    TClientDataSet &vendors = *GetMainQueryDataset();
    const QString name = FieldName.toUpper();
    // Tells a booking row from a vendor row, as REMITAMOUNT has a different meaning on each.
    const bool detail = &Dataset == m_bookingCDS.get();
    // Turns hundredths into text with two decimals: 1234567 becomes 12,345.67.
    auto money = [](qint64 Cents) { return ReportFormat::FormatFloat(QStringLiteral("#,##0.00"), double(Cents) / 100.0); };
    // Agent rows go to the base class before the names below are tested, as those read the current
    // vendor or a booking.
    if (&Dataset == m_agentSummaryCDS.get()) {
        TDMLocalBaseDatasetReport::GetFieldText(Dataset, FieldName, Text, ForcedType);
    } else if (name == QLatin1String("PROFILENO")) {
        // The merge names differ from the field names here: PROFILENO is VendorNo, and INTERFACEID
        // is VendorID.
        Text = vendors.FieldByName(QStringLiteral("VendorNo"))->AsString();
    } else if (name == QLatin1String("INTERFACEID")) {
        Text = vendors.FieldByName(QStringLiteral("VendorID"))->AsString();
    } else if (name == QLatin1String("REMITAMOUNT")) {
        // One booking's amount on a booking row, otherwise the sum of the vendor's four buckets.
        Text = money(detail ? Dataset.FieldByName(QStringLiteral("RemitAmount"))->AsCurrency() : BookingsTotal());
    } else if (name == QLatin1String("UNAPPLIEDBALANCE")) {
        // This belongs to the vendor, so it repeats on each of that vendor's booking rows.
        Text = money(vendors.FieldByName(QStringLiteral("UnappliedBalance"))->AsCurrency());
    } else if (name == QLatin1String("APPEXCR")) {
        Text = money(0);
    } else if (name == QLatin1String("BALANCE")) {
        Text = money(BalanceDue());
    } else if (name == QLatin1String("CONVREMITAMT")) {
        // Read from the dataset passed in, and listed as a merge field only for booking rows.
        Text = money(Dataset.FieldByName(QStringLiteral("ConvRemitAmt"))->AsCurrency());
    } else {
        TDMLocalBaseDatasetReport::GetFieldText(Dataset, FieldName, Text, ForcedType);
    }
}

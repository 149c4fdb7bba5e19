/*
 * Runs the agent activity query and shows the current agent's invoices through a dataset nested in
 * the agent rows. RunQuery sorts the agents and then binds the invoice view, which follows
 * whichever agent the main dataset stands on. Field texts and the mail merge draw on both
 * datasets, so their results depend on that position. The Format parameter decides which dataset
 * and which columns the mail merge uses.
 */
#include "salesreports/reports/TDMLocalAgentActivity.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalAgentActivity, "")

TDMLocalAgentActivity::TDMLocalAgentActivity(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseDatasetReport(ParamDMAppServerClient), m_invoiceCDS(std::make_unique<TClientDataSet>())
{
}

TDMLocalAgentActivity::~TDMLocalAgentActivity()
{
    // The view lets go of its parent field here because the base class is destroyed after this
    // body.
    m_invoiceCDS->SetDataSetField(nullptr);
}

int TDMLocalAgentActivity::Format()
{
    // A missing or null parameter counts as 0, the summary.
    const TParam *p = GetParams().FindParam(QStringLiteral("Format"));
    return p && !p->IsNull() ? p->AsInteger() : 0;
}

void TDMLocalAgentActivity::RunQuery()
{
    // Detached before the query runs again, so that the view does not hang on a field of the old
    // result.
    m_invoiceCDS->SetDataSetField(nullptr);
    TDMLocalBaseDatasetReport::RunQuery();
    TClientDataSet &agents = *GetMainQueryDataset();
    // The index is set before First, so that First lands on the first agent in this order.
    CreateIndex(agents, QStringLiteral("AgentOrder"), QStringLiteral("InterfaceID;LastName;FirstName;ProfileNo"),
                QString());
    agents.First();
    // A result without columns has no "Invoice" field to bind, so the view stays detached.
    if (!agents.Active() || agents.FieldCount() == 0)
        return;
    m_invoiceCDS->SetDataSetField(static_cast<TDataSetField *>(agents.FieldByName(QStringLiteral("Invoice"))));
    m_invoiceCDS->SetIndexFieldNames(QStringLiteral("InvoiceNumber;IssueDate"));
}

void TDMLocalAgentActivity::GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text,
                                         TFieldType ForcedType)
{
    const QString name = FieldName.toUpper();
    // Counted from the view, so it is the number of invoices of the current agent, whatever
    // Dataset was passed.
    if (name == QLatin1String("INVOICECOUNT")) {
        Text = QString::number(m_invoiceCDS->RecordCount());
        return;
    }
    // The agent's own columns also on the lines of its invoices.
    if (name == QLatin1String("INTERFACEID") || name == QLatin1String("NAME") || name == QLatin1String("FIRSTNAME") ||
        name == QLatin1String("LASTNAME") || name == QLatin1String("PROFILENO")) {
        // Read from the main dataset even when Dataset is the invoice view, so each invoice line
        // can show its agent.
        TDMLocalBaseDatasetReport::GetFieldText(*GetMainQueryDataset(), FieldName, Text, ForcedType);
        return;
    }
    TDMLocalBaseDatasetReport::GetFieldText(Dataset, FieldName, Text, ForcedType);
}

void TDMLocalAgentActivity::GetMailmergeFields(QString &Fields)
{
    // This choice must match GetMailmergeDataset: the detail list names invoice columns, which are
    // looked up in the invoice view.
    Fields = Format() == 0
                 ? QStringLiteral("INTERFACEID\\AGENTID,NAME\\AGENTNAME,FIRSTNAME\\AGENTFIRSTNAME,LASTNAME\\AGENTLASTNAME,"
                                  "PROFILENO\\AGENTNO,TOTALFARE:Currency,COMMAMT:Currency,AGENTAMT:Currency,InvoiceCount,"
                                  "BookingCount,FAREPROD:Currency,COMMPROD:Currency")
                 : QStringLiteral("INTERFACEID\\AGENTID,NAME\\AGENTNAME,FIRSTNAME\\AGENTFIRSTNAME,LASTNAME\\AGENTLASTNAME,"
                                  "INVOICENUMBER,ISSUEDATE,TOTALFARE:Currency,COMMAMT:Currency,AGENTAMT:Currency,"
                                  "FAREPROD:Currency,COMMPROD:Currency");
}

TDataSet *TDMLocalAgentActivity::GetMailmergeDataset()
{
    return Format() == 0 ? static_cast<TDataSet *>(GetMainQueryDataset()) : m_invoiceCDS.get();
}

/*
 * Loads the payables in order of creation date and number and lets a second set show the entry
 * lines nested in the current payable. The view is attached only after the payables are sorted and
 * placed on the first row.
 */
#include "payments/reports/TDMLocalOperPayable.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalOperPayable)

TDMLocalOperPayable::TDMLocalOperPayable(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseReport(ParamDMAppServerClient), m_lines(std::make_unique<TClientDataSet>())
{
}

TDMLocalOperPayable::~TDMLocalOperPayable()
{
    m_lines->SetDataSetField(nullptr);
}

void TDMLocalOperPayable::RunQuery()
{
    // The nested view is let go before the rows it shows are replaced.
    m_lines->SetDataSetField(nullptr);
    TDMLocalBaseReport::RunQuery();
    TClientDataSet *payables = GetMainQueryDataset();
    payables->SetIndexFieldNames(QStringLiteral("CreationDate;PayableNo"));
    // With no payables there is no row to follow, and the line view stays detached.
    if (payables->IsEmpty())
        return;
    payables->First();
    m_lines->SetDataSetField(static_cast<TDataSetField *>(payables->FieldByName(QStringLiteral("JEDtlQuery"))));
    m_lines->SetIndexFieldNames(QStringLiteral("IndexNo"));
}

void TDMLocalOperPayable::GetMailmergeFields(QString &Fields)
{
    // AMOUNT is the one name with a type after the colon, which brings it out as money although it
    // is held in cents.
    Fields = QStringLiteral("PAYABLENO,CREATIONDATE,PAYABLEDATE,CODE,NAME,PAYEENAME,AMOUNT:CURRENCY,"
                            "PAYABLESTATUS_LINKNO,PAYMENTNO,CHECKNO,REMARKS");
}

#include "payments/server/TdmServerPayable.h"

#include "framework/server/ServerModuleRegistration.h"
#include "payments/server/TdmServerNewPayable.h"
#include "platform/Exception.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerPayable)

namespace {
const QString kJE = QStringLiteral("JEQuery");
const QString kLines = QStringLiteral("JEDtlQuery");
}

TdmServerPayable::TdmServerPayable() = default;
TdmServerPayable::~TdmServerPayable() = default;

TdmServerNewPayable &TdmServerPayable::Rules()
{
    if (!m_rules) {
        m_rules = std::make_unique<TdmServerNewPayable>(kJE, kLines);
        if (HasDatabaseDM())
            m_rules->SetDatabaseDM(&DatabaseDM());
    }
    return *m_rules;
}

void TdmServerPayable::SetDatabaseDM(TBaseDatabaseDataModule *Value)
{
    TdmServerBaseDSEditProvider::SetDatabaseDM(Value);
    if (m_rules)
        m_rules->SetDatabaseDM(Value);
}

void TdmServerPayable::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    // The layout is the newer module's, kept by a module of its own (the
    // entry's list is linked, not copied); writes never go through it.
    m_layout = std::make_unique<TdmServerNewPayable>(kJE, kLines);
    m_layout->CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.OnProcessUpdates = nullptr;
    FieldDefs.ServerDM = nullptr;
    if (TVeskoFieldDef *je = FieldDefs.FindField(kJE))
        if (TVeskoFieldDefs *child = je->ChildDefs()) {
            child->OnProcessUpdates = nullptr;
            child->ServerDM = nullptr;
            if (TVeskoFieldDef *lines = child->FindField(kLines))
                if (TVeskoFieldDefs *grandChild = lines->ChildDefs())
                    grandChild->OnProcessUpdates = nullptr;
        }
}

void TdmServerPayable::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmServerBaseDSEditProvider::GetData(DataSet, SourceQuery);
    if (IsParamNull(QStringLiteral("RecNo")))
        return;
    TParams params;
    params.CreateParam(ftLargeint, QStringLiteral("recNo")).SetAsLargeInt(GetParamAsLargeInt(QStringLiteral("RecNo")));
    DataSet.AppendDataFrom(Rules().GetData(&params));
}

int TdmServerPayable::ApplyUpdates(TClientDataSet &Delta, QVariant &OwnerData)
{
    m_exceptionMsg.clear();
    m_exceptionSQLCode = 0;
    try {
        OwnerData = Rules().ApplyUpdates(Delta);
    } catch (const std::exception &e) {
        m_exceptionMsg = Rules().GetExceptionMsg();
        m_exceptionSQLCode = Rules().GetExceptionSQLCode();
        if (m_exceptionMsg.isEmpty()) {
            auto *ex = dynamic_cast<const Exception *>(&e);
            m_exceptionMsg = ex ? ex->Message() : QString::fromUtf8(e.what());
        }
        LogMessage(QStringLiteral("TdmServerPayable.ApplyUpdates Error: ") + m_exceptionMsg, 0);
        return 1;
    }
    return 0;
}

void TdmServerPayable::InternalDeleteRecord(qint64 RecNo)
{
    Rules().DeleteRecord(RecNo);
}

bool TdmServerPayable::CheckDupeInvoiceRef(const QString &InvoiceRef, qint64 ProfileNo, qint64 PayableNo)
{
    return Rules().CheckDupeInvoiceRef(InvoiceRef, ProfileNo, PayableNo);
}

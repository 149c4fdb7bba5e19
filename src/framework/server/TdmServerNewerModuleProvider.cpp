/*
 * Lets an older provider do its reading, writing and deleting through a newer module. That module
 * is made on first use by MakeNewer, kept for the life of this object and told of later changes of
 * session. A read appends its record to the caller's dataset, while a failed write is turned from
 * an exception into a count and a message.
 */
#include "framework/server/TdmServerNewerModuleProvider.h"

#include "framework/server/TdmServerBaseUpdateDataset.h"
#include "platform/Exception.h"
#include "platform/dataset/Params.h"

TdmServerNewerModuleProvider::TdmServerNewerModuleProvider() = default;
TdmServerNewerModuleProvider::~TdmServerNewerModuleProvider() = default;

TdmServerBaseUpdateDataset &TdmServerNewerModuleProvider::Newer()
{
    if (!m_newer) {
        // MakeNewer returns a module without a session; one known by now is handed over here, a
        // later one by SetDatabaseDM.
        m_newer = MakeNewer();
        if (HasDatabaseDM())
            m_newer->SetDatabaseDM(&DatabaseDM());
    }
    return *m_newer;
}

void TdmServerNewerModuleProvider::SetDatabaseDM(TBaseDatabaseDataModule *Value)
{
    TdmServerBaseDSEditProvider::SetDatabaseDM(Value);
    if (m_newer)
        m_newer->SetDatabaseDM(Value);
}

void TdmServerNewerModuleProvider::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmServerBaseDSEditProvider::GetData(DataSet, SourceQuery);
    if (IsParamNull(QStringLiteral("RecNo")))
        return;
    TParams params;
    params.CreateParam(ftLargeint, QStringLiteral("recNo")).SetAsLargeInt(GetParamAsLargeInt(QStringLiteral("RecNo")));
    DataSet.AppendDataFrom(Newer().GetData(&params));
}

int TdmServerNewerModuleProvider::ApplyUpdates(TClientDataSet &Delta, QVariant &OwnerData)
{
    m_exceptionMsg.clear();
    m_exceptionSQLCode = 0;
    try {
        OwnerData = Newer().ApplyUpdates(Delta);
    } catch (const std::exception &e) {
        // The module's own message comes first; the exception's text serves only when that message
        // is empty.
        m_exceptionMsg = Newer().GetExceptionMsg();
        m_exceptionSQLCode = Newer().GetExceptionSQLCode();
        if (m_exceptionMsg.isEmpty()) {
            auto *ex = dynamic_cast<const Exception *>(&e);
            m_exceptionMsg = ex ? ex->Message() : QString::fromUtf8(e.what());
        }
        LogMessage(ClassName() + QStringLiteral(".ApplyUpdates Error: ") + m_exceptionMsg, 0);
        return 1;
    }
    return 0;
}

void TdmServerNewerModuleProvider::InternalDeleteRecord(qint64 RecNo)
{
    Newer().DeleteRecord(RecNo);
}

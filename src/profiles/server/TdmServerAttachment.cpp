/*
 * Loads and saves single attachment rows, handling the blob in Data separately from the other
 * columns. GetData reads the row given by RecNo, and InternalProcessUpdates treats each change by
 * its kind: deletes may fail quietly, while inserts and changed blobs pass a size check before
 * they are written. The statements come from PrepareUpdateQueries, which has to run before any
 * change is processed, so both BeforeApplyUpdates and InternalDeleteRecord call it.
 */
#include "profiles/server/TdmServerAttachment.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/dataset/DatasetProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/sql/TSqlSavepoint.h"
#include "profiles/server/AttachmentLimits.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerAttachment)

void TdmServerAttachment::CreateFieldDefs(TFieldDefs &D)
{
    D.Add(QStringLiteral("AttachNo"), ftLargeint);
    D.Add(QStringLiteral("AttachType"), ftInteger);
    D.Add(QStringLiteral("Filename"), ftString, 128);
    D.Add(QStringLiteral("DirectoryName"), ftString, 255);
    D.Add(QStringLiteral("ComputerName"), ftString, 20);
    D.Add(QStringLiteral("OriginalSize"), ftInteger);
    D.Add(QStringLiteral("CompressedSize"), ftInteger);
    D.Add(QStringLiteral("FileDateTime"), ftDateTime);
    D.Add(QStringLiteral("ModifiedDateTime"), ftDateTime);
    D.Add(QStringLiteral("ModifiedBy"), ftString, 20);
    D.Add(QStringLiteral("Data"), ftBlob);
    D.Add(QStringLiteral("IsCompressed"), ftString, 1);
    D.Add(QStringLiteral("Description"), ftString, 255);
    D.Add(QStringLiteral("AppType_Owner"), ftInteger);
    D.Add(QStringLiteral("Agency_LinkNo"), ftInteger);
}

void TdmServerAttachment::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSUpdateProvider::GetData(DataSet, SourceQuery);
    // Without a record number no select is run, and the dataset stays as the base call left it.
    if (!HasParam(QStringLiteral("RecNo")) || IsParamNull(QStringLiteral("RecNo")))
        return;
    QString sql;
    BuildSelectSQL(GetTableName(), QStringLiteral("A"), QStringLiteral("AttachNo"), QStringLiteral("RecNo"), true,
                   DataSet, QStringLiteral("Data"), QString(), QString(), QString(), QString(), sql);
    ProcessMasterQuery(MainQuery, DataSet, true, 0, 0, 0, false, QStringLiteral("Data"), sql);
}

void TdmServerAttachment::PrepareUpdateQueries()
{
    // The update leaves Data alone: rows are read without it, and a changed
    // blob is written by its own statement.
    SetUpdateQueriesSQL(MainCDSQuery, &InsertQuery, &UpdateQuery, &DeleteQuery, GetTableName(),
                        GetPrimaryKeyFields(), true, QString(), QStringLiteral("Data"));
}

void TdmServerAttachment::BeforeApplyUpdates()
{
    PrepareUpdateQueries();
    TdmBaseDSUpdateProvider::BeforeApplyUpdates();
}

void TdmServerAttachment::InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &Delta, const QString &ProviderName,
                                                 bool &Applied, TUpdateKind UpdateKind)
{
    Q_UNUSED(SourceDS);
    Q_UNUSED(ProviderName);
    // Set for every kind of change, an ignored delete included, so the row counts as handled.
    Applied = true;
    if (UpdateKind == ukDelete) {
        // An attachment already removed must not stop the owner's save.
        TSqlSavepoint savepoint(QueryTransaction(DeleteQuery), QStringLiteral("DeleteAttachment"));
        try {
            ProcessDeltas(Delta, UpdateKind, QString(), true, GetPrimaryKeyFields(), GetTableName(), &DeleteQuery,
                          nullptr, nullptr);
            savepoint.Release();
        } catch (const std::exception &e) {
            // Going back to the savepoint undoes just this delete; what the owner's save did
            // earlier in the transaction stays.
            savepoint.Rollback();
            LogMessage(QStringLiteral("TdmServerAttachment: delete ignored: ") + QString::fromUtf8(e.what()), 0);
        }
        return;
    }
    TField *data = Delta.FieldByName(QStringLiteral("Data"));
    // An update that leaves the blob alone is not measured, and a null blob passes.
    if (UpdateKind == ukInsert || DatasetProcs::DeltaFieldModified(*data)) {
        const QVariant bytes = GetFieldValue(*data);
        if (!bytes.isNull())
            AttachmentLimits::CheckSize(bytes.toByteArray().size());
    }
    if (UpdateKind == ukInsert) {
        // Only the first number is kept: if three inserts get 101, 102 and 103, m_providerRecNo
        // stays 101.
        qint64 recNo = 0;
        if (GetOrAssignRecNo(Delta, GetPrimaryKeyFields(), QString(), recNo, GetGeneratorName(), GetTableName()) &&
            m_providerRecNo == 0)
            m_providerRecNo = recNo;
        Delta.Edit();
        // The owner is overwritten with the current application type whatever the client sent,
        // while AttachType gets 1 only when it is null. Both must be set before ProcessDeltas
        // writes the row.
        Delta.FieldByName(QStringLiteral("AppType_Owner"))->SetAsInteger(DatabaseDM().AppType());
        if (Delta.FieldByName(QStringLiteral("AttachType"))->IsNull())
            Delta.FieldByName(QStringLiteral("AttachType"))->SetAsInteger(1);
        Delta.Post();
    }
    ProcessDeltas(Delta, UpdateKind, QString(), true, GetPrimaryKeyFields(), GetTableName(), nullptr, &UpdateQuery,
                  &InsertQuery);
}

void TdmServerAttachment::InternalDeleteRecord(qint64 RecNo)
{
    // A delete may come before anything was loaded. The statements are built from the fields of
    // MainCDSQuery, so these have to exist first.
    if (MainCDSQuery.FieldDefs().Count() == 0)
        CreateMainDataset();
    PrepareUpdateQueries();
    TdmBaseDSUpdateProvider::InternalDeleteRecord(RecNo);
}

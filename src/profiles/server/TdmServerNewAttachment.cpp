/*
 * Describes attachment rows and writes them, either for this module's own record or for a nested
 * level of an owner's record. AddAttachmentFields gives both the same columns and, when a module
 * is passed, sends the level's rows to its ProcessAttachmentDeltas. That method checks the size,
 * stamps the application type, runs the generated statements and writes the blob last.
 */
#include "profiles/server/TdmServerNewAttachment.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/dataset/DatasetProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/sql/TSqlSavepoint.h"
#include "profiles/server/AttachmentLimits.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerNewAttachment)

void TdmServerNewAttachment::AddAttachmentFields(TVeskoFieldDefs &D, TdmServerNewAttachment *Module)
{
    D.AddGeneratorField(QStringLiteral("attachNo"), QStringLiteral("AttachNo_gen"));
    D.Add(QStringLiteral("attachType"), ftInteger)->DefaultValue = QStringLiteral("1");
    D.AddString(QStringLiteral("filename"), 128);
    D.AddString(QStringLiteral("directoryName"), 255);
    D.AddString(QStringLiteral("computerName"), 20);
    D.Add(QStringLiteral("originalSize"), ftInteger);
    D.Add(QStringLiteral("compressedSize"), ftInteger);
    D.Add(QStringLiteral("fileDateTime"), ftDateTime);
    D.Add(QStringLiteral("modifiedDateTime"), ftDateTime);
    D.AddString(QStringLiteral("modifiedBy"), 20);
    D.Add(QStringLiteral("data"), ftBlob, TVeskoFieldFlagsSet{tffNoSelect});
    D.AddString(QStringLiteral("isCompressed"), 1);
    D.AddString(QStringLiteral("description"), 255);
    D.Add(QStringLiteral("appType_Owner"), ftInteger);
    D.AddAgencyLinkNo();
    if (!Module)
        return;
    D.ServerDM = Module;
    // The handler keeps a bare pointer, so the module must outlive the definitions it is stored
    // in.
    D.OnProcessUpdates = [Module](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied) {
        Module->ProcessAttachmentDeltas(Delta, Kind, Defs, Applied);
    };
}

void TdmServerNewAttachment::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("attachment");
    FieldDefs.TableAlias = QStringLiteral("A");
    AddAttachmentFields(FieldDefs, this);
}

QString TdmServerNewAttachment::PrepareQuery()
{
    TdmServerBaseUpdateDataset::PrepareQuery();
    QString sql;
    GetRecordSelectSQL(sql);
    return sql;
}

void TdmServerNewAttachment::ProcessAttachmentDeltas(TClientDataSet &Delta, TUpdateKind UpdateKind,
                                                     TVeskoFieldDefs &FieldDefs, bool &Applied)
{
    Applied = true;
    if (UpdateKind == ukDelete) {
        // An attachment already removed must not stop the owner's save.
        TSqlSavepoint savepoint(QueryTransaction(*QueriesOf(FieldDefs).Delete), QStringLiteral("DeleteAttachment"));
        // Rolling back to the savepoint undoes the failed delete alone and leaves the transaction
        // usable for the owner's other rows. The error goes to the log and is not raised again.
        try {
            ProcessDeltasFromFieldDefs(Delta, UpdateKind, FieldDefs);
            savepoint.Release();
        } catch (const std::exception &e) {
            savepoint.Rollback();
            LogMessage(ClassName() + QStringLiteral(": delete ignored: ") + QString::fromUtf8(e.what()), 0);
        }
        return;
    }
    TField *data = Delta.FieldByName(QStringLiteral("data"));
    // An update that leaves the data alone is not measured again, and a row without data has no
    // size to check.
    if (UpdateKind == ukInsert || DatasetProcs::DeltaFieldModified(*data)) {
        const QVariant bytes = GetFieldValue(*data);
        if (!bytes.isNull())
            AttachmentLimits::CheckSize(bytes.toByteArray().size());
    }
    // Done before the insert runs, so the row is stored with the session's application type
    // whatever the client sent.
    if (UpdateKind == ukInsert) {
        Delta.Edit();
        Delta.FieldByName(QStringLiteral("appType_Owner"))->SetAsInteger(DatabaseDM().AppType());
        Delta.Post();
    }
    // The row must exist before the blob is written, because the blob statement finds it by
    // attachNo.
    ProcessDeltasFromFieldDefs(Delta, UpdateKind, FieldDefs);
    // The data is never part of the generated statements: its own statement
    // writes it when it changed.
    UpdateBlobField(Delta, *data, true, QStringLiteral("attachNo"), FieldDefs.TableName);
}

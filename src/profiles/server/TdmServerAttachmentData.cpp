/*
 * Reads the blob of one attachment by number: AddParamDefs declares the AttachNo parameter,
 * CreateVeskoFieldDefs lists the key and the data column, and PrepareQuery turns that list into a
 * select bound to the number and the session's agency.
 */
#include "profiles/server/TdmServerAttachmentData.h"

#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerAttachmentData)

void TdmServerAttachmentData::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseDataset::AddParamDefs(Params, NoChildDefs);
    Params.AddLargeInt(QStringLiteral("AttachNo"));
}

void TdmServerAttachmentData::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("attachment");
    FieldDefs.TableAlias = QStringLiteral("A");
    FieldDefs.Add(QStringLiteral("attachNo"), ftLargeint, TVeskoFieldFlagsSet{tffPKField});
    FieldDefs.Add(QStringLiteral("data"), ftBlob);
}

QString TdmServerAttachmentData::PrepareQuery()
{
    TdmServerBaseDataset::PrepareQuery();
    // The agency condition keeps another agency's attachment out of reach of
    // a guessed number.
    const QStringList where{QStringLiteral("A.AttachNo=:AttachNo"), QStringLiteral("A.Agency_LinkNo=:AgencyNo")};
    QString sql;
    // The conditions name the alias A, so they hold only as long as TableAlias in
    // CreateVeskoFieldDefs stays A.
    GenerateSelectSQL(QString(), &where, sql);
    return sql;
}

#pragma once

#include "framework/server/TdmBaseDSUpdateProvider.h"

// Attachment rows of the first-generation profile, invoice and payment
// modules, which own it as a sub-module and write the link rows. Reads never
// carry Data; a write refuses Data over the attachment limit, and a failed
// delete (a row already gone) does not stop the owner's save.
class TdmServerAttachment : public TdmBaseDSUpdateProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerAttachment"); }
    QString GetTableName() override { return QStringLiteral("Attachment"); }
    QString GetPrimaryKeyFields() override { return QStringLiteral("AttachNo"); }
    QString GetGeneratorName() override { return QStringLiteral("AttachNo_gen"); }

    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    // The attachment numbered by the request's RecNo, without its data.
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
    void PrepareUpdateQueries() override;
    void BeforeApplyUpdates() override;
    void InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, const QString &ProviderName,
                                bool &Applied, TUpdateKind UpdateKind) override;
    void InternalDeleteRecord(qint64 RecNo) override;
};

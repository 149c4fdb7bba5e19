#pragma once

#include "framework/server/TdmServerBaseDataset.h"

// The stored data of one attachment, fetched on demand (lists of
// attachments never carry it). Only the session agency's attachments are
// read.
class TdmServerAttachmentData : public TdmServerBaseDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerAttachmentData"); }
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    QString PrepareQuery() override;
};

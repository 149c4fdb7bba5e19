#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"

// Attachment rows of the newer profile, invoice, payment and reservation-card
// modules: a nested level of the owner's record whose rows this module
// writes (ProcessAttachmentDeltas is the level's row handler). Reads never
// select data; a write refuses data over the attachment limit; a failed
// delete does not stop the owner's save.
class TdmServerNewAttachment : public TdmServerBaseUpdateDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerNewAttachment"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    QString PrepareQuery() override;

    // The attachment columns, for an owner that describes them as its own
    // nested level; Module, when given, writes the level's rows.
    static void AddAttachmentFields(TVeskoFieldDefs &FieldDefs, TdmServerNewAttachment *Module);

    void ProcessAttachmentDeltas(TClientDataSet &Delta, TUpdateKind UpdateKind, TVeskoFieldDefs &FieldDefs,
                                 bool &Applied);
};

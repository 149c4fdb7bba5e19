#pragma once

#include "framework/client/TDMLocalBaseDataset.h"

#include <QByteArray>

// Fetches the stored data of one attachment.
class TDMLocalAttachmentData : public TDMLocalBaseDataset
{
    VESKO_CLIENT_DM("TDMLocalAttachmentData", "TdmServerAttachmentData")
public:
    using TDMLocalBaseDataset::TDMLocalBaseDataset;

    // The stored bytes (an archive when the attachment is compressed);
    // raises "Record Not Found." when the agency has no such attachment.
    QByteArray GetAttachmentData(qint64 AttachNo);
};

#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

#include <QDate>

// The ACH export's report data: the uncleared ACH payments the server module
// selected, individual payees first, each with its deciphered
// "account/routing" in CKCCNo.
class TDMLocalACHExport : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalACHExport", "TdmServerACHExport")
public:
    using TDMLocalBaseReport::TDMLocalBaseReport;

    // The File ID modifier of the next file of FileKey on Day, taken for
    // good in the database (see TdmServerACHExport::NextFileIDModifier).
    QString NextFileIDModifier(const QString &FileKey, const QDate &Day);
};

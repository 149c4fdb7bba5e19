#pragma once

#include "framework/client/TDMLocalBaseDataset.h"

// Anonymizing a profile from the profile query: the check (errors, or the
// confirmation text) and the run, both on the server.
class TDMLocalAnonymizeProfile : public TDMLocalBaseDataset
{
    VESKO_CLIENT_DM("TDMLocalAnonymizeProfile", "TdmServerAnonymizeProfile")
public:
    using TDMLocalBaseDataset::TDMLocalBaseDataset;

    void CheckAnonymize(qint64 ProfileNo, QString &ErrorMsg, QString &WarningMsg);
    // The result text; raises the check's errors or the run's failure.
    QString Anonymize(qint64 ProfileNo);
};

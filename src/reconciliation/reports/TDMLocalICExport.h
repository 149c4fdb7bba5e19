#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

// The IC export's report data. In the mail-merge file a confirmation number
// loses a trailing "-" and dates read yyyy-mm-dd whatever the user's date
// format.
class TDMLocalICExport : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalICExport", "TdmServerICExport")
public:
    using TDMLocalBaseReport::TDMLocalBaseReport;

    void GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text, TFieldType ForcedType) override;
};

#pragma once

#include "framework/client/TDMLocalBaseDataset.h"
#include "reporting/data/TMailmergeReportDM.h"

// The base of report data modules whose server half is a dataset module;
// adds the mail-merge export (a FLOAT item formats by the field's own type)
// and lets the server stop the report's query when the user cancels.
class TDMLocalBaseDatasetReport : public TMailmergeReportDM<TDMLocalBaseDataset, false>
{
public:
    using TMailmergeReportDM::TMailmergeReportDM;

    QString ClassName() const override { return QStringLiteral("TDMLocalBaseDatasetReport"); }
    // The base preparation, then "allowCancel" on.
    void PrepareQuery() override;
};

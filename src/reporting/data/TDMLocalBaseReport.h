#pragma once

#include "framework/client/TDMBaseLocalDSProvider.h"
#include "reporting/data/TMailmergeReportDM.h"

// The base of report data modules whose server half is a provider module;
// adds the mail-merge export (FLOAT items format as decimals).
class TDMLocalBaseReport : public TMailmergeReportDM<TDMBaseLocalDSProvider, true>
{
public:
    using TMailmergeReportDM::TMailmergeReportDM;

    QString ClassName() const override { return QStringLiteral("TDMLocalBaseReport"); }
};

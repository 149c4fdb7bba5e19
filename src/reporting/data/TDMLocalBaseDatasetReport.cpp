/*
 * Switches allowCancel on after the base preparation, which therefore cannot overwrite it.
 */
#include "reporting/data/TDMLocalBaseDatasetReport.h"

#include "platform/dataset/Params.h"

void TDMLocalBaseDatasetReport::PrepareQuery()
{
    TMailmergeReportDM::PrepareQuery();
    ParamByName(QStringLiteral("allowCancel")).SetAsBoolean(true);
}

#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalReportGenerator;

// A user-defined report: one table per level, the level-2 rows under each
// level-1 row, columns shaped by the definition and the field catalogue,
// grand totals after the body; with a statement header format the profile
// merge fields come from the current level-1 row.
class TrmReportGenerator : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    // Report 0, client statement 1, vendor statement 2.
    int StmtFormat = 0;
    bool PageBreakOnSortChange = false;
    TDMLocalReportGenerator *DMLocalReportGenerator = nullptr; // not owned

    void ProcessField(const QString &FieldName, QString &FieldValue) override;
    void DefineTables() override;

    // 11.5 characters to the inch.
    static double ColumnWidth(const QString &Heading, int Size);
    // The catalogue numbers of the 99 user-defined ID fields.
    static bool IsUDIDField(int FieldNo);

private:
    void AddDefinitionColumn(TReportTable &Table, double &WidthSum);
};

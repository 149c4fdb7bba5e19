/*
 * Prints the rows of the main query of DMRecords in one wrapped text column, from the first row
 * on; DMRecords must be set before DefineTables, which otherwise adds no table of its own.
 */
#include "interface/reports/TrmInterfaceRecordList.h"

#include "interface/client/TDMLocalInterfaceRecord.h"
#include "platform/dataset/ClientDataSet.h"
#include "reporting/reports/TReportClass.h"
#include "reporting/reports/TReportTable.h"

VESKO_REGISTER_REPORT_CLASS(TrmInterfaceRecordList)

void TrmInterfaceRecordList::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!DMRecords)
        return;
    TClientDataSet *rows = DMRecords->MainQueryDataset();
    TReportTable &t = AddTable(QStringLiteral("InterfaceRecordList"), rows);
    t.OnBeforePrintTable = [rows](TReportTable &) { rows->First(); };
    t.AddWordWrapColumn(QStringLiteral("Text"), QStringLiteral("Text"), 7.5, true);
}

/*
 * Lays out an audit listing as one table over the data module's rows, with five fixed columns and
 * a tail that depends on AuditType. Both DMLocalCCAudit and AuditType must be set before
 * DefineTables, because the columns are chosen there once; without the data module no table is
 * added.
 */
#include "reconciliation/reports/TrmCCAudit.h"

#include "platform/dataset/ClientDataSet.h"
#include "reconciliation/reports/TDMLocalCCAudit.h"
#include "reporting/reports/TReportClass.h"
#include "reporting/reports/TReportTable.h"

VESKO_REGISTER_REPORT_CLASS(TrmCCAudit)

void TrmCCAudit::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!DMLocalCCAudit)
        return;
    TClientDataSet *rows = DMLocalCCAudit->GetMainQueryDataset();
    TReportTable &t = AddTable(QStringLiteral("CCAudit"), rows);
    t.OnBeforePrintTable = [rows](TReportTable &) { rows->First(); };
    const auto left = [&t](const char *Field, const char *Heading, double Width, TFieldType Type) {
        t.AddColumn(QString::fromLatin1(Field), QString::fromLatin1(Heading), Width, {},
                    TTableColumnJustification::tcjLeft, false, 0.1, false, Type, false);
    };
    left("Time_Stamp", "Date/Time", 1.75, ftDateTime);
    left("UserId", "Login", 1, ftString);
    left("TableName", "Table", 1, ftString);
    left("RecNo", "Rec No", 0.6, ftString);
    left("Name", "Client Name", 1.5, ftString);
    // The field OldValue serves both audits under different headings: the former payee beside the
    // new one, or the card mask alone when AuditType is 0.
    if (AuditType != 0) {
        left("OldValue", "Old Payee", 1.3, ftString);
        left("NewValue", "New Payee", 1.3, ftString);
    } else {
        left("OldValue", "CC Mask", 1.5, ftString);
    }
}

/*
 * Lays out the report as a parent table of entries and a child table of each entry's lines, and
 * registers the class with the report framework. DMLocalJEAnalysis has to be set before
 * DefineTables runs, because both tables take their datasets from it. The print callbacks hold
 * plain pointers to those datasets, so the data module must outlive the printing.
 */
#include "ledger/ui/reports/TrmJournalEntryAnalysis.h"

#include "ledger/ui/reports/TDMLocalJournalEntryAnalysis.h"
#include "platform/dataset/ClientDataSet.h"
#include "reporting/reports/TReportClass.h"

VESKO_REGISTER_REPORT_CLASS(TrmJournalEntryAnalysis)

void TrmJournalEntryAnalysis::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    // Without a data module the report keeps just what the base class defined.
    if (!DMLocalJEAnalysis)
        return;
    TClientDataSet *entries = DMLocalJEAnalysis->GetMainQueryDataset();
    // The address of je becomes the child's parent further down, so the reference must stay valid
    // after the second AddTable call.
    TReportTable &je = AddTable(QStringLiteral("JE"), entries);
    je.PrintSubTotal = false;
    // Each run prints from the first entry, also after an earlier run.
    je.OnBeforePrintTable = [entries](TReportTable &) { entries->First(); };
    je.AddDateColumn(QStringLiteral("CreationDate"), QStringLiteral("Date Entered"), 1);
    je.AddDateColumn(QStringLiteral("PostDate"), QStringLiteral("Posted"), 1);
    je.AddColumn(QStringLiteral("JERecordNo"), QStringLiteral("Record No"), 1, {}, TTableColumnJustification::tcjLeft,
                 false, 0.1, false, ftString, false);
    je.AddColumn(QStringLiteral("PaymentNo"), QStringLiteral("Payment No"), 1, {}, TTableColumnJustification::tcjLeft,
                 false, 0.1, false, ftString, false);
    je.AddWordWrapColumn(QStringLiteral("Remarks"), QStringLiteral("Remarks"), 3, true);

    TClientDataSet *lines = &DMLocalJEAnalysis->JEDtlCDS();
    TReportTable &dtl = AddTable(QStringLiteral("JEDtl"), lines);
    dtl.ParentTable = &je;
    dtl.Indent = 0.5;
    // The line dataset is rewound whenever the child table starts, since printing the previous
    // entry's lines has moved its cursor.
    dtl.OnBeforePrintTable = [lines](TReportTable &) { lines->First(); };
    dtl.AddColumn(QStringLiteral("GL_LinkNo"), QStringLiteral("GL No"), 0.8, {}, TTableColumnJustification::tcjLeft,
                  false, 0.1, false, ftString, false);
    dtl.AddColumn(QStringLiteral("Branch_LinkNo"), QStringLiteral("Branch"), 0.7, {},
                  TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    dtl.AddColumn(QStringLiteral("GLName"), QStringLiteral("G/L Name"), 1.75, {}, TTableColumnJustification::tcjLeft,
                  false, 0.1, false, ftString, false);
    for (auto [field, heading] : {std::pair{"DebitAmount", "Debits"}, std::pair{"CreditAmount", "Credits"}})
        dtl.AddCurrencyColumn(QString::fromLatin1(field), QString::fromLatin1(heading), 1, true).BlankZero = true;
    dtl.AddWordWrapColumn(QStringLiteral("DtlRemarks"), QStringLiteral("Remarks"), 1.5, true);
    // Attached to the child table, so the empty row follows the lines and does not separate an
    // entry from them.
    dtl.OnAfterPrintTable = [this](TReportTable &) { NewLine(1); };
}

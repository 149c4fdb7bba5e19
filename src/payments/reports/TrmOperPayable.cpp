/*
 * Lays out the operating payables report and hooks the callbacks that run while its rows print.
 * DefineTables reads DMLocalOperPayable and PrintJE as it builds the tables, so both must be set
 * beforehand. The callbacks keep plain pointers to the data module's datasets, so that module must
 * outlive the printing. Payables form the main table, and their journal entry lines hang beneath
 * it as a child table.
 */
#include "payments/reports/TrmOperPayable.h"

#include "foundation/translation/TranslationManager.h"
#include "payments/reports/TDMLocalOperPayable.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/TReportClass.h"

VESKO_REGISTER_REPORT_CLASS(TrmOperPayable)

namespace {
// Gives the text columns one shared set of layout arguments and returns the column, so a caller
// can still attach a value callback to it.
TReportTableColumn &Text(TReportTable &T, const QString &Field, const QString &Heading, double Width)
{
    return T.AddColumn(Field, Heading, Width, {}, TTableColumnJustification::tcjLeft, false, 0.1, false, ftString,
                       false);
}
} // namespace

QString TrmOperPayable::StatusName(int Status)
{
    switch (Status) {
    case 1:
        return QStringLiteral("To Be Paid");
    case 2:
        return QStringLiteral("Paid");
    case 3:
        return QStringLiteral("Recurring");
    default:
        return QString();
    }
}

void TrmOperPayable::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    // Without a data module the report keeps only what the base class defined.
    if (!DMLocalOperPayable)
        return;
    TClientDataSet *payables = DMLocalOperPayable->GetMainQueryDataset();
    TReportTable &pay = AddTable(QStringLiteral("OperPayable"), payables);
    pay.OnBeforePrintTable = [payables](TReportTable &) { payables->First(); };
    pay.AddDateColumn(QStringLiteral("CreationDate"), QStringLiteral("Date Entered"), 1);
    Text(pay, QStringLiteral("PayableNo"), QStringLiteral("Payable No"), 0.9);
    pay.AddDateColumn(QStringLiteral("PayableDate"), QStringLiteral("Date Payable"), 1);
    Text(pay, QStringLiteral("Name"), QStringLiteral("Name"), 1.4);
    pay.AddCurrencyColumn(QStringLiteral("Amount"), QStringLiteral("Amount"), 1, true);
    // The field holds a number, so the callback replaces the cell's text with the name: 2 prints
    // as "Paid", while an unlisted number such as 4 prints as an empty cell.
    Text(pay, QStringLiteral("PayableStatus_LinkNo"), QStringLiteral("Status"), 0.8).OnColumnSetFieldValue =
        [payables](TReportTable &, TReportTableColumn &, QString &Value) {
            Value = StatusName(payables->FieldByName(QStringLiteral("PayableStatus_LinkNo"))->AsInteger());
        };
    Text(pay, QStringLiteral("PaymentNo"), QStringLiteral("Pymt No"), 0.8);
    Text(pay, QStringLiteral("CheckNo"),
         Translate::TranslationManager().StrSubstitute(QStringLiteral("%STRCHECK% No")), 0.9);
    pay.AddWordWrapColumn(QStringLiteral("Remarks"), QStringLiteral("Remarks"), 2.5, true);
    // Tested while the layout is built, so changing PrintJE afterwards neither adds nor removes
    // the journal lines.
    if (!PrintJE)
        return;
    TClientDataSet *lines = &DMLocalOperPayable->JEDtlCDS();
    TReportTable &dtl = AddTable(QStringLiteral("JEDtl"), lines);
    // The child keeps the address of pay, which therefore has to stay put when further tables are
    // added.
    dtl.ParentTable = &pay;
    dtl.Indent = 0.5;
    dtl.PrintSubTotal = false;
    dtl.OnBeforePrintTable = [lines](TReportTable &) { lines->First(); };
    // A payable without an entry still carries the outer join's empty line.
    dtl.OnValidateRow = [lines](TReportTable &) { return !lines->FieldByName(QStringLiteral("GL_LinkNo"))->IsNull(); };
    Text(dtl, QStringLiteral("GL_LinkNo"), QStringLiteral("GL No"), 0.6);
    Text(dtl, QStringLiteral("GLName"), QStringLiteral("G/L Name"), 2);
    Text(dtl, QStringLiteral("Branch_LinkNo"), QStringLiteral("Branch"), 0.6);
    dtl.AddCurrencyColumn(QStringLiteral("DebitAmount"), QStringLiteral("Debits"), 1, false).BlankZero = true;
    dtl.AddCurrencyColumn(QStringLiteral("CreditAmount"), QStringLiteral("Credits"), 1, false).BlankZero = true;
    dtl.AddWordWrapColumn(QStringLiteral("JDRemarks"), QStringLiteral("Remarks"), 2.5, true);
}

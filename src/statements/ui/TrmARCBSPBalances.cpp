/*
 * Lists the settlement bookings of LocalARCBSPBalancesDM and closes with one net remit line per
 * branch. DefineTables only sets up columns and callbacks; the work happens later, while the table
 * prints: the dataset is rewound, each row adds its amount to BranchRecords, and the end of the
 * table prints those sums. The data module must be assigned before DefineTables and outlive the
 * printing, because the callbacks keep a reference to its dataset.
 */
#include "statements/ui/TrmARCBSPBalances.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/TReportClass.h"
#include "statements/ui/TDMLocalARCBSPBalances.h"

VESKO_REGISTER_REPORT_CLASS(TrmARCBSPBalances)

void TrmARCBSPBalances::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!LocalARCBSPBalancesDM)
        return;
    TClientDataSet &rows = *LocalARCBSPBalancesDM->GetMainQueryDataset();
    // The row callback only ever adds, so sums left from an earlier run would otherwise be counted
    // again.
    BranchRecords.clear();
    TReportTable &table = AddTable(QStringLiteral("ARCBSPBalances"), &rows);
    table.OnBeforePrintTable = [&rows](TReportTable &) { rows.First(); };
    table.AddDateColumn(QStringLiteral("IssueDate"), QStringLiteral("Issue Date"), 0.8);
    table.AddIntegerColumn(QStringLiteral("InvoiceNumber"), QStringLiteral("Invoice No"), 0.8);
    // Sales show no type; refunds and the others their code.
    table.AddColumn(QStringLiteral("InvoiceType_LinkCode"), QString(), 0.2, {}, TTableColumnJustification::tcjLeft,
                    false, 0.1, false, ftString, false)
        .OnColumnSetFieldValue = [&rows](TReportTable &, TReportTableColumn &, QString &Value) {
        const QString type = rows.FieldByName(QStringLiteral("InvoiceType_LinkCode"))->AsString();
        Value = type == QLatin1String("S") ? QString() : type;
    };
    table.AddIntegerColumn(QStringLiteral("Branch_LinkNo"), QStringLiteral("Branch"), 0.6);
    table.AddColumn(QStringLiteral("StartingTicketNo"), QStringLiteral("Ticket No"), 1, {},
                    TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    table.AddColumn(QStringLiteral("PassengerName"), QStringLiteral("Passenger Name"), 2.5, {},
                    TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    table.AddCurrencyColumn(QStringLiteral("RemitAmount"), QStringLiteral("Gross Fare"), 1, true);
    // A row without a branch is summed under key 0, together with rows whose branch number is 0. A
    // null amount is not tested for here.
    table.OnBeforePrintRow = [this, &rows](TReportTable &) {
        const TField *branch = rows.FieldByName(QStringLiteral("Branch_LinkNo"));
        BranchRecords[branch->IsNull() ? 0 : branch->AsLargeInt()] +=
            rows.FieldByName(QStringLiteral("RemitAmount"))->AsLargeInt();
    };
    // QMap iterates in ascending branch number. A branch whose rows cancel out, such as 15000 and
    // -15000, gets no line.
    table.OnAfterPrintTable = [this](TReportTable &) {
        for (auto it = BranchRecords.cbegin(); it != BranchRecords.cend(); ++it)
            if (it.value() != 0)
                PrintColumnTotal(QStringLiteral("Branch %1 Net Remit").arg(it.key()), double(it.value()),
                                 QStringLiteral("ARCBSPBalances"), QStringLiteral("RemitAmount"), false, true, true);
    };
}

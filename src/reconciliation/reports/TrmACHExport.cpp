/*
 * Lays out the rows of an ACH export as two tables, split by the sign of the amount. DefineTables
 * only sets up columns and callbacks; the callbacks run later, while printing, and read whichever
 * row their table's dataset stands on. The first table walks the data module's own cursor and the
 * second a clone held by the report, so ACHExportDM must be set before DefineTables and stay alive
 * until printing ends.
 */
#include "reconciliation/reports/TrmACHExport.h"

#include "foundation/text/Misc.h"
#include "foundation/translation/TranslateWord.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reconciliation/client/TACHFile.h"
#include "reconciliation/reports/TDMLocalACHExport.h"
#include "reporting/reports/TReportClass.h"

VESKO_REGISTER_REPORT_CLASS(TrmACHExport)

namespace
{
using Translate::Word;
} // namespace

// Defined here, where TClientDataSet is a complete type: the unique_ptr member cannot delete its
// clone from the header's forward declaration.
TrmACHExport::~TrmACHExport() = default;

void TrmACHExport::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!ACHExportDM)
        return;
    TClientDataSet *main = ACHExportDM->GetMainQueryDataset();
    // The clone is a member because the second table's callbacks keep a plain pointer to it after
    // this method returns.
    m_notSent = std::make_unique<TClientDataSet>();
    m_notSent->CloneCursor(main, true);
    // The payments the file sends, totalled as the file totals its credits;
    // then those it leaves out (refunds), under their own total.
    auto define = [&](const QString &Name, bool Sent) {
        // Captured by value below, since the callbacks outlive this call.
        TClientDataSet *rows = Sent ? main : m_notSent.get();
        TReportTable &t = AddTable(Name, rows);
        t.OnBeforePrintTable = [rows](TReportTable &) { rows->First(); };
        // An amount of -500 makes the comparison false, which equals Sent only in the second
        // table; 0 and 500 belong to the first.
        auto belongs = [rows, Sent] { return (rows->FieldByName(QStringLiteral("Amount"))->AsLargeInt() >= 0) == Sent; };
        t.OnValidateRow = [belongs](TReportTable &) { return belongs(); };
        // Whatever row an earlier print left current: any row of the table at all.
        t.OnValidateTable = [rows, belongs](TReportTable &) {
            bool any = false;
            // Next still runs after a match, before the condition is tested again, so the cursor
            // ends past the matching row until First puts it back.
            for (rows->First(); !rows->Eof() && !any; rows->Next())
                any = belongs();
            rows->First();
            return any;
        };
        if (!Sent) {
            t.Heading = QStringLiteral("Not Sent: Payments With A Negative Amount");
            t.PrintHeader = 2;
            t.RowsBefore = 1;
        }
        t.AddIntegerColumn(QStringLiteral("PaymentNo"), Word("StrPaymentNo", "Payment No"), 1);
        t.AddDateColumn(QStringLiteral("PaymentDate"), Word("StrDate", "Date"), 0.9);
        t.AddColumn(QStringLiteral("Name"), Word("StrName", "Name"), 2, {}, TTableColumnJustification::tcjLeft, false,
                    0.1, false, ftString, false);
        t.AddCurrencyColumn(QStringLiteral("Amount"), Word("StrAmount", "Amount"), 1, true);
        // The two halves of the deciphered "account/routing".
        auto part = [rows](bool Account) {
            return [rows, Account](TReportTable &, TReportTableColumn &, QString &Value) {
                QString account, routing;
                // The row's CKCCNo is split anew for each of the two columns, and the flag picks
                // the half to show.
                TACHFile::SplitAccount(rows->FieldByName(QStringLiteral("CKCCNo"))->AsString(), account, routing);
                Value = Misc::TrimBlanks(Account ? account : routing);
            };
        };
        for (const bool account : {true, false}) {
            TReportTableColumn &c = t.AddColumn(account ? QStringLiteral("BANKACCOUNTNO") : QStringLiteral("BANKROUTINGNO"),
                                                account ? QStringLiteral("Bank Account") : QStringLiteral("Routing No"),
                                                1.5, {}, TTableColumnJustification::tcjLeft, false, 0.1, false, ftString,
                                                false);
            c.OnColumnSetFieldValue = part(account);
            c.SizeFromValues = true;
        }
        t.AddWordWrapColumn(QStringLiteral("Remarks"), Word("StrRemarks", "Remarks"), 2, true);
    };
    define(QStringLiteral("ACHExport"), true);
    define(QStringLiteral("ACHNotSent"), false);
}

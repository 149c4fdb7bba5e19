/*
 * Lays out the account history as a table of accounts and, in the detail format, a child table
 * with the lines of each account. DefineTables reads the parameters once to decide which columns
 * exist; the values come later, from handlers that read the current dataset row while the report
 * prints. The tables are linked by more than their nesting: the running balance of the lines
 * starts from the beginning balance in the accounts row being printed, and fRunningBalance carries
 * it from line to line.
 */
#include "ledger/ui/reports/TrmGLAccountHistory.h"

#include "ledger/ui/reports/TDMLocalGLAccountHistory.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reporting/reports/TReportClass.h"

VESKO_REGISTER_REPORT_CLASS(TrmGLAccountHistory)

namespace
{
// A parameter that is missing, null or made up of blanks counts as not given, so a filter of two
// spaces does not hide the balance columns.
bool Given(TParams &Params, const QString &Name)
{
    const TParam *p = Params.FindParam(Name);
    return p != nullptr && !p->IsNull() && !p->AsString().trimmed().isEmpty();
}

// Amounts of the result are cents.
TTablePrintSetFieldIntValueEvent Cents(TDataSet *Data, const QString &Field)
{
    // The handler runs after DefineTables has returned, so it holds its own copy of the field name
    // and a pointer to the dataset, which must still exist while the report prints.
    return [Data, Field](TReportTable &, TReportTableColumn &, qint64 &Value) {
        Value = Data->FieldByName(Field)->AsCurrency();
    };
}

int IntParam(TParams &Params, const QString &Name, int Default)
{
    const TParam *p = Params.FindParam(Name);
    return p == nullptr || p->IsNull() ? Default : p->AsInteger();
}
} // namespace

bool TrmGLAccountHistory::BalanceColumnsShown(TParams &Params)
{
    const TParam *running = Params.FindParam(QStringLiteral("RunningBalance"));
    // The running balance starts from the beginning balance, so asking for it shows the balance
    // columns whatever filters are set.
    if (running != nullptr && !running->IsNull() && running->AsBoolean())
        return true;
    // A remarks condition that is missing, null, -1 or 0 does not count as a filter; 1 or more
    // hides the balances, as does one given branch or JE group value.
    return !Given(Params, QStringLiteral("GLBranchList")) && !Given(Params, QStringLiteral("GLBranchGroup")) &&
           IntParam(Params, QStringLiteral("SummaryRemarksCond"), -1) < 1 &&
           IntParam(Params, QStringLiteral("DetailRemarksCond"), -1) < 1 && !Given(Params, QStringLiteral("JEGroup"));
}

void TrmGLAccountHistory::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!DMLocalGLAccountHistory)
        return;
    TParams &params = DMLocalGLAccountHistory->GetParams();
    const bool balances = BalanceColumnsShown(params);
    const TParam *runningParam = params.FindParam(QStringLiteral("RunningBalance"));
    const bool running = runningParam != nullptr && !runningParam->IsNull() && runningParam->AsBoolean();
    TClientDataSet *accounts = DMLocalGLAccountHistory->GetMainQueryDataset();
    TReportTable &history = AddTable(QStringLiteral("GLAccountHistory"), accounts);
    history.PrintSubTotal = false;
    history.OnBeforePrintTable = [accounts](TReportTable &) { accounts->First(); };
    history.AddColumn(QStringLiteral("GLNo"), QStringLiteral("Account"), 0.8, {}, TTableColumnJustification::tcjLeft,
                      false, 0.1, false, ftString, false);
    history.AddColumn(QStringLiteral("GLName"), QStringLiteral("Name"), 3, {}, TTableColumnJustification::tcjLeft,
                      false, 0.1, false, ftString, false);
    if (balances)
        history.AddCurrencyColumn(QStringLiteral("BeginBalance"), QStringLiteral("Begin Bal"), 1)
            .OnColumnSetFieldIntValue = Cents(accounts, QStringLiteral("BeginBalance"));
    history.AddCurrencyColumn(QStringLiteral("Postings"), QStringLiteral("Postings"), 1).OnColumnSetFieldIntValue =
        Cents(accounts, QStringLiteral("Postings"));
    if (balances)
        history.AddCurrencyColumn(QStringLiteral("EndBalance"), QStringLiteral("Ending Bal"), 1)
            .OnColumnSetFieldIntValue = [accounts](TReportTable &, TReportTableColumn &, qint64 &Value) {
            // The ending balance is worked out here from the two fields, in cents: a beginning
            // balance of 10000 with postings of -2500 gives 7500.
            Value = accounts->FieldByName(QStringLiteral("BeginBalance"))->AsCurrency() +
                    accounts->FieldByName(QStringLiteral("Postings"))->AsCurrency();
        };
    // Format 1 is the detail format; with another value the report ends with the accounts table.
    if (DMLocalGLAccountHistory->Format() != 1)
        return;

    TClientDataSet *lines = &DMLocalGLAccountHistory->DetailCDS();
    TReportTable &detail = AddTable(QStringLiteral("GLAccountHistoryDetail"), lines);
    detail.ParentTable = &history;
    detail.Indent = 0.25;
    detail.PrintGrandTotal = true;
    // Restarts the running balance from the current accounts row each time the lines table begins,
    // so that the sum of one account does not carry over into the next. The accounts dataset must
    // therefore stand on the parent row at this point.
    detail.OnBeforePrintTable = [this, lines, accounts](TReportTable &) {
        lines->First();
        fRunningBalance = accounts->FieldByName(QStringLiteral("BeginBalance"))->AsCurrency();
    };
    detail.AddDateColumn(QStringLiteral("CreateDate"), QStringLiteral("Actv. Date"), 1);
    detail.AddColumn(QStringLiteral("GLBranchNo"), QStringLiteral("Br"), 0.5, {}, TTableColumnJustification::tcjLeft,
                     false, 0.1, false, ftString, false);
    for (auto [field, heading] : {std::pair{"DebitAmount", "Debits"}, std::pair{"CreditAmount", "Credits"}}) {
        TReportTableColumn &c = detail.AddCurrencyColumn(QString::fromLatin1(field), QString::fromLatin1(heading), 1, true);
        c.BlankZero = true;
        c.OnColumnSetFieldIntValue = Cents(lines, QString::fromLatin1(field));
    }
    detail.AddDateColumn(QStringLiteral("PostDate"), QStringLiteral("Post Dt"), 1);
    detail.AddColumn(QStringLiteral("JERecordNo"), QStringLiteral("Rec. No"), 1, {}, TTableColumnJustification::tcjLeft,
                     false, 0.1, false, ftString, false);
    // The payment, else the payable, else the ARC adjustment of the entry.
    detail.AddColumn(QStringLiteral("PaymentNo"), QStringLiteral("Pymt. No"), 1, {}, TTableColumnJustification::tcjLeft,
                     false, 0.1, false, ftString, false)
        .OnColumnSetFieldValue = [lines](TReportTable &, TReportTableColumn &, QString &Value) {
        Value.clear();
        // The first number that is neither null nor 0 wins: with PaymentNo 0 and PayableNo 512 the
        // cell shows 512. If all three are null or 0, the cleared value leaves the cell blank.
        for (const char *field : {"PaymentNo", "PayableNo", "ARCADJno"}) {
            const TField *f = lines->FieldByName(QString::fromLatin1(field));
            if (!f->IsNull() && f->AsLargeInt() != 0) {
                Value = f->AsString();
                return;
            }
        }
    };
    detail.AddWordWrapColumn(QStringLiteral("Remarks"), QStringLiteral("Remarks"), 2, true).OnColumnSetFieldValue =
        [lines](TReportTable &, TReportTableColumn &, QString &Value) {
            const QString entry = lines->FieldByName(QStringLiteral("Remarks"))->AsString();
            const QString line = lines->FieldByName(QStringLiteral("DtlRemarks"))->AsString();
            // With both remarks present, the entry's comes first and the line's follows on a new
            // line; otherwise the one that has text prints alone, without an empty line.
            Value = !entry.isEmpty() && !line.isEmpty() ? entry + QStringLiteral("\r\n") + line
                                                         : (entry.isEmpty() ? line : entry);
        };
    if (running)
        detail.AddCurrencyColumn(QStringLiteral("RunningBalance"), QStringLiteral("Running Bal"), 1)
            .OnColumnSetFieldIntValue = [this, lines](TReportTable &, TReportTableColumn &, qint64 &Value) {
            // The handler adds to the balance as it prints, so it relies on running once per line
            // and in line order. From 10000, postings of 2500 and -1000 show 12500 and then 11500;
            // a repeated call would count a posting twice.
            fRunningBalance += lines->FieldByName(QStringLiteral("Postings"))->AsCurrency();
            Value = fRunningBalance;
        };
}

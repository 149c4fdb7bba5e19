/*
 * Lays out the chart of accounts as one table of accounts beneath each category of the base class.
 * The text columns show dataset fields, except that the account kind and the range are worked out
 * from the type code of the current row when it prints.
 */
#include "ledger/ui/reports/TrmChartOfAccts.h"

#include "ledger/ui/reports/TDMLocalBaseGLReport.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/TReportClass.h"

VESKO_REGISTER_REPORT_CLASS(TrmChartOfAccts)

namespace
{
const char *const StrSummary = "Summary";
const char *const StrDetail = "Detail";
} // namespace

void TrmChartOfAccts::DefineTables()
{
    TrmBaseGLCategory::DefineTables();
    if (!DMLocalGLReport)
        return;
    // The lookup cannot come back empty here, since the base class adds this table whenever the
    // data module is set.
    TReportTable &categories = *FindTable(QStringLiteral("GLCategory"));
    TClientDataSet &accounts = DMLocalGLReport->GLSummaryCDS();
    TReportTable &chart = AddTable(QStringLiteral("ChartSummary"), &accounts);
    chart.ParentTable = &categories;
    chart.Indent = 0.25;
    chart.PrintSubTotal = false;
    chart.OnBeforePrintTable = [&accounts](TReportTable &) { accounts.First(); };
    // Looks at the current row on each call. The column callbacks outlive this method, so they
    // hold their own copy of this lambda instead of a reference to it.
    auto isSummary = [&accounts] {
        return accounts.FieldByName(QStringLiteral("GLType_LinkCode"))->AsString() == QLatin1String("S");
    };
    auto text = [&](const char *Field, const char *Heading, double Width) -> TReportTableColumn & {
        return chart.AddColumn(QString::fromLatin1(Field), QString::fromLatin1(Heading), Width, {},
                               TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    };
    text("GLNo", "GL No", 0.6);
    text("GLName", "GL Name", 2.5);
    // Any code other than S, an empty one included, prints as Detail.
    text("GLType_LinkCode", "Type", 1).OnColumnSetFieldValue = [isSummary](TReportTable &, TReportTableColumn &,
                                                                         QString &Value) {
        Value = QString::fromLatin1(isSummary() ? StrSummary : StrDetail);
    };
    // Only a summary account has a range.
    for (const char *field : {"FromAcct", "ToAcct"})
        text(field, "Range", 0.5).OnColumnSetFieldValue = [isSummary, &accounts,
                                                           field](TReportTable &, TReportTableColumn &, QString &Value) {
            // The field pointer is copied into the callback and points to a string literal, so it
            // stays valid after the loop. A detail account prints an empty cell even if its row
            // holds range values.
            Value = isSummary() ? accounts.FieldByName(QString::fromLatin1(field))->AsString() : QString();
        };
    text("ExpType", "Exp Type", 1);
}

/*
 * Sets up the category table that heads each section of a G/L statement and prints the total after
 * a section's accounts. A descendant calls this DefineTables first, finds the table by its name
 * GLCategory and makes it the parent of its own table. It may then call AfterPrintCategoryAccounts
 * from that table's closing hook, which builds the caption and passes it to the virtual
 * PrintCategoryTotal.
 */
#include "ledger/ui/reports/TrmBaseGLCategory.h"

#include "ledger/ui/reports/TDMLocalBaseGLReport.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

void TrmBaseGLCategory::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    // Without a data module no category table exists, so descendants must make the same check
    // before they look it up.
    if (!DMLocalGLReport)
        return;
    TReportTable &categories = AddTable(QStringLiteral("GLCategory"), DMLocalGLReport->GetMainQueryDataset());
    categories.PrintSubTotal = false;
    // Each run prints from the first category, also after an earlier run.
    categories.OnBeforePrintTable = [this](TReportTable &) { DMLocalGLReport->GetMainQueryDataset()->First(); };
    TReportTableColumn &type =
        categories.AddColumn(QStringLiteral("Cat_Type"), QStringLiteral("Category"), 2, {},
                             TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    type.FontStyle = TFontStyles(TFontStyle::fsBold);
    type.SetLookupString(TDMLocalBaseGLReport::CategoryTypeNames());
}

void TrmBaseGLCategory::PrintCategoryTotal(TReportTable &Table, const QString &Caption)
{
    Q_UNUSED(Table);
    Q_UNUSED(Caption);
}

void TrmBaseGLCategory::AfterPrintCategoryAccounts(TReportTable &Table)
{
    // Takes the name from the current category row; a null type leaves just "Total " as the
    // caption.
    const TField *type = DMLocalGLReport->GetMainQueryDataset()->FieldByName(QStringLiteral("Cat_Type"));
    const QString name = type->IsNull() ? QString() : DMLocalGLReport->CategoryName(int(type->AsLargeInt()));
    PrintCategoryTotal(Table, QStringLiteral("Total ") + name);
}

/*
 * Feeds a report table from a list view's rows, with ItemIndex as the cursor. The next-record
 * event advances it, the end-of-table event tests it, and the before-row event moves the list to
 * the matching record, from which the column events then read the displayed text. GlobalLV must be
 * set before InitializeReport, because DefineTables reads its columns, and must stay alive while
 * the table events can still run.
 */
#include "reporting/reports/TrmBaseCDS.h"

#include "controls/TCDSListColumns.h"
#include "controls/TCDSListView.h"
#include "foundation/text/MiscNumbers.h"
#include "framework/client/SessionRoutines.h"
#include "platform/dataset/ClientDataSet.h"
#include "reporting/engines/TPrintRenderEngine.h"

TrmBaseCDS::TrmBaseCDS(bool ForPrinting) : TrmBaseKDVReport(ForPrinting)
{
    Orientation = TPrintRenderEngine::GetPrinterOrientation();
}

void TrmBaseCDS::InitializeReport()
{
    // This runs DefineTables, whose events read ItemIndex and ItemList only when called, so both
    // can be filled afterwards.
    TrmBaseKDVReport::InitializeReport();
    ItemIndex = 0;
    if (OnlySelected && GlobalLV) {
        ItemList = GlobalLV->SelectedRows();
        // Ascending order makes the selected rows print as they stand in the list.
        std::sort(ItemList.begin(), ItemList.end());
        ItemIndex = 0;
    }
}

int TrmBaseCDS::ListRow() const
{
    return OnlySelected ? ItemList.value(ItemIndex, -1) : ItemIndex;
}

void TrmBaseCDS::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    TReportTable &table = AddTable(QStringLiteral("CDSReport"), GlobalLV->Dataset());
    const TCDSListColumns &defs = GlobalLV->QueryColFields();
    for (int i = 0; i < GlobalLV->VisibleColumnCount(); ++i) {
        const int tag = GlobalLV->ColumnTag(i);
        const int width = GlobalLV->VisibleColumnWidth(i);
        // A null SelectedColumns takes every column, an empty one those with a width, and a filled
        // one those with a width whose tag it holds.
        if (SelectedColumns && !(width > 0 && (SelectedColumns->isEmpty() || SelectedColumns->contains(tag))))
            continue;
        const TCDSListColumn *def = tag >= 0 && tag < defs.Count() ? &defs.Items(tag) : nullptr;
        const TFieldType type = def ? TFieldType(def->ColType) : ftString;
        const QString name = QStringLiteral("CDSReportCol") + QString::number(i);
        TCDSListView *lv = GlobalLV;
        TReportTableColumn *col = nullptr;
        if (type == ftCurrency) {
            col = &table.AddCurrencyColumn(name, GlobalLV->ColumnCaption(i), 1.0, true);
            // The list's text read back as cents: "1,234.56" adds 123456.
            col->OnColumnSetFieldIntValue = [lv](TReportTable &, TReportTableColumn &C, qint64 &Value) {
                Value = Misc::StrToComp(lv->GetFieldText(C.FieldName.toInt()));
            };
        } else {
            const bool right = def && (def->Alignment & Qt::AlignRight);
            col = &table.AddColumn(name, GlobalLV->ColumnCaption(i), width / 100.0, QString(),
                                   right ? TTableColumnJustification::tcjRight : TTableColumnJustification::tcjLeft,
                                   false, 0.1, false, ftUnknown, false);
            col->OnColumnSetFieldValue = [lv](TReportTable &, TReportTableColumn &C, QString &Value) {
                Value = lv->GetFieldText(C.FieldName.toInt());
            };
        }
        // FieldName carries the visible column's index, which the value events turn back into a
        // number for GetFieldText.
        col->FieldName = QString::number(i);
        // The list's texts only read the row the list stands on.
        col->SizeFromValues = true;
        // Tests the list's own type, since the report column was added as ftUnknown.
        if (WordWrap && (type == ftString || type == ftMemo))
            col->WordWrap = true;
    }
    table.OnNextRecord = [this](TReportTable &) { ++ItemIndex; };
    table.OnGetTableEOF = [this](TReportTable &) {
        return ItemIndex >= (OnlySelected ? int(ItemList.size()) : GlobalLV->ItemCount());
    };
    // Rows count from 0 and records from 1, so row 4 is record 5.
    table.OnBeforePrintRow = [this](TReportTable &) { GlobalLV->SetCurrentRecNo(ListRow() + 1); };
    // Read ahead for the widths, each record of the list's rows is the list's current row.
    table.OnRowText = [this](TReportTable &) { GlobalLV->SetCurrentRecNo(GlobalLV->Dataset()->RecNo()); };
    table.OnAfterPrintTable = [this](TReportTable &) { PrintSummary(); };
}

void TrmBaseCDS::PrintSummaryLine(const QString &Caption, qint64 Amount, double Width)
{
    NewLine(1);
    PrintTextRight(Caption + QLatin1Char(':'), {}, 0, Width);
    PrintTextRight(SessionRoutines::FormatAmount(Amount), {}, Width, 1.25);
}

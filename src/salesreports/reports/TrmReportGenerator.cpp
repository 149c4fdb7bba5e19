/*
 * Builds the layout of a user-defined report at run time from the column rows of its definition.
 * DefineTables walks those rows level by level, opens one table per level and hands each row to
 * AddDefinitionColumn, which chooses the column kind from the field catalogue and adds the width
 * to that level's sum. The sums then decide whether a portrait page turns to landscape.
 * ProcessField works apart from this and answers header merge fields from the level-1 row the
 * dataset stands on. DMLocalReportGenerator has to be set before DefineTables, or just the base
 * class's part is done.
 */
#include "salesreports/reports/TrmReportGenerator.h"

#include "foundation/system/GlobalConsts.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/engines/PaperSizes.h"
#include "reporting/reports/TReportClass.h"
#include "salesreports/catalog/RepGenFields.h"
#include "salesreports/reports/TDMLocalReportGenerator.h"
#include "salesreports/server/TDMReportGeneratorReport.h"

#include <QPageSize>
#include <QSizeF>

#include <algorithm>

VESKO_REGISTER_REPORT_CLASS(TrmReportGenerator)

namespace
{
constexpr double kCharsPerInch = 11.5;
constexpr int kPercentOfTotal = 7;
constexpr int kInvoiceNumberField = 1;
constexpr int kItineraryField = 9;
constexpr int kAirlineNoField = 187;
const QString kLevel1 = QStringLiteral("RepGenLevel1");
const QString kLevel2 = QStringLiteral("RepGenLevel2");
} // namespace

double TrmReportGenerator::ColumnWidth(const QString &Heading, int Size)
{
    // The longer of heading and data size wins: a 23-character heading over a field of size 10
    // gives 23 / 11.5 = 2 inches.
    return std::max<qsizetype>(Heading.size(), Size) / kCharsPerInch;
}

bool TrmReportGenerator::IsUDIDField(int FieldNo)
{
    // Two separate runs of 20 and 79 numbers; 85 to 94 between them are other fields.
    return (FieldNo >= 65 && FieldNo <= 84) || (FieldNo >= 95 && FieldNo <= 173);
}

void TrmReportGenerator::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!DMLocalReportGenerator)
        return;
    TDMLocalReportGenerator &dm = *DMLocalReportGenerator;
    TDMReportGeneratorReport &definition = dm.ReportDefinition();
    double widths[2] = {0, 0};
    TClientDataSet &columns = definition.ReportColumnsCDS();
    // Level comes first in the sort so that a level's rows stand together. A change of level can
    // then open a new table, and the level-1 table exists before level 2 looks for its parent.
    columns.SetIndexFieldNames(QStringLiteral("Level;IndexNo;Row"));
    TReportTable *table = nullptr;
    int previousLevel = -1;
    for (columns.First(); !columns.Eof(); columns.Next()) {
        const int level = columns.FieldByName(QStringLiteral("Level"))->AsInteger();
        // Also keeps the index into the two-element widths array in range.
        if (level < 0 || level > 1)
            continue;
        if (level != previousLevel) {
            previousLevel = level;
            if (level == 0) {
                table = &AddTable(kLevel1, &dm.Level1CDS());
                table->PageBreakOnNewRow = PageBreakOnSortChange;
                // The table is looked up by name when the body has printed. If level-2 columns
                // follow, their handler replaces this one and prints both totals, so the level-1
                // totals still come out once.
                OnAfterPrintReportBody = [this] { PrintGrandTotals(*FindTable(kLevel1)); };
            } else {
                // Raises "Table Not Found" for a definition without level-1 columns.
                TReportTable *parent = FindTable(kLevel1);
                table = &AddTable(kLevel2, &dm.Level2CDS());
                table->ParentTable = parent;
                table->Indent = 0.25;
                OnAfterPrintReportBody = [this] {
                    PrintGrandTotals(*FindTable(kLevel1));
                    PrintGrandTotals(*FindTable(kLevel2));
                };
            }
        }
        AddDefinitionColumn(*table, widths[level]);
    }
    // Here a missing table gives null instead of an error, since a definition need not have
    // columns on both levels.
    if (TReportTable *level1 = FindTable(kLevel1, true))
        level1->OnBeforePrintTable = [&dm](TReportTable &) { dm.Level1CDS().First(); };
    if (TReportTable *level2 = FindTable(kLevel2, true))
        level2->OnBeforePrintTable = [&dm](TReportTable &) { dm.Level2CDS().First(); };
    ReportTitle = definition.ReportCDS().FieldByName(QStringLiteral("Title"))->AsString();
    // Usable width in inches: paper 8.5 wide with margins of 0.5 leaves 7.5, so a level whose
    // columns add up to 8 turns the page. One level that is too wide is enough.
    const double portraitWidth =
        PaperSizes::FromPaperCode(PaperSize).size(QPageSize::Inch).width() - LeftMargin - RightMargin;
    if (Orientation == TPrinterOrientation::poPortrait && (portraitWidth < widths[0] || portraitWidth < widths[1]))
        Orientation = TPrinterOrientation::poLandscape;
    if (PageBreakOnSortChange)
        HeaderPageInd = 0;
}

// Takes its input from the row the definition's column dataset stands on, so it must not move that
// cursor while DefineTables is looping over it. The tests run from special to general: percent of
// total, other calculations, totalled fields, then the plain catalogue kind.
void TrmReportGenerator::AddDefinitionColumn(TReportTable &Table, double &WidthSum)
{
    TClientDataSet &columns = DMLocalReportGenerator->ReportDefinition().ReportColumnsCDS();
    auto intField = [&columns](const char *Name) { return columns.FieldByName(QString::fromLatin1(Name))->AsInteger(); };
    auto boolField = [&columns](const char *Name) {
        const TField *f = columns.FieldByName(QString::fromLatin1(Name));
        // A flag that was never filled in counts as false.
        return !f->IsNull() && f->AsBoolean();
    };
    const int fieldNo = intField("FieldNo");
    const int calculation = intField("Calculation");
    const bool subTotal = boolField("SubTotal"), total = boolField("Total");
    // The catalogue is asked for valid numbers only; others get kind 0.
    const int kind = RepGenFields::IsValidFieldNo(fieldNo) ? RepGenFields::RepDataFields(fieldNo).FTyp : 0;
    const bool money = kind == RepDataField::ftMoney || kind == RepDataField::ftRate;
    const bool udid = IsUDIDField(fieldNo);
    const QString name = TDMLocalReportGenerator::ColumnName(intField("Level"), intField("IndexNo"));
    const QString heading =
        TDMLocalReportGenerator::DisplayCaption(fieldNo, columns.FieldByName(QStringLiteral("Caption"))->AsString());
    const double width = ColumnWidth(heading, intField("Size"));
    WidthSum += width;

    TReportTableColumn *column = nullptr;
    if (calculation == kPercentOfTotal) {
        column = &Table.AddPercentageColumn(name, heading);
    } else if (calculation > 0) {
        // A calculated column keeps the format of money, user-defined ID and date fields; the
        // remaining kinds, text included, are shown as whole numbers.
        if (money)
            column = &Table.AddCurrencyColumn(name, heading, width);
        else if (udid)
            column = &Table.AddFloatColumn(name, heading, width);
        else if (kind == RepDataField::ftDate)
            column = &Table.AddDateColumn(name, heading, width);
        else
            column = &Table.AddIntegerColumn(name, heading, width);
    } else if (udid && (subTotal || total)) {
        // A user-defined ID is treated as a number once a total is wanted of it; with neither flag
        // its catalogue kind decides below.
        column = &Table.AddFloatColumn(name, heading, width);
    } else if (money || (kind == RepDataField::ftText && (subTotal || total))) {
        column = &Table.AddCurrencyColumn(name, heading, width);
    } else if (kind == RepDataField::ftInteger) {
        column = &Table.AddIntegerColumn(name, heading, width);
        if (fieldNo == kAirlineNoField)
            column->DisplayFormat = QStringLiteral("000");
    } else if (kind == RepDataField::ftDate) {
        column = &Table.AddDateColumn(name, heading, width);
    } else {
        column = &Table.AddColumn(name, heading, width, {},
                                  fieldNo == kInvoiceNumberField ? TTableColumnJustification::tcjRight
                                                                 : TTableColumnJustification::tcjLeft,
                                  false, 0.1, false, ftString, false);
        column->SetLookupDictionary(TDMLocalReportGenerator::GetLookupList(fieldNo));
        if (fieldNo == kItineraryField) {
            TDataSet *dataset = Table.Dataset;
            // Runs during printing, after this method has returned, so it holds the dataset
            // pointer by value and reads the field from the row current at that time.
            column->OnColumnSetFieldValue = [dataset](TReportTable &, TReportTableColumn &C, QString &Value) {
                Value = TDMLocalReportGenerator::AdjustFieldText(kItineraryField,
                                                                 dataset->FieldByName(C.FieldName)->AsString());
            };
        }
    }
    // A percent-of-total column ignores the definition's total flags and keeps what
    // AddPercentageColumn set.
    if (calculation != kPercentOfTotal) {
        column->PrintSubTotal = subTotal;
        column->PrintGrandTotal = total;
    }
    // Gap is counted in characters like the width: 3 gives about 0.26 inch.
    column->Padding = intField("Gap") / kCharsPerInch;
}

// The base class answers first, and its value stands for each name not matched below and for the
// plain report format 0.
void TrmReportGenerator::ProcessField(const QString &FieldName, QString &FieldValue)
{
    TrmBaseKDVReport::ProcessField(FieldName, FieldValue);
    if ((StmtFormat != 1 && StmtFormat != 2) || !DMLocalReportGenerator)
        return;
    // The prefix selects the columns: "Profile Zip" reads ClientZip in format 1 and VendorZip in
    // format 2.
    const QString prefix = StmtFormat == 1 ? QStringLiteral("Client") : QStringLiteral("Vendor");
    TClientDataSet &level1 = DMLocalReportGenerator->Level1CDS();
    auto text = [&](const char *Name) {
        const TField *f = level1.FindField(prefix + QLatin1String(Name));
        // A column that level 1 does not contain gives an empty merge field instead of an error.
        return f ? f->AsString() : QString();
    };
    static const std::pair<const char *, const char *> fields[] = {
        {"Profile No", "No"},           {"Profile ID", "ID"},           {"Profile Name", "Name"},
        {"Profile Address 1", "Address1"}, {"Profile Address 2", "Address2"}, {"Profile City", "City"},
        {"Profile State", "State"},     {"Profile Zip", "Zip"},         {"Profile Country", "Country"},
        {"Profile Phone", "Phone"},     {"Profile Fax", "Fax"},         {"Profile Email", "Email"}};
    for (const auto &[merge, column] : fields) {
        if (FieldName == QLatin1String(merge)) {
            FieldValue = text(column);
            return;
        }
    }
    if (FieldName == QLatin1String("Profile Contact")) {
        QString contact;
        // Empty parts bring no stray space: title "Dr", no first name and last name "Lee" give "Dr
        // Lee".
        for (const char *part : {"CourtesyTitle", "First"}) {
            const QString v = text(part);
            if (!v.isEmpty())
                contact += v + u' ';
        }
        FieldValue = contact + text("Last");
    } else if (FieldName == QLatin1String("Statement Type")) {
        FieldValue = StmtFormat == 1 ? GlobalConsts::StrClient : GlobalConsts::StrVendor;
    }
}

/*
 * Prints label sheets by placing text at computed positions instead of through report tables.
 * GenerateReport checks the chosen stock, settles which datasets to read, sets margins and paper,
 * and then walks the profiles. For each label BuildLabelText collects the lines and
 * GetLabelPosition turns a slot number into a place on the sheet. The text comes from the
 * datasets' current rows, so the cursors must stand on the wanted record before a label is built.
 */
#include "salesreports/reports/TrmLabels.h"

#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/engines/PaperSizes.h"
#include "reporting/reports/TReportClass.h"
#include "salesreports/reports/TDMLocalListsLabels.h"

#include <cmath>

VESKO_REGISTER_REPORT_CLASS(TrmLabels)

namespace
{
QString Text(const TDataSet &Row, const char *Field)
{
    return Row.FieldByName(QString::fromLatin1(Field))->AsString();
}
} // namespace

QPointF TrmLabels::GetLabelPosition(const TLabelInfo &Stock, int Slot)
{
    // Slots count from 1. With three labels across, slot 5 gives column 1 and row 1, the second
    // label of the second row. The lower bound of 1 keeps the division valid when the stock has no
    // column count.
    const int across = std::max(1, Stock.NumAcross);
    const int column = (Slot - 1) % across;
    const int row = (Slot - 1) / across;
    return {column * Stock.HorizontalPitch + Stock.LeftMargin, row * Stock.VerticalPitch + Stock.TopMargin};
}

int TrmLabels::LinesPerLabel(const TLabelInfo &Stock, double Height)
{
    if (Height <= 0)
        return 0;
    // A line fits when its bottom stays on the label; the tolerance keeps 5 x 0.2 on a 1.0 label.
    return int(std::floor(Stock.LabelHeight / Height + 1e-9));
}

void TrmLabels::AddLabelLine(QStringList &Lines, const QString &Line) const
{
    Lines << (PrintCap ? Line.toUpper() : Line);
}

QStringList TrmLabels::BuildLabelText(bool Traveler) const
{
    const TDataSet &p = *ProfileRows;
    QStringList lines;
    const QString type = Text(p, "ProfileType_LinkCode");
    if (type == QLatin1String("V") || type == QLatin1String("C") || type == QLatin1String("O"))
        AddLabelLine(lines, Text(p, "Name"));
    QString first = Text(p, "FirstName"), last = Text(p, "LastName");
    // The profile's courtesy title is the profile's person's, never a traveler's.
    QString title = Text(p, "CourtesyTitle");
    // A traveler's label keeps the profile's address but takes its name from PassName. When that
    // is blank, the profile's own name and title stay.
    if (Traveler && TravelerRows) {
        const QString pass = TravelerRows->FieldByName(QStringLiteral("PassName"))->AsString();
        if (!pass.trimmed().isEmpty()) {
            TDMLocalListsLabels::SplitPassName(pass, first, last);
            title.clear();
        }
    }
    if (!first.isEmpty() || !last.isEmpty())
        AddLabelLine(lines, title.isEmpty() ? first + u' ' + last : title + u' ' + first + u' ' + last);
    // Empty address parts are skipped, so they leave no gap on the label.
    for (const char *field : {"Address1", "Address2", "AptSuite"}) {
        const QString line = Text(p, field);
        if (!line.isEmpty())
            AddLabelLine(lines, line);
    }
    AddLabelLine(lines, Text(p, "City") + QStringLiteral("  ") + Text(p, "State") + QStringLiteral("  ") + Text(p, "Zip"));
    const QString country = Text(p, "Country");
    if (!country.isEmpty())
        AddLabelLine(lines, country);
    return lines;
}

void TrmLabels::GenerateReport()
{
    if (PrintLabelNo < 1 || PrintLabelNo > int(LabelArray.size()))
        throw Exception(QStringLiteral("Invalid Label Type."));
    // A dataset set directly by the caller wins over the data module's, and the report's general
    // datasets serve only when neither gave profiles.
    if (DMLocalListsLabels) {
        if (!ProfileRows)
            ProfileRows = DMLocalListsLabels->GetMainQueryDataset();
        if (!TravelerRows)
            TravelerRows = &DMLocalListsLabels->TravelerCDS();
    }
    if (!ProfileRows)
        ProfileRows = ReportDataset ? ReportDataset : ReportDMDataset;
    if (!ProfileRows)
        throw Exception(QStringLiteral("Record Not Found."));
    if (OnGenerateReport)
        OnGenerateReport();

    const TLabelInfo stock = LabelArray[size_t(PrintLabelNo - 1)].InInches();
    LeftMargin = stock.LeftMargin;
    TopMargin = stock.TopMargin;
    RightMargin = 0;
    BottomMargin = 0;
    Orientation = TPrinterOrientation::poPortrait;
    PaperSize = PaperSizes::ToPaperCode(
        QPageSize(stock.PageType == QLatin1String("A4") ? QPageSize::A4 : QPageSize::Letter));
    HeaderPageInd = -1;
    FooterPageInd = -1;
    InitializeReport();
    try {
        const int perPage = std::max(1, stock.LabelsPerPage());
        // Lines past this count are dropped in printAt, so a long address cannot run into the
        // label below.
        const int maxLines = LinesPerLabel(stock, TextHeight());
        auto printAt = [&](const QStringList &Lines, int Slot) {
            // Report positions count from the left margin, which is the first column's origin already.
            const QPointF at = GetLabelPosition(stock, Slot);
            for (int i = 0; i < Lines.size() && i < maxLines; ++i) {
                SetyPos(at.y() + i * TextHeight());
                PrintPosition(Lines[i], at.x() - LeftMargin, stock.LabelWidth, TTableColumnJustification::tcjLeft, {});
            }
        };
        // Starting on a full sheet makes the first label open page 1. With 30 labels per page the
        // counter goes to 31, a page is started and slot becomes 1; label 31 does the same for
        // page 2.
        int slot = perPage;
        auto place = [&](const QStringList &Lines) {
            if (PrintFullPage) {
                NewPage(false, false);
                for (int s = 1; s <= perPage; ++s)
                    printAt(Lines, s);
                return;
            }
            if (++slot > perPage) {
                NewPage(false, false);
                slot = 1;
            }
            printAt(Lines, slot);
        };
        const bool travelers = PrintByPass && TravelerRows;
        for (ProfileRows->First(); !ProfileRows->Eof(); ProfileRows->Next()) {
            place(BuildLabelText(false));
            // Checked again for each profile, because the traveler dataset follows the current
            // one.
            if (!travelers || !TravelerRows->Active())
                continue;
            for (TravelerRows->First(); !TravelerRows->Eof(); TravelerRows->Next())
                place(BuildLabelText(true));
        }
        ProfileRows->First();
    } catch (...) {
        // The report is finalized on failure as well, and the exception then goes on to the
        // caller.
        FinalizeReport();
        throw;
    }
    FinalizeReport();
}

/*
 * Stands in a layout for a grid that the report fills, showing its caption and field headings
 * while designing and leaving a plain box on a canvas. Its settings travel three ways: as property
 * text written by SaveToStrings and read by LoadFromStrings, as form text that is only written
 * here, and through the setup dialog. Headings and widths apply only to columns that exist, so the
 * column count has to be set before them.
 */
#include "reporting/layout/TSDGrid.h"

#include "reporting/layout/ItemPropertyText.h"
#include "reporting/layout/PropertyValueText.h"
#include "reporting/layout/ILayoutSection.h"
#include "reporting/layout/TItemPropertyReader.h"
#include "reporting/layout/dialogs/ItemSetupPosition.h"
#include "reporting/layout/dialogs/TfmGridDesigner.h"

#include <QPainter>

// TLayoutStringGrid is the first base, so the widget part is already built when TLayoutItem
// receives this.
TSDGrid::TSDGrid(ILayoutSection *section, QWidget *parent)
    : TLayoutStringGrid(parent)
    , TLayoutItem(this, section)
{
    SetCaption(QStringLiteral("GRID"));
    SetDefaultRowHeight(18);
    SetRowCount(2);
    SetColSizing(true);
}

void TSDGrid::SetFields(const QString &value)
{
    m_fields = value;
    const QStringList parts = value.split(QLatin1Char(';'));
    // Fills the columns present now and blanks those without a name: "A;B" on five columns gives
    // two headings and three empty ones. Names beyond the column count stay in m_fields but get no
    // heading, and a later SetColCount does not add them.
    for (int c = 0; c < ColCount(); ++c)
        SetCell(c, 0, c < parts.size() ? parts[c] : QString());
}

void TSDGrid::DrawPlaceholder(
    const TLayoutItem &item, QPainter &canvas, int pixPerInX, int pixPerInY, double leftOffset, double topOffset)
{
    canvas.save();
    canvas.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    canvas.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Both edges are converted from layout positions, rather than the width on its own, so items
    // that share an edge meet at the same device pixel after rounding. Edges at 10 and 110 give a
    // rectangle of width 99, whose outline covers pixels 10 to 109.
    const int l = DeviceX(item.Left(), pixPerInX, leftOffset);
    const int t = DeviceY(item.Top(), pixPerInY, topOffset);
    const int r = DeviceX(item.Left() + item.Width(), pixPerInX, leftOffset);
    const int b = DeviceY(item.Top() + item.Height(), pixPerInY, topOffset);
    // The right and bottom edges are outside the box, as on the page.
    canvas.drawRect(QRect(l, t, r - l - 1, b - t - 1));
    canvas.restore();
}

void TSDGrid::DrawToCanvas(QPainter &canvas, int pixPerInX, int pixPerInY, double leftOffset, double topOffset)
{
    DrawPlaceholder(*this, canvas, pixPerInX, pixPerInY, leftOffset, topOffset);
}

// Columns is written ahead of Fields and the widths because LoadFromStrings applies lines in the
// order they come. The numbers in FieldWidth start at 1, those of ColWidth at 0.
void TSDGrid::SaveToStrings(QStringList &lines, int xOffset, int yOffset)
{
    using namespace ItemPropertyText;
    BeginItem(lines, QStringLiteral("TSDGrid"));
    AddValue(lines, QStringLiteral("Caption"), Caption());
    AddValue(lines, QStringLiteral("Tag"), Tag());
    AddValue(lines, QStringLiteral("PageAlign"), int(PageAlign()));
    AddValue(lines, QStringLiteral("MaxRows"), m_maxRows);
    AddValue(lines, QStringLiteral("TabOrder"), TabOrder());
    AddValue(lines, QStringLiteral("Columns"), ColCount());
    AddPosition(lines, *this, xOffset, yOffset);
    AddValue(lines, QStringLiteral("IndexNo"), IndexNo());
    AddValue(lines, QStringLiteral("FieldCount"), ColCount());
    AddValue(lines, QStringLiteral("AvailFields"), m_availFields);
    AddValue(lines, QStringLiteral("Fields"), m_fields);
    for (int i = 1; i <= ColCount(); ++i)
        AddValue(lines, QStringLiteral("FieldWidth%1").arg(i), ColWidth(i - 1));
    EndItem(lines);
}

namespace {
// The column number after prefix in name ("FIELDWIDTH3" -> 3), 0 when none.
int ColumnNumber(const QString &name, QLatin1String prefix)
{
    if (!name.startsWith(prefix))
        return 0;
    return TItemPropertyReader::ToInt(name.mid(prefix.size()));
}
} // namespace

// Names are matched in upper case, unlike the mixed case they are saved in. Position values are
// gathered by the reader during the loop and applied together at the end.
void TSDGrid::LoadFromStrings(const QStringList &lines, int &index)
{
    TItemPropertyReader reader(lines, index);
    QString name, value;
    while (reader.Next(name, value)) {
        // The call in the condition does the work: it stores a property common to layout items and
        // returns true, so the branch stays empty.
        if (TItemPropertyReader::ReadItemCommon(name, value, *this)) {
        } else if (name == QLatin1String("MAXROWS")) {
            SetMaxRows(TItemPropertyReader::ToInt(value));
        } else if (name == QLatin1String("TABORDER")) {
            SetTabOrder(TItemPropertyReader::ToInt(value));
        } else if (name == QLatin1String("COLUMNS") || name == QLatin1String("FIELDCOUNT")) {
            SetColCount(TItemPropertyReader::ToInt(value));
        } else if (name == QLatin1String("CAPTION")) {
            SetCaption(value);
        } else if (name == QLatin1String("AVAILFIELDS")) {
            m_availFields = value;
        } else if (name == QLatin1String("FIELDS")) {
            SetFields(value);
        } else if (name.startsWith(QLatin1String("FIELDNAME"))) {
            SetCell(ColumnNumber(name, QLatin1String("FIELDNAME")) - 1, 0, value);
        } else if (name.startsWith(QLatin1String("FIELDWIDTH"))) {
            // "FIELDWIDTH3" sets column 2. A number of 0 or one past the column count falls
            // outside the range and SetColWidth ignores it.
            SetColWidth(ColumnNumber(name, QLatin1String("FIELDWIDTH")) - 1, TItemPropertyReader::ToInt(value));
        } else {
            reader.ReadPosition(name, value);
        }
    }
    reader.ApplyPosition(*this);
}

// Describes the control itself; MaxRows, AvailFields and Fields are not part of this text.
void TSDGrid::WriteFormText(const QString &name, QStringList &lines)
{
    using namespace ItemPropertyText;
    BeginForm(lines, name, QStringLiteral("TSDGrid"), *this);
    AddValue(lines, QStringLiteral("Caption"), PropertyValueText::QuoteText(Caption().trimmed()));
    AddValue(lines, QStringLiteral("ColCount"), ColCount());
    AddValue(lines, QStringLiteral("DefaultRowHeight"), DefaultRowHeight());
    AddValue(lines, QStringLiteral("FixedCols"), FixedCols());
    AddValue(lines, QStringLiteral("RowCount"), RowCount());
    AddValue(lines, QStringLiteral("Options"),
        QStringLiteral("[goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing, goRowSelect]"));
    AddValue(lines, QStringLiteral("TabOrder"), TabOrder());
    AddValue(lines, QStringLiteral("ColWidths"), QStringLiteral("("));
    // One width to a line, with the closing bracket on the last: widths 64 and 80 give "64" and
    // "80)".
    for (int c = 0; c < ColCount(); ++c)
        lines << QStringLiteral("    ") + QString::number(ColWidth(c)) + (c == ColCount() - 1 ? QStringLiteral(")") : QString());
    EndItem(lines);
}

bool TSDGrid::ShowSetup(bool aReadOnly)
{
    // Without a section nothing locks the grid name, so it can be edited unless the whole dialog
    // is read-only.
    return ShowSetup(aReadOnly, Section() && Section()->GridNamesReadOnly());
}

bool TSDGrid::ShowSetup(bool aReadOnly, bool aGridNameReadOnly)
{
    TfmGridDesigner dialog(isVisible() ? window() : nullptr);
    dialog.SetGridName(Caption());
    dialog.SetReadOnly(aReadOnly);
    dialog.SetGridNameReadOnly(aReadOnly || aGridNameReadOnly);
    ItemSetupPosition::Fill(*this, dialog.Dimensions());
    dialog.SetMaxRows(m_maxRows);
    dialog.SetTabOrder(TabOrder());
    dialog.SetColumns(ColCount());
    // The item has not been changed up to here, so a cancelled dialog leaves it as it was.
    if (!dialog.Execute())
        return false;
    ItemSetupPosition::Read(*this, dialog.Dimensions());
    SetCaption(dialog.GridName());
    SetMaxRows(dialog.MaxRows());
    SetTabOrder(dialog.TabOrder());
    // Added columns start at the default width, and removed ones lose theirs. Fields is not
    // applied again, so a new column gets no heading from it here.
    SetColCount(dialog.Columns());
    // Realigning comes last because it has to work on the position just read from the dialog.
    ItemSetupPosition::Realign(*this);
    return true;
}

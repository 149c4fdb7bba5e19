/*
 * Shows a list-view placeholder in the layout designer and stores which table, fields and column
 * widths were chosen for it. The choice lives in m_fields, a private copy, so editing one item
 * leaves the section's own definitions alone. Saving turns the selected table into separate name
 * and width lists; loading gathers both lists and pairs them up again once the whole item has been
 * read. The setup dialog works on the same m_fields and renames the caption after the chosen
 * table.
 */
#include "reporting/layout/TSDListViewFaux.h"

#include "platform/Exception.h"
#include "reporting/layout/ILayoutSection.h"
#include "reporting/layout/ItemPropertyText.h"
#include "reporting/layout/PropertyValueText.h"
#include "reporting/layout/TItemPropertyReader.h"
#include "reporting/layout/TListViewFieldsStrings.h"
#include "reporting/layout/TSDGrid.h"
#include "reporting/layout/dialogs/ItemSetupPosition.h"
#include "reporting/layout/dialogs/TfmListViewDesigner.h"

TSDListViewFaux::TSDListViewFaux(ILayoutSection *section, QWidget *parent)
    : TLayoutStringGrid(parent)
    , TLayoutItem(this, section)
    , m_fields(new TListViewFieldsStrings(this))
{
    SetCaption(QStringLiteral("LISTVIEW"));
    SetDefaultRowHeight(18);
    SetRowCount(2);
    SetColSizing(false);
    setMouseTracking(true);
    // Without a section, or with one that has no field definitions, m_fields stays as newly
    // created and the item still works.
    if (section && section->ListViewFields())
        m_fields->Assign(*section->ListViewFields());
}

TSDListViewFaux::~TSDListViewFaux() = default;

void TSDListViewFaux::DrawToCanvas(QPainter &canvas, int pixPerInX, int pixPerInY, double leftOffset, double topOffset)
{
    TSDGrid::DrawPlaceholder(*this, canvas, pixPerInX, pixPerInY, leftOffset, topOffset);
}

void TSDListViewFaux::SaveToStrings(QStringList &lines, int xOffset, int yOffset)
{
    using namespace ItemPropertyText;
    BeginItem(lines, QStringLiteral("TSDListView"));
    AddValue(lines, QStringLiteral("Caption"), Caption());
    AddValue(lines, QStringLiteral("Tag"), Tag());
    AddValue(lines, QStringLiteral("PageAlign"), int(PageAlign()));
    AddValue(lines, QStringLiteral("MaxRows"), m_maxRows);
    AddValue(lines, QStringLiteral("TabOrder"), TabOrder());
    AddPosition(lines, *this, xOffset, yOffset);
    // With no table selected the four table lines are left out entirely, so a later load keeps the
    // selection it started with and finds no fields to pair.
    const QString table = m_fields->SelectedTableName();
    if (!table.isEmpty()) {
        QStringList names, widths;
        m_fields->GetSelectedFieldNamesAndWidthsForTableName(table, names, widths);
        AddValue(lines, QStringLiteral("TableName"), table);
        AddValue(lines, QStringLiteral("FieldCount"), int(names.size()));
        AddValue(lines, QStringLiteral("Fields"), PropertyValueText::CommaText(names));
        AddValue(lines, QStringLiteral("Widths"), PropertyValueText::CommaText(widths));
    }
    AddValue(lines, QStringLiteral("IndexNo"), IndexNo());
    EndItem(lines);
}

void TSDListViewFaux::LoadFromStrings(const QStringList &lines, int &index)
{
    TItemPropertyReader reader(lines, index);
    QStringList fields, widths;
    QString name, value;
    // Names are compared in capitals although SaveToStrings writes them in mixed case. Fields and
    // widths are only collected here, because either line may come first and both are needed to
    // build the entries.
    while (reader.Next(name, value)) {
        if (TItemPropertyReader::ReadItemCommon(name, value, *this)) {
        } else if (name == QLatin1String("MAXROWS")) {
            SetMaxRows(TItemPropertyReader::ToInt(value));
        } else if (name == QLatin1String("TABORDER")) {
            SetTabOrder(TItemPropertyReader::ToInt(value));
        } else if (name == QLatin1String("CAPTION")) {
            SetCaption(value);
        } else if (name == QLatin1String("TABLENAME")) {
            m_fields->SetSelectedTableName(value);
        } else if (name == QLatin1String("FIELDS")) {
            fields = PropertyValueText::FromCommaText(value);
        } else if (name == QLatin1String("WIDTHS")) {
            // FieldCount is recognised only to keep it away from the position reader; the number
            // of fields comes from the Fields list itself.
            widths = PropertyValueText::FromCommaText(value);
        } else if (name != QLatin1String("FIELDCOUNT")) {
            reader.ReadPosition(name, value);
        }
    }
    reader.ApplyPosition(*this);
    // The check guards the widths[i] access below. Surplus widths are ignored, and two empty lists
    // pass. Caption, table and position have already been applied when this throws.
    if (widths.size() < fields.size())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(widths.size()));
    QStringList entries;
    // Fields "Name,Qty" with widths "20,8" become the entries "Name=20" and "Qty=8".
    for (qsizetype i = 0; i < fields.size(); ++i)
        entries << fields[i] + QLatin1Char('=') + widths[i];
    m_fields->UpdateAsSelected(m_fields->SelectedTableName(), entries);
}

void TSDListViewFaux::WriteFormText(const QString &name, QStringList &lines)
{
    using namespace ItemPropertyText;
    BeginForm(lines, name, QStringLiteral("TSDListView"), *this);
    AddValue(lines, QStringLiteral("Caption"), PropertyValueText::QuoteText(Caption().trimmed()));
    AddValue(lines, QStringLiteral("TabOrder"), TabOrder());
    EndItem(lines);
}

bool TSDListViewFaux::ShowSetup(bool aReadOnly)
{
    // The section decides whether the table name is locked; an item without a section leaves it
    // editable.
    return ShowSetup(aReadOnly, Section() && Section()->GridNamesReadOnly());
}

bool TSDListViewFaux::ShowSetup(bool aReadOnly, bool aGridNameReadOnly)
{
    TfmListViewDesigner dialog(isVisible() ? window() : nullptr);
    // The item's own choice of table and fields.
    dialog.LoadFromListViewFields(*m_fields);
    dialog.SetReadOnly(aReadOnly);
    // A read-only dialog locks the name too, whatever the caller passed for it.
    dialog.SetGridNameReadOnly(aReadOnly || aGridNameReadOnly);
    ItemSetupPosition::Fill(*this, dialog.Dimensions());
    dialog.SetMaxRows(m_maxRows);
    dialog.SetTabOrder(TabOrder());
    // Cancelling returns before anything is written back, so the item keeps its state.
    if (!dialog.Execute())
        return false;
    ItemSetupPosition::Read(*this, dialog.Dimensions());
    dialog.SaveToListViewFields(*m_fields);
    SetCaption(m_fields->SelectedTableName());
    SetMaxRows(dialog.MaxRows());
    SetTabOrder(dialog.TabOrder());
    // Realigning comes last because it has to work from the position just read from the dialog.
    ItemSetupPosition::Realign(*this);
    return true;
}

/*
 * Lets the user choose, order and size the fields of several tables while working on a private
 * copy of the definitions. Loading copies the definitions in and ShowTable fills the two lists
 * from them; the move buttons then change the list widgets alone. StoreTable writes the lists back
 * into the copy when another table is picked or OK is pressed, and SaveToListViewFields hands the
 * copy out. The selected table name in m_fields must keep naming the table on screen until its
 * rows are stored, because that name decides where they go.
 */
#include "reporting/layout/dialogs/TfmListViewDesigner.h"

#include "platform/Exception.h"
#include "reporting/layout/PropertyValueText.h"
#include "reporting/layout/TListViewFieldsStrings.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace {

// One list row as plain text. The width stays unparsed while rows move between the lists, so a
// half-typed number travels with its field and is checked only in StoreTable.
struct TRow
{
    QString Name;
    QString Width;
};

// Takes a snapshot, so callers can rearrange rows freely before SetRows rebuilds the widget. A
// cell without an item reads as an empty string.
QList<TRow> Rows(const QTableWidget *list)
{
    QList<TRow> rows;
    for (int r = 0; r < list->rowCount(); ++r) {
        const QTableWidgetItem *key = list->item(r, 0);
        const QTableWidgetItem *value = list->item(r, 1);
        rows << TRow{key ? key->text() : QString(), value ? value->text() : QString()};
    }
    return rows;
}

void SetRows(QTableWidget *list, const QList<TRow> &rows)
{
    // Dropping to zero rows first discards the old items and the current cell, which is why the
    // move buttons set the current cell again afterwards.
    list->setRowCount(0);
    list->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        auto *key = new QTableWidgetItem(rows[r].Name);
        // Only the width may be edited: StoreTable finds a field's definition by its display name,
        // and a changed name would match nothing.
        key->setFlags(key->flags() & ~Qt::ItemIsEditable);
        list->setItem(r, 0, key);
        list->setItem(r, 1, new QTableWidgetItem(rows[r].Width));
    }
}

void SortRows(QList<TRow> &rows)
{
    // Compares the text "name=width" without regard to case. Widths count as text, so among equal
    // names "City=100" comes before "City=20"; rows that compare equal keep their order.
    std::stable_sort(rows.begin(), rows.end(), [](const TRow &a, const TRow &b) {
        return QString::compare(a.Name + QLatin1Char('=') + a.Width, b.Name + QLatin1Char('=') + b.Width, Qt::CaseInsensitive) < 0;
    });
}

// With no current row the first one is used. The result is a valid index only for a non-empty
// list, so callers test for rows first.
int CurrentRow(const QTableWidget *list)
{
    return list->currentRow() < 0 ? 0 : list->currentRow();
}

} // namespace

TfmListViewDesigner::TfmListViewDesigner(QWidget *owner)
    : TfmGridDesigner(owner)
    , m_fields(new TListViewFieldsStrings(this))
{
    setObjectName(QStringLiteral("fmListViewDesigner"));
    setWindowTitle(QStringLiteral("ListView Desinger"));
    lbGridName->setText(QStringLiteral("Name"));
    edGridName->clear();
    edGridName->setEditable(false);
    // The inherited OK button closes the dialog at once. That connection has to go, or the dialog
    // would be accepted even when BtnOkClick refuses a width.
    disconnect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnOk, &QPushButton::clicked, this, &TfmListViewDesigner::BtnOkClick);
    connect(edGridName, &QComboBox::currentIndexChanged, this, &TfmListViewDesigner::edGridNameChange);
    connect(btnAllBack, &QPushButton::clicked, this, &TfmListViewDesigner::btnAllBackClick);
    connect(btnBack, &QPushButton::clicked, this, &TfmListViewDesigner::btnBackClick);
    connect(btnAdd, &QPushButton::clicked, this, &TfmListViewDesigner::btnAddClick);
    connect(btnAddAll, &QPushButton::clicked, this, &TfmListViewDesigner::btnAddAllClick);
    connect(btnUp, &QPushButton::clicked, this, &TfmListViewDesigner::btnUpClick);
    connect(btnDown, &QPushButton::clicked, this, &TfmListViewDesigner::btnDownClick);
}

void TfmListViewDesigner::LoadFromListViewFields(const TListViewFieldsStrings &fields)
{
    m_fields->Assign(fields);
    QStringList tables;
    m_fields->GetTableNames(tables);
    // Filling an empty combo box selects its first entry and emits currentIndexChanged. Without
    // the flag, edGridNameChange would store the rows still on screen from an earlier load into
    // the new definitions.
    m_showing = true;
    edGridName->clear();
    edGridName->addItems(tables);
    m_showing = false;
    ShowTable(m_fields->SelectedTableName());
}

void TfmListViewDesigner::SaveToListViewFields(TListViewFieldsStrings &fields) const
{
    fields.Assign(*m_fields);
}

// Rows on screen are replaced without being stored, so edits must go through StoreTable first. The
// flag keeps the combo box change from re-entering edGridNameChange.
void TfmListViewDesigner::ShowTable(const QString &table)
{
    m_showing = true;
    edGridName->setCurrentIndex(edGridName->findText(table));
    m_showing = false;
    QStringList names, widths;
    QList<TRow> rows;
    m_fields->GetSelectedDisplayNamesAndWidthsForTableName(table, names, widths);
    for (qsizetype i = 0; i < names.size(); ++i)
        rows << TRow{names[i], widths[i]};
    SetRows(veSelectedFields, rows);
    rows.clear();
    m_fields->GetNonSelectedDisplayNamesAndWidthsForTableName(table, names, widths);
    for (qsizetype i = 0; i < names.size(); ++i)
        rows << TRow{names[i], widths[i]};
    SetRows(veAvailFields, rows);
    // From here on, StoreTable calls made by the combo box and OK handlers write to this table.
    m_fields->SetSelectedTableName(table);
}

void TfmListViewDesigner::StoreTable(const QString &table)
{
    const QList<TRow> available = Rows(veAvailFields);
    const QList<TRow> selected = Rows(veSelectedFields);
    // Every width is checked before anything changes.
    QList<int> availWidths, selWidths;
    for (const TRow &r : available)
        availWidths << PropertyValueText::TextToInt(r.Width);
    for (const TRow &r : selected)
        selWidths << PropertyValueText::TextToInt(r.Width);

    QStringList lines = m_fields->Lines();
    // Looks for the table's first line. If there is none, index stays 0, the next loop takes
    // nothing out, and with no kept definitions the lines remain unchanged.
    int index = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (TListViewFieldLine::Parse(lines[i]).TableName == table) {
            index = i;
            break;
        }
    }
    QList<TListViewFieldLine> kept;
    // Takes out the unbroken run of lines belonging to the table. Removing a line moves the next
    // one to the same index, so index does not advance and ends up as the insertion point.
    while (index < lines.size()) {
        const TListViewFieldLine f = TListViewFieldLine::Parse(lines[index]);
        if (f.TableName != table)
            break;
        kept << f;
        lines.removeAt(index);
    }
    auto insertRows = [&](const QList<TRow> &rows, const QList<int> &widths, bool selectedRows) {
        for (qsizetype r = 0; r < rows.size(); ++r) {
            for (qsizetype k = 0; k < kept.size(); ++k) {
                if (kept[k].DisplayName != rows[r].Name)
                    continue;
                TListViewFieldLine f = kept.takeAt(k);
                f.Selected = selectedRows;
                f.FieldWidth = widths[r];
                lines.insert(index++, f.ToLine());
                break;
            }
        }
    };
    insertRows(available, availWidths, false);
    insertRows(selected, selWidths, true);
    m_fields->SetLines(lines);
}

// The combo box already shows the new table here, while m_fields still names the previous one,
// whose rows are stored before the lists are refilled.
void TfmListViewDesigner::edGridNameChange(int)
{
    if (m_showing)
        return;
    try {
        StoreTable(m_fields->SelectedTableName());
    } catch (const Exception &e) {
        // Back to the table whose widths need mending.
        m_showing = true;
        edGridName->setCurrentIndex(edGridName->findText(m_fields->SelectedTableName()));
        m_showing = false;
        ShowError(e.Message());
        return;
    }
    ShowTable(edGridName->currentText());
}

// A width that cannot be parsed leaves the dialog open with the rows as typed. On success the
// lists are reloaded from the stored definitions before closing.
void TfmListViewDesigner::BtnOkClick()
{
    try {
        StoreTable(m_fields->SelectedTableName());
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    ShowTable(m_fields->SelectedTableName());
    accept();
}

void TfmListViewDesigner::ShowError(const QString &message)
{
    QMessageBox::critical(this, windowTitle(), message, QMessageBox::Ok);
}

// Both lists are merged and sorted together, so the print order the user had arranged is lost.
void TfmListViewDesigner::btnAllBackClick()
{
    QList<TRow> rows = Rows(veAvailFields) + Rows(veSelectedFields);
    SortRows(rows);
    SetRows(veAvailFields, rows);
    SetRows(veSelectedFields, {});
}

void TfmListViewDesigner::btnBackClick()
{
    if (veSelectedFields->rowCount() == 0)
        return;
    QList<TRow> selected = Rows(veSelectedFields);
    QList<TRow> available = Rows(veAvailFields);
    const int current = CurrentRow(veSelectedFields);
    available << selected.takeAt(current);
    SortRows(available);
    SetRows(veAvailFields, available);
    SetRows(veSelectedFields, selected);
    // Keeps the selection near the removed row. With three rows and the last one (2) moved back,
    // two remain and min(2, 1) selects row 1.
    if (!selected.isEmpty())
        veSelectedFields->setCurrentCell(qMin(current, int(selected.size()) - 1), 0);
}

void TfmListViewDesigner::btnAddClick()
{
    if (veAvailFields->rowCount() == 0)
        return;
    QList<TRow> selected = Rows(veSelectedFields);
    QList<TRow> available = Rows(veAvailFields);
    const int from = CurrentRow(veAvailFields);
    // The field goes in front of the current selected row, which then becomes the new field
    // itself. With X, Y and Y current, adding F gives X, F, Y; adding G next gives X, G, F, Y.
    const int to = selected.isEmpty() ? 0 : CurrentRow(veSelectedFields);
    selected.insert(to, available.takeAt(from));
    SetRows(veSelectedFields, selected);
    SetRows(veAvailFields, available);
    veSelectedFields->setCurrentCell(to, 0);
    if (!available.isEmpty())
        veAvailFields->setCurrentCell(qMin(from, int(available.size()) - 1), 0);
}

// Appends after the fields already selected, keeping the order of both lists.
void TfmListViewDesigner::btnAddAllClick()
{
    if (veAvailFields->rowCount() == 0)
        return;
    SetRows(veSelectedFields, Rows(veSelectedFields) + Rows(veAvailFields));
    SetRows(veAvailFields, {});
}

void TfmListViewDesigner::btnUpClick()
{
    // Reads currentRow directly instead of CurrentRow, so with no current row nothing moves; the
    // first row cannot go higher either.
    const int current = veSelectedFields->currentRow();
    if (current <= 0)
        return;
    QList<TRow> rows = Rows(veSelectedFields);
    rows.swapItemsAt(current, current - 1);
    SetRows(veSelectedFields, rows);
    // The current cell follows the moved field, so repeated clicks keep carrying the same one
    // upwards.
    veSelectedFields->setCurrentCell(current - 1, 0);
}

void TfmListViewDesigner::btnDownClick()
{
    const int current = veSelectedFields->currentRow();
    // Covers no current row, an empty list and the last row, which has no neighbour below to swap
    // with.
    if (current < 0 || current >= veSelectedFields->rowCount() - 1)
        return;
    QList<TRow> rows = Rows(veSelectedFields);
    rows.swapItemsAt(current, current + 1);
    SetRows(veSelectedFields, rows);
    veSelectedFields->setCurrentCell(current + 1, 0);
}

/*
 * Prepares list views whose rows may belong to a traveler, and opens the traveler behind such a
 * row. Install wraps the list's text and row handlers and sets a delegate; the row handler records
 * by row index whether Passenger_LinkNo is filled, and both the painting and IsTravelerRow read
 * that record. A row the list has not read yet therefore counts as not a traveler's.
 */
#include "profiles/ui/ProfileListRows.h"

#include "controls/SetupListCells.h"
#include "controls/TCDSListView.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalProfile.h"
#include "profiles/ui/TfmBaseTravelerDetailDlg.h"

#include <QtCore/QHash>
#include <QtGui/QPalette>
#include <QtWidgets/QStyledItemDelegate>

namespace
{
// Draws the rows the list marked as a traveler's in grey.
class TTravelerRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Keyed by row index, so an entry is only as current as the list's last reading of that row.
    QHash<int, bool> TravelerRows;

protected:
    void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override
    {
        // The base reads the row first, which marks it.
        QStyledItemDelegate::initStyleOption(Option, Index);
        if (TravelerRows.value(Index.row())) {
            const QColor grey(128, 128, 128);
            Option->palette.setColor(QPalette::Text, grey);
            // Set as well so that a selected row stays grey.
            Option->palette.setColor(QPalette::HighlightedText, grey);
        }
    }
};

TTravelerRowDelegate *DelegateOf(const TCDSListView &List)
{
    // Null for a list that did not go through Install, which IsTravelerRow answers with false.
    return dynamic_cast<TTravelerRowDelegate *>(List.itemDelegate());
}
} // namespace

void ProfileListRows::Install(TCDSListView &List, const TCellText &CellText, const std::function<bool()> &Grey)
{
    // Must come before the handlers are copied below, so that the ones wrapped are those in place
    // after the standard setup.
    SetupListCells::Install(List);
    auto standard = List.OnGetFieldText;
    List.OnGetFieldText = [standard, CellText](TCDSListView &Sender, int FieldTag, QString &FieldVal) {
        if (Sender.Dataset() && FieldTag >= 0 && FieldTag < Sender.QueryColFields().Count()) {
            const QString name = Sender.QueryColFields().Items(FieldTag).FieldName();
            FieldVal.clear();
            // A true result settles the cell, even with an empty text; after false the standard
            // text is used.
            if (CellText && CellText(Sender, name, FieldVal))
                return;
            // A column that the dataset has no field for stays blank instead of reaching the
            // standard handler.
            if (!Sender.Dataset()->FindField(name))
                return;
        }
        standard(Sender, FieldTag, FieldVal);
    };
    // The list is the parent and deletes the delegate, because setItemDelegate takes no ownership;
    // the row handler's pointer relies on this.
    auto *delegate = new TTravelerRowDelegate(&List);
    List.setItemDelegate(delegate);
    auto row = List.OnDataRow;
    List.OnDataRow = [row, delegate, Grey](TCDSListView &Sender, TCDSListItem &Item) {
        if (row)
            row(Sender, Item);
        const TField *link = Sender.Dataset() ? Sender.Dataset()->FindField(QStringLiteral("Passenger_LinkNo")) : nullptr;
        // False is stored too, which clears an old mark when another record takes the row. Grey is
        // asked at each reading, so its answer may change over time.
        delegate->TravelerRows.insert(Item.Index, link && !link->IsNull() && (!Grey || Grey()));
    };
}

bool ProfileListRows::IsTravelerRow(const TCDSListView &List, int Row)
{
    const TTravelerRowDelegate *delegate = DelegateOf(List);
    return delegate && delegate->TravelerRows.value(Row);
}

void ProfileListRows::SetTravelerMode(TCDSListView &List, int TravelerColumn, bool EditPassenger,
                                      std::initializer_list<QWidget *> ProfileLevelOnly)
{
    for (QWidget *w : ProfileLevelOnly)
        w->setVisible(!EditPassenger);
    // Built anew on each call, so it holds the traveler column or nothing.
    TCDSListView::TExcludedColumns excluded;
    excluded.set(size_t(TravelerColumn), EditPassenger);
    List.SetExcludedColumns(excluded);
}

bool ProfileListRows::RowEditable(const TClientDataSet &Rows, bool EditPassenger)
{
    if (EditPassenger)
        return true;
    const TField *link = Rows.FindField(QStringLiteral("Passenger_LinkNo"));
    return !link || link->IsNull();
}

QString ProfileListRows::TravelerWord(TDMLocalProfile *DM)
{
    QString type = QStringLiteral("I");
    if (DM) {
        TClientDataSet *main = DM->MainQueryDataset();
        if (main && main->Active() && !main->IsEmpty())
            if (const TField *code = main->FindField(QStringLiteral("ProfileType_LinkCode")))
                type = code->AsString();
    }
    return type == QLatin1String("I") || type == QLatin1String("C") ? QStringLiteral("Traveler")
                                                                    : QStringLiteral("Contact");
}

QString ProfileListRows::TravelerName(TDMLocalProfile &DM)
{
    TClientDataSet &travelers = DM.ProfilePassengerCDS();
    const TField *name = travelers.Active() ? travelers.FindField(QStringLiteral("Name")) : nullptr;
    return name ? name->AsString() : QString();
}

bool ProfileListRows::RunTravelerDialog(TfmBaseTravelerDetailDlg &Dialog, TDMLocalProfile &DM)
{
    // Read before the dialog runs, so the refresh is for the traveler it was opened on even if the
    // cursor moves meanwhile.
    const qint64 passengerNo = DM.ProfilePassengerCDS().FieldByName(QStringLiteral("PassengerNo"))->AsLargeInt();
    // Accepting without a change skips the refresh and returns false, like a cancel.
    if (Dialog.exec() != QDialog::Accepted || !Dialog.Modified())
        return false;
    DM.RefreshTravelerChanges(passengerNo);
    return true;
}

void ProfileListRows::OpenTravelerOfSelectedRow(TCDSListView &List, TDMLocalProfile &DM,
                                                const std::function<void(qint64)> &Open)
{
    TClientDataSet *ds = List.Dataset();
    const int row = List.ItemIndex();
    if (!ds || row < 0)
        return;
    // Record numbers start at 1 and list rows at 0, so row 0 is record 1.
    List.SetCurrentRecNo(row + 1);
    const TField *link = ds->FindField(QStringLiteral("Passenger_LinkNo"));
    if (!link || link->IsNull())
        return;
    const qint64 passengerNo = link->AsLargeInt();
    // Puts the traveler dataset on the linked traveler before Open runs; RunTravelerDialog, for
    // one, takes the number from the current row.
    if (!DM.ProfilePassengerCDS().Locate(QStringLiteral("PassengerNo"), passengerNo))
        return;
    if (Open)
        Open(passengerNo);
    // The number of rows may differ after Open, so the count is taken again.
    List.SetItemCount(ds->RecordCount());
    List.EnableControls();
    // If row 4 was selected and three records remain, no row is selected again.
    if (row < ds->RecordCount())
        List.SelectRow(row);
}

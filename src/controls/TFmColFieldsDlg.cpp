/*
 * Lets the user choose which columns of a list are shown and in what order. PickListViewColumns
 * runs the whole exchange: LoadColumns fills the two lists from the list view, the user edits
 * them, and DisplayedTags reads the result back for ShowColumns. Items carry their definition
 * index under Qt::UserRole, so captions are only for display and an item keeps its identity
 * wherever it moves.
 */
#include "controls/TFmColFieldsDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace
{
// A tag past the end of the excluded set counts as not excluded. The size check has to come first
// so that test is never asked for a position outside the set. Tag must not be negative.
bool Excluded(const TCDSListView &ListView, int Tag)
{
    return Tag < int(ListView.ExcludedColumns().size()) && ListView.ExcludedColumns().test(size_t(Tag));
}

QListWidgetItem *ColumnItem(const QString &Caption, int Tag)
{
    auto *item = new QListWidgetItem(Caption);
    item->setData(Qt::UserRole, Tag);
    return item;
}
} // namespace

TFmColFieldsDlg::TFmColFieldsDlg(QWidget *Owner) : TfmBaseItemSelectionDlg(Owner)
{
    setObjectName(QStringLiteral("FmColFieldsDlg"));
    setWindowTitle(QStringLiteral("Column Fields"));
    setFixedWidth(396);
    setMinimumHeight(250);
    resize(396, 300);
    SrcLabel->setText(QStringLiteral("Available Fields:"));
    DstLabel->setText(QStringLiteral("Displayed Fields:"));
    BtnMoveUp = new QPushButton(style()->standardIcon(QStyle::SP_ArrowUp), QString(), this);
    BtnMoveUp->setObjectName(QStringLiteral("BtnMoveUp"));
    BtnMoveUp->setToolTip(QStringLiteral("Move Item Up"));
    BtnMoveDown = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), QString(), this);
    BtnMoveDown->setObjectName(QStringLiteral("BtnMoveDown"));
    BtnMoveDown->setToolTip(QStringLiteral("Move Item Down"));
    CheckBoxSaveSettings = new QCheckBox(QStringLiteral("Save Settings"), this);
    CheckBoxSaveSettings->setObjectName(QStringLiteral("CheckBoxSaveSettings"));
    // The cast is unchecked, so the base dialog must have a QGridLayout. The move buttons take
    // column 3 of row 1, and the check box spans all four columns below.
    auto *grid = static_cast<QGridLayout *>(layout());
    auto *moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(BtnMoveUp);
    moves->addWidget(BtnMoveDown);
    moves->addStretch();
    grid->addLayout(moves, 1, 3);
    grid->addWidget(CheckBoxSaveSettings, 3, 0, 1, 4);
    connect(BtnMoveUp, &QPushButton::clicked, this, &TFmColFieldsDlg::BtnMoveUpClick);
    connect(BtnMoveDown, &QPushButton::clicked, this, &TFmColFieldsDlg::BtnMoveDownClick);
    // OK closes only with at least one displayed column.
    disconnect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    // A direct connection to accept left in place would close the dialog whatever OKBtnClick
    // finds.
    connect(OKBtn, &QPushButton::clicked, this, &TFmColFieldsDlg::OKBtnClick);
}

void TFmColFieldsDlg::LoadColumns(TCDSListView &ListView)
{
    SrcList->clear();
    DstList->clear();
    TCDSListColumns &defs = ListView.QueryColFields();
    // An entry stays true until its column is placed in the displayed list, which also drops
    // repeats. With four definitions, none excluded, and displayed tags 2, 0, 2, the displayed
    // list gets 2 and 0, and 1 and 3 stay available.
    QVector<bool> available(defs.Count(), true);
    for (const TCDSListView::TDisplayedColumn &column : ListView.DisplayedColumns()) {
        // The range tests must precede available[column.Tag], which would otherwise be indexed out
        // of bounds.
        if (column.Tag < 0 || column.Tag >= defs.Count() || !available[column.Tag] || Excluded(ListView, column.Tag))
            continue;
        defs.Items(column.Tag).Width = column.Width;
        available[column.Tag] = false;
        DstList->addItem(ColumnItem(defs.Items(column.Tag).Caption(), column.Tag));
    }
    for (int tag = 0; tag < defs.Count(); ++tag)
        if (available[tag] && !Excluded(ListView, tag))
            SrcList->addItem(ColumnItem(defs.Items(tag).Caption(), tag));
    SetButtons();
}

QVector<int> TFmColFieldsDlg::DisplayedTags() const
{
    QVector<int> tags;
    for (int i = 0; i < DstList->count(); ++i)
        tags << DstList->item(i)->data(Qt::UserRole).toInt();
    return tags;
}

void TFmColFieldsDlg::MoveDisplayed(int Step)
{
    const QList<QListWidgetItem *> selected = DstList->selectedItems();
    if (selected.size() != 1)
        return;
    const int row = DstList->row(selected.first());
    const int to = row + Step;
    // At either end the move does nothing: row 0 with Step -1 gives -1.
    if (to < 0 || to >= DstList->count())
        return;
    // takeItem hands the item over without deleting it and insertItem gives it back to the list,
    // so its tag travels along.
    QListWidgetItem *item = DstList->takeItem(row);
    DstList->insertItem(to, item);
    // Exactly one item must end up selected, or the next click on a move button would be ignored.
    DstList->clearSelection();
    DstList->setCurrentItem(item);
    item->setSelected(true);
}

void TFmColFieldsDlg::BtnMoveUpClick()
{
    MoveDisplayed(-1);
}

void TFmColFieldsDlg::BtnMoveDownClick()
{
    MoveDisplayed(1);
}

void TFmColFieldsDlg::OKBtnClick()
{
    ControlErrors::Run(this, [this] {
        if (DstList->count() == 0)
            ValidateError(QStringLiteral("You Must Include At Least One Column In The Displayed Fields List"), DstList);
        accept();
    });
}

bool PickListViewColumns(const QString &Key, TCDSListView &ListView)
{
    TFmColFieldsDlg form;
    form.LoadColumns(ListView);
    // Without a key there is nowhere to keep the choice.
    form.CheckBoxSaveSettings->setVisible(!Key.isEmpty());
    if (form.exec() != QDialog::Accepted)
        return false;
    ListView.ShowColumns(form.DisplayedTags());
    // SaveColumnSettings receives only the key, so the chosen columns must already be shown on the
    // list by now.
    if (form.CheckBoxSaveSettings->isChecked() && !Key.isEmpty())
        ListView.SaveColumnSettings(Key);
    return true;
}

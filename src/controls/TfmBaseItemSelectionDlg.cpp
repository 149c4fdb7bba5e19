/*
 * Builds a two-list picker and moves the list items between its two sides. The four arrow buttons
 * and a double click end in MoveOne or MoveAll, which hand the QListWidgetItem objects themselves
 * from one list to the other, so an item's text and data travel with it. Both finish in SetItem,
 * which leaves the focus and a selection in the list the items came from and then sets the buttons
 * from the two row counts. OK and Cancel only close the dialog; the outcome is what DstList then
 * holds.
 */
#include "controls/TfmBaseItemSelectionDlg.h"

#include "controls/DialogKeys.h"
#include "foundation/text/Misc.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfmBaseItemSelectionDlg::TfmBaseItemSelectionDlg(QWidget *Owner) : TfmBaseKDVDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmBaseItemSelectionDlg"));
    setWindowTitle(QStringLiteral("fmBaseItemSelectionDlg"));
    resize(346, 224);
    auto *grid = new QGridLayout(this);
    SrcLabel = new QLabel(QStringLiteral("Available %1:"), this);
    SrcLabel->setObjectName(QStringLiteral("SrcLabel"));
    DstLabel = new QLabel(QStringLiteral("Included %1:"), this);
    DstLabel->setObjectName(QStringLiteral("DstLabel"));
    SrcList = new QListWidget(this);
    SrcList->setObjectName(QStringLiteral("SrcList"));
    SrcList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SrcList->setSortingEnabled(true);
    DstList = new QListWidget(this);
    DstList->setObjectName(QStringLiteral("DstList"));
    DstList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto button = [this](const char *Name, const char *Caption) {
        auto *b = new QPushButton(QString::fromLatin1(Caption), this);
        b->setObjectName(QString::fromLatin1(Name));
        return b;
    };
    IncludeBtn = button("IncludeBtn", ">");
    IncAllBtn = button("IncAllBtn", ">>");
    ExcludeBtn = button("ExcludeBtn", "<");
    ExAllBtn = button("ExAllBtn", "<<");
    OKBtn = button("OKBtn", "OK");
    OKBtn->setDefault(true);
    CancelBtn = button("CancelBtn", "Cancel");
    DialogKeys::SetCancelButton(CancelBtn);
    auto *moves = new QVBoxLayout;
    for (QPushButton *b : {IncludeBtn, IncAllBtn, ExcludeBtn, ExAllBtn})
        moves->addWidget(b);
    moves->addStretch();
    grid->addWidget(SrcLabel, 0, 0);
    grid->addWidget(DstLabel, 0, 2);
    grid->addWidget(SrcList, 1, 0);
    grid->addLayout(moves, 1, 1);
    grid->addWidget(DstList, 1, 2);
    auto *ends = new QHBoxLayout;
    ends->addStretch();
    ends->addWidget(OKBtn);
    ends->addWidget(CancelBtn);
    grid->addLayout(ends, 2, 0, 1, 3);
    connect(IncludeBtn, &QPushButton::clicked, this, &TfmBaseItemSelectionDlg::IncludeBtnClick);
    connect(ExcludeBtn, &QPushButton::clicked, this, &TfmBaseItemSelectionDlg::ExcludeBtnClick);
    connect(IncAllBtn, &QPushButton::clicked, this, &TfmBaseItemSelectionDlg::IncAllBtnClick);
    connect(ExAllBtn, &QPushButton::clicked, this, &TfmBaseItemSelectionDlg::ExAllBtnClick);
    connect(SrcList, &QListWidget::itemDoubleClicked, this, &TfmBaseItemSelectionDlg::IncludeBtnClick);
    connect(DstList, &QListWidget::itemDoubleClicked, this, &TfmBaseItemSelectionDlg::ExcludeBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Both lists are still empty here, so all four arrows start disabled. Filling a list does not
    // call SetButtons, so a descendant must do it after adding items.
    SetButtons();
}

// The text is built from the full pattern each time, not from the label, so a second call with
// another kind still finds its %1.
void TfmBaseItemSelectionDlg::SetItemKind(const QString &Kind)
{
    SrcLabel->setText(Misc::FormatTabArgs(QStringLiteral("Available %1:"), Kind));
    DstLabel->setText(Misc::FormatTabArgs(QStringLiteral("Included %1:"), Kind));
}

void TfmBaseItemSelectionDlg::SetButtons()
{
    IncludeBtn->setEnabled(SrcList->count() > 0);
    IncAllBtn->setEnabled(SrcList->count() > 0);
    ExcludeBtn->setEnabled(DstList->count() > 0);
    ExAllBtn->setEnabled(DstList->count() > 0);
}

int TfmBaseItemSelectionDlg::GetFirstSelection(QListWidget *List)
{
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->isSelected())
            return i;
    return -1;
}

void TfmBaseItemSelectionDlg::MoveSelected(QListWidget *List, QListWidget *Items)
{
    // Going downwards keeps the rows still to be visited in place when one is taken out. With rows
    // 1 and 3 selected, row 3 leaves first and row 1 is still row 1.
    for (int i = List->count() - 1; i >= 0; --i) {
        if (!List->item(i)->isSelected())
            continue;
        // takeItem gives up the list's ownership of the item, and addItem passes it to the other
        // list.
        QListWidgetItem *item = List->takeItem(i);
        item->setSelected(false);
        Items->addItem(item);
    }
}

void TfmBaseItemSelectionDlg::SetItem(QListWidget *List, int Index)
{
    List->setFocus();
    if (List->count() > 0) {
        if (Index < 0)
            Index = 0;
        if (Index >= List->count())
            Index = List->count() - 1;
        List->clearSelection();
        List->item(Index)->setSelected(true);
        List->setCurrentRow(Index, QItemSelectionModel::Select);
    }
    SetButtons();
}

void TfmBaseItemSelectionDlg::MoveOne(QListWidget *From, QListWidget *To)
{
    // Read before the move, because afterwards the selected rows are gone. If row 5 of six rows
    // moves, SetItem gets 5, finds five rows left and selects row 4.
    const int first = GetFirstSelection(From);
    MoveSelected(From, To);
    SetItem(From, first);
}

void TfmBaseItemSelectionDlg::MoveAll(QListWidget *From, QListWidget *To)
{
    // Taking row 0 each time keeps the order, unlike MoveSelected. From ends up empty, so SetItem
    // then only sets the focus and the buttons.
    while (From->count() > 0)
        To->addItem(From->takeItem(0));
    SetItem(From, 0);
}

void TfmBaseItemSelectionDlg::IncludeBtnClick()
{
    MoveOne(SrcList, DstList);
}

void TfmBaseItemSelectionDlg::ExcludeBtnClick()
{
    MoveOne(DstList, SrcList);
}

void TfmBaseItemSelectionDlg::IncAllBtnClick()
{
    MoveAll(SrcList, DstList);
}

void TfmBaseItemSelectionDlg::ExAllBtnClick()
{
    MoveAll(DstList, SrcList);
}

/*
 * Fills a two-column tree with the stored report batches and lets the user load or delete the
 * current one. Each row carries its batch number as item data, and both buttons act on that
 * number, not on the name shown. Loading leaves the number in SelectedReport and accepts the
 * dialog; deleting keeps the dialog open and rebuilds the list.
 */
#include "reporting/dialogs/TfmLoadBatchRepDlg.h"

#include "framework/client/TDMLocalBatchReport.h"
#include "platform/dataset/ClientDataSet.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfmLoadBatchRepDlg::TfmLoadBatchRepDlg(TDMLocalBatchReport *DM, QWidget *Owner)
    : TfmBaseDlg(Owner, true), DMLocalBatchReport(DM)
{
    setObjectName(QStringLiteral("fmLoadBatchRepDlg"));
    setWindowTitle(QStringLiteral("Load Batch Report"));
    auto *layout = new QVBoxLayout(this);
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setHeaderLabels({QStringLiteral("Batch Name"), QStringLiteral("Description")});
    ListView1->setRootIsDecorated(false);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->header()->setSectionResizeMode(QHeaderView::Stretch);
    ListView1->setSortingEnabled(true);
    ListView1->sortByColumn(0, Qt::AscendingOrder);
    layout->addWidget(ListView1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    Button1 = new QPushButton(QStringLiteral("Load"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Delete"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    row->addWidget(Button1);
    row->addWidget(Button2);
    layout->addLayout(row);
    connect(Button1, &QPushButton::clicked, this, &TfmLoadBatchRepDlg::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfmLoadBatchRepDlg::Button2Click);
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, &TfmLoadBatchRepDlg::Button1Click);
}

void TfmLoadBatchRepDlg::FormShow()
{
    TfmBaseDlg::FormShow();
    BuildList();
    // Set back on every show, so a dialog that is shown again and then cancelled does not still
    // hold the number picked last time.
    SelectedReport = 0;
}

void TfmLoadBatchRepDlg::BuildList()
{
    // Clearing also removes the current item, so after a rebuild neither button can act on a row
    // that is gone.
    ListView1->clear();
    TClientDataSet *d = DMLocalBatchReport->MainQueryDataset();
    for (d->First(); !d->Eof(); d->Next()) {
        auto *item = new QTreeWidgetItem(ListView1, {d->FieldByName(QStringLiteral("Name"))->AsString(),
                                                     d->FieldByName(QStringLiteral("Description"))->AsString()});
        // Kept as a 64-bit number on column 0, where both button handlers read it. It belongs to
        // the item, so it stays with its row when the user sorts by another column.
        item->setData(0, Qt::UserRole, d->FieldByName(QStringLiteral("BatchNo"))->AsLargeInt());
    }
}

void TfmLoadBatchRepDlg::Button1Click()
{
    // A double click on a row lands here too. Without a current row, as in an empty list, the
    // dialog stays open and SelectedReport is untouched.
    QTreeWidgetItem *item = ListView1->currentItem();
    if (!item)
        return;
    SelectedReport = item->data(0, Qt::UserRole).toLongLong();
    accept();
}

void TfmLoadBatchRepDlg::Button2Click()
{
    QTreeWidgetItem *item = ListView1->currentItem();
    if (!item)
        return;
    if (QMessageBox::question(this, windowTitle(), QStringLiteral("Delete Selected Batch: ") + item->text(0) + QLatin1Char('?'),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    DMLocalBatchReport->DeleteBatchReport(item->data(0, Qt::UserRole).toLongLong());
    BuildList();
}

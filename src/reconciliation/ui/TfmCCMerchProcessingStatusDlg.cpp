/*
 * Shows the card item being charged and a bar that moves one step per item. UpdateStatus and Step
 * each run the event loop, which is how a click on Cancel is noticed while the caller's loop is
 * busy.
 */
#include "reconciliation/ui/TfmCCMerchProcessingStatusDlg.h"

#include "foundation/money/TMoneyFormat.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfmCCMerchProcessingStatusDlg::TfmCCMerchProcessingStatusDlg(QWidget *Owner) : QDialog(Owner)
{
    setWindowTitle(tr("C/C Processing Status"));
    setModal(false);
    auto *main = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    LabelCCNo = new QLabel(this);
    LabelName = new QLabel(this);
    LabelAddress = new QLabel(this);
    LabelAmount = new QLabel(this);
    form->addRow(tr("Credit Card No"), LabelCCNo);
    form->addRow(tr("Name"), LabelName);
    form->addRow(tr("Address"), LabelAddress);
    form->addRow(tr("Amount"), LabelAmount);
    main->addLayout(form);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setMinimum(0);
    // A new QProgressBar holds -1, so without this the first Step would show 0 instead of 1.
    ProgressBar->setValue(0);
    main->addWidget(ProgressBar);
    BtnCancel = new QPushButton(tr("Cancel"), this);
    main->addWidget(BtnCancel, 0, Qt::AlignHCenter);
    // Only raises the flag; the caller has to test it between items and close the window.
    connect(BtnCancel, &QPushButton::clicked, this, [this] { Cancelled = true; });
}

void TfmCCMerchProcessingStatusDlg::UpdateStatus(const QString &CCNo, const QString &Name, const QString &Address,
                                                 qint64 Amount)
{
    LabelCCNo->setText(CCNo);
    LabelName->setText(Name);
    LabelAddress->setText(Address);
    LabelAmount->setText(TMoneyFormat::Current().Format(Amount));
    QApplication::processEvents();
}

// The caller sets the bar's maximum first, as QProgressBar ignores a value beyond it.
void TfmCCMerchProcessingStatusDlg::Step()
{
    ProgressBar->setValue(ProgressBar->value() + 1);
    QApplication::processEvents();
}

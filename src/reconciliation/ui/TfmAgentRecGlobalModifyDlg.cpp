/*
 * Shows a small form with an amount, a percent and a choice between selected and all rows, and
 * hands the answers out through getters. It changes no booking itself: the caller reads the
 * getters once the dialog has been accepted.
 */
#include "reconciliation/ui/TfmAgentRecGlobalModifyDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TDecimalEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
constexpr qint64 kPercentLimit = 1000000; // 10000.00 %
}

TfmAgentRecGlobalModifyDlg::TfmAgentRecGlobalModifyDlg(QWidget *Owner, bool SelectionAllowed) : QDialog(Owner)
{
    setWindowTitle(tr("Set Agent Commission"));
    auto *main = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EditAmount = new TDecimalEdit(this);
    EditAmount->SetDecimals(2);
    EditPercent = new TDecimalEdit(this);
    EditPercent->SetDecimals(2);
    ComboFor = new QComboBox(this);
    ComboFor->addItems({tr("Selected Query Results"), tr("All Query Results")});
    // The index must match the order of the two entries added above, because AllRows tests for
    // index 1.
    ComboFor->setCurrentIndex(SelectionAllowed ? 0 : 1);
    // Without a selection only all rows can be meant.
    ComboFor->setEnabled(SelectionAllowed);
    form->addRow(tr("Amount"), EditAmount);
    form->addRow(tr("Percent"), EditPercent);
    form->addRow(tr("For"), ComboFor);
    main->addLayout(form);
    auto *buttons = new QHBoxLayout;
    BtnOk = new QPushButton(tr("OK"), this);
    BtnCancel = new QPushButton(tr("Cancel"), this);
    BtnOk->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    main->addLayout(buttons);
    connect(BtnOk, &QPushButton::clicked, this, &TfmAgentRecGlobalModifyDlg::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

qint64 TfmAgentRecGlobalModifyDlg::Amount()
{
    return EditAmount->Value();
}

qint64 TfmAgentRecGlobalModifyDlg::PercentHundredths()
{
    return EditPercent->Value();
}

bool TfmAgentRecGlobalModifyDlg::AllRows() const
{
    return ComboFor->currentIndex() == 1;
}

void TfmAgentRecGlobalModifyDlg::accept()
{
    const qint64 percent = PercentHundredths();
    if (percent < -kPercentLimit || percent > kPercentLimit) {
        ControlErrors::ShowMessage(this, tr("Percent Must Be Between -10,000.00 and 10,000.00"));
        EditPercent->setFocus();
        return;
    }
    QDialog::accept();
}

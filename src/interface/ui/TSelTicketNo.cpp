/*
 * Prompts for a ticket number and returns it through EditTicketNo; OK is wired straight to accept,
 * so the range set on the edit is the one limit applied here.
 */
#include "interface/ui/TSelTicketNo.h"

#include "controls/OkCancelRow.h"
#include "controls/TNumEdit.h"

#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

TSelTicketNo::TSelTicketNo(QWidget *Owner) : TfmBaseKDVDlg(Owner, true)
{
    setObjectName(QStringLiteral("SelTicketNo"));
    setWindowTitle(QStringLiteral("Select Ticket No."));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EditTicketNo = new TNumEdit(this);
    EditTicketNo->setObjectName(QStringLiteral("EditTicketNo"));
    EditTicketNo->setMaxLength(10);
    EditTicketNo->SetMin(1);
    // Ten digits, matching the maximum length, and too large for 32 bits, hence the LL suffix.
    EditTicketNo->SetMax(9999999999LL);
    EditTicketNo->SetLeadZeros(true);
    form->addRow(QStringLiteral("Ticket No"), EditTicketNo);
    layout->addLayout(form);
    TOkCancelRow buttons = TOkCancelRow::Make(this);
    BtnOK = buttons.Ok;
    BtnCancel = buttons.Cancel;
    layout->addLayout(buttons.Row);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Created();
}

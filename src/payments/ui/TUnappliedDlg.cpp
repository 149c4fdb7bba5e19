/*
 * Builds a modal prompt whose three buttons each end it with their own result code, which exec
 * returns. The two labels are created empty, so the caller sets their text before showing it.
 */
#include "payments/ui/TUnappliedDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TUnappliedDlg::TUnappliedDlg(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("UnappliedDlg"));
    setWindowTitle(QStringLiteral("Prompt"));
    auto *box = new QGroupBox(QStringLiteral("Unapplied Payment Option "), this);
    auto *inner = new QVBoxLayout(box);
    Label1 = new QLabel(box);
    Label2 = new QLabel(box);
    inner->addWidget(Label1);
    inner->addWidget(Label2);
    BtnCreateVoucher = new QPushButton(QStringLiteral("Create Voucher"), this);
    BtnLeavelUnapplied = new QPushButton(QStringLiteral("Leave Unapplied"), this);
    BtnLeavelUnapplied->setObjectName(QStringLiteral("BtnLeavelUnapplied"));
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Callers must compare with the dialog's own constants: 6 and 7 are not QDialog::Accepted,
    // which is 1. Cancel is 0, the same as QDialog::Rejected, so Escape or closing the window
    // counts as Cancel.
    connect(BtnCreateVoucher, &QPushButton::clicked, this, [this] { done(CreateVoucher); });
    connect(BtnLeavelUnapplied, &QPushButton::clicked, this, [this] { done(LeaveUnapplied); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(Cancel); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BtnCreateVoucher);
    buttons->addWidget(BtnLeavelUnapplied);
    buttons->addWidget(BtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(buttons);
}

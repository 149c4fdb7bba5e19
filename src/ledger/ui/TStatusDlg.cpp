/*
 * Lays out a label, a bar and a button in one column; the texts set here are defaults its user can
 * replace.
 */
#include "ledger/ui/TStatusDlg.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TStatusDlg::TStatusDlg(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("StatusDlg"));
    setWindowTitle(QStringLiteral("Processing..."));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Posting journal entry ..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(Label1);
    PBar = new QProgressBar(this);
    PBar->setObjectName(QStringLiteral("PBar"));
    layout->addWidget(PBar);
    BtnAbort = new QPushButton(QStringLiteral("Stop"), this);
    BtnAbort->setObjectName(QStringLiteral("BtnAbort"));
    layout->addWidget(BtnAbort);
    // The click only raises the flag; it neither closes the window nor interrupts anything, so the
    // running loop has to read it.
    connect(BtnAbort, &QPushButton::clicked, this, [this] { Stop = true; });
}

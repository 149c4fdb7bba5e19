/*
 * Lets the user pick a printer for three uses and stores the choices twice: by name through
 * SessionRoutines, and by name and list position in TReportSessionValues. Showing the dialog
 * refills the lists and then selects the stored names; OK writes back all three combos, the hidden
 * label one included. The placeholder text sits at index 0 of a list, so a printer's combo index
 * is one more than its place in the system's list.
 */
#include "reporting/dialogs/TPrinterDefDlg.h"

#include "controls/OkCancelRow.h"
#include "framework/client/SessionRoutines.h"
#include "reporting/dialogs/TReportSessionValues.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>

const QString TPrinterDefDlg::DefaultPrinterText = QStringLiteral("<Windows Default Printer>");

// An empty function is accepted too: FillPrinterList then offers just the placeholder.
std::function<QStringList()> TPrinterDefDlg::PrinterNames = [] { return QPrinterInfo::availablePrinterNames(); };

namespace
{
const QString kReportValue = QStringLiteral("ReportPrinterDef");
const QString kCheckValue = QStringLiteral("CheckPrinterDef");
const QString kLabelValue = QStringLiteral("LabelPrinterDef");
}

TPrinterDefDlg::TPrinterDefDlg(QWidget *Owner) : TfmBaseKDVDlg(Owner, true)
{
    setObjectName(QStringLiteral("PrinterDefDlg"));
    setWindowTitle(QStringLiteral("Printer Setup Defaults"));
    auto *grid = new QGridLayout(this);
    auto addRow = [&](int row, const QString &name, const QString &caption, QLabel **label) {
        auto *l = new QLabel(caption, this);
        auto *c = new QComboBox(this);
        c->setObjectName(name);
        c->setMinimumWidth(260);
        grid->addWidget(l, row, 0);
        grid->addWidget(c, row, 1);
        if (label)
            *label = l;
        return c;
    };
    cbReportPtr = addRow(0, QStringLiteral("cbReportPtr"), QStringLiteral("Report Printer"), nullptr);
    cbCheckPtr = addRow(1, QStringLiteral("cbCheckPtr"), QStringLiteral("Check Writer Printer"), nullptr);
    cbLabelPtr = addRow(2, QStringLiteral("cbLabelPtr"), QStringLiteral("Label Printer "), &lbLabelPtr);
    // The label row is hidden, yet its combo is filled and saved like the others, so a stored
    // label printer survives OK as long as it is still in the list.
    cbLabelPtr->hide();
    lbLabelPtr->hide();
    const TOkCancelRow buttons =
        TOkCancelRow::Make(this, QStringLiteral("OK"), QStringLiteral("btnOk"), QStringLiteral("btnCancel"));
    btnOk = buttons.Ok;
    btnCancel = buttons.Cancel;
    grid->addLayout(buttons.Row, 3, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnOk, &QPushButton::clicked, this, &TPrinterDefDlg::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPrinterDefDlg::FillPrinterList(QComboBox *Combo)
{
    Combo->clear();
    Combo->addItem(DefaultPrinterText);
    Combo->addItems(PrinterNames ? PrinterNames() : QStringList());
    // The placeholder stays selected when SelectStoredPrinter finds no match.
    Combo->setCurrentIndex(0);
}

void TPrinterDefDlg::SelectStoredPrinter(QComboBox *Combo, const QString &ValueName)
{
    // Both sides are upper-cased, so letter case does not matter. A stored printer that has left
    // the system matches nothing and shows as the placeholder.
    const QString stored = SessionRoutines::GetRegString(ValueName, QString(), true).toUpper();
    for (int i = 0; i < Combo->count(); ++i)
        if (Combo->itemText(i).toUpper() == stored) {
            Combo->setCurrentIndex(i);
            return;
        }
}

void TPrinterDefDlg::FormShow()
{
    TfmBaseKDVDlg::FormShow();
    const std::pair<QComboBox *, QString> lists[] = {
        {cbReportPtr, kReportValue}, {cbCheckPtr, kCheckValue}, {cbLabelPtr, kLabelValue}};
    // Filling resets the selection, so it has to come before the stored name is looked up.
    for (const auto &[combo, value] : lists) {
        FillPrinterList(combo);
        SelectStoredPrinter(combo, value);
    }
}

void TPrinterDefDlg::btnOkClick()
{
    SessionRoutines::SetRegString(kReportValue, cbReportPtr->currentText(), true);
    SessionRoutines::SetRegString(kCheckValue, cbCheckPtr->currentText(), true);
    SessionRoutines::SetRegString(kLabelValue, cbLabelPtr->currentText(), true);
    TReportSessionValues &s = TReportSessionValues::Current();
    // The session copy is what report dialogs created later in this run read.
    s.ReportPrinterName = cbReportPtr->currentText();
    s.CheckPrinterName = cbCheckPtr->currentText();
    s.LabelPrinterName = cbLabelPtr->currentText();
    // Less one for the placeholder: index 0 gives -1, the system default, and the first real
    // printer at index 1 gives 0.
    s.ReportPrinterIndex = cbReportPtr->currentIndex() - 1;
    s.CheckPrinterIndex = cbCheckPtr->currentIndex() - 1;
    s.LabelPrinterIndex = cbLabelPtr->currentIndex() - 1;
    accept();
}

/*
 * Lets the user pick one of the label stocks and the full-page option, and hands both back to the
 * caller. The constructor builds the widgets around a copy of the stock table, LoadLabelTypes
 * fills the list from that copy, and each change of row refreshes the size details beside it. OK
 * turns the current row into a choice counted from 1, Cancel sets it to -1. SelectLabelType owns
 * the dialog for one run and reads these members once it has closed.
 */
#include "salesreports/reports/TFormLabelSettings.h"

#include "reporting/reports/ReportFormat.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

std::function<bool(TFormLabelSettings &)> TFormLabelSettings::RunModal;

namespace
{
QString Size(double Value)
{
    return ReportFormat::FormatFloat(QStringLiteral("0.00"), Value);
}

QLabel *ValueLabel(QWidget *Parent, const char *Name)
{
    auto *l = new QLabel(Parent);
    l->setObjectName(QString::fromLatin1(Name));
    return l;
}
} // namespace

TFormLabelSettings::TFormLabelSettings(QWidget *Owner)
    : TfmBaseDlg(Owner, true), LabelArray(TLabelInfo::LabelArray())
{
    setObjectName(QStringLiteral("FormLabelSettings"));
    setWindowTitle(QStringLiteral("Label"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    ListBoxLabelType = new QListWidget(this);
    ListBoxLabelType->setObjectName(QStringLiteral("ListBoxLabelType"));
    top->addWidget(ListBoxLabelType, 1);
    auto *details = new QFormLayout;
    LabelTypeValue = ValueLabel(this, "LabelTypeValue");
    LabelHeightValue = ValueLabel(this, "LabelHeightValue");
    LabelWidthValue = ValueLabel(this, "LabelWidthValue");
    PaperSizeValue = ValueLabel(this, "PaperSizeValue");
    details->addRow(QStringLiteral("Type:"), LabelTypeValue);
    details->addRow(QStringLiteral("Height:"), LabelHeightValue);
    details->addRow(QStringLiteral("Width:"), LabelWidthValue);
    details->addRow(QStringLiteral("Paper Size:"), PaperSizeValue);
    top->addLayout(details, 1);
    layout->addLayout(top);
    CheckBoxFullPage = new QCheckBox(QStringLiteral("Print Full Page Of Labels For Each Address"), this);
    CheckBoxFullPage->setObjectName(QStringLiteral("CheckBoxFullPage"));
    layout->addWidget(CheckBoxFullPage);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(ListBoxLabelType, &QListWidget::currentRowChanged, this, &TFormLabelSettings::ListBoxLabelTypeClick);
    connect(ListBoxLabelType, &QListWidget::itemDoubleClicked, this, &TFormLabelSettings::ListBoxLabelTypeDblClick);
    connect(OKBtn, &QPushButton::clicked, this, &TFormLabelSettings::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TFormLabelSettings::CancelBtnClick);
    Created();
}

void TFormLabelSettings::FormShow()
{
    LoadLabelTypes();
}

void TFormLabelSettings::LoadLabelTypes()
{
    // Clearing, filling and selecting would each fire currentRowChanged and run the click handler
    // on a half-built list. With the signals held back, the details have to be filled by the
    // explicit call at the end.
    const QSignalBlocker block(ListBoxLabelType);
    ListBoxLabelType->clear();
    for (const TLabelInfo &stock : LabelArray)
        ListBoxLabelType->addItem(stock.Caption());
    ListBoxLabelType->setCurrentRow(0);
    ListBoxLabelTypeClick();
}

void TFormLabelSettings::ListBoxLabelTypeClick()
{
    const int row = ListBoxLabelType->currentRow();
    // The row is -1 while nothing is current; the details then keep their last text.
    if (row < 0 || row >= int(LabelArray.size()))
        return;
    const TLabelInfo &s = LabelArray[size_t(row)];
    LabelTypeValue->setText(s.LabelType);
    LabelHeightValue->setText(Size(s.LabelHeight));
    LabelWidthValue->setText(Size(s.LabelWidth));
    // Width comes before height: stock 5160 reads "Letter (8.50 X 11.00 Inches) ".
    PaperSizeValue->setText(s.PageType + QStringLiteral(" (") + Size(s.PageWidth) + QStringLiteral(" X ") +
                            Size(s.PageHeight) + u' ' + s.LabelUnit + QStringLiteral(") "));
}

void TFormLabelSettings::ListBoxLabelTypeDblClick()
{
    // The first click of the pair has already made the row current, so OK picks up the item that
    // was double-clicked.
    OKBtnClick();
}

void TFormLabelSettings::OKBtnClick()
{
    // No selection cannot happen through the list, but a choice outside the table must not reach the report.
    const int row = ListBoxLabelType->currentRow();
    // The list counts from 0 and the choice from 1, so row 1 gives 2. A row outside the table
    // falls back to 1.
    LabelChoice = row >= 0 && row < int(LabelArray.size()) ? row + 1 : 1;
    PrintFullPage = CheckBoxFullPage->isChecked();
    accept();
}

void TFormLabelSettings::CancelBtnClick()
{
    // SelectLabelType turns down anything below 1, so this value alone is enough to mark a
    // cancelled dialog.
    LabelChoice = -1;
    reject();
}

// Both reference arguments are written only on success; after a cancel the caller still has its
// old values.
bool TFormLabelSettings::SelectLabelType(QWidget *Owner, int &LabelChoice, bool &PrintFullPage)
{
    TFormLabelSettings form(Owner);
    bool ok;
    if (RunModal) {
        // The list is normally filled by FormShow. The hook need not show the form, so it is
        // filled here first.
        form.LoadLabelTypes();
        ok = RunModal(form);
    } else {
        ok = form.exec() == QDialog::Accepted;
    }
    // The hook can answer true without OKBtnClick having run. The choice is then still -1 and
    // counts as a cancel.
    if (!ok || form.LabelChoice < 1)
        return false;
    LabelChoice = form.LabelChoice;
    PrintFullPage = form.PrintFullPage;
    return true;
}

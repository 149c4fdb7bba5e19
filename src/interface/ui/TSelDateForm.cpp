/*
 * Asks for a replacement issue date and lets OK close the dialog once that date lies after the
 * period end held in the session values. The constructor builds the form and routes OK to
 * BtnOKClick, while Cancel rejects directly.
 */
#include "interface/ui/TSelDateForm.h"

#include "controls/OkCancelRow.h"
#include "controls/TDateEdit.h"
#include "framework/client/TSessionValues.h"

#include <QFormLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

TSelDateForm::TSelDateForm(QWidget *Owner) : TfmBaseKDVDlg(Owner, true)
{
    setObjectName(QStringLiteral("SelDateForm"));
    setWindowTitle(QStringLiteral("Select Date"));
    ShowInformation = [this](const QString &Text) { QMessageBox::information(this, windowTitle(), Text); };
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EditIssueDate = new TDateEdit(this);
    EditIssueDate->setObjectName(QStringLiteral("EditIssueDate"));
    form->addRow(QStringLiteral("Issue Date"), EditIssueDate);
    layout->addLayout(form);
    TOkCancelRow buttons = TOkCancelRow::Make(this);
    BtnOK = buttons.Ok;
    BtnCancel = buttons.Cancel;
    layout->addLayout(buttons.Row);
    connect(BtnOK, &QPushButton::clicked, this, &TSelDateForm::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Created();
}

void TSelDateForm::BtnOKClick()
{
    const QDate date = EditIssueDate->Value();
    const QDate closed = TSessionValues::Current().GetEOPDate();
    // A blank date is refused with the same message. The closing day itself counts as closed: with
    // a period end of 31 March, 31 March is refused and 1 April accepted. With no valid period
    // end, a valid date passes.
    if (!date.isValid() || (closed.isValid() && date <= closed)) {
        ShowInformation(QStringLiteral("Issue Date Is In A Closed Period"));
        return;
    }
    accept();
}

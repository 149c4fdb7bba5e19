/*
 * Asks for a date and reopens the closed periods through it. The constructor refuses users without
 * G/L permission level 2 and builds the form; OkBtnClick then checks the date, reopens, drops the
 * session's end-of-period date and closes the dialog. A failure along the way is shown and leaves
 * the dialog open.
 */
#include "ledger/ui/TfmReopenPeriodDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TShellActions.h"
#include "framework/client/TSessionValues.h"
#include "ledger/client/TDMLocalReopenPeriod.h"
#include "ledger/ui/TfmJEDlg.h"
#include "platform/Exception.h"

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

TfmReopenPeriodDlg::TfmReopenPeriodDlg(QWidget *Owner, TDMAppServerClient *Connection, bool Modal)
    : TfmBaseKDVDlg(Owner, Modal), m_connection(Connection)
{
    if (TfmJEDlg::Session().GLPermissionLevel != 2)
        throw Exception(QStringLiteral("You Have Insufficient Permission to Reopen Periods"));
    setObjectName(QStringLiteral("fmReopenPeriodDlg"));
    setWindowTitle(QStringLiteral("Reopen Closed Periods"));
    auto *grid = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("Reopen Period Through"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    DateEdit1 = new TDateEdit(this);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->SetAllowBlank(true);
    // An invalid QDate is the blank state, so blanks are allowed first and the user starts with no
    // date proposed.
    DateEdit1->SetValue(QDate());
    OkBtn = new QPushButton(QStringLiteral("Ok"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(DateEdit1, 0, 1);
    grid->addWidget(OkBtn, 1, 0);
    grid->addWidget(CancelBtn, 1, 1);
    connect(OkBtn, &QPushButton::clicked, this, &TfmReopenPeriodDlg::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Held as a function so that the completion message can be replaced without a message box
    // blocking the caller.
    Inform = [this](const QString &Text) { QMessageBox::information(this, windowTitle(), Text); };
    Created();
}

void TfmReopenPeriodDlg::OkBtnClick()
{
    try {
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalReopenPeriod>(m_connection);
        const QDate through = DateEdit1->Value();
        // A blank edit becomes a null QDateTime; 31 March becomes 31 March 00:00.
        const QDateTime date = through.isValid() ? QDateTime(through, QTime(0, 0)) : QDateTime();
        // The check must come first: if it throws, ReopenEOP is skipped.
        dm->CheckEOPDate(date);
        dm->ReopenEOP(date);
    } catch (const std::exception &e) {
        ControlErrors::Show(this, e);
        return;
    }
    // Reached only after a successful reopen, when the session's end-of-period date may no longer
    // hold.
    TSessionValues::Current().InvalidateEOPDate();
    Inform(QStringLiteral("Reopen Period Completed"));
    accept();
}

VESKO_REGISTER_SHELL_ACTION(TfmReopenPeriodDlg, QStringLiteral("TfmReopenPeriodDlg"), [](QWidget *Owner, const QVariantMap &) {
    std::unique_ptr<TfmReopenPeriodDlg> dlg;
    try {
        dlg = std::make_unique<TfmReopenPeriodDlg>(Owner);
    } catch (const std::exception &e) {
        ControlErrors::Show(Owner, e);
        return;
    }
    dlg->exec();
})

/*
 * Asks for a latest posting date and posts the pending journal entries up to it in two passes over
 * one client module. The first pass counts, the user confirms that count, and the second pass
 * posts. Errors from either pass are shown over the dialog, which accepts only after a posting
 * that raised nothing.
 */
#include "ledger/ui/TfmPostingDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TShellActions.h"
#include "ledger/client/TDMLocalJE.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

TfmPostingDlg::TfmPostingDlg(QWidget *Owner, TDMAppServerClient *Connection, bool Modal)
    : TfmBaseDlg(Owner, Modal), m_connection(Connection)
{
    setObjectName(QStringLiteral("fmPostingDlg"));
    setWindowTitle(QStringLiteral("Post Journal Entries"));
    auto *grid = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("Latest Posting Date"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    DateEdit1 = new TDateEdit(this);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->SetValue(QDate::currentDate());
    BtnOk = new QPushButton(QStringLiteral("Ok"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(DateEdit1, 0, 1);
    grid->addWidget(BtnOk, 1, 0);
    grid->addWidget(BtnCancel, 1, 1);
    connect(BtnOk, &QPushButton::clicked, this, &TfmPostingDlg::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Ask = [this](TClientPrompt::TKind, const QString &Text) {
        return QMessageBox::warning(this, windowTitle(), Text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    Inform = [this](const QString &Text) { QMessageBox::information(this, windowTitle(), Text); };
    Created();
}

void TfmPostingDlg::BtnOkClick()
{
    try {
        auto je = TDMBaseLocalDatasnap::Create<TDMLocalJE>(m_connection);
        // Midnight at the start of the chosen day, so 15 March gives 15 March 00:00; both passes
        // get this same value.
        const QDateTime asOf(DateEdit1->Value(), QTime(0, 0));
        const int count = je->PostJournalEntries(asOf, true);
        // Thrown to reach the handler below, so an empty result is shown as an error and the
        // dialog stays open for another date.
        if (count == 0)
            throw Exception(QStringLiteral("Record Not Found."));
        if (!Ask(TClientPrompt::pkWarningYesNo, QString::number(count) + QStringLiteral(" Item(s) Will Be Posted. Continue?")))
            return;
        // Qt stacks override cursors, so this one needs exactly one restore on the failure path
        // and one on the normal path, or the wait cursor would stay on across the application.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        int posted = 0;
        try {
            posted = je->PostJournalEntries(asOf, false);
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
        // Reports the number the posting pass returned, not the earlier count.
        Inform(QString::number(posted) + QStringLiteral(" Item(s) Have Been Posted."));
        accept();
    } catch (const std::exception &e) {
        ControlErrors::Show(this, e);
    }
}

VESKO_REGISTER_SHELL_ACTION(TfmPostingDlg, QStringLiteral("TfmPostingDlg"), [](QWidget *Owner, const QVariantMap &) {
    TfmPostingDlg dlg(Owner);
    dlg.exec();
})

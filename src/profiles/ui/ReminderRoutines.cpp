/*
 * Opens the reminder edit dialog for a new, an existing or a copied reminder, and offers this and
 * the reminder search as shell actions. The three routines share one path: Create makes the dialog
 * and remembers it, Load fills it or destroys it. After that a modal call blocks in exec, reads
 * the result and deletes the dialog itself, while a modeless call shows it and leaves the freeing
 * to its close. The shell actions translate a loose argument map into these calls and drop the
 * returned numbers.
 */
#include "profiles/ui/ReminderRoutines.h"

#include "controls/TShellActions.h"
#include "profiles/ui/TfmReminderDlg.h"
#include "profiles/ui/TfmReminderQueryDlg.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {
// Turns null by itself when the dialog is destroyed, so LastDialog gives null and no dangling
// pointer once a modal call has deleted its dialog.
QPointer<TfmReminderDlg> g_last;

// A modeless dialog frees itself on close; a failed load frees it at once.
TfmReminderDlg *Create(bool Modal, TfmReminderQueryDlg *QueryFm, QWidget *Owner, TDMAppServerClient *Connection)
{
    auto *dlg = new TfmReminderDlg(Owner, Modal, Connection);
    // Must stay off for a modal dialog: the callers read its number after exec and then delete it,
    // so a dialog that freed itself on close would be used and freed a second time.
    if (!Modal)
        dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->SetQueryFm(QueryFm);
    g_last = dlg;
    return dlg;
}

void Load(TfmReminderDlg *Dlg, qint64 RecNo, qint64 CopyNo)
{
    try {
        Dlg->LoadRecord(RecNo, CopyNo);
    } catch (...) {
        // The caller's pointer is dead from here on; only the rethrow keeps it from being used.
        delete Dlg;
        throw;
    }
}

// A missing or null argument gives Default. A value that is present but not a number gives 0
// through toLongLong, not Default.
qint64 Arg(const QVariantMap &Args, const char *Name, qint64 Default = 0)
{
    const QVariant v = Args.value(QString::fromLatin1(Name));
    return v.isValid() && !v.isNull() ? v.toLongLong() : Default;
}
} // namespace

namespace ReminderRoutines
{
TfmReminderDlg *LastDialog()
{
    return g_last.data();
}

qint64 NewReminder(bool Modal, qint64 CopyNo, TfmReminderQueryDlg *QueryFm, qint64 InvNo, qint64 InvoiceNumber,
                   qint64 ProfileNo, QWidget *Owner, TDMAppServerClient *Connection)
{
    TfmReminderDlg *dlg = Create(Modal, QueryFm, Owner, Connection);
    // The links are set before Load, so they are in place while LoadRecord runs. A negative InvNo
    // is stored as 0, meaning no invoice.
    dlg->InvNo = qMax<qint64>(0, InvNo);
    if (ProfileNo > 0)
        dlg->ProfileNo = ProfileNo;
    if (InvNo > 0)
        dlg->InvNum = InvoiceNumber;
    // Record number -1 asks for a new reminder; CopyNo -1 means that nothing is copied.
    Load(dlg, -1, CopyNo);
    if (ProfileNo > 0)
        dlg->ShowProfile(ProfileNo);
    // Written after Load, so nothing LoadRecord puts into the controls replaces it. The number is
    // locked because the reminder is tied to this invoice.
    if (InvNo > 0) {
        dlg->EditInvoiceNumber->setText(QString::number(InvoiceNumber));
        dlg->EditInvoiceNumber->setEnabled(false);
        dlg->BtnInvoice->setEnabled(true);
    }
    if (!Modal) {
        dlg->show();
        return -1;
    }
    const bool ok = dlg->exec() == QDialog::Accepted;
    // The number has to be read before the dialog is deleted.
    const qint64 no = ok ? dlg->ReminderNo() : -1;
    delete dlg;
    return no;
}

void ShowReminder(qint64 RecNo, bool Modal, TfmReminderQueryDlg *QueryFm, QWidget *Owner, TDMAppServerClient *Connection)
{
    TfmReminderDlg *dlg = Create(Modal, QueryFm, Owner, Connection);
    Load(dlg, RecNo, -1);
    if (!Modal) {
        dlg->show();
        return;
    }
    dlg->exec();
    delete dlg;
}

qint64 CopyReminder(qint64 CopyNo, bool Modal, QWidget *Owner, TDMAppServerClient *Connection)
{
    TfmReminderDlg *dlg = Create(Modal, nullptr, Owner, Connection);
    Load(dlg, -1, CopyNo);
    if (!Modal) {
        dlg->show();
        return 0;
    }
    const bool ok = dlg->exec() == QDialog::Accepted;
    // A cancelled copy gives 0 where NewReminder gives -1, so callers must test each routine for
    // its own value.
    const qint64 no = ok ? dlg->RecNo() : 0;
    delete dlg;
    return no;
}
} // namespace ReminderRoutines

VESKO_REGISTER_SHELL_ACTION(NewReminder, QStringLiteral("NewReminder"), [](QWidget *Owner, const QVariantMap &Args) {
    ReminderRoutines::NewReminder(Args.value(QStringLiteral("Modal")).toBool(), Arg(Args, "CopyNo", -1), nullptr,
                                  Arg(Args, "InvoiceNo"), Arg(Args, "InvoiceNumber"), Arg(Args, "ProfileNo"), Owner);
})

VESKO_REGISTER_SHELL_ACTION(ShowReminder, QStringLiteral("ShowReminder"), [](QWidget *Owner, const QVariantMap &Args) {
    ReminderRoutines::ShowReminder(Arg(Args, "RecNo"), Args.value(QStringLiteral("Modal")).toBool(), nullptr, Owner);
})

VESKO_REGISTER_SHELL_ACTION(CopyReminder, QStringLiteral("CopyReminder"), [](QWidget *Owner, const QVariantMap &Args) {
    // CopyNo falls back to RecNo: with only RecNo = 12 in the map, reminder 12 is copied.
    ReminderRoutines::CopyReminder(Arg(Args, "CopyNo", Arg(Args, "RecNo")), Args.value(QStringLiteral("Modal")).toBool(),
                                   Owner);
})

// Args: "InvoiceNo", "InvoiceNumber", "ProfileNo" fix the search; "RunQuery" runs it at once;
// "TitleSuffix" is added to the caption.
VESKO_REGISTER_SHELL_ACTION(TfmReminderQueryDlg, QStringLiteral("TfmReminderQueryDlg"),
                            [](QWidget *Owner, const QVariantMap &Args) {
    const bool modal = Args.value(QStringLiteral("Modal")).toBool();
    // The main window's Reminders tab hands its page: the screen lives inside it.
    auto *page = qobject_cast<QWidget *>(Args.value(QStringLiteral("Parent")).value<QObject *>());
    // Inside a page the dialog is created without owner and never modal; setParent with Qt::Widget
    // then makes it a plain child instead of a window of its own.
    auto *dlg = new TfmReminderQueryDlg(page ? nullptr : Owner, modal && !page);
    if (page)
        dlg->setParent(page, Qt::Widget);
    dlg->InvNo = Arg(Args, "InvoiceNo");
    dlg->InvNum = Arg(Args, "InvoiceNumber");
    dlg->ProfileNo = Arg(Args, "ProfileNo");
    if (dlg->InvNum > 0) {
        dlg->EditInvoiceNumber->setText(QString::number(dlg->InvNum));
        dlg->EditInvoiceNumber->setEnabled(false);
    }
    // Opened for one record: the caller names it in the title.
    dlg->setWindowTitle(dlg->windowTitle() + Args.value(QStringLiteral("TitleSuffix")).toString());
    // ShowNotFound counts as true when absent, so a failed search destroys the dialog and goes on
    // to the caller. When it is false the error is dropped and the dialog opens with no result.
    if (Args.value(QStringLiteral("RunQuery")).toBool()) {
        try {
            dlg->DoQueryClick(false);
        } catch (const std::exception &) {
            // No reminders yet is no failure when the caller says so.
            if (Args.value(QStringLiteral("ShowNotFound"), true).toBool()) {
                delete dlg;
                throw;
            }
        }
    }
    if (page) {
        // The tab shows it.
    } else if (modal) {
        dlg->exec();
        delete dlg;
    } else {
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        dlg->show();
    }
})

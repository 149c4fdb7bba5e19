/*
 * Adds printing to the login history window and registers the window as a shell action, so that it
 * can be opened by name.
 */
#include "app/TLoginExceptionHistoryForm.h"

#include "controls/TDateEdit.h"
#include "controls/TKDVWindowList.h"
#include "controls/TShellActions.h"
#include "foundation/text/Misc.h"
#include "reporting/reports/PrintCDSListView.h"

#include <QtWidgets/QPushButton>

TLoginExceptionHistoryForm::TLoginExceptionHistoryForm(QWidget *Owner, TDMAppServerClient *Connection)
    : TBaseLoginExceptionHistoryForm(Owner, Connection)
{
    setObjectName(QStringLiteral("LoginExceptionHistoryForm"));
    // The list report may be absent from the program; then there is no print.
    btnPrint->setVisible(TShellActions::Has(TShellActions::PrintListViewName()));
}

void TLoginExceptionHistoryForm::PrintHistory()
{
    // The same test as for the button, because PrintHistory is public and can be called without
    // it.
    if (!TShellActions::Has(TShellActions::PrintListViewName()))
        return;
    const QDate from = FromDate->Value();
    const QDate to = ToDate->Value();
    // Both dates are passed as the start of their day, and a date that is not set goes out as a
    // null QDateTime.
    PrintCDSListView(CDSListView1, windowTitle(),
                     Misc::FormatTabArgs(QStringLiteral("Login Attempts for %1"), fCurrentQueryUID),
                     from.isValid() ? from.startOfDay() : QDateTime(), to.isValid() ? to.startOfDay() : QDateTime(),
                     false, TKDVWindowList::Instance().MainWindow(), nullptr, nullptr, TReportOutputFormat::ofPDF,
                     QString(), 8, TPrinterOrientation::poLandscape, false);
}

// The action ignores its arguments and gives no connection, so the constructor's null default
// applies.
VESKO_REGISTER_SHELL_ACTION(TLoginExceptionHistoryForm, QStringLiteral("TLoginExceptionHistoryForm"),
                            [](QWidget *Owner, const QVariantMap &) {
                                // Not modal: it frees itself when closed.
                                auto *form = new TLoginExceptionHistoryForm(Owner);
                                form->show();
                            })

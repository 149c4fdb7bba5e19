/*
 * Collects an entry date, an optional date range and branch, and a percentage, and turns them into
 * a budget journal entry. The OK handler runs the budget query with the filters that were filled
 * in, then passes its result set and the same inputs to the journal entry dialog, which generates
 * the entry and is shown. Errors from any of these steps are displayed, and this dialog stays open
 * for another try.
 */
#include "ledger/ui/TfmCreateBudgetDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboGLBranch.h"
#include "controls/TShellActions.h"
#include "ledger/client/TDMLocalBudget.h"
#include "ledger/ui/TfmJEDlg.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TfmCreateBudgetDlg::TfmCreateBudgetDlg(QWidget *Owner, TDMAppServerClient *Connection, bool Modal)
    : TfmBaseKDVDlg(Owner, Modal), m_connection(Connection)
{
    setObjectName(QStringLiteral("fmCreateBudgetDlg"));
    setWindowTitle(QStringLiteral("Create Budget Entry"));
    auto *grid = new QGridLayout(this);
    auto label = [&](const char *Name, const char *Text, int Row, int Col) {
        auto *l = new QLabel(QString::fromLatin1(Text), this);
        l->setObjectName(QString::fromLatin1(Name));
        grid->addWidget(l, Row, Col);
    };
    label("Label1", "Budget Entry Date", 0, 0);
    BudgetDate = new TDateEdit(this);
    BudgetDate->setObjectName(QStringLiteral("BudgetDate"));
    BudgetDate->SetValue(QDate::currentDate());
    grid->addWidget(BudgetDate, 0, 1);
    label("Label2", "Income Stmt Date Range", 1, 0);
    FromDate = new TDateEdit(this);
    FromDate->setObjectName(QStringLiteral("FromDate"));
    // Both dates may stay blank, which leaves that end of the range out of the query parameters.
    FromDate->SetAllowBlank(true);
    FromDate->SetValue(QDate());
    grid->addWidget(FromDate, 1, 1);
    label("Label3", "To", 1, 2);
    ToDate = new TDateEdit(this);
    ToDate->setObjectName(QStringLiteral("ToDate"));
    ToDate->SetAllowBlank(true);
    ToDate->SetValue(QDate());
    grid->addWidget(ToDate, 1, 3);
    // A From date typed first fills an empty To date.
    FromDate->SetToDateControl(ToDate);
    label("Label4", "G/L Branch", 2, 0);
    GLBranch = new TQLXComboGLBranch(this);
    GLBranch->setObjectName(QStringLiteral("GLBranch"));
    GLBranch->SetAllowBlank(true);
    grid->addWidget(GLBranch, 2, 1);
    label("Label5", "Percent Increase/Decrease", 3, 0);
    Delta = new TDecimalEdit(this);
    Delta->setObjectName(QStringLiteral("Delta"));
    Delta->SetDecimals(2);
    // The value counts hundredths of a percent, as the division by 100 in BtnOkClick shows, so
    // these limits mean -100 to 100 percent.
    Delta->SetMin(-10000);
    Delta->SetMax(10000);
    Delta->SetAllowBlank(false);
    Delta->SetValue(0);
    grid->addWidget(Delta, 3, 1);
    BtnOk = new QPushButton(QStringLiteral("Ok"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    grid->addWidget(BtnOk, 4, 0);
    grid->addWidget(BtnCancel, 4, 1);
    connect(BtnOk, &QPushButton::clicked, this, &TfmCreateBudgetDlg::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TfmCreateBudgetDlg::BtnCancelClick);
    // Held as a replaceable function; the default blocks until the entry dialog is closed.
    ShowJEDlg = [](TfmJEDlg &D) { return D.exec(); };
    Created();
}

void TfmCreateBudgetDlg::BtnOkClick()
{
    try {
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBudget>(m_connection);
        // The parameters are filled between PrepareQuery and RunQuery, so that the run sees their
        // values.
        dm->PrepareQuery();
        const QDate from = FromDate->Value();
        const QDate to = ToDate->Value();
        // A blank date leaves its parameter as PrepareQuery set it up. A given date is sent as
        // midnight at the start of that day.
        if (from.isValid())
            dm->ParamByName(QStringLiteral("FromDate")).SetValue(QDateTime(from, QTime(0, 0)));
        if (to.isValid())
            dm->ParamByName(QStringLiteral("ToDate")).SetValue(QDateTime(to, QTime(0, 0)));
        const qint64 branch = GLBranch->GLBranchNo();
        // -1 stands for no chosen branch and is kept out of the query, though GenerateBudget below
        // still receives it.
        if (branch != -1)
            dm->ParamByName(QStringLiteral("BranchNo")).SetAsInteger(int(branch));
        dm->RunQuery();
        // Declared after dm, so it is destroyed first and the dataset it was given stays alive for
        // as long as the dialog does.
        TfmJEDlg je(this, m_connection, true);
        // Whole percent, the fraction dropped toward zero.
        const int percent = int(Delta->Value() / 100);
        // A value of 1275 (12.75 percent) arrives here as 12, and -1275 as -12.
        je.GenerateBudget(BudgetDate->Value(), from, to, qint32(branch), percent, *dm->MainQueryDataset());
        ShowJEDlg(je);
    } catch (const std::exception &e) {
        ControlErrors::Show(this, e);
    }
}

void TfmCreateBudgetDlg::BtnCancelClick()
{
    // With the delete-on-close attribute set by the shell action, this call also frees the dialog.
    close();
}

// Not modal: it frees itself when closed.
VESKO_REGISTER_SHELL_ACTION(TfmCreateBudgetDlg, QStringLiteral("TfmCreateBudgetDlg"), [](QWidget *Owner, const QVariantMap &) {
    // Created on the heap because show() returns at once and the dialog must outlive this
    // function.
    auto *dlg = new TfmCreateBudgetDlg(Owner);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
})

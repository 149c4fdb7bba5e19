/*
 * Asks for an optional day and prints the settlement balances for it. FormCreate creates the data
 * module the dialog owns, PrepareQuery hands it the date, and ExecuteReport gives the module and a
 * title to the report before printing.
 */
#include "statements/ui/TfmARCBalanceQuery.h"

#include "controls/TDateEdit.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "statements/ui/TDMLocalARCBSPBalances.h"
#include "statements/ui/TrmARCBSPBalances.h"

#include <QGridLayout>
#include <QLabel>

VESKO_REGISTER_REPORT_DIALOG(TfmARCBalanceQuery, 55)

TfmARCBalanceQuery::TfmARCBalanceQuery(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(Translate::TranslationManager().StrSubstitute(QStringLiteral("%STRARC% Balances")));
    auto *grid = new QGridLayout(pnMain);
    deAsOf = new TDateEdit(pnMain);
    deAsOf->setObjectName(QStringLiteral("deAsOf"));
    deAsOf->SetResolveDateExpr(false);
    deAsOf->SetAllowBlank(true);
    auto *label = new QLabel(QStringLiteral("As Of"), pnMain);
    label->setBuddy(deAsOf);
    grid->addWidget(label, 0, 0);
    grid->addWidget(deAsOf, 0, 1);
    pnMain->setMinimumSize(260, 60);
    // Comes after the edit is built, because FormCreate calls Reset, which writes to deAsOf.
    Created();
}

TfmARCBalanceQuery::~TfmARCBalanceQuery()
{
    // The base class holds a plain pointer to the module that m_dm owns. It is cleared here
    // because m_dm is destroyed before the base class part.
    LocalReportDM = nullptr;
}

void TfmARCBalanceQuery::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalARCBSPBalances>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    Reset(true);
}

void TfmARCBalanceQuery::Reset(bool LoadDefaults)
{
    deAsOf->setText(QString());
    TfmBaseReportDlg::Reset(LoadDefaults);
}

void TfmARCBalanceQuery::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    // An invalid date raises the edit's own error here.
    const QDate asOf = deAsOf->Value();
    // A blank edit gives no valid date, and AsOfDate is then not set here.
    if (asOf.isValid())
        m_dm->GetParams().ParamByName(QStringLiteral("AsOfDate")).SetValue(asOf);
}

QString TfmARCBalanceQuery::Title()
{
    TTranslationManager &t = Translate::TranslationManager();
    if (deAsOf->text().trimmed().isEmpty())
        return t.StrSubstitute(QStringLiteral("%STRARC% Balances Report"));
    // The %1 has to survive the substitution of %STRARC%, as the date is filled in afterwards.
    return t.StrSubstitute(QStringLiteral("%STRARC% Balances (As Of %1)")).arg(SessionRoutines::DateToText(deAsOf->Value()));
}

void TfmARCBalanceQuery::ExecuteReport(bool IsPreview)
{
    // The cast is unchecked, so the class registered under this name must be TrmARCBSPBalances.
    auto &report = static_cast<TrmARCBSPBalances &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmARCBSPBalances")), IsPreview));
    report.LocalARCBSPBalancesDM = m_dm.get();
    report.ReportTitle = Title();
    PrintReport(IsPreview);
}

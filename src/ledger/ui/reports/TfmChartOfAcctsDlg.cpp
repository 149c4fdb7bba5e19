/*
 * Runs the chart of accounts with a single choice, whether to keep to active accounts. FormCreate
 * creates the data module, PrepareQuery writes the choice into its ActiveOnly parameter, and
 * ExecuteReport lends the module to the report.
 */
#include "ledger/ui/reports/TfmChartOfAcctsDlg.h"

#include "framework/client/TDMAppServerClient.h"
#include "ledger/ui/reports/TDMLocalChartOfAccounts.h"
#include "ledger/ui/reports/TrmChartOfAccts.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>

VESKO_REGISTER_REPORT_DIALOG(TfmChartOfAcctsDlg, 96)

TfmChartOfAcctsDlg::TfmChartOfAcctsDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("Chart Of Accounts"));
    auto *grid = new QGridLayout(pnMain);
    chActiveOnly = new QCheckBox(QStringLiteral("Only Include Active G/L Accounts"), pnMain);
    chActiveOnly->setObjectName(QStringLiteral("chActiveOnly"));
    grid->addWidget(chActiveOnly, 0, 0);
    pnMain->setMinimumSize(300, 60);
    Created();
}

TfmChartOfAcctsDlg::~TfmChartOfAcctsDlg()
{
    // m_dm goes before the base class does, so the base must not keep its pointer.
    LocalReportDM = nullptr;
}

void TfmChartOfAcctsDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalChartOfAccounts>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    Reset(true);
}

void TfmChartOfAcctsDlg::Reset(bool LoadDefaults)
{
    TfmBaseReportDlg::Reset(LoadDefaults);
    // Set after the base class Reset, so the box ends up ticked whatever that call did to it.
    chActiveOnly->setChecked(true);
}

void TfmChartOfAcctsDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    m_dm->GetParams().ParamByName(QStringLiteral("ActiveOnly")).SetValue(chActiveOnly->isChecked());
}

void TfmChartOfAcctsDlg::ExecuteReport(bool IsPreview)
{
    // The unchecked cast relies on the registered name belonging to TrmChartOfAccts.
    auto &report = static_cast<TrmChartOfAccts &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmChartOfAccts")), IsPreview));
    report.DMLocalGLReport = m_dm.get();
    report.ReportTitle = windowTitle();
    PrintReport(IsPreview);
}

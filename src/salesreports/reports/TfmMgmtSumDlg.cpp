/*
 * Prints the management summary for an optional date range. The constructor builds the two date
 * fields, FormCreate attaches the data module, PrepareQuery passes on the dates that are set, and
 * ExecuteReport gives the module and dates to the report. FormCreate must come first, because the
 * later steps dereference m_dm.
 */
#include "salesreports/reports/TfmMgmtSumDlg.h"

#include "controls/TDateEdit.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "salesreports/reports/ReportDateEdits.h"
#include "salesreports/reports/TDMLocalMgmtSummary.h"
#include "salesreports/reports/TrmMgmtSummary.h"

#include <QGridLayout>
#include <QLabel>

VESKO_REGISTER_REPORT_DIALOG(TfmMgmtSumDlg, 57)

TfmMgmtSumDlg::TfmMgmtSumDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("Management Summary Report"));
    auto *grid = new QGridLayout(pnMain);
    DateEdit1 = new TDateEdit(pnMain);
    DateEdit2 = new TDateEdit(pnMain);
    int row = 0;
    for (auto [edit, caption, name] : {std::tuple{DateEdit1, "From", "DateEdit1"}, std::tuple{DateEdit2, "To", "DateEdit2"}}) {
        edit->SetAllowBlank(true);
        edit->setObjectName(QString::fromLatin1(name));
        grid->addWidget(new QLabel(QString::fromLatin1(caption), pnMain), row, 0);
        grid->addWidget(edit, row++, 1);
    }
    Created();
}

TfmMgmtSumDlg::~TfmMgmtSumDlg()
{
    // Drops the base's pointer before m_dm destroys the module it refers to.
    LocalReportDM = nullptr;
}

void TfmMgmtSumDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalMgmtSummary>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    Reset(true);
}

void TfmMgmtSumDlg::Reset(bool LoadDefaults)
{
    TfmBaseReportDlg::Reset(LoadDefaults);
    // Both ends start out blank, so by default neither date parameter is set.
    DateEdit1->setText(QString());
    DateEdit2->setText(QString());
}

void TfmMgmtSumDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    // An invalid date is skipped, so either end of the range can be left open on its own.
    for (auto [edit, name] : {std::pair{DateEdit1, "FromDate"}, std::pair{DateEdit2, "ToDate"}})
        if (const QDateTime d = ReportDayOf(edit); d.isValid())
            p.ParamByName(QString::fromLatin1(name)).SetAsDateTime(d);
}

void TfmMgmtSumDlg::ExecuteReport(bool IsPreview)
{
    auto &report =
        static_cast<TrmMgmtSummary &>(CreateReport(TReportClass::Find(QStringLiteral("TrmMgmtSummary")), IsPreview));
    // The report only borrows the module. Its dates are copied without the validity test used in
    // PrepareQuery, so a blank end reaches it as ReportDayOf returns it.
    report.DMLocalMgmtSummary = m_dm.get();
    report.ReportTitle = windowTitle();
    report.FromDate = ReportDayOf(DateEdit1);
    report.ToDate = ReportDayOf(DateEdit2);
    PrintReport(IsPreview);
}

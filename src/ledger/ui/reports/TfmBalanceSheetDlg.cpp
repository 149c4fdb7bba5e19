/*
 * Collects the date, format and branches for a balance sheet and runs it as a printed report or
 * mail merge. FormCreate creates the data module that PrepareQuery fills with parameters and
 * ExecuteReport lends to the report, while LocalReportDM gives the base class access to it. The
 * index of the format combo steers both steps: it sets the query's format and summary-account
 * parameters and later picks the output.
 */
#include "ledger/ui/reports/TfmBalanceSheetDlg.h"

#include "controls/CheckListFillers.h"
#include "controls/TDateEdit.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TVKComboCheckList.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "ledger/ui/reports/TGLBranchCriteria.h"
#include "ledger/ui/reports/TDMLocalBalanceSheet.h"
#include "ledger/ui/reports/TrmBalanceSheet.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "setup/client/TdmLocalGlobal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

VESKO_REGISTER_REPORT_DIALOG(TfmBalanceSheetDlg, 95)

namespace
{
const char *const StrSummary = "Summary";
const char *const StrDetail = "Detail";
const char *const StrMailmerge = "Mail Merge";
const char *const StrPseudoPost = "Pseudo Post";
} // namespace

TfmBalanceSheetDlg::TfmBalanceSheetDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("General Ledger Balance Sheet Report"));
    auto *grid = new QGridLayout(pnMain);
    // Returns the label because SubTitle reuses the captions of the two branch labels, so changing
    // a caption also changes the printed subtitle.
    auto label = [&](const char *Caption, int Row) {
        auto *l = new QLabel(QString::fromLatin1(Caption), pnMain);
        grid->addWidget(l, Row, 0);
        return l;
    };
    label("As Of Date", 0);
    deAsOf = new TDateEdit(pnMain);
    deAsOf->setObjectName(QStringLiteral("deAsOf"));
    deAsOf->SetResolveDateExpr(false);
    deAsOf->SetAllowBlank(true);
    grid->addWidget(deAsOf, 0, 1);
    label("Format", 1);
    cbFormat = new QComboBox(pnMain);
    cbFormat->setObjectName(QStringLiteral("cbFormat"));
    // The order matters, as the code tests the index: 1 includes the summary accounts' detail
    // setting and 2 leads to mail merge.
    cbFormat->addItems(
        {QString::fromLatin1(StrSummary), QString::fromLatin1(StrDetail), QString::fromLatin1(StrMailmerge)});
    grid->addWidget(cbFormat, 1, 1);
    chPseudoPost = new QCheckBox(QString::fromLatin1(StrPseudoPost), pnMain);
    chPseudoPost->setObjectName(QStringLiteral("chPseudoPost"));
    grid->addWidget(chPseudoPost, 2, 1);
    LabelBranch = label("G/L Branch", 3);
    ComboBranch = new TVKComboCheckList(pnMain);
    ComboBranch->setObjectName(QStringLiteral("ComboBranch"));
    grid->addWidget(ComboBranch, 3, 1);
    LabelBranchGroup = label("G/L Branch Group", 4);
    BranchGroup = new TQLXComboNumCDS(pnMain);
    BranchGroup->setObjectName(QStringLiteral("BranchGroup"));
    grid->addWidget(BranchGroup, 4, 1);
    pnMain->setMinimumSize(360, 180);
    Created();
}

TfmBalanceSheetDlg::~TfmBalanceSheetDlg()
{
    // The base class outlives m_dm during destruction, so its pointer to the module is cleared
    // first.
    LocalReportDM = nullptr;
}

void TfmBalanceSheetDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalBalanceSheet>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    FillGLBranchCheckList(*ComboBranch);
    // Without a TdmLocalGlobal instance the combo keeps no dataset, and Reset then leaves its
    // value alone.
    if (TdmLocalGlobal *global = TdmLocalGlobal::Instance())
        BranchGroup->SetDataset(&global->GLBranchGroupCDS());
    Reset(true);
}

void TfmBalanceSheetDlg::Reset(bool LoadDefaults)
{
    deAsOf->setText(QString());
    cbFormat->setCurrentIndex(0);
    chPseudoPost->setChecked(true);
    ComboBranch->SetAllChecked(true);
    if (BranchGroup->Dataset())
        BranchGroup->SetValue(-1);
    TfmBaseReportDlg::Reset(LoadDefaults);
}

// The date is set only when valid, so a blank field leaves AsOfDate unset. Pseudo post travels as
// the text "Y" or "N", not as a boolean.
void TfmBalanceSheetDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    // An invalid date raises the edit's own error here.
    const QDate asOf = deAsOf->Value();
    if (asOf.isValid())
        p.ParamByName(QStringLiteral("AsOfDate")).SetValue(QDateTime(asOf, QTime()));
    p.ParamByName(QStringLiteral("PseudoPost"))
        .SetAsString(chPseudoPost->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
    p.ParamByName(QStringLiteral("Format")).SetValue(cbFormat->currentIndex());
    // True for Detail alone; mail merge (index 2) sends false, just as Summary does. ExecuteReport
    // applies the same test to the report, and the two must agree.
    p.ParamByName(QStringLiteral("IncludeSummaryAccts")).SetValue(cbFormat->currentIndex() == 1);
    TGLBranchCriteria::SetParams(p, *ComboBranch, *BranchGroup);
}

QString TfmBalanceSheetDlg::Title()
{
    QString title = QStringLiteral("Balance Sheet");
    // Tests the text rather than the date, so a blank field gives plain "Balance Sheet" and
    // Value() is not asked for a date.
    if (!deAsOf->text().trimmed().isEmpty())
        title += QStringLiteral(" As Of %1").arg(SessionRoutines::DateToText(deAsOf->Value()));
    return title;
}

// A branch group wins over ticked branches, and pseudo post is added to either. Group "East" with
// pseudo post gives "(G/L Branch Group: East, Pseudo Post)"; with no branch choice the result is
// "(Pseudo Post)" or empty. All branches ticked counts as no choice.
QString TfmBalanceSheetDlg::SubTitle()
{
    const QString pseudo = QString::fromLatin1(StrPseudoPost);
    const bool ticked = chPseudoPost->isChecked();
    if (BranchGroup->Value() > 0)
        return QLatin1Char('(') + LabelBranchGroup->text() + QStringLiteral(": ") + BranchGroup->currentText() +
               (ticked ? QStringLiteral(", ") + pseudo : QString()) + QLatin1Char(')');
    if (ComboBranch->SomethingChecked() && !ComboBranch->AllChecked())
        return QLatin1Char('(') + LabelBranch->text() + QStringLiteral(": ") + ComboBranch->text() +
               (ticked ? QStringLiteral(", ") + pseudo : QString()) + QLatin1Char(')');
    return ticked ? QLatin1Char('(') + pseudo + QLatin1Char(')') : QString();
}

void TfmBalanceSheetDlg::ExecuteReport(bool IsPreview)
{
    // Mail merge needs no report object, so it leaves before one is created and titled.
    if (cbFormat->currentIndex() == 2) {
        DoMailmerge(IsPreview);
        return;
    }
    auto &report = static_cast<TrmBalanceSheet &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmBalanceSheet")), IsPreview));
    // Borrowed from m_dm, which must live as long as the report reads from it.
    report.DMLocalGLReport = m_dm.get();
    report.ReportTitle = Title();
    report.ReportSubTitle = SubTitle();
    report.IncludeSummaryAccts = cbFormat->currentIndex() == 1;
    PrintReport(IsPreview);
}

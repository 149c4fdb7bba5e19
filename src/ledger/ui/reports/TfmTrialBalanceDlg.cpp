/*
 * Builds the criteria form of the trial balance, turns its controls into query parameters and
 * starts either the printed report or the mail merge. FormCreate makes the local data module,
 * which the dialog owns and lends to the base class and to the report. PrepareQuery writes the
 * criteria into that module's parameters; ExecuteReport hands the same module to the report
 * together with the titles and the balance switch. Title and SubTitle read the controls directly,
 * so they describe the form as it stands when they are called.
 */
#include "ledger/ui/reports/TfmTrialBalanceDlg.h"

#include "controls/CheckListFillers.h"
#include "controls/TDateEdit.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TVKComboCheckList.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "ledger/ui/reports/TGLBranchCriteria.h"
#include "ledger/ui/reports/TDMLocalTrialBalance.h"
#include "ledger/ui/reports/TrmTrialBalance.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "setup/client/TdmLocalGlobal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>

VESKO_REGISTER_REPORT_DIALOG(TfmTrialBalanceDlg, 93)

namespace
{
const char *const StrReport = "Report";
const char *const StrMailmerge = "Mail Merge";
} // namespace

TfmTrialBalanceDlg::TfmTrialBalanceDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("Trial Balance Report"));
    auto *grid = new QGridLayout(pnMain);
    auto label = [&](const char *Caption, int Row) {
        auto *l = new QLabel(QString::fromLatin1(Caption), pnMain);
        grid->addWidget(l, Row, 0);
        return l;
    };
    auto box = [&](const char *Name, const char *Caption, int Row) {
        auto *b = new QCheckBox(QString::fromLatin1(Caption), pnMain);
        b->setObjectName(QString::fromLatin1(Name));
        grid->addWidget(b, Row, 1);
        return b;
    };
    label("As Of", 0);
    edAsOfDate = new TDateEdit(pnMain);
    edAsOfDate->setObjectName(QStringLiteral("edAsOfDate"));
    edAsOfDate->SetResolveDateExpr(false);
    edAsOfDate->SetAllowBlank(true);
    grid->addWidget(edAsOfDate, 0, 1);
    chZero = box("chZero", "Include Zero Accts ", 1);
    chPrintBal = box("chPrintBal", "Print Balances", 2);
    chPseudoPost = box("chPseudoPost", "Pseudo Post", 3);
    label("Output Format", 4);
    ComboFormat = new QComboBox(pnMain);
    ComboFormat->setObjectName(QStringLiteral("ComboFormat"));
    // The order of the items matters: ExecuteReport takes index 1 as the mail merge, and Reset
    // goes back to index 0, the report.
    ComboFormat->addItems({QString::fromLatin1(StrReport), QString::fromLatin1(StrMailmerge)});
    grid->addWidget(ComboFormat, 4, 1);
    LabelBranch = label("G/L Branch", 5);
    ComboBranch = new TVKComboCheckList(pnMain);
    ComboBranch->setObjectName(QStringLiteral("ComboBranch"));
    grid->addWidget(ComboBranch, 5, 1);
    LabelBranchGroup = label("G/L Branch Group", 6);
    BranchGroup = new TQLXComboNumCDS(pnMain);
    BranchGroup->setObjectName(QStringLiteral("BranchGroup"));
    grid->addWidget(BranchGroup, 6, 1);
    pnMain->setMinimumSize(360, 220);
    // Must stay after the last control is made, because FormCreate and Reset use the controls
    // without checking them for null.
    Created();
}

TfmTrialBalanceDlg::~TfmTrialBalanceDlg()
{
    // m_dm is destroyed before the base class part of the dialog, so the borrowed pointer is
    // cleared first and the base destructor cannot meet a dangling one.
    LocalReportDM = nullptr;
}

void TfmTrialBalanceDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalTrialBalance>(TDMAppServerClient::ProcessConnection());
    // Only borrowed by the base class; m_dm keeps the ownership.
    LocalReportDM = m_dm.get();
    FillGLBranchCheckList(*ComboBranch);
    if (TdmLocalGlobal *global = TdmLocalGlobal::Instance())
        BranchGroup->SetDataset(&global->GLBranchGroupCDS());
    // The branch controls serve agencies keeping a balance sheet per branch.
    const bool branches = TGlobalDefaults::Instance().AllowBranch == 3;
    // The casts give the braced list a single element type, without which the loop could not
    // deduce it.
    for (QWidget *w : {static_cast<QWidget *>(ComboBranch), static_cast<QWidget *>(BranchGroup),
                       static_cast<QWidget *>(LabelBranch), static_cast<QWidget *>(LabelBranchGroup)})
        w->setEnabled(branches);
    // Comes after the branch list is filled and the group has its dataset, since Reset checks all
    // branches and sets the group only when a dataset is there.
    Reset(true);
}

void TfmTrialBalanceDlg::Reset(bool LoadDefaults)
{
    edAsOfDate->setText(QString());
    chZero->setChecked(false);
    chPrintBal->setChecked(true);
    chPseudoPost->setChecked(true);
    ComboFormat->setCurrentIndex(0);
    ComboBranch->SetAllChecked(true);
    // The value -1 stands for no group, as SubTitle names a group only above 0.
    if (BranchGroup->Dataset())
        BranchGroup->SetValue(-1);
    // The base runs last, so whatever it puts into the controls is not overwritten by the fixed
    // values above.
    TfmBaseReportDlg::Reset(LoadDefaults);
}

void TfmTrialBalanceDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    // An invalid date raises the edit's own error here.
    const QDate asOf = edAsOfDate->Value();
    // A default QTime is invalid, and QDateTime replaces it with midnight for a valid date, so the
    // parameter holds the start of the day.
    if (asOf.isValid())
        p.ParamByName(QStringLiteral("AsOfDate")).SetValue(QDateTime(asOf, QTime()));
    // This flag travels as the text Y or N, while IncZeroBalances below is a boolean.
    p.ParamByName(QStringLiteral("PseudoPost"))
        .SetAsString(chPseudoPost->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
    p.ParamByName(QStringLiteral("IncZeroBalances")).SetValue(chZero->isChecked());
    TGLBranchCriteria::SetParams(p, *ComboBranch, *BranchGroup);
}

QString TfmTrialBalanceDlg::Title()
{
    QString title = QStringLiteral("Trial Balance");
    // The text is tested rather than the value, so a field of blanks gives the plain title without
    // a date.
    if (!edAsOfDate->text().trimmed().isEmpty())
        title += QStringLiteral(" As Of %1").arg(SessionRoutines::DateToText(edAsOfDate->Value()));
    return title;
}

QString TfmTrialBalanceDlg::SubTitle()
{
    QStringList pieces;
    if (chPseudoPost->isChecked())
        pieces << QStringLiteral("Pseudo Post");
    // A chosen group takes precedence over the checked branches, and a full or empty check list is
    // not mentioned. With Pseudo Post checked and a group shown as East, the result is "(Pseudo
    // Post, Branch Group East)".
    if (BranchGroup->Value() > 0)
        pieces << QStringLiteral("Branch Group ") + BranchGroup->currentText();
    else if (ComboBranch->SomethingChecked() && !ComboBranch->AllChecked())
        pieces << QStringLiteral("Branch No ") + ComboBranch->text();
    return pieces.isEmpty() ? QString() : QLatin1Char('(') + pieces.join(QStringLiteral(", ")) + QLatin1Char(')');
}

void TfmTrialBalanceDlg::ExecuteReport(bool IsPreview)
{
    if (ComboFormat->currentIndex() == 1) {
        DoMailmerge(IsPreview);
        return;
    }
    // The cast is unchecked, so the class registered under this name has to be TrmTrialBalance or
    // derive from it.
    auto &report = static_cast<TrmTrialBalance &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmTrialBalance")), IsPreview));
    report.DMLocalGLReport = m_dm.get();
    report.ReportTitle = Title();
    report.ReportSubTitle = SubTitle();
    report.PrintBalance = chPrintBal->isChecked();
    PrintReport(IsPreview);
}

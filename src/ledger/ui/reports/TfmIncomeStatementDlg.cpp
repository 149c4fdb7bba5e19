/*
 * Gathers up to four columns of dates, kind and branches for an income statement, and prints it or
 * writes a mail-merge file. The per-column controls sit in parallel arrays indexed from 0, while
 * object names and query parameters carry the suffixes 1 to 4. FormCreate creates the data module,
 * fills the branch lists and calls Reset; PrepareQuery sends the columns in use to the module, and
 * ExecuteReport describes all four to the report. Several choices are read by combo position, so
 * the order of the items matters throughout.
 */
#include "ledger/ui/reports/TfmIncomeStatementDlg.h"

#include "controls/CheckListFillers.h"
#include "controls/TDateEdit.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TVKComboCheckList.h"
#include "framework/client/TDMAppServerClient.h"
#include "ledger/ui/reports/TGLBranchCriteria.h"
#include "ledger/ui/reports/TdmLocalIncomeStmt.h"
#include "ledger/ui/reports/TrmIncomeStatement.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "setup/client/TdmLocalGlobal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

VESKO_REGISTER_REPORT_DIALOG(TfmIncomeStatementDlg, 94)

namespace
{
const char *const StrActual = "Actual";
const char *const StrBudget = "Budget";
const char *const StrYes = "Yes";
const char *const StrNo = "No";
const char *const StrSummary = "Summary";
const char *const StrDetail = "Detail";
const char *const StrSummaryByRev = "Summary By Revenue";
const char *const StrDetailByRev = "Detail By Revenue";
const char *const StrMailmerge = "Mail Merge";
const char *const StrIncomeStatement = "Income Statement";
const char *const StrPseudoPost = "Pseudo Post";
// Position of the mail-merge entry in cbFormat, after Summary 0, Detail 1, Summary By Revenue 2
// and Detail By Revenue 3. It must change if the list does.
constexpr int MailmergeFormat = 4;
} // namespace

TfmIncomeStatementDlg::TfmIncomeStatementDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("Income Statement Report"));
    auto *grid = new QGridLayout(pnMain);
    // Each pass builds one column's box; index 0 becomes "Column 1" with deFrom1, deTo1 and so on.
    for (int i = 0; i < ColumnCount; ++i) {
        const QString n = QString::number(i + 1);
        auto *box = new QGroupBox(QStringLiteral("Column ") + n, pnMain);
        auto *g = new QGridLayout(box);
        auto row = [&](const char *Caption, QWidget *W, int Row) {
            g->addWidget(new QLabel(QString::fromLatin1(Caption), box), Row, 0);
            g->addWidget(W, Row, 1);
        };
        deFrom[size_t(i)] = new TDateEdit(box);
        deFrom[size_t(i)]->setObjectName(QStringLiteral("deFrom") + n);
        deTo[size_t(i)] = new TDateEdit(box);
        deTo[size_t(i)]->setObjectName(QStringLiteral("deTo") + n);
        for (TDateEdit *d : {deFrom[size_t(i)], deTo[size_t(i)]}) {
            d->SetResolveDateExpr(false);
            d->SetAllowBlank(true);
        }
        cbType[size_t(i)] = new QComboBox(box);
        cbType[size_t(i)]->setObjectName(QStringLiteral("cbType") + n);
        cbType[size_t(i)]->addItems({QString::fromLatin1(StrActual), QString::fromLatin1(StrBudget)});
        neBranch[size_t(i)] = new TVKComboCheckList(box);
        neBranch[size_t(i)]->setObjectName(QStringLiteral("neBranch") + n);
        BranchGroup[size_t(i)] = new TQLXComboNumCDS(box);
        BranchGroup[size_t(i)]->setObjectName(QStringLiteral("BranchGroup") + n);
        row("From", deFrom[size_t(i)], 0);
        row("To", deTo[size_t(i)], 1);
        row("Type", cbType[size_t(i)], 2);
        row("G/L Branch", neBranch[size_t(i)], 3);
        row("G/L Branch Group", BranchGroup[size_t(i)], 4);
        // Two boxes to a row: index 2, the third column, goes to row 1, cell 0.
        grid->addWidget(box, i / 2, i % 2);
    }
    auto *bottom = new QGridLayout;
    grid->addLayout(bottom, 2, 0, 1, 2);
    bottom->addWidget(new QLabel(QStringLiteral("Pseudo Post"), pnMain), 0, 0);
    cbPseudoPost = new QComboBox(pnMain);
    cbPseudoPost->setObjectName(QStringLiteral("cbPseudoPost"));
    cbPseudoPost->addItems({QString::fromLatin1(StrYes), QString::fromLatin1(StrNo)});
    bottom->addWidget(cbPseudoPost, 0, 1);
    bottom->addWidget(new QLabel(QStringLiteral("Format"), pnMain), 1, 0);
    cbFormat = new QComboBox(pnMain);
    cbFormat->setObjectName(QStringLiteral("cbFormat"));
    // PrepareQuery and ExecuteReport test these entries by position: 1 and 3 are the detailed
    // formats, 2 and 3 those by revenue.
    cbFormat->addItems({QString::fromLatin1(StrSummary), QString::fromLatin1(StrDetail),
                        QString::fromLatin1(StrSummaryByRev), QString::fromLatin1(StrDetailByRev),
                        QString::fromLatin1(StrMailmerge)});
    bottom->addWidget(cbFormat, 1, 1);
    cbIncludePercent = new QCheckBox(QStringLiteral("Include percent columns for each date range specified"), pnMain);
    cbIncludePercent->setObjectName(QStringLiteral("cbIncludePercent"));
    // Ticked here because Reset does not set this box.
    cbIncludePercent->setChecked(true);
    bottom->addWidget(cbIncludePercent, 2, 0, 1, 2);
    pnMain->setMinimumSize(560, 420);
    Created();
}

TfmIncomeStatementDlg::~TfmIncomeStatementDlg()
{
    // The base's pointer must not outlast m_dm, which is destroyed before the base destructor
    // runs.
    LocalReportDM = nullptr;
}

void TfmIncomeStatementDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TdmLocalIncomeStmt>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    for (int i = 0; i < ColumnCount; ++i) {
        FillGLBranchCheckList(*neBranch[size_t(i)]);
        // Without a global module the group combo has no dataset, a state that Reset checks for.
        if (TdmLocalGlobal *global = TdmLocalGlobal::Instance())
            BranchGroup[size_t(i)]->SetDataset(&global->GLBranchGroupCDS());
    }
    Reset(true);
}

void TfmIncomeStatementDlg::Reset(bool LoadDefaults)
{
    for (int i = 0; i < ColumnCount; ++i) {
        deFrom[size_t(i)]->setText(QString());
        // Just the first column gets a To date. The others start blank, which PrepareQuery reads
        // as not in use.
        if (i == 0)
            deTo[size_t(i)]->SetValue(QDate::currentDate());
        else
            deTo[size_t(i)]->setText(QString());
        cbType[size_t(i)]->setCurrentIndex(0);
        neBranch[size_t(i)]->SetAllChecked(true);
        // A value is set only when FormCreate could attach a dataset.
        if (BranchGroup[size_t(i)]->Dataset())
            BranchGroup[size_t(i)]->SetValue(-1);
    }
    cbPseudoPost->setCurrentIndex(0);
    // Detail is the starting format.
    cbFormat->setCurrentIndex(1);
    // Runs after the values above, so whatever the base restores replaces them.
    TfmBaseReportDlg::Reset(LoadDefaults);
}

void TfmIncomeStatementDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    // The parameter has the opposite sense to the combo: Yes to pseudo post is position 0 and
    // sends 0, No sends 1.
    p.ParamByName(QStringLiteral("PostedOnly")).SetValue(cbPseudoPost->currentIndex());
    for (int i = 0; i < ColumnCount; ++i) {
        const QString n = QString::number(i + 1);
        // One date is enough to put a column in use. The first column is sent even with both dates
        // blank; a later one without dates is skipped along with its kind and branches.
        const bool given = !deFrom[size_t(i)]->text().trimmed().isEmpty() || !deTo[size_t(i)]->text().trimmed().isEmpty();
        if (i > 0 && !given)
            continue;
        // An invalid date raises the edit's own error here.
        const QDate from = deFrom[size_t(i)]->Value(), to = deTo[size_t(i)]->Value();
        // A column may be open at one end, so each bound is sent only if it holds a date.
        if (from.isValid())
            p.ParamByName(QStringLiteral("FromDate") + n).SetValue(QDateTime(from, QTime()));
        if (to.isValid())
            p.ParamByName(QStringLiteral("ToDate") + n).SetValue(QDateTime(to, QTime()));
        // Actual sends 0 and Budget 1, the positions in cbType.
        p.ParamByName(QStringLiteral("BudgetOnly") + n).SetValue(cbType[size_t(i)]->currentIndex());
        // The suffix n ties the branch criteria to the same column as the dates above.
        TGLBranchCriteria::SetParams(p, *neBranch[size_t(i)], *BranchGroup[size_t(i)], n);
    }
    // True for Detail and Detail By Revenue, matching report.Detail in ExecuteReport.
    p.ParamByName(QStringLiteral("Detail")).SetValue(cbFormat->currentIndex() == 1 || cbFormat->currentIndex() == 3);
}

QString TfmIncomeStatementDlg::Title() const
{
    QString title = QString::fromLatin1(StrIncomeStatement);
    // Position 0 is Yes, so the note appears when pseudo posting is included.
    if (cbPseudoPost->currentIndex() == 0)
        title += QStringLiteral(" (") + QString::fromLatin1(StrPseudoPost) + QLatin1Char(')');
    return title;
}

QString TfmIncomeStatementDlg::ColumnBranchText(int Column) const
{
    // Column counts from 1, as in the headings, so 1 reads index 0; valid values are 1 to
    // ColumnCount.
    TVKComboCheckList &branches = *neBranch[size_t(Column - 1)];
    // Skipping empty parts makes an empty value list count as no ticks instead of one.
    const QStringList ticked = branches.CheckedValueList().split(QLatin1Char(','), Qt::SkipEmptyParts);
    // With all branches, or at most three, the combo's own text is used. From four up the values
    // are listed instead, so 1, 2, 5 and 9 give "[1,2,5,9]".
    if (branches.AllChecked() || ticked.size() < 4)
        return branches.text();
    return QLatin1Char('[') + ticked.join(QLatin1Char(',')) + QLatin1Char(']');
}

void TfmIncomeStatementDlg::ExecuteReport(bool IsPreview)
{
    // Mail merge leaves before a report object is created; none of the settings below apply to it.
    if (cbFormat->currentIndex() == MailmergeFormat) {
        DoMailmerge(IsPreview);
        return;
    }
    auto &report = static_cast<TrmIncomeStatement &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmIncomeStatement")), IsPreview));
    report.DMIncomeStmt = m_dm.get();
    // Without a second column the report's dates are those of the first.
    if (deFrom[1]->text().trimmed().isEmpty() && deTo[1]->text().trimmed().isEmpty()) {
        // With dates in the second column this block is skipped, and the report gets its dates
        // only through FromToDates.
        const QDate from = deFrom[0]->Value(), to = deTo[0]->Value();
        report.FromDate = from.isValid() ? QDateTime(from, QTime()) : QDateTime();
        report.ToDate = to.isValid() ? QDateTime(to, QTime()) : QDateTime();
    }
    // All four columns are described, including those PrepareQuery skipped; their dates are then
    // invalid.
    for (int i = 0; i < ColumnCount; ++i) {
        report.FromToDates[size_t(i)] = {deFrom[size_t(i)]->Value(), deTo[size_t(i)]->Value()};
        report.ColIsActual[size_t(i)] = cbType[size_t(i)]->currentIndex() == 0;
        report.ColBranchNos[size_t(i)] = ColumnBranchText(i + 1);
        // Reset's -1 means no group, so a name is passed only for a positive value.
        report.ColBranchGroups[size_t(i)] = BranchGroup[size_t(i)]->Value() > 0 ? BranchGroup[size_t(i)]->currentText()
                                                                                  : QString();
    }
    report.PrintRevenueByTT = cbFormat->currentIndex() == 2 || cbFormat->currentIndex() == 3;
    report.Detail = cbFormat->currentIndex() == 1 || cbFormat->currentIndex() == 3;
    report.ReportTitle = Title();
    report.IncludePercentColumns = cbIncludePercent->isChecked();
    PrintReport(IsPreview);
}

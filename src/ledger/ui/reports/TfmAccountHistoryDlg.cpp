/*
 * Collects the choices for a G/L account history and turns them into query parameters and a
 * printed report or mail merge. The constructor builds the controls; FormCreate then creates the
 * data module, shares it with the base class through LocalReportDM, fills the lists and resets the
 * form. Validate guards a run without an account or group, PrepareQuery copies the controls into
 * the module's parameters, and ExecuteReport passes the same module to the report. Format, branch,
 * remarks and JE group changes meet in cbFormatChange, which decides whether a running balance can
 * be asked for.
 */
#include "ledger/ui/reports/TfmAccountHistoryDlg.h"

#include "controls/CheckListFillers.h"
#include "controls/TDateEdit.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKGLNoEdit.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "ledger/ui/reports/TDMLocalGLAccountHistory.h"
#include "ledger/ui/reports/TrmGLAccountHistory.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "setup/client/TdmLocalGlobal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

VESKO_REGISTER_REPORT_DIALOG(TfmAccountHistoryDlg, 92)

namespace
{
// PrepareQuery sends the position in this list, not the text, so the order must match what the
// receiver of the parameters expects: "Contains" goes as 6. The blank entry at 0 stands for no
// condition, and LinesFiltered relies on that.
const QStringList kConditions{QString(),
                              QStringLiteral("Is Equal To"),
                              QStringLiteral("Is Not Equal To"),
                              QStringLiteral("Is Blank"),
                              QStringLiteral("Is Not Blank"),
                              QStringLiteral("Starting With"),
                              QStringLiteral("Contains"),
                              QStringLiteral("In"),
                              QStringLiteral("Not In")};
} // namespace

TfmAccountHistoryDlg::TfmAccountHistoryDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("G/L Account History Report"));
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    // Puts the label in column 0 and lets the control span columns 1 and 2, because the remarks
    // rows need column 2 for their text. The label is returned for callers that must enable or
    // disable it later.
    auto place = [&](const char *Caption, QWidget *W, const char *Name) {
        auto *l = new QLabel(QString::fromLatin1(Caption), pnMain);
        W->setObjectName(QString::fromLatin1(Name));
        grid->addWidget(l, row, 0);
        grid->addWidget(W, row++, 1, 1, 2);
        return l;
    };
    auto combo = [&](const QStringList &Items) {
        auto *c = new QComboBox(pnMain);
        c->addItems(Items);
        return c;
    };
    trGLNo = new TVKGLNoEdit(pnMain);
    trGLNo->GLTypes = glDetail;
    place("G/L Account", trGLNo, "trGLNo");
    GLAcctGroup = new TQLXComboNumCDS(pnMain);
    place("G/L Account Group", GLAcctGroup, "GLAcctGroup");
    deFrom = new TDateEdit(pnMain);
    deFrom->SetResolveDateExpr(false);
    // Blank has to be allowed, since a missing date is a valid choice: PrepareQuery then leaves
    // FromDate unset.
    deFrom->SetAllowBlank(true);
    place("From", deFrom, "deFrom");
    deTo = new TDateEdit(pnMain);
    deTo->SetResolveDateExpr(false);
    deTo->SetAllowBlank(true);
    place("To", deTo, "deTo");
    neBranch = new TVKComboCheckList(pnMain);
    place("G/L Branch", neBranch, "neBranch");
    BranchGroup = new TQLXComboNumCDS(pnMain);
    place("G/L Branch Group", BranchGroup, "BranchGroup");
    cbFormat = combo({QStringLiteral("Summary"), QStringLiteral("Detail")});
    place("Format", cbFormat, "cbFormat");
    cbPseudoPost = new QCheckBox(QStringLiteral("Pseudo Post"), pnMain);
    cbPseudoPost->setObjectName(QStringLiteral("cbPseudoPost"));
    grid->addWidget(cbPseudoPost, row++, 1);
    chActive = new QCheckBox(QStringLiteral("Active Accts Only"), pnMain);
    chActive->setObjectName(QStringLiteral("chActive"));
    grid->addWidget(chActive, row++, 1);
    // Takes the member pointers by reference and fills them in. Condition and text share one grid
    // row, so the row counter moves on with the last widget.
    auto remarks = [&](const char *Caption, QComboBox *&Cond, QLineEdit *&Text, const char *CondName,
                       const char *TextName) {
        Cond = combo(kConditions);
        Cond->setObjectName(QString::fromLatin1(CondName));
        Text = new QLineEdit(pnMain);
        Text->setObjectName(QString::fromLatin1(TextName));
        grid->addWidget(new QLabel(QString::fromLatin1(Caption), pnMain), row, 0);
        grid->addWidget(Cond, row, 1);
        grid->addWidget(Text, row++, 2);
    };
    remarks("Summary Remarks", SummaryRemarksCond, SummaryRemarks, "SummaryRemarksCond", "SummaryRemarks");
    remarks("Detail Remarks", DetailRemarksCond, DetailRemarks, "DetailRemarksCond", "DetailRemarks");
    JEGroup = new QComboBox(pnMain);
    JEGroup->setEditable(true);
    place("JE Group", JEGroup, "JEGroup");
    // Group names are kept in capitals.
    connect(JEGroup->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &Text) {
        // textEdited reports typing but not setText, so rewriting the text here does not call this
        // handler again. setText moves the cursor to the end; putting it back lets the user edit
        // in the middle of a name.
        const int cursor = JEGroup->lineEdit()->cursorPosition();
        JEGroup->lineEdit()->setText(Text.toUpper().left(128));
        JEGroup->lineEdit()->setCursorPosition(cursor);
    });
    cbRunningBalance = new QCheckBox(pnMain);
    // The check box has no caption of its own, so its label is kept to be greyed together with it.
    LabelRunningBalance = place("Running Balance", cbRunningBalance, "cbRunningBalance");
    cbOutput = combo({QStringLiteral("Report"), QStringLiteral("Mail Merge")});
    place("Output Format", cbOutput, "cbOutput");
    // Connected after the controls exist, because one call of cbFormatChange reads the format,
    // both branch controls, both conditions and the JE group.
    connect(cbFormat, &QComboBox::currentIndexChanged, this, [this] { cbFormatChange(); });
    connect(BranchGroup, &QComboBox::currentIndexChanged, this, [this] { cbFormatChange(); });
    connect(neBranch, &TVKComboCheckList::OnValueChanged, this, [this] { cbFormatChange(); });
    connect(chActive, &QCheckBox::toggled, this, [this] { chActiveClick(); });
    for (QComboBox *c : {SummaryRemarksCond, DetailRemarksCond})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { cbFormatChange(); });
    connect(JEGroup, &QComboBox::currentTextChanged, this, [this] { cbFormatChange(); });
    ConfirmAllAccounts = [this] {
        return QMessageBox::question(this, windowTitle(), QStringLiteral("Print History for All Accounts?"),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    pnMain->setMinimumSize(420, 420);
    Created();
}

TfmAccountHistoryDlg::~TfmAccountHistoryDlg()
{
    // m_dm is destroyed after this body but before the base class destructor runs, which would
    // otherwise still see a pointer to a deleted module.
    LocalReportDM = nullptr;
}

// Needs the controls built by the constructor. The lists and datasets are attached before Reset,
// which ticks the branches and skips a group combo that has no dataset, as happens when there is
// no TdmLocalGlobal instance.
void TfmAccountHistoryDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalGLAccountHistory>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    FillGLBranchCheckList(*neBranch);
    if (TdmLocalGlobal *global = TdmLocalGlobal::Instance()) {
        BranchGroup->SetDataset(&global->GLBranchGroupCDS());
        GLAcctGroup->SetDataset(&global->GLAcctGroupCDS());
    }
    JEGroup->addItems(TGlobalDefaults::Instance().GroupNameLists[15]);
    Reset(true);
}

void TfmAccountHistoryDlg::chActiveClick()
{
    trGLNo->GLActiveOnly = chActive->isChecked();
}

// Tells whether something besides account and dates narrows the lines. Ticking every branch counts
// the same as ticking none, a condition counts even while its text is empty, and a JE group of
// blanks does not count.
bool TfmAccountHistoryDlg::LinesFiltered() const
{
    return (neBranch->SomethingChecked() && !neBranch->AllChecked()) || BranchGroup->Value() > 0 ||
           SummaryRemarksCond->currentIndex() > 0 || DetailRemarksCond->currentIndex() > 0 ||
           !JEGroup->currentText().trimmed().isEmpty();
}

// Example: Detail (index 1) with no filter enables the running balance; with two of five branches
// ticked it depends on AllowBranch being 3. The tick itself is left alone, so PrepareQuery has to
// check the enabled state too.
void TfmAccountHistoryDlg::cbFormatChange()
{
    bool enabled = cbFormat->currentIndex() == 1;
    if (enabled && LinesFiltered())
        enabled = TGlobalDefaults::Instance().AllowBranch == 3;
    cbRunningBalance->setEnabled(enabled);
    LabelRunningBalance->setEnabled(enabled);
}

void TfmAccountHistoryDlg::Reset(bool LoadDefaults)
{
    trGLNo->SetGLNo(0);
    if (GLAcctGroup->Dataset())
        GLAcctGroup->SetValue(-1);
    deFrom->setText(QString());
    // With From blank and To set to the current day, the default range has no start date and ends
    // today.
    deTo->SetValue(QDate::currentDate());
    neBranch->SetAllChecked(true);
    if (BranchGroup->Dataset())
        BranchGroup->SetValue(-1);
    cbFormat->setCurrentIndex(1);
    cbPseudoPost->setChecked(true);
    chActive->setChecked(true);
    // Called directly because toggled is emitted on a change only: with the box already ticked,
    // GLActiveOnly would not be set again.
    chActiveClick();
    // -1 selects nothing. LinesFiltered treats it like the blank entry 0, but PrepareQuery passes
    // on the index as it stands, so both values can reach the parameters.
    for (QComboBox *c : {SummaryRemarksCond, DetailRemarksCond})
        c->setCurrentIndex(-1);
    SummaryRemarks->clear();
    DetailRemarks->clear();
    JEGroup->setCurrentText(QString());
    cbRunningBalance->setChecked(false);
    cbOutput->setCurrentIndex(0);
    TfmBaseReportDlg::Reset(LoadDefaults);
    // Comes last so that the enabled state fits whatever values the base class Reset has left in
    // the controls.
    cbFormatChange();
}

// An account, an account group or a batch run passes without a question. Otherwise the history
// would cover every account, so the user must agree; on refusal the focus goes to the account edit
// and the run is rejected.
bool TfmAccountHistoryDlg::Validate()
{
    if (trGLNo->GLNo() > 0 || GLAcctGroup->Value() > 0 || BatchPrint)
        return true;
    if (ConfirmAllAccounts())
        return true;
    trGLNo->setFocus();
    return false;
}

// Account, group, date and branch parameters are set only when they hold a choice; the others are
// sent each time, with combo boxes as their index (Format: 0 summary, 1 detail).
void TfmAccountHistoryDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    if (trGLNo->GLNo() > 0)
        p.ParamByName(QStringLiteral("GLNo")).SetAsInteger(int(trGLNo->GLNo()));
    if (GLAcctGroup->Value() > 0)
        p.ParamByName(QStringLiteral("GLGroup")).SetAsInteger(int(GLAcctGroup->Value()));
    // An invalid date raises the edit's own error here.
    const QDate from = deFrom->Value(), to = deTo->Value();
    // QDateTime turns the null time into midnight, so 31 March is sent as 31 March 00:00, and the
    // To date likewise marks the start of its day.
    if (from.isValid())
        p.ParamByName(QStringLiteral("FromDate")).SetValue(QDateTime(from, QTime()));
    if (to.isValid())
        p.ParamByName(QStringLiteral("ToDate")).SetValue(QDateTime(to, QTime()));
    // The ticked branch numbers go as a plain list; the server binds them.
    if (neBranch->SomethingChecked() && !neBranch->AllChecked())
        p.ParamByName(QStringLiteral("GLBranchList")).SetAsString(neBranch->CheckedValueList());
    // Unlike the account group, the branch group goes as text: group 7 is sent as "7".
    if (BranchGroup->Value() > 0)
        p.ParamByName(QStringLiteral("GLBranchGroup")).SetAsString(QString::number(BranchGroup->Value()));
    p.ParamByName(QStringLiteral("JEGroup")).SetAsString(JEGroup->currentText().trimmed());
    p.ParamByName(QStringLiteral("Format")).SetAsInteger(cbFormat->currentIndex());
    p.ParamByName(QStringLiteral("SummaryRemarksCond")).SetAsInteger(SummaryRemarksCond->currentIndex());
    p.ParamByName(QStringLiteral("SummaryRemarks")).SetAsString(SummaryRemarks->text());
    p.ParamByName(QStringLiteral("DetailRemarksCond")).SetAsInteger(DetailRemarksCond->currentIndex());
    p.ParamByName(QStringLiteral("DetailRemarks")).SetAsString(DetailRemarks->text());
    p.ParamByName(QStringLiteral("PseudoPost")).SetAsBoolean(cbPseudoPost->isChecked());
    p.ParamByName(QStringLiteral("ActiveOnly")).SetAsBoolean(chActive->isChecked());
    // A box that was ticked and then disabled by a format or filter change counts as not ticked.
    p.ParamByName(QStringLiteral("RunningBalance"))
        .SetAsBoolean(cbRunningBalance->isEnabled() && cbRunningBalance->isChecked());
}

// Carries the pseudo-post mark only while no branch choice is in force; otherwise SubTitle names
// it beside the branches.
QString TfmAccountHistoryDlg::Title()
{
    QString title = windowTitle();
    const bool someBranches = neBranch->SomethingChecked() && !neBranch->AllChecked();
    if (cbPseudoPost->isChecked() && BranchGroup->Value() <= 0 && !someBranches)
        title += QStringLiteral("(Pseudo Post)");
    return title;
}

// A branch group takes precedence over ticked branches. For a group "East" the result is "Pseudo
// Post, Branch Group East" with pseudo post and "(Branch Group East)" without. With pseudo post
// and no branch choice it stays empty, because Title already says so.
QString TfmAccountHistoryDlg::SubTitle()
{
    const bool someBranches = neBranch->SomethingChecked() && !neBranch->AllChecked();
    if (cbPseudoPost->isChecked()) {
        if (BranchGroup->Value() > 0)
            return QStringLiteral("Pseudo Post, Branch Group ") + BranchGroup->currentText();
        if (someBranches)
            return QStringLiteral("Pseudo Post, Branch No ") + neBranch->text();
        return QString();
    }
    if (BranchGroup->Value() > 0)
        return QStringLiteral("(Branch Group ") + BranchGroup->currentText() + QLatin1Char(')');
    if (someBranches)
        return QStringLiteral(" (Branch %1)").arg(neBranch->text());
    return QString();
}

void TfmAccountHistoryDlg::ExecuteReport(bool IsPreview)
{
    if (cbOutput->currentIndex() == 1) {
        DoMailmerge(IsPreview);
        return;
    }
    // The cast is unchecked, so the class registered under this name must be TrmGLAccountHistory
    // or derive from it.
    auto &report = static_cast<TrmGLAccountHistory &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmGLAccountHistory")), IsPreview));
    // The report borrows the module; the dialog keeps ownership and must stay alive while the
    // report uses it.
    report.DMLocalGLAccountHistory = m_dm.get();
    report.FromDate = QDateTime(deFrom->Value(), QTime());
    report.ToDate = QDateTime(deTo->Value(), QTime());
    report.ReportTitle = Title();
    report.ReportSubTitle = SubTitle();
    PrintReport(IsPreview);
}

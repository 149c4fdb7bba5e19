/*
 * Lets the user tick off journal lines and saves the ticks only when the cleared totals agree. The
 * criteria controls feed both SetQueryParams and RefreshAll, and the data module holds the records
 * the list shows. InvertRecord flips a line and has UpdateBalances rewrite the two total boxes.
 * Validate later compares those boxes, not the records, so the totals must be brought up to date
 * after each change. SaveChanges validates before it applies the updates, and a mismatch leaves it
 * as an exception, which BtnOkClick handles through ControlErrors::Run.
 */
#include "reconciliation/ui/TfmGLAcctRecDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboGLBranch.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TShellActions.h"
#include "ledger/ui/TfmJEDlg.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reconciliation/client/TDMLocalGLAcctRec.h"
#include "setup/client/TdmLocalGlobal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfmGLAcctRecDlg::TfmGLAcctRecDlg(QWidget *Owner, bool Modal, TDMAppServerClient *Connection)
    : TfmBaseReconciliationDlg(Owner, Modal)
{
    setWindowTitle(tr("GL Account Reconciliation"));
    KeyName = QStringLiteral("GLAcctRec");
    BatchId = 175;
    CheckBoxContinue->setText(tr("&Continue entering GL Account Reconciliations"));
    setMinimumSize(671, 475);
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalGLAcctRec>(Connection);
    // The base class works through this plain pointer, while m_dm keeps the ownership.
    LocalRecDM = m_dm.get();
    BtnNew->hide();

    auto *criteria = new QGridLayout;
    ComboGLBranch = new TQLXComboGLBranch(Panel2);
    EditGLNo = new QLineEdit(Panel2);
    // At most eight digits, so the number GLNo reads always fits an int.
    EditGLNo->setValidator(new QIntValidator(0, 99999999, EditGLNo));
    ComboPosted = new QComboBox(Panel2);
    ComboPosted->addItems({tr("All"), tr("Unposted"), tr("Posted")});
    ComboCleared = new QComboBox(Panel2);
    ComboCleared->addItems({tr("All"), tr("Cleared"), tr("Not Cleared")});
    // The combo indexes go to the query as they are (0 all, 1 cleared, 2 not cleared), so the
    // order of the items must not change. The window starts on the lines still to be cleared.
    ComboCleared->setCurrentIndex(2);
    EditDateFrom = new TDateEdit(Panel2);
    EditDateTo = new TDateEdit(Panel2);
    criteria->addWidget(new QLabel(tr("G/L Branch"), Panel2), 0, 0);
    criteria->addWidget(ComboGLBranch, 0, 1);
    criteria->addWidget(new QLabel(tr("G/L &Acct"), Panel2), 0, 2);
    criteria->addWidget(EditGLNo, 0, 3);
    criteria->addWidget(new QLabel(tr("Posted Status"), Panel2), 1, 0);
    criteria->addWidget(ComboPosted, 1, 1);
    criteria->addWidget(new QLabel(tr("Cleared Status"), Panel2), 1, 2);
    criteria->addWidget(ComboCleared, 1, 3);
    criteria->addWidget(new QLabel(tr("Act&ivity Date"), Panel2), 2, 0);
    criteria->addWidget(EditDateFrom, 2, 1);
    criteria->addWidget(new QLabel(tr("To"), Panel2), 2, 2);
    criteria->addWidget(EditDateTo, 2, 3);
    EditClearedDebits = new TDecimalEdit(Panel2);
    EditClearedCredits = new TDecimalEdit(Panel2);
    for (TDecimalEdit *e : {EditClearedDebits, EditClearedCredits}) {
        e->SetDecimals(2);
        e->setReadOnly(true);
    }
    ComboGLAcctGroup = new TQLXComboNumCDS(Panel2);
    ComboGLAcctGroup->SetItemDescription(tr("G/L Account Group"));
    ComboGLBranchGroup = new TQLXComboNumCDS(Panel2);
    ComboGLBranchGroup->SetItemDescription(tr("G/L Branch Group"));
    for (TQLXComboNumCDS *c : {ComboGLAcctGroup, ComboGLBranchGroup})
        c->SetAllowBlank(true);
    // Without the global data module both group combos stay without a dataset, and GroupNo then
    // answers -1 for them.
    if (TdmLocalGlobal *global = TdmLocalGlobal::Instance()) {
        ComboGLAcctGroup->SetDataset(&global->GLAcctGroupCDS());
        ComboGLBranchGroup->SetDataset(&global->GLBranchGroupCDS());
    }
    for (TQLXComboNumCDS *c : {ComboGLAcctGroup, ComboGLBranchGroup})
        if (c->Dataset())
            c->SetValue(-1);
    criteria->addWidget(new QLabel(tr("G/L Account Group"), Panel2), 0, 4);
    criteria->addWidget(ComboGLAcctGroup, 0, 5);
    criteria->addWidget(new QLabel(tr("G/L Branch Group"), Panel2), 1, 4);
    criteria->addWidget(ComboGLBranchGroup, 1, 5);
    criteria->addWidget(new QLabel(tr("Cleared Debits"), Panel2), 3, 0);
    criteria->addWidget(EditClearedDebits, 3, 1);
    criteria->addWidget(new QLabel(tr("Cleared Credits"), Panel2), 3, 2);
    criteria->addWidget(EditClearedCredits, 3, 3);
    // The cast is unchecked: a layout already on Panel2 has to be a box layout. Index 0 puts the
    // criteria ahead of what it holds.
    if (Panel2->layout())
        static_cast<QBoxLayout *>(Panel2->layout())->insertLayout(0, criteria);
    else
        Panel2->setLayout(criteria);

    TCDSListColumns &cols = ListView->QueryColFields();
    cols.Add(tr("GL No"), QStringLiteral("GL_LinkNo"));
    cols.Add(tr("GL Name"), QStringLiteral("GLName"));
    cols.Add(tr("JE Record No"), QStringLiteral("JERecord_LinkNo"));
    cols.Add(tr("GL Branch No"), QStringLiteral("Branch_LinkNo"));
    AddMoneyColumn(tr("Debit Amount"), QStringLiteral("debitAmount"));
    AddMoneyColumn(tr("Credit Amount"), QStringLiteral("creditAmount"));
    AddMoneyColumn(tr("Amount"), QStringLiteral("amount"));
    cols.Add(tr("Remarks"), QStringLiteral("remarks"));
    cols.Add(tr("JE Remarks"), QStringLiteral("JERemarks"));
    cols.Add(tr("Date Created"), QStringLiteral("creationDate"));
    cols.Add(tr("Date Posted"), QStringLiteral("postDate"));
    cols.Add(tr("PaymentRemarks"), QStringLiteral("paymentRemarks"));
    // The text is worked out through IsCleared instead of being read from the field: "Cleared" or
    // nothing.
    cols.Add(tr("Status"), QStringLiteral("cleared")).OnGetText =
        [this](TCDSListView &, TCDSListColumn &, QString &T, int) { T = IsCleared() ? tr("Cleared") : QString(); };
    ListView->SetDataset(m_dm->MainQueryDataset());
    // The names the user's saved criteria are kept under.
    const struct
    {
        const char *Name;
        QWidget *Control;
    } named[] = {{"ComboGLBranch", ComboGLBranch},       {"EditGLNo", EditGLNo},
                 {"ComboGLAcctGroup", ComboGLAcctGroup}, {"ComboGLBranchGroup", ComboGLBranchGroup},
                 {"ComboPosted", ComboPosted},           {"ComboCleared", ComboCleared},
                 {"EditDateFrom", EditDateFrom},         {"EditDateTo", EditDateTo}};
    // A changed name no longer matches the criteria saved under the old one.
    for (const auto &n : named)
        n.Control->setObjectName(QString::fromLatin1(n.Name));
    connect(BtnOk, &QPushButton::clicked, this, &TfmGLAcctRecDlg::BtnOkClick);
    connect(BtnEdit, &QPushButton::clicked, this, &TfmGLAcctRecDlg::BtnEditClick);
}

TfmGLAcctRecDlg::~TfmGLAcctRecDlg() = default;

int TfmGLAcctRecDlg::GLNo() const
{
    // An empty box gives 0, since toInt returns 0 for text that is no number.
    return EditGLNo->text().trimmed().toInt();
}

void TfmGLAcctRecDlg::FormShow()
{
    // The outcome of Run is not looked at, so the base FormShow follows even when Reset is
    // reported as failed.
    ControlErrors::Run(this, [this] { Reset(true); });
    TfmBaseReconciliationDlg::FormShow();
}

int TfmGLAcctRecDlg::GroupNo(TQLXComboNumCDS *Combo)
{
    return Combo->Dataset() ? int(Combo->Value()) : -1;
}

void TfmGLAcctRecDlg::SetQueryParams(TParams &Params)
{
    // RefreshAll passes the same eight criteria in the same order; a criterion added here is
    // needed there too.
    TDMLocalGLAcctRec::SetParams(Params, GLNo(), GroupNo(ComboGLAcctGroup), int(ComboGLBranch->GLBranchNo()),
                                 GroupNo(ComboGLBranchGroup), ComboPosted->currentIndex(),
                                 ComboCleared->currentIndex(), DateOf(EditDateFrom), DateOf(EditDateTo));
}

bool TfmGLAcctRecDlg::IsCleared()
{
    return m_dm->IsCleared();
}

void TfmGLAcctRecDlg::InvertRecord()
{
    m_dm->InvertRecord();
    // Validate relies on the total boxes, so they are recalculated as soon as the tick changes.
    UpdateBalances();
    // There is now something to save; SaveChanges turns Apply off again once the updates are
    // through.
    BtnOk->setEnabled(true);
    BtnApply->setEnabled(true);
}

void TfmGLAcctRecDlg::UpdateBalances()
{
    qint64 debits = 0, credits = 0;
    m_dm->CalculateTotals(debits, credits);
    EditClearedDebits->SetValue(debits);
    EditClearedCredits->SetValue(credits);
    // Unequal totals are drawn red.
    const QString style = debits != credits ? QStringLiteral("color: #ff0000;") : QString();
    // Both boxes take the same style: debits of 15000 against credits of 12000 turn both red, and
    // the empty style clears the colour once they agree.
    EditClearedDebits->setStyleSheet(style);
    EditClearedCredits->setStyleSheet(style);
}

bool TfmGLAcctRecDlg::Validate()
{
    if (!TfmBaseReconciliationDlg::Validate())
        return false;
    // Compares what UpdateBalances last wrote into the boxes. Equal totals pass, 0 against 0
    // included.
    if (EditClearedDebits->Value() != EditClearedCredits->Value()) {
        ListView->setFocus();
        // 0 is QDialog::Rejected, so the dialog's result does not read as accepted after the
        // refusal.
        setResult(0);
        throw Exception(QStringLiteral("Cleared Debits and Credits Do Not Match -- Cannot Save"));
    }
    return true;
}

void TfmGLAcctRecDlg::SaveChanges()
{
    // Without an open query there is nothing to validate or apply.
    if (!m_dm->MainQueryDataset()->Active())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor gives the cursor back on every way out, also when Validate or ApplyUpdates
    // throws.
    struct TRestore
    {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    if (!Validate())
        return;
    m_dm->ApplyUpdates(QString());
    // Reached only after ApplyUpdates returns; if it throws, Apply stays enabled and the user can
    // try again.
    BtnApply->setEnabled(false);
}

void TfmGLAcctRecDlg::RefreshAll()
{
    // The criteria are read from the controls at this moment, so one edited since the last search
    // takes effect here.
    m_dm->RefreshAllGLAcctRec(GLNo(), GroupNo(ComboGLAcctGroup), int(ComboGLBranch->GLBranchNo()),
                              GroupNo(ComboGLBranchGroup), ComboPosted->currentIndex(),
                              ComboCleared->currentIndex(), DateOf(EditDateFrom), DateOf(EditDateTo));
    // The reread may return a different number of lines, so the list gets the new count before it
    // is repainted and the totals are recalculated.
    ListView->SetItemCount(m_dm->MainQueryDataset()->RecordCount());
    RepaintList();
    UpdateBalances();
}

void TfmGLAcctRecDlg::BtnOkClick()
{
    // A failed save keeps the window open with the ticks still in place; accept is reached only
    // when Run returns true.
    if (!ControlErrors::Run(this, [this] { SaveChanges(); }))
        return;
    accept();
}

void TfmGLAcctRecDlg::BtnEditClick()
{
    if (ListView->SelCount() != 1)
        return;
    // Record numbers start at 1 and list indexes at 0: the line at index 4 is record 5. The
    // dataset must stand on it before the field is read below.
    ListView->SetCurrentRecNo(ListView->ItemIndex() + 1);
    const qint64 je = m_dm->MainQueryDataset()->FieldByName(QStringLiteral("JERecord_LinkNo"))->AsLargeInt();
    ControlErrors::Run(this, [&] {
        const int result = OpenJE ? OpenJE(je) : TfmJEDlg::ShowJE(true, nullptr, this, je);
        // The entry may have changed the listed lines, so they are read again; any other result
        // leaves the list alone.
        if (result == QDialog::Accepted)
            RefreshAll();
    });
}

// The window opens modeless and without a connection of its own; the arguments passed to the
// action are ignored.
VESKO_REGISTER_SHELL_ACTION(TfmGLAcctRecDlg, QStringLiteral("TfmGLAcctRecDlg"), [](QWidget *Owner, const QVariantMap &) {
    auto *dlg = new TfmGLAcctRecDlg(Owner, false);
    dlg->show();
})

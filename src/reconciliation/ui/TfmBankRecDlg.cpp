/*
 * Lists a bank's payments for a range of clearing dates, lets them be marked cleared or uncleared,
 * and compares the resulting balance with the bank statement. The criteria go into the query
 * through SetQueryParams; AfterQuery then fills the beginning balance and the totals, from which
 * UpdateBalances derives the other figures. The total fields on screen are also the working state:
 * marking a row reads them, adjusts them and writes them back. Rows live in the data module's
 * dataset, shared with the list and the statement wizard. Until a query has run, m_queried keeps
 * OK and Reconcile from doing anything.
 */
#include "reconciliation/ui/TfmBankRecDlg.h"

#include "controls/ControlErrors.h"
#include "controls/FormatCents.h"
#include "controls/ListViewSortSettings.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TShellActions.h"
#include "foundation/money/MoneyMath.h"
#include "framework/client/SessionRoutines.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "payments/ui/TfmPaymentDlg.h"
#include "reconciliation/client/TDMLocalBankRec.h"
#include "reconciliation/reports/TrmBankRecCDS.h"
#include "reconciliation/ui/TfmBankRecFromFileDlg.h"
#include "reporting/reports/PrintCDSListView.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
QString Text(TField *F)
{
    return F->IsNull() ? QString() : F->AsString();
}
} // namespace

TfmBankRecDlg::TfmBankRecDlg(QWidget *Owner, bool Modal, TDMAppServerClient *Connection)
    : TfmBaseReconciliationDlg(Owner, Modal)
{
    setWindowTitle(tr("Bank Reconciliation"));
    KeyName = QStringLiteral("BankRec");
    BatchId = 18;
    CheckBoxContinue->setText(tr("&Continue entering Bank Reconciliations"));
    // The pointer kept here owns the data module; LocalRecDM gives the base class access to the
    // same object without owning it.
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalBankRec>(Connection);
    LocalRecDM = m_dm.get();

    auto *criteria = new QGridLayout;
    ComboBankNo = new TQLXComboBank(Panel2);
    EditDateFrom = new TDateEdit(Panel2);
    EditDateTo = new TDateEdit(Panel2);
    EditDateFrom->SetToDateControl(EditDateTo);
    EditStmtEndingBalance = MoneyEdit(Panel2, false);
    // The variance follows the statement's balance as it is typed.
    connect(EditStmtEndingBalance, &TBaseEdit::OnValueChanged, this, [this] { UpdateBalances(); });
    criteria->addWidget(new QLabel(tr("Bank Acct"), Panel2), 0, 0);
    criteria->addWidget(ComboBankNo, 0, 1, 1, 3);
    criteria->addWidget(new QLabel(tr("Clearing Date From"), Panel2), 1, 0);
    criteria->addWidget(EditDateFrom, 1, 1);
    criteria->addWidget(new QLabel(tr("To"), Panel2), 1, 2);
    criteria->addWidget(EditDateTo, 1, 3);
    criteria->addWidget(new QLabel(tr("Stmt. Ending Balance"), Panel2), 2, 0);
    criteria->addWidget(EditStmtEndingBalance, 2, 1);

    auto *balances = new QGridLayout;
    EditBeginningBalance = MoneyEdit(Panel2, true);
    EditDeposit = MoneyEdit(Panel2, true);
    EditWithdrawal = MoneyEdit(Panel2, true);
    EditEndingBalance = MoneyEdit(Panel2, true);
    EditVariance = MoneyEdit(Panel2, true);
    EditUnclearedDeposit = MoneyEdit(Panel2, true);
    EditUnclearedWithdrawal = MoneyEdit(Panel2, true);
    EditUnclearedEndingBalance = MoneyEdit(Panel2, true);
    // Column is the caption's place in the grid and the edit goes one to the right, so the
    // uncleared captions in column 2 have their edits in column 3, under the heading placed there.
    const struct
    {
        const char *Caption;
        TDecimalEdit *Edit;
        int Row, Column;
    } fields[] = {{"Beginning Balance", EditBeginningBalance, 0, 0},
                  {"Deposits", EditDeposit, 1, 0},
                  {"Withdrawals/%STRCHECKS%", EditWithdrawal, 2, 0},
                  {"Ending Balance", EditEndingBalance, 3, 0},
                  {"Variance", EditVariance, 4, 0},
                  {"Deposits", EditUnclearedDeposit, 1, 2},
                  {"Withdrawals/%STRCHECKS%", EditUnclearedWithdrawal, 2, 2},
                  {"Book Balance", EditUnclearedEndingBalance, 3, 2}};
    balances->addWidget(new QLabel(tr("Uncleared Totals"), Panel2), 0, 3);
    for (const auto &f : fields) {
        balances->addWidget(new QLabel(tr(f.Caption), Panel2), f.Row, f.Column);
        balances->addWidget(f.Edit, f.Row, f.Column + 1);
    }
    // The cast is unchecked, so the base class must have given Panel2 a horizontal layout.
    // Inserting at 0 and 1 puts the criteria first and the balances second, ahead of whatever the
    // layout already holds.
    auto *row = static_cast<QHBoxLayout *>(Panel2->layout());
    row->insertLayout(0, criteria);
    row->insertLayout(1, balances);

    BtnReconcile = new QPushButton(tr("Reconcile"), ScrollBox1);
    // The position counts the items the base class has already put into this vertical layout, so a
    // change there moves this button.
    static_cast<QVBoxLayout *>(ScrollBox1->layout())->insertWidget(6, BtnReconcile);
    // The statement is matched against a queried list.
    BtnReconcile->setEnabled(false);

    // The order of these definitions matters: SortByColumn addresses the columns by their number,
    // so adding or moving one here means changing the numbers there. The text callbacks read the
    // dataset's current record and therefore depend on it standing on the row being drawn.
    TCDSListColumns &cols = ListView->QueryColFields();
    cols.Add(tr("Code"), QStringLiteral("CodeNo")).OnGetText = [this](TCDSListView &, TCDSListColumn &, QString &T, int) {
        TField *f = m_dm->MainQueryDataset()->FieldByName(QStringLiteral("CodeNo"));
        T = f->IsNull() ? QString() : CodeLabel(f->AsInteger());
    };
    cols.Add(tr("%STRCHECK% No"), QStringLiteral("CheckNo")).OnGetText =
        [this](TCDSListView &, TCDSListColumn &, QString &T, int) {
            TClientDataSet &d = *m_dm->MainQueryDataset();
            TField *check = d.FieldByName(QStringLiteral("CheckNo"));
            // A missing or zero check number gives way to CkCCNo, so the cell shows 0 for no
            // payment.
            T = check->IsNull() || check->AsInteger() == 0 ? Text(d.FieldByName(QStringLiteral("CkCCNo")))
                                                            : check->AsString();
        };
    cols.Add(tr("Date"), QStringLiteral("PaymentDate"));
    AddMoneyColumn(tr("Amount"), QStringLiteral("Amount"));
    cols.Add(tr("Payee"), QStringLiteral("PayeeName")).OnGetText = [this](TCDSListView &, TCDSListColumn &, QString &T,
                                                                         int) {
        TClientDataSet &d = *m_dm->MainQueryDataset();
        // The first name that is not empty wins, in this order; when all three are empty the cell
        // stays blank.
        for (const char *name : {"PayeeName", "ProfilePayeeName", "Name"}) {
            T = Text(d.FieldByName(QString::fromLatin1(name)));
            if (!T.isEmpty())
                return;
        }
    };
    cols.Add(tr("Remarks"), QStringLiteral("Remarks"));
    cols.Add(tr("Status"), QStringLiteral("DateCleared")).OnGetText =
        [this](TCDSListView &, TCDSListColumn &, QString &T, int) { T = IsCleared() ? tr("Cleared") : QString(); };
    cols.Add(tr("Date Cleared"), QStringLiteral("DateCleared"));
    cols.Add(tr("CodeNo"), QStringLiteral("CodeNo"));
    cols.Add(tr("PaymentNo"), QStringLiteral("PaymentNo"));
    ListView->SetDataset(m_dm->MainQueryDataset());
    // The user's saved order, else the order of the Code column; a header
    // click gives the column's fixed order.
    ListViewSortSettings::LoadListViewSortSettings(*ListView, SortKey());
    // Column numbers in SortBy start at 1, so a 0 in the first level means that no order was
    // loaded.
    if (ListView->SortBy[0] == 0)
        SortByColumn(0);
    // The list's own reaction to header clicks has to be removed first, or it would sort as well
    // and compete with the fixed orders. The clicked section is translated to the column's tag,
    // which is what SortByColumn expects.
    disconnect(ListView->header(), &QHeaderView::sectionClicked, ListView, nullptr);
    connect(ListView->header(), &QHeaderView::sectionClicked, this,
            [this](int Column) { SortByColumn(ListView->ColumnTag(Column)); });

    EditDateFrom->SetValue(QDate::currentDate());
    EditDateTo->SetValue(QDate::currentDate());
    ComboBankNo->SetBankNo(SessionRoutines::GetDefaultBankNo(1));

    // The names the user's saved criteria are kept under.
    ComboBankNo->setObjectName(QStringLiteral("ComboBankNo"));
    EditDateFrom->setObjectName(QStringLiteral("EditDateFrom"));
    EditDateTo->setObjectName(QStringLiteral("EditDateTo"));
    connect(BtnOk, &QPushButton::clicked, this, &TfmBankRecDlg::BtnOkClick);
    connect(BtnNew, &QPushButton::clicked, this, &TfmBankRecDlg::BtnNewClick);
    connect(BtnEdit, &QPushButton::clicked, this, &TfmBankRecDlg::BtnEditClick);
    connect(BtnReconcile, &QPushButton::clicked, this, &TfmBankRecDlg::BtnReconcileClick);
    ComboBankNo->setFocus();
}

// Members are destroyed before the base class destructor, where Qt deletes child windows. A wizard
// left to that step could outlive the dataset it was given. Deleting a null pointer does nothing,
// so a wizard that was never opened needs no test.
TfmBankRecDlg::~TfmBankRecDlg()
{
    // The wizard works on this window's rows: it goes first.
    delete BankRecFromFileDlg.data();
}

QString TfmBankRecDlg::SortKey() const
{
    return ColumnsKey() + QStringLiteral("\\Sort");
}

// Tag counts from 0 and the sort levels from 1. A click on Amount has tag 3 and gives the levels
// 4, 1, 2, 3, 10: amount first, then code, check number, date and payment number to settle ties.
// Levels that are not named stay 0.
void TfmBankRecDlg::SortByColumn(int Tag)
{
    // Column numbers (1-based) of Code, Check No, Date and PaymentNo.
    constexpr int Code = 1, Check = 2, Date = 3, Payment = 10;
    std::array<int, TCDSListView::MaxSortLevels> levels{};
    switch (Tag + 1) {
    case Check:
        levels = {Check, Date, Payment};
        break;
    case Date:
        levels = {Date, Payment};
        break;
    case 4: // Amount
    case 5: // Payee
    case 6: // Remarks
    case 7: // Status
    case 8: // Date Cleared
        levels = {Tag + 1, Code, Check, Date, Payment};
        break;
    case 9: // CodeNo
        levels = {9, Check, Date, Payment};
        break;
    // A click on PaymentNo ends here too, so it gives the same order as Code, with the payment
    // number only as the last level.
    default: // Code, PaymentNo
        levels = {Code, Check, Date, Payment};
    }
    ListView->SortBy = levels;
    ListView->SortCDS();
    RepaintList();
}

// Codes run from 1 to 7 and the list from 0, so 5 gives the fifth label, "Check". Any other code
// gives an empty text.
QString TfmBankRecDlg::CodeLabel(int CodeNo)
{
    static const QStringList labels{tr("Deposit"), tr("EFT Dep"),    tr("EFT W/D"), tr("Withdrawal"),
                                    tr("Check"),   tr("ACH Dep"),    tr("ACH W/D")};
    return CodeNo >= 1 && CodeNo <= 7 ? labels.at(CodeNo - 1) : QString();
}

void TfmBankRecDlg::FormShow()
{
    ControlErrors::Run(this, [this] { Reset(true); });
    TfmBaseReconciliationDlg::FormShow();
}

// The SelectedBank hook, when set, takes the place of the combo box for the query, the starting
// balance and new payments alike; the printed subtitle still shows the combo box's text.
qint32 TfmBankRecDlg::BankNo() const
{
    return SelectedBank ? SelectedBank() : qint32(ComboBankNo->BankNo());
}

// An empty or invalid date leaves its parameters untouched. The end date is needed under two
// names, so both must be set together.
void TfmBankRecDlg::SetQueryParams(TParams &Params)
{
    const QDateTime from = DateOf(EditDateFrom), to = DateOf(EditDateTo);
    if (from.isValid())
        Params.ParamByName(QStringLiteral("DateCleared1")).SetAsDateTime(from);
    if (to.isValid()) {
        Params.ParamByName(QStringLiteral("DateCleared2")).SetAsDateTime(to);
        Params.ParamByName(QStringLiteral("DateCleared3")).SetAsDateTime(to);
    }
    Params.ParamByName(QStringLiteral("Bank_LinkNo")).SetAsInteger(BankNo());
}

void TfmBankRecDlg::SetTotals(qint64 Deposits, qint64 UnclearedDeposits, qint64 Withdrawals,
                              qint64 UnclearedWithdrawals)
{
    EditDeposit->SetValue(Deposits);
    EditUnclearedDeposit->SetValue(UnclearedDeposits);
    EditWithdrawal->SetValue(Withdrawals);
    EditUnclearedWithdrawal->SetValue(UnclearedWithdrawals);
}

// Also run after a refresh and after a new payment, not just after a query. UpdateBalances comes
// last because it calculates from the fields filled before it.
void TfmBankRecDlg::AfterQuery()
{
    TfmBaseReconciliationDlg::AfterQuery();
    m_queried = true;
    BtnReconcile->setEnabled(true);
    EditBeginningBalance->SetValue(m_dm->GetStartingBalance(DateOf(EditDateFrom), BankNo()));
    qint64 d = 0, ud = 0, w = 0, uw = 0;
    m_dm->CalculateTotals(d, ud, w, uw);
    SetTotals(d, ud, w, uw);
    UpdateBalances();
}

// Withdrawals are added, so their totals must carry a minus sign to lower the balance. With a
// beginning balance of 1000.00, deposits of 500.00 and withdrawals of -200.00, the ending balance
// is 1300.00. Uncleared items of 100.00 and -50.00 bring the book balance to 1350.00, and a
// statement balance of 1290.00 leaves a variance of 10.00.
void TfmBankRecDlg::UpdateBalances()
{
    using namespace Money;
    const qint64 ending = Add(Add(EditBeginningBalance->Value(), EditDeposit->Value()), EditWithdrawal->Value());
    EditEndingBalance->SetValue(ending);
    EditUnclearedEndingBalance->SetValue(
        Add(Add(ending, EditUnclearedDeposit->Value()), EditUnclearedWithdrawal->Value()));
    EditVariance->SetValue(Subtract(ending, EditStmtEndingBalance->Value()));
}

// A payment counts as cleared exactly when its DateCleared is filled; this looks at the dataset's
// current record, so position it first.
bool TfmBankRecDlg::IsCleared()
{
    return !m_dm->MainQueryDataset()->FieldByName(QStringLiteral("DateCleared"))->IsNull();
}

// Switches the mark of the current record, using the end date of the range. The totals are passed
// through the data module instead of being summed again over the list. The balances are not
// recalculated here, so the caller has to follow up with UpdateBalances, as FindPayment does.
void TfmBankRecDlg::InvertRecord()
{
    qint64 d = EditDeposit->Value(), ud = EditUnclearedDeposit->Value(), w = EditWithdrawal->Value(),
           uw = EditUnclearedWithdrawal->Value();
    m_dm->InvertRecord(DateOf(EditDateTo), d, ud, w, uw);
    SetTotals(d, ud, w, uw);
    BtnOk->setEnabled(true);
    BtnApply->setEnabled(true);
}

// Marking a row changes DateCleared. When the list is ordered by that field first, the row can
// move, and the one after it is no longer the row the user saw below it.
bool TfmBankRecDlg::SelectNextOk()
{
    return !m_dm->MainQueryDataset()->IndexFieldNames().toUpper().startsWith(QLatin1String("DATECLEARED"));
}

void TfmBankRecDlg::SaveChanges()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on every way out, including the early return and an exception.
    struct TRestore
    {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    int cleared = 0, uncleared = 0;
    m_dm->GetClearedCount(cleared, uncleared);
    // The question is skipped when no mark has changed, but the updates are still applied.
    if (cleared != 0 || uncleared != 0) {
        const QString question = tr("%1 Payment(s) Will Be Marked Cleared and %2 Will Be Marked Uncleared. Continue?")
                                     .arg(cleared)
                                     .arg(uncleared);
        const bool yes = AskYesNo ? AskYesNo(question)
                                  : QMessageBox::question(this, windowTitle(), question) == QMessageBox::Yes;
        if (!yes) {
            // BtnOkClick learns from the result whether the save went through, so a declined
            // question must reset it; a leftover Accepted would let the window close.
            setResult(0);
            return;
        }
    }
    m_dm->ApplyUpdates(QStringLiteral("Bank Rec"));
    setResult(QDialog::Accepted);
}

// Recalculates first, so that the question is based on the statement balance now in the field.
// Only an exact 0 passes without asking. In the message box No is the default button, so pressing
// Enter does not finish the reconciliation.
bool TfmBankRecDlg::AcceptVariance()
{
    UpdateBalances();
    const qint64 variance = EditVariance->Value();
    if (variance == 0)
        return true;
    const QString question =
        tr("The Variance Is %1, Not 0.00 -- The Statement Does Not Reconcile. Finish This Reconciliation Anyway?")
            .arg(FormatCents(variance));
    return AskYesNo ? AskYesNo(question)
                    : QMessageBox::warning(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                                           QMessageBox::No) == QMessageBox::Yes;
}

void TfmBankRecDlg::BtnOkClick()
{
    if (!m_queried)
        return;
    // Finishing leaves the statement behind: a variance is worth a second look first.
    if (!AcceptVariance()) {
        setResult(0);
        return;
    }
    SaveChanges();
    if (result() != QDialog::Accepted)
        return;
    // The window stays open for the next statement. Clearing m_queried locks OK and Reconcile
    // again until a new query has run, and the wizard is closed because the rows it was matching
    // are gone.
    if (CheckBoxContinue->isChecked()) {
        m_dm->MainQueryDataset()->Close();
        EditStmtEndingBalance->SetValue(0);
        EmptyList();
        m_queried = false;
        BtnReconcile->setEnabled(false);
        if (BankRecFromFileDlg)
            BankRecFromFileDlg->close();
        return;
    }
    accept();
}

void TfmBankRecDlg::RefreshAll()
{
    m_dm->RefreshAll(DateOf(EditDateFrom), DateOf(EditDateTo), BankNo());
    // Reading again can change the number of rows, so the list is told the new count before it is
    // repainted.
    ListView->SetItemCount(m_dm->MainQueryDataset()->RecordCount());
    RepaintList();
    AfterQuery();
}

// Looks for the payment from the first row on and selects it. With ClearItem it is also marked
// cleared, but one that is cleared already is left alone, since InvertRecord would take its mark
// away. When nothing is found the result is false and the earlier selection is gone.
bool TfmBankRecDlg::FindPayment(qint64 PaymentNo, bool ClearItem)
{
    ListView->clearSelection();
    TClientDataSet &rows = *m_dm->MainQueryDataset();
    int found = -1;
    ListView->DisableControls();
    int i = 0;
    for (rows.First(); !rows.Eof(); rows.Next(), ++i)
        if (rows.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt() == PaymentNo) {
            found = i;
            break;
        }
    ListView->EnableControls();
    if (found < 0)
        return false;
    ListView->SelectRow(found);
    if (ClearItem) {
        // Rows count from 0 and record numbers from 1: a match in the third row has found 2 and
        // record number 3. The record must be current before IsCleared and InvertRecord work on
        // it.
        ListView->SetCurrentRecNo(found + 1);
        if (!IsCleared()) {
            InvertRecord();
            RepaintList();
            UpdateBalances();
        }
    }
    return true;
}

// One wizard is kept and reused. A hidden one starts again at its first page, while one still open
// is only brought to the front, on the page it was showing.
void TfmBankRecDlg::BtnReconcileClick()
{
    if (!m_queried)
        return;
    if (!BankRecFromFileDlg)
        BankRecFromFileDlg = new TfmBankRecFromFileDlg(this, m_dm->MainQueryDataset());
    else if (BankRecFromFileDlg->isHidden())
        BankRecFromFileDlg->ShowFirstPage();
    BankRecFromFileDlg->show();
    BankRecFromFileDlg->raise();
}

QString TfmBankRecDlg::PrintSubTitle() const
{
    // Both values go into a single arg call, so a bank name that happens to contain "%2" is not
    // itself replaced by the dates.
    return tr("Bank: %1, Date Cleared: %2")
        .arg(ComboBankNo->currentText(), EditDateFrom->text() + QStringLiteral(" - ") + EditDateTo->text());
}

// The report takes its three balances from the fields on screen, so marks not saved yet are
// included. Kind is cast without a check and must be a valid TReportOutputFormat value.
void TfmBankRecDlg::PrintList(int Kind)
{
    TrmBankRecCDS report(false);
    report.BeginBal = EditBeginningBalance->Value();
    report.Deposits = EditDeposit->Value();
    report.Withdrawals = EditWithdrawal->Value();
    report.Orientation = TPrinterOrientation::poLandscape;
    PrintCDSListView(ListView, windowTitle(), PrintSubTitle(), QDateTime(), DateOf(EditDateTo), false, this, &report,
                     nullptr, static_cast<TReportOutputFormat>(Kind));
}

void TfmBankRecDlg::BtnNewClick()
{
    ControlErrors::Run(this, [this] {
        // A payment to the bank, both paid out by check, no payee or amount yet.
        const qint64 paymentNo =
            EnterNewPayment ? EnterNewPayment(BankNo())
                            : TfmPaymentDlg::NewPayment(2, BankNo(), 2, 1, QDate::currentDate(), false, -1, 0, false,
                                                        false, true, 0, 0, 0, -1, nullptr, nullptr, this);
        // A number of 0 or less means that no payment was entered. Without a queried list there
        // are no rows to add it to.
        if (paymentNo <= 0 || !m_queried)
            return;
        if (!m_dm->AddPayment(paymentNo, DateOf(EditDateFrom), DateOf(EditDateTo), BankNo()))
            return;
        // The list must know the new row count before the payment's row can be selected.
        // FindPayment is called without clearing, so the new payment is only shown, not marked.
        ListView->SetItemCount(m_dm->MainQueryDataset()->RecordCount());
        ListViewSelectItem();
        FindPayment(paymentNo, false);
        AfterQuery();
    });
}

void TfmBankRecDlg::BtnEditClick()
{
    if (ListView->SelCount() != 1)
        return;
    // ItemIndex counts from 0, record numbers from 1. The payment number is read before the window
    // opens, so the later steps do not depend on which record is current by then.
    ListView->SetCurrentRecNo(ListView->ItemIndex() + 1);
    const qint64 paymentNo = m_dm->MainQueryDataset()->FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt();
    ControlErrors::Run(this, [&] {
        const int result =
            EditPayment ? EditPayment(paymentNo) : TfmPaymentDlg::ShowPayment(paymentNo, this, true, true);
        if (result != QDialog::Accepted)
            return;
        // Saved: that payment is read again, its mark kept.
        m_dm->UpdatePayment(paymentNo, DateOf(EditDateFrom), DateOf(EditDateTo), BankNo());
        ListView->SetItemCount(m_dm->MainQueryDataset()->RecordCount());
        RepaintList();
        // The edit may have changed the amount, so the totals are summed afresh instead of
        // adjusted. Unlike BtnNewClick, this does not fetch the beginning balance again.
        qint64 d = 0, ud = 0, w = 0, uw = 0;
        m_dm->CalculateTotals(d, ud, w, uw);
        SetTotals(d, ud, w, uw);
        UpdateBalances();
    });
}

// Opens the window modeless: show returns at once, so the dialog has to live on the heap. The
// action's parameters are not used.
VESKO_REGISTER_SHELL_ACTION(TfmBankRecDlg, QStringLiteral("TfmBankRecDlg"), [](QWidget *Owner, const QVariantMap &) {
    auto *dlg = new TfmBankRecDlg(Owner, false);
    dlg->show();
})

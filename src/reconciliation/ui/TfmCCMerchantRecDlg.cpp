/*
 * Lists credit card payments, lets the user mark them cleared or charge them, and compares the
 * totals with a statement balance. The criteria become query parameters, and the rows live in the
 * module's main dataset, whose current record the status and amount helpers read, so a loop has to
 * position the dataset first. New totals go through Refill and then UpdateBalances. OK saves the
 * marks, builds a receipt from the cleared rows, and only then closes the dataset or the window.
 * Function hooks, where set, replace the message boxes, payment windows and settings.
 */
#include "reconciliation/ui/TfmCCMerchantRecDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TShellActions.h"
#include "controls/TVKComboCheckList.h"
#include "foundation/money/MoneyMath.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TSessionValues.h"
#include "payments/ui/TfmPaymentDlg.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reconciliation/client/TCCMerchantChargeRun.h"
#include "reconciliation/client/TDMLocalCCMerchantRec.h"
#include "reconciliation/reports/TrmCCMerchantRecCDS.h"
#include "reconciliation/ui/TfmCCMerchProcessingStatusDlg.h"
#include "reporting/reports/PrintCDSListView.h"
#include "setup/client/TDMLocalGLSetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
// The G/L setup numbers of the merchant settlement's accounts.
constexpr int kReceivables = 6, kGSTPayable = 8, kFee = 11, kDiscount = 12;

// The hourglass for the length of a scope.
struct THourglass
{
    // Qt keeps override cursors on a stack, so each scope has to pop exactly the one it pushed;
    // the destructor does so on an early return or exception too.
    THourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~THourglass() { QApplication::restoreOverrideCursor(); }
};
} // namespace

TfmCCMerchantRecDlg::TfmCCMerchantRecDlg(QWidget *Owner, bool Modal, TDMAppServerClient *Connection)
    : TfmBaseReconciliationDlg(Owner, Modal), m_connection(Connection)
{
    setWindowTitle(tr("CC Merchant Reconciliation"));
    KeyName = QStringLiteral("CCMerchRec");
    BatchId = 19;
    CheckBoxContinue->setText(tr("&Continue entering CC Merchant Reconciliations"));
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalCCMerchantRec>(Connection);
    // The base window works through this plain pointer while m_dm keeps the ownership, so it is
    // valid only as long as m_dm holds the module.
    LocalRecDM = m_dm.get();
    // The order is part of the data: the Travel Category column shows entry n - 1 for a stored
    // number n, so 1 gives Air and 10 gives Other.
    m_travelCategories = {tr("Air"),       tr("Hotel"),          tr("Car"),       tr("Cruise"),   tr("Tour"),
                          tr("Rail"),      tr("Transportation"), tr("Insurance"), tr("Serv Fee"), tr("Other")};

    auto *criteria = new QGridLayout;
    ComboBoxCC = new TVKComboCheckList(Panel2);
    // The seven entries have to keep step with the seven codes "0,1,2,3,4,5,9" in SetQueryParams;
    // Other, the seventh, goes with 9 and not 6.
    ComboBoxCC->SetItems({tr("American Express"), tr("Diners Club"), tr("Discover"), tr("Mastercard"), tr("Visa"),
                          tr("UATP"), tr("Other")});
    ComboBoxCC->SetShowNone(true);
    ComboBoxCC->SetAllChecked(true);
    ComboBankNo = new TQLXComboBank(Panel2);
    DateClearedFrom = new TDateEdit(Panel2);
    DateClearedTo = new TDateEdit(Panel2);
    DateClearedFrom->SetToDateControl(DateClearedTo);
    EditStmtBalance = MoneyEdit(Panel2, false);
    EditBranch = new TQLXComboBranch(Panel2);
    EditBranch->SetAllowBlank(true);
    // SetQueryParams sends a branch only when its number is above 0, so -1 starts the window with
    // all branches.
    EditBranch->SetBranchNo(-1);
    ComboBoxProcessorType = new QComboBox(Panel2);
    // The position itself is sent as ProcessorType, so Echo is 1 and Caledon 8, while All at 0
    // sends nothing. Inserting or reordering an entry changes what the query asks for.
    ComboBoxProcessorType->addItems({tr("All"), tr("Echo"), tr("TicketMaster"), tr("PRI"), tr("Pinnacle"),
                                     tr("Card Services Intl"), tr("Pinnacle PPS"), tr("NTC"), tr("Caledon")});
    EditMaxChargeAmt = MoneyEdit(Panel2, false);
    // Blank means no limit. The text is what SetQueryParams tests, so a typed 0 would be sent as a
    // limit of 0.
    EditMaxChargeAmt->clear();
    ClearedStatus = new QComboBox(Panel2);
    ClearedStatus->addItems({tr("All"), tr("Cleared"), tr("Not Cleared")});
    // Starts on Not Cleared, which sends Cleared as false, so the first query brings the items
    // still to be ticked off.
    ClearedStatus->setCurrentIndex(2);
    PaymentDateFrom = new TDateEdit(Panel2);
    PaymentDateTo = new TDateEdit(Panel2);
    PaymentDateFrom->SetToDateControl(PaymentDateTo);
    // Column is the label's place and the edit goes one to its right. The first Clearing Date pair
    // takes columns 0 and 1, so its To pair starts at 2; the right half starts at 4.
    const struct
    {
        const char *Caption;
        QWidget *Edit;
        int Row, Column;
    } fields[] = {{"Included CC", ComboBoxCC, 0, 0},          {"Bank Acct", ComboBankNo, 1, 0},
                  {"Clearing Date", DateClearedFrom, 2, 0},   {"To", DateClearedTo, 2, 2},
                  {"Stmt. Balance", EditStmtBalance, 3, 0},   {"&Branch", EditBranch, 4, 0},
                  {"CC Processor", ComboBoxProcessorType, 0, 4}, {"Max Charge Amt", EditMaxChargeAmt, 1, 4},
                  {"Cleared Status", ClearedStatus, 2, 4},    {"Payment Date", PaymentDateFrom, 3, 4},
                  {"To", PaymentDateTo, 3, 6}};
    for (const auto &f : fields) {
        criteria->addWidget(new QLabel(tr(f.Caption), Panel2), f.Row, f.Column);
        criteria->addWidget(f.Edit, f.Row, f.Column + 1);
    }
    auto *balances = new QGridLayout;
    EditReceipts = MoneyEdit(Panel2, true);
    EditDisbursements = MoneyEdit(Panel2, true);
    EditBalance = MoneyEdit(Panel2, true);
    EditVariance = MoneyEdit(Panel2, true);
    const struct
    {
        const char *Caption;
        TDecimalEdit *Edit;
    } totals[] = {{"Receipts", EditReceipts},
                  {"Disbursements", EditDisbursements},
                  {"Balance", EditBalance},
                  {"Variance From Statement", EditVariance}};
    int row = 0;
    for (const auto &t : totals) {
        balances->addWidget(new QLabel(tr(t.Caption), Panel2), row, 0);
        balances->addWidget(t.Edit, row++, 1);
    }
    // The cast is unchecked: the base window has to give Panel2 a QHBoxLayout. The same holds for
    // the QVBoxLayout of ScrollBox1 and the QHBoxLayout of Panel1 below.
    auto *top = static_cast<QHBoxLayout *>(Panel2->layout());
    top->insertLayout(0, criteria);
    top->insertLayout(1, balances);
    // Two columns of criteria and the balances take the width of a laptop screen: the query
    // buttons go one under another at the right instead of in a row beside them.
    auto *queryButtons = new QVBoxLayout;
    for (QPushButton *b : {BtnQuery, BtnDefault, BtnColumns}) {
        top->removeWidget(b);
        queryButtons->addWidget(b);
    }
    queryButtons->addStretch();
    top->addLayout(queryButtons);

    BtnProcess = new QToolButton(ScrollBox1);
    BtnProcess->setText(tr("Process"));
    BtnProcess->setToolTip(tr("Process Selected Charges"));
    // The button has no click handler of its own; a press opens the menu at once and the choice
    // there starts the run.
    BtnProcess->setPopupMode(QToolButton::InstantPopup);
    auto *processMenu = new QMenu(BtnProcess);
    processMenu->setObjectName(QStringLiteral("ProcessPopupMenu"));
    AllResults1 = processMenu->addAction(tr("All Items"));
    SelectedResults1 = processMenu->addAction(tr("Selected Items"));
    BtnProcess->setMenu(processMenu);
    // Place 6 counts the items the base window has already put in this column, so a button added
    // or removed there shifts Process.
    static_cast<QVBoxLayout *>(ScrollBox1->layout())->insertWidget(6, BtnProcess);
    // The action passes itself as the sender, because SelectedResults1Click tells the two choices
    // apart by comparing that pointer.
    connect(AllResults1, &QAction::triggered, this, [this] { SelectedResults1Click(AllResults1); });
    connect(SelectedResults1, &QAction::triggered, this, [this] { SelectedResults1Click(SelectedResults1); });

    CCMerchantPaymentCheckBox = new QCheckBox(tr("Enter CC Merchant Receipt"), Panel1);
    CCMerchantPaymentCheckBox->setChecked(true);
    static_cast<QHBoxLayout *>(Panel1->layout())->insertWidget(1, CCMerchantPaymentCheckBox);

    // The column getters keep copies of this lambda after the constructor has returned, so it
    // captures only the window and looks the field up anew on each call.
    auto field = [this](const char *Name) { return m_dm->MainQueryDataset()->FieldByName(QString::fromLatin1(Name)); };
    TCDSListColumns &cols = ListView->QueryColFields();
    cols.Add(tr("Code"), QStringLiteral("CCCode"));
    cols.Add(tr("Credit Card No"), QStringLiteral("CkCCNoMasked"));
    cols.Add(tr("Date"), QStringLiteral("PaymentDate"));
    AddMoneyColumn(tr("Amount"), QStringLiteral("Amount"));
    cols.Add(tr("Payee"), QStringLiteral("Name"));
    cols.Add(tr("Remarks"), QStringLiteral("Remarks"));
    // The text comes from StatusText, but the column stays bound to DateCleared. A click on its
    // header therefore orders by DateCleared, the case SelectNextOk looks for.
    cols.Add(tr("Status"), QStringLiteral("DateCleared")).OnGetText =
        [this](TCDSListView &, TCDSListColumn &, QString &T, int) { T = StatusText(); };
    cols.Add(tr("Branch"), QStringLiteral("branch_linkno"));
    cols.Add(tr("Processor"), QStringLiteral("processortypename"));
    cols.Add(tr("Rate"), QStringLiteral("Rate")).OnGetText = [field](TCDSListView &, TCDSListColumn &, QString &T, int) {
        TField *f = field("Rate");
        T = f->IsNull() ? QString() : FormatCurrency(f->AsLargeInt());
    };
    AddMoneyColumn(tr("TranFee"), QStringLiteral("TranFee"));
    cols.Add(tr("URL"), QStringLiteral("ProcessorTypeURL"));
    cols.Add(tr("Address1"), QStringLiteral("Address1"));
    cols.Add(tr("Address2"), QStringLiteral("Address2"));
    cols.Add(tr("Zip"), QStringLiteral("Zip"));
    cols.Add(tr("Auth Msg"), QStringLiteral("AuthResultMsg"));
    cols.Add(tr("Exp Date"), QStringLiteral("ExpDate"));
    cols.Add(tr("Payment No"), QStringLiteral("paymentno"));
    cols.Add(tr("CC Profile Name"), QStringLiteral("ccp_profilename"));
    cols.Add(tr("Bank Acct"), QStringLiteral("bank_linkno"));
    cols.Add(tr("Invoice Branch"), QStringLiteral("invoicebranch"));
    cols.Add(tr("GL Branch"), QStringLiteral("glbranch_linkno"));
    cols.Add(tr("Passenger Name"), QStringLiteral("PassengerName"));
    cols.Add(tr("Travel Category"), QStringLiteral("TravelCategory_LinkNo")).OnGetText =
        [this, field](TCDSListView &, TCDSListColumn &, QString &T, int) {
            TField *f = field("TravelCategory_LinkNo");
            const int n = f->IsNull() ? 0 : f->AsInteger();
            // Stored numbers count from 1 and the list from 0. A null, which was turned into 0
            // above, and a number past the end both show as empty text.
            T = n > 0 && n <= m_travelCategories.size() ? m_travelCategories.at(n - 1) : QString();
        };
    cols.Add(tr("Ticket/Confirm No"), QStringLiteral("TicketConfirmNo"));
    cols.Add(tr("Vendor"), QStringLiteral("VendorName"));
    cols.Add(tr("Itinerary"), QStringLiteral("Itinerary"));
    cols.Add(tr("PNR Locator"), QStringLiteral("PNRLocator"));
    cols.Add(tr("DepartDate"), QStringLiteral("DepartDate"));
    ListView->SetDataset(m_dm->MainQueryDataset());
    // A header click orders by that column, then by payment.
    disconnect(ListView->header(), &QHeaderView::sectionClicked, ListView, nullptr);
    connect(ListView->header(), &QHeaderView::sectionClicked, this, [this](int Column) {
        // The tag is the column's place in QueryColFields, which need not be its place on screen.
        // A tag out of range or a closed dataset leaves the order alone.
        const int tag = ListView->ColumnTag(Column);
        if (tag < 0 || tag >= ListView->QueryColFields().Count() || !m_dm->MainQueryDataset()->Active())
            return;
        // The payment number breaks ties: ordering by amount gives "Amount;PAYMENTNO", so equal
        // amounts keep a fixed order.
        m_dm->MainQueryDataset()->SetIndexFieldNames(ListView->QueryColFields().Items(tag).FieldName() +
                                                     QStringLiteral(";PAYMENTNO"));
        RepaintList();
    });

    // This date has two uses: it is the criterion the query insists on, and it is the date
    // InvertRecord and the charge run hand on for clearing items.
    DateClearedFrom->SetValue(QDate::currentDate());
    ComboBankNo->SetBankNo(SessionRoutines::GetDefaultBankNo(2));
    ComboBoxCC->setObjectName(QStringLiteral("ComboBoxCC"));
    ComboBankNo->setObjectName(QStringLiteral("ComboBankNo"));
    DateClearedFrom->setObjectName(QStringLiteral("DateClearedFrom"));
    DateClearedTo->setObjectName(QStringLiteral("DateClearedTo"));
    EditBranch->setObjectName(QStringLiteral("EditBranch"));
    ComboBoxProcessorType->setObjectName(QStringLiteral("ComboBoxProcessorType"));
    ClearedStatus->setObjectName(QStringLiteral("ClearedStatus"));
    // The statement balance is typed by the user and not returned by the query, so the variance
    // has to follow each change of the text.
    connect(EditStmtBalance, &TDecimalEdit::textChanged, this, [this] { UpdateBalances(); });
    connect(BtnOk, &QPushButton::clicked, this, &TfmCCMerchantRecDlg::BtnOkClick);
    connect(BtnNew, &QPushButton::clicked, this, &TfmCCMerchantRecDlg::BtnNewClick);
    connect(BtnEdit, &QPushButton::clicked, this, &TfmCCMerchantRecDlg::BtnEditClick);
}

TfmCCMerchantRecDlg::~TfmCCMerchantRecDlg() = default;

bool TfmCCMerchantRecDlg::Ask(const QString &Text)
{
    return AskYesNo ? AskYesNo(Text) : QMessageBox::question(this, windowTitle(), Text) == QMessageBox::Yes;
}

void TfmCCMerchantRecDlg::Tell(const QString &Text)
{
    if (ShowMessage)
        ShowMessage(Text);
    else
        QMessageBox::warning(this, windowTitle(), Text);
}

// Reads the current record and turns null into 0. Callers rely on that: a missing AuthResult
// counts as 0 in MerchantReceipt, and a missing fee adds nothing.
qint64 TfmCCMerchantRecDlg::AmountOf(const char *Field)
{
    TField *f = m_dm->MainQueryDataset()->FieldByName(QString::fromLatin1(Field));
    return f->IsNull() ? 0 : f->AsLargeInt();
}

// The cleared mark is looked at first. An uncleared item with ChargePending 1 shows the unknown
// outcome even if its result is 2, because a possible charge matters more than an earlier
// rejection. A cleared item shows Charged only for result 1; one ticked by hand shows Cleared.
QString TfmCCMerchantRecDlg::StatusText()
{
    const int result = int(AmountOf("AuthResult"));
    if (!IsCleared()) {
        // Sent, and no answer was recorded: it may have been charged.
        if (AmountOf("ChargePending") == 1)
            return tr("Charge Outcome Unknown");
        return result == 2 ? tr("Rejected") : QString();
    }
    return result == 1 ? tr("Charged") : tr("Cleared");
}

bool TfmCCMerchantRecDlg::IsCleared()
{
    return !m_dm->MainQueryDataset()->FieldByName(QStringLiteral("DateCleared"))->IsNull();
}

// A criterion left open sets no parameter at all, instead of a zero or empty one. The starting
// date is checked before any parameter is touched, and the exception for a blank one stops the
// query from being run.
void TfmCCMerchantRecDlg::SetQueryParams(TParams &Params)
{
    const QDateTime from = DateOf(DateClearedFrom);
    if (!from.isValid()) {
        DateClearedFrom->setFocus();
        throw Exception(QStringLiteral("Date Cleared Starting Date Must Be Specified"));
    }
    if (ComboBankNo->BankNo() > 0)
        Params.ParamByName(QStringLiteral("Bank_LinkNo")).SetAsInteger(int(ComboBankNo->BankNo()));
    Params.ParamByName(QStringLiteral("DateCleared1")).SetAsDateTime(from);
    if (DateOf(DateClearedTo).isValid())
        Params.ParamByName(QStringLiteral("DateCleared2")).SetAsDateTime(DateOf(DateClearedTo));
    if (DateOf(PaymentDateFrom).isValid())
        Params.ParamByName(QStringLiteral("PaymentDate1")).SetAsDateTime(DateOf(PaymentDateFrom));
    if (DateOf(PaymentDateTo).isValid())
        Params.ParamByName(QStringLiteral("PaymentDate2")).SetAsDateTime(DateOf(PaymentDateTo));
    if (EditBranch->BranchNo() > 0)
        Params.ParamByName(QStringLiteral("BranchNo")).SetAsInteger(int(EditBranch->BranchNo()));
    if (ComboBoxProcessorType->currentIndex() > 0)
        Params.ParamByName(QStringLiteral("ProcessorType")).SetAsInteger(ComboBoxProcessorType->currentIndex());
    // Nothing checked and everything checked are treated alike: neither sends a card type, so
    // neither narrows the query.
    if (ComboBoxCC->SomethingChecked() && !ComboBoxCC->AllChecked())
        Params.ParamByName(QStringLiteral("CCType"))
            .SetAsString(ComboBoxCC->BuildInCondition(QString(), QStringLiteral("0,1,2,3,4,5,9"), 0, true));
    if (!EditMaxChargeAmt->text().trimmed().isEmpty())
        Params.ParamByName(QStringLiteral("ChargeAmt")).SetAsLargeInt(EditMaxChargeAmt->Value());
    if (ClearedStatus->currentIndex() == 1)
        Params.ParamByName(QStringLiteral("Cleared")).SetAsBoolean(true);
    else if (ClearedStatus->currentIndex() == 2)
        Params.ParamByName(QStringLiteral("Cleared")).SetAsBoolean(false);
}

// Replaces both totals, so callers pass sums over the whole list and not differences. Balance and
// variance stay as they were until UpdateBalances runs.
void TfmCCMerchantRecDlg::Refill(qint64 Receipts, qint64 Disbursements)
{
    EditReceipts->SetValue(Receipts);
    EditDisbursements->SetValue(Disbursements);
}

void TfmCCMerchantRecDlg::AfterQuery()
{
    // The base version already calls UpdateBalances, but with the totals of the previous query
    // still in the edits; hence the second call after Refill.
    TfmBaseReconciliationDlg::AfterQuery();
    qint64 r = 0, d = 0;
    m_dm->CalculateTotals(r, d);
    Refill(r, d);
    UpdateBalances();
}

// Disbursements are added and so count with their own sign. Receipts of 50000 and disbursements of
// -12000 give a balance of 38000; a statement balance of 40000 then leaves a variance of 2000.
void TfmCCMerchantRecDlg::UpdateBalances()
{
    const qint64 balance = Money::Add(EditReceipts->Value(), EditDisbursements->Value());
    EditBalance->SetValue(balance);
    EditVariance->SetValue(Money::Subtract(EditStmtBalance->Value(), balance));
}

// Flips the current record through the module, which hands back both totals. The balance is not
// computed here: the base window's toggles call UpdateBalances once after all their rows are
// flipped.
void TfmCCMerchantRecDlg::InvertRecord()
{
    qint64 r = 0, d = 0;
    m_dm->InvertRecord(DateOf(DateClearedFrom), r, d);
    Refill(r, d);
    BtnOk->setEnabled(true);
    BtnApply->setEnabled(true);
}

// With the list ordered by DateCleared a flip changes the row's own sort key, so the row can move
// and the one after it is no longer the next to tick. The comparison ignores case because index
// names come from column field names.
bool TfmCCMerchantRecDlg::SelectNextOk()
{
    return !m_dm->MainQueryDataset()->IndexFieldNames().toUpper().startsWith(QLatin1String("DATECLEARED"));
}

void TfmCCMerchantRecDlg::SaveChanges()
{
    // Reset first, so that a closed dataset, a refused question or an exception from ApplyUpdates
    // all leave it false. BtnOkClick reads it to decide whether to go on.
    m_saved = false;
    if (!m_dm->MainQueryDataset()->Active())
        return;
    int cleared = 0, uncleared = 0;
    {
        // The inner block takes the hourglass away before the question appears.
        THourglass wait;
        m_dm->GetClearedCount(cleared, uncleared);
    }
    if (cleared > 0 || uncleared > 0) {
        const QString question =
            tr("%1 Payment(s) Will Be Marked Cleared and %2 Will Be Marked Uncleared. Continue?").arg(cleared).arg(uncleared);
        if (!Ask(question))
            return;
    }
    // Reached without a question when both counts are 0, and m_saved becomes true then too, so OK
    // with no changed marks still goes on to the receipt.
    m_dm->ApplyUpdates(QStringLiteral("CC Merchant Rec"));
    m_saved = true;
}

void TfmCCMerchantRecDlg::BtnOkClick()
{
    ControlErrors::Run(this, [this] {
        if (!m_dm->MainQueryDataset()->Active())
            return;
        SaveChanges();
        if (!m_saved)
            return;
        // Must come before the dataset is closed, since the receipt is summed from its rows. If a
        // missing G/L account throws here, the marks are already saved and the window stays open.
        if (CCMerchantPaymentCheckBox->isChecked())
            EnterMerchantReceipt();
        if (CheckBoxContinue->isChecked()) {
            m_dm->MainQueryDataset()->Close();
            EmptyList();
            return;
        }
        accept();
    });
}

qint32 TfmCCMerchantRecDlg::Account(int SetupNumber)
{
    if (GLAccount)
        return GLAccount(SetupNumber);
    auto setup = TDMBaseLocalDatasnap::Create<TDMLocalGLSetup>(m_connection);
    setup->RefreshGLSetupCDS();
    return setup->GL_Defaults.at(size_t(SetupNumber));
}

// Sums the cleared items into a payment preset with one entry per G/L branch. One item of 10000
// with a fee of 30, a discount of 250 and no GST gives Amount2 -10000, Amount3 30, Amount4 250 and
// Amount1 9720. The deductions are 280, so the net receipt is also 9720. The five amounts of an
// entry always add up to 0.
TfmCCMerchantRecDlg::TMerchantReceipt TfmCCMerchantRecDlg::MerchantReceipt()
{
    using namespace Money;
    TMerchantReceipt out;
    TJEPayAmt &p = out.Preset;
    p.GLNo1 = -1;
    p.GLNo2 = Account(kReceivables);
    p.GLNo3 = Account(kFee);
    p.GLNo4 = Account(kDiscount);
    p.GLNo5 = Account(kGSTPayable);
    const TGlobalDefaults &defaults = TGlobalDefaults::Instance();
    const bool byGLBranch = defaults.AllowBranch == 3;
    TClientDataSet &rows = *m_dm->MainQueryDataset();
    // The loop moves the dataset's current record, which the list shares, so the place is kept and
    // put back afterwards. An empty dataset has no record to return to.
    const int current = rows.RecNo();
    qint64 total = 0;
    bool branchSet = false, mixed = false;
    int branch = -1;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const int result = int(AmountOf("AuthResult"));
        // Only cleared items with result 0 or 1 count; one that carries another result, such as
        // the 2 shown as Rejected, is left out even when it has a clearing date.
        if (!IsCleared() || (result != 0 && result != 1))
            continue;
        // The first counted item with a profile number names the payee; later ones do not change
        // it, and -1 remains if none has one.
        if (out.PayeeProfileNo == -1 && AmountOf("ccp_profileno") > 0)
            out.PayeeProfileNo = AmountOf("ccp_profileno");
        TField *itemBranch = rows.FieldByName(QStringLiteral("branch_linkno"));
        // Items without a branch neither set nor spoil the common one: 5, none, 5 gives 5, while 5
        // and 7 give -1 in the result.
        if (!itemBranch->IsNull()) {
            if (!branchSet) {
                branch = itemBranch->AsInteger();
                branchSet = true;
            } else if (itemBranch->AsInteger() != branch) {
                mixed = true;
            }
        }
        // Unless AllowBranch is 3, everything is gathered in entry 0.
        const qint64 glBranch = byGLBranch ? AmountOf("glbranch_linkno") : 0;
        // Branch numbers outside the preset's entries go to the first one.
        TJEPayAmtRec &e = p.JEPayAmtArray.at(size_t(glBranch >= 0 && glBranch < 1000 ? glBranch : 0));
        const qint64 amount = AmountOf("Amount");
        e.Amount2 = Subtract(e.Amount2, amount);
        e.Amount3 = Add(e.Amount3, AmountOf("TranFee"));
        // The discount is a cost whatever the sign of the item: with a percentage worth 250,
        // amounts of 10000 and -10000 each add 250. Each item is rounded before it is added, so
        // the sum can differ from a percentage of the total.
        e.Amount4 = Add(e.Amount4, std::abs(Percent(amount, AmountOf("Rate"), TMoneyRounding::HalfAwayFromZero)));
        total = Add(total, amount);
    }
    if (current > 0)
        rows.SetRecNo(current);
    const int country = TSessionValues::Current().CountryVersionNo;
    qint64 deductions = 0, discounts = 0;
    for (TJEPayAmtRec &e : p.JEPayAmtArray) {
        // GST is worked out on the summed fees only, not on the discount, and needs this second
        // pass because Amount3 is complete only after all rows are read.
        if (country >= 2 && country <= 8)
            e.Amount5 = Percent(e.Amount3, defaults.GSTRate, TMoneyRounding::HalfAwayFromZero);
        e.Amount1 = Negate(Add(Add(e.Amount2, e.Amount3), Add(e.Amount4, e.Amount5)));
        deductions = Add(deductions, Add(Add(e.Amount3, e.Amount4), e.Amount5));
        discounts = Add(discounts, e.Amount4);
    }
    // An account number of 0 means not set up. The receivables account is always required; the fee
    // and discount accounts only when there is something to post to them.
    auto check = [](qint32 GLNo, const QString &Name) {
        if (GLNo == 0)
            throw Exception(QStringLiteral("G/L Account Not Specified: ") + Name);
    };
    check(p.GLNo2, QStringLiteral("CC Merchant"));
    if (deductions != 0)
        check(p.GLNo3, QStringLiteral("CC Merchant Fee"));
    if (discounts != 0)
        check(p.GLNo4, QStringLiteral("CC Merchant Discount"));
    const qint64 net = Subtract(total, deductions);
    // The payment amount is never negative; the direction lies in the type. A total of 100 with
    // deductions of 280 nets -180 and becomes type 2 with an amount of 180.
    out.PayType = net >= 0 ? 1 : 2;
    out.Amount = net >= 0 ? net : Negate(net);
    out.BranchNo = mixed || !branchSet ? -1 : branch;
    out.DefaultGLNo = p.GLNo2;
    out.DefaultTo2GLNo = p.GLNo3;
    out.DefaultTo2Amt = Negate(deductions);
    return out;
}

void TfmCCMerchantRecDlg::EnterMerchantReceipt()
{
    // Built before the hook is looked at, so a missing G/L account stops both ways of entering the
    // receipt.
    TMerchantReceipt r = MerchantReceipt();
    if (EnterReceipt) {
        EnterReceipt(r);
        return;
    }
    TfmPaymentDlg::NewPayment(r.PayType, int(ComboBankNo->BankNo()), TfmPaymentDlg::pmEFT, TfmPaymentDlg::ptOther,
                              DateClearedFrom->Value(), false, r.PayeeProfileNo, r.Amount, false,
                              r.PayeeProfileNo != -1, true, r.DefaultGLNo, r.DefaultTo2GLNo, r.DefaultTo2Amt,
                              r.BranchNo, &r.Preset, nullptr, this);
}

void TfmCCMerchantRecDlg::SelectedResults1Click(QObject *Sender)
{
    ControlErrors::Run(this, [&] {
        if (!m_dm->MainQueryDataset()->Active())
            return;
        ChargeItems(Sender == SelectedResults1);
    });
}

void TfmCCMerchantRecDlg::ChargeItems(bool Selected)
{
    // Events are processed during the run, so the list is disabled to keep a click in it from
    // moving the record being charged.
    ListView->setEnabled(false);
    auto status = std::make_unique<TfmCCMerchProcessingStatusDlg>(this);
    TCCMerchantChargeRun run(*m_dm, GatewaySettings ? GatewaySettings() : TCCGatewaySettings::Load());
    run.DateCleared = DateOf(DateClearedFrom);
    // The window keeps painting and Cancel answers while a gateway waits.
    run.OnWait = [] { QApplication::processEvents(); };
    run.OnStatus = [&](const QString &Masked, const QString &Name, const QString &Address, qint64 Amount) {
        status->UpdateStatus(Masked, Name, Address, Amount);
    };
    run.ConfirmResend = [this](const QString &Masked, qint64 Amount) {
        return Ask(tr("Charge Outcome Unknown: the charge of %1 for %2 was sent before and no answer was recorded. "
                      "Send it again only when the processor shows it was not charged. Send it again?")
                       .arg(Masked, FormatCurrency(Amount)));
    };
    // The row numbers are collected before the loop, since charging all items changes the
    // selection as it goes. Sorting makes a selection made as 7, 2, 5 run as 2, 5, 7, from top to
    // bottom.
    QVector<int> rows;
    if (Selected) {
        rows = ListView->SelectedRows();
        std::sort(rows.begin(), rows.end());
    } else {
        for (int i = 0; i < ListView->ItemCount(); ++i)
            rows << i;
    }
    status->ProgressBar->setMaximum(int(rows.size()));
    status->show();
    QString error;
    try {
        for (int row : rows) {
            // Tested only between items, so a charge already under way is finished and stepped
            // before Cancel takes effect.
            if (status->Cancelled)
                break;
            if (!Selected)
                ListView->SelectRow(row);
            // List rows count from 0 and dataset records from 1. ChargeItem is given no row, so
            // the record has to be set before each call.
            ListView->SetCurrentRecNo(row + 1);
            ListView->scrollTo(ListView->model()->index(row, 0));
            run.ChargeItem();
            status->Step();
            RepaintList();
        }
    } catch (const Exception &e) {
        // The text is kept and not shown yet: the settlement below has to run first, and a message
        // box here would hold it up.
        error = e.Message();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // Approved charges are settled also when the run was cut short.
    QString settle;
    try {
        settle = run.Finish();
    } catch (const std::exception &e) {
        settle = QStringLiteral("NTC Settlement Failed: ") + QString::fromUtf8(e.what());
    }
    // The status window goes and the list is enabled again before any message is shown.
    status.reset();
    ListView->setEnabled(true);
    qint64 r = 0, d = 0;
    // Recomputed from the rows even after a failure or Cancel, because items charged before that
    // point may already have changed the totals.
    m_dm->CalculateTotals(r, d);
    Refill(r, d);
    UpdateBalances();
    RepaintList();
    if (!error.isEmpty())
        Tell(error);
    if (!settle.isEmpty())
        Tell(settle);
    if (run.SkippedUnsaved > 0)
        Tell(tr("%1 Item(s) With Unsaved Changes Were Not Charged. Save Them First.").arg(run.SkippedUnsaved));
}

QString TfmCCMerchantRecDlg::PrintSubTitle() const
{
    // The three texts go into one arg call, which fills the places in a single pass, so a percent
    // sign in a bank name is not taken for a placeholder.
    return tr("Bank: %1, Date Cleared: %2, CC Types: %3")
        .arg(ComboBankNo->currentText(), DateClearedFrom->text() + QStringLiteral(" - ") + DateClearedTo->text(),
             ComboBoxCC->text());
}

void TfmCCMerchantRecDlg::PrintList(int Kind)
{
    // The report lives only for this call. Its totals are read from the edits, so the printout
    // agrees with the screen, including marks not saved yet.
    TrmCCMerchantRecCDS report(false);
    report.ClearedReceipts = EditReceipts->Value();
    report.ClearedDisbursements = EditDisbursements->Value();
    report.StmtBalance = EditStmtBalance->Value();
    report.VarianceFromStmt = EditVariance->Value();
    report.Orientation = TPrinterOrientation::poLandscape;
    // Kind is cast without a check, so the numbers listed at the base window's PrintList have to
    // match the values of TReportOutputFormat.
    PrintCDSListView(ListView, windowTitle(), PrintSubTitle(), DateOf(PaymentDateFrom), DateOf(PaymentDateTo), false,
                     this, &report, nullptr, static_cast<TReportOutputFormat>(Kind));
}

void TfmCCMerchantRecDlg::BtnNewClick()
{
    ControlErrors::Run(this, [this] {
        const qint64 paymentNo =
            EnterNewPayment ? EnterNewPayment()
                            : TfmPaymentDlg::NewPayment(1, int(ComboBankNo->BankNo()), TfmPaymentDlg::pmCCMerch, -1,
                                                        DateClearedFrom->Value(), false, -1, 0, false, false, true, 0,
                                                        0, 0, -1, nullptr, nullptr, this);
        // Tested from left to right: without a payment number or an open list nothing is read, and
        // a payment ReadItem does not find is not added.
        if (paymentNo <= 0 || !m_dm->MainQueryDataset()->Active() || !m_dm->ReadItem(paymentNo))
            return;
        TClientDataSet &rows = *m_dm->MainQueryDataset();
        // A payment already in the list must not get a second row, which would count it twice in
        // the totals.
        if (rows.Locate(QStringLiteral("PaymentNo"), paymentNo))
            return;
        // Added as fetched, so only a later mark on it is a change.
        const bool logging = rows.LogChanges();
        rows.SetLogChanges(false);
        rows.Append();
        rows.Post();
        rows.SetLogChanges(logging);
        // Works on the row just posted and on what ReadItem fetched, so the refresh dataset is
        // closed only afterwards.
        m_dm->TakeReadItem();
        m_dm->RefreshCCMerchantRecDataset()->Close();
        ListView->SetItemCount(rows.RecordCount());
        ListView->SortCDS();
        // Sorting can move the new row, so it is looked up again before its record number, less 1,
        // is selected in the list.
        rows.Locate(QStringLiteral("PaymentNo"), paymentNo);
        ListView->SelectRow(rows.RecNo() - 1);
        AfterQuery();
    });
}

void TfmCCMerchantRecDlg::BtnEditClick()
{
    if (ListView->SelCount() != 1)
        return;
    ControlErrors::Run(this, [this] {
        ListView->SetCurrentRecNo(ListView->ItemIndex() + 1);
        TClientDataSet &rows = *m_dm->MainQueryDataset();
        // Remembered by number, since saving and the payment window can both leave the dataset on
        // another record; each is followed by a fresh Locate.
        const qint64 paymentNo = AmountOf("PaymentNo");
        // The payment window shows the payment as stored: the marks go first.
        SaveChanges();
        if (!rows.Locate(QStringLiteral("PaymentNo"), paymentNo))
            return;
        const int result =
            EditPayment ? EditPayment(paymentNo) : TfmPaymentDlg::ShowPayment(paymentNo, this, true, true);
        if (result != QDialog::Accepted || !rows.Locate(QStringLiteral("PaymentNo"), paymentNo))
            return;
        if (!m_dm->ReadItem(paymentNo)) {
            // No longer an item of the list: out of the totals and the list,
            // with nothing to save for it.
            const bool logging = rows.LogChanges();
            // With logging on, the removal would be recorded as a change, and the next save would
            // send it as a deletion.
            rows.SetLogChanges(false);
            rows.Delete();
            rows.SetLogChanges(logging);
            ListView->SetItemCount(rows.RecordCount());
        } else {
            m_dm->TakeReadItem();
        }
        m_dm->RefreshCCMerchantRecDataset()->Close();
        RepaintList();
        AfterQuery();
    });
}

// Lets the shell open the window by this name. It is shown non-modally, so the action returns at
// once, and the parameter map is ignored.
VESKO_REGISTER_SHELL_ACTION(TfmCCMerchantRecDlg, QStringLiteral("TfmCCMerchantRecDlg"),
                            [](QWidget *Owner, const QVariantMap &) {
                                auto *dlg = new TfmCCMerchantRecDlg(Owner, false);
                                dlg->show();
                            })

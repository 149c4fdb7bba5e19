/*
 * Builds the deposit page of the payment dialog and runs its receipt list. A query, or LoadDeposit
 * for a saved deposit, fills the receipt dataset through RunReceiptQuery, which also sets the
 * dialog's TotalReceipts and IncludedReceipts. Toggling, inverting or editing a receipt changes a
 * row and adjusts those totals by that row's amount, and ShowReceiptTotals then carries the
 * included total into the amount of a new deposit. The dataset's current record is shared state:
 * code that reads or toggles a row has to move to it first. Row colours and button states are
 * derived from the dataset and are set again after it changes.
 */
#include "payments/ui/TPaymentDepositPage.h"

#include "controls/ControlErrors.h"
#include "controls/FormatCents.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TFmColFieldsDlg.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TRowColourDelegate.h"
#include "framework/client/SessionRoutines.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TGlobalLookupLists.h"
#include "payments/client/TDMLocalPaymentReceiptQuery.h"
#include "payments/reports/TrmDepositSlip.h"
#include "payments/ui/TfmPaymentDlg.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportSessionValues.h"
#include "reporting/preview/TfmRPPPreviewMultiPDF.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {
TField *F(TClientDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QString::fromLatin1(Name));
}

// The method number is the index into the table, so 2 gives "Check". Both 0 and a number outside 0
// to 7 give an empty text.
QString PayMethodWord(int Method)
{
    static const char *const words[] = {"", "Cash", "Check", "C/C", "Other", "CC Merch", "EFT", "ACH"};
    return Method >= 0 && Method <= 7 ? QString::fromLatin1(words[Method]) : QString();
}

// A code that is not in the list is shown as it stands, so an unexpected payor type stays visible
// in the row.
QString PayorTypeWord(const QString &Code)
{
    if (Code == QLatin1String("I"))
        return QStringLiteral("Leisure");
    if (Code == QLatin1String("C"))
        return QStringLiteral("Corporate");
    if (Code == QLatin1String("V"))
        return QStringLiteral("Vendor");
    if (Code == QLatin1String("A"))
        return QStringLiteral("Agent");
    if (Code == QLatin1String("O"))
        return QStringLiteral("Other");
    return Code;
}

// The list's column of the payment date (its sort on opening).
constexpr int kPaymentDateColumn = 2;
} // namespace

// Both references are kept, not copied, so the dialog and the receipt query must outlive the page.
// The dialog's own fields are read later, when the user acts or a deposit is loaded.
TPaymentDepositPage::TPaymentDepositPage(TfmPaymentDlg &Dialog, TDMLocalPaymentReceiptQuery &Receipts,
                                         QWidget *Parent)
    : QWidget(Parent), m_dialog(Dialog), m_receipts(Receipts)
{
    setObjectName(QStringLiteral("DepositPanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    outer->addLayout(top);
    auto *settings = new QGroupBox(QStringLiteral("Deposit Receipt Settings"), this);
    settings->setObjectName(QStringLiteral("DepositSettings"));
    auto *g = new QGridLayout(settings);
    ReceiptFromDate = new TDateEdit(settings);
    ReceiptFromDate->setObjectName(QStringLiteral("ReceiptFromDate"));
    ReceiptToDate = new TDateEdit(settings);
    ReceiptToDate->setObjectName(QStringLiteral("ReceiptToDate"));
    for (TDateEdit *e : {ReceiptFromDate, ReceiptToDate})
        e->SetAllowBlank(true);
    ReceiptFromDate->SetToDateControl(ReceiptToDate);
    g->addWidget(new QLabel(QStringLiteral("Receipt Date"), settings), 0, 0);
    g->addWidget(ReceiptFromDate, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("To"), settings), 0, 2);
    g->addWidget(ReceiptToDate, 0, 3);
    top->addWidget(settings, 1);

    auto button = [this](const QString &Caption, const char *Name) {
        auto *b = new QPushButton(Caption, this);
        b->setObjectName(QString::fromLatin1(Name));
        return b;
    };
    auto *queryButtons = new QVBoxLayout;
    BtnDepositsQuery = button(QStringLiteral("Query"), "BtnDepositsQuery");
    BtnDepositsRefresh = button(QStringLiteral("Re&fresh"), "BtnDepositsRefresh");
    BtnDepositsReset = button(QStringLiteral("Reset"), "BtnDepositsReset");
    BtnDepositsColumns = button(QStringLiteral("Columns"), "BtnDepositsColumns");
    BtnDepositsSortBy = button(QStringLiteral("Sort By"), "BtnDepositsSortBy");
    // Kept for the layout users know; the list sorts by its headers.
    BtnDepositsRefresh->setEnabled(false);
    BtnDepositsSortBy->setEnabled(false);
    for (QPushButton *b : {BtnDepositsQuery, BtnDepositsRefresh, BtnDepositsReset, BtnDepositsColumns, BtnDepositsSortBy})
        queryButtons->addWidget(b);
    queryButtons->addStretch();
    top->addLayout(queryButtons);

    auto *middle = new QHBoxLayout;
    outer->addLayout(middle, 1);
    ReceiptListView = new TCDSListView(this);
    ReceiptListView->setObjectName(QStringLiteral("ReceiptListView"));
    ReceiptListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    middle->addWidget(ReceiptListView, 1);
    auto *listButtons = new QVBoxLayout;
    BtnDepositsToggleReceipt = button(QStringLiteral("&Toggle Included"), "BtnDepositsToggleReceipt");
    BtnDepositsIncludeAll = button(QStringLiteral("&Include All"), "BtnDepositsIncludeAll");
    BtnDepositsInvert = button(QStringLiteral("In&vert"), "BtnDepositsInvert");
    BtnDepositsEdit = button(QStringLiteral("&Edit Receipt"), "BtnDepositsEdit");
    BtnDepositsPrint = button(QStringLiteral("Print Deposit Slip"), "BtnDepositsPrint");
    for (QPushButton *b : {BtnDepositsToggleReceipt, BtnDepositsIncludeAll, BtnDepositsInvert, BtnDepositsEdit,
                           BtnDepositsPrint})
        listButtons->addWidget(b);
    listButtons->addStretch();
    middle->addLayout(listButtons);

    auto *totals = new QHBoxLayout;
    DisplayReceiptTotal = new QLabel(this);
    DisplayReceiptTotal->setObjectName(QStringLiteral("DisplayReceiptTotal"));
    DisplayIncReceipts = new QLabel(this);
    DisplayIncReceipts->setObjectName(QStringLiteral("DisplayIncReceipts"));
    totals->addWidget(new QLabel(QStringLiteral("Total Receipts"), this));
    totals->addWidget(DisplayReceiptTotal);
    totals->addWidget(new QLabel(QStringLiteral("Included Receipts"), this));
    totals->addWidget(DisplayIncReceipts);
    totals->addStretch();
    outer->addLayout(totals);

    // The columns must exist before their lookups are set, because SetReceiptColumnLookups reaches
    // them by position.
    DefineReceiptColumns();
    SetReceiptColumnLookups();
    m_colours = new TRowColourDelegate(ReceiptListView);
    ReceiptListView->setItemDelegate(m_colours);
    // The list's own row handling runs first, then the colour follows Included. The else branch
    // matters: without it a row that was just left out would stay red.
    ReceiptListView->OnDataRow = [this](TCDSListView &Sender, TCDSListItem &Item) {
        Sender.OnDataRowProc(Sender, Item);
        if (F(*Sender.Dataset(), "Included")->AsString() == QLatin1String("Y"))
            m_colours->SetRowColour(Item.Index, QColor(Qt::red));
        else
            m_colours->ClearRowColour(Item.Index);
    };
    ReceiptListView->SetDataset(m_receipts.MainQueryDataset());
    // The same key is used by the Columns button, so what the user picks there is what is loaded
    // here the next time.
    ReceiptListView->LoadColumnSettings(ColumnsKey());
    ReceiptListView->installEventFilter(this);

    EditReceipt = [this](qint64 PaymentNo) { TfmPaymentDlg::ShowPayment(PaymentNo, &m_dialog, true, true); };
    PreviewSlip = [this](TrmDepositSlip &Report) {
        auto *preview = new TfmRPPPreviewMultiPDF(&m_dialog, false);
        preview->AddReport(Report.ReportFileName(), QString(), Report.ReportTitle, QString(), QString(), QString(),
                           QString());
        preview->ShowReport(1);
    };

    connect(BtnDepositsQuery, &QPushButton::clicked, this, &TPaymentDepositPage::BtnDepositsQueryClick);
    connect(BtnDepositsReset, &QPushButton::clicked, this, &TPaymentDepositPage::BtnDepositsResetClick);
    connect(BtnDepositsColumns, &QPushButton::clicked, this, &TPaymentDepositPage::BtnDepositsColumnsClick);
    connect(BtnDepositsToggleReceipt, &QPushButton::clicked, this,
            &TPaymentDepositPage::BtnDepositsToggleReceiptClick);
    connect(BtnDepositsIncludeAll, &QPushButton::clicked, this, &TPaymentDepositPage::BtnDepositsIncludeAllClick);
    connect(BtnDepositsInvert, &QPushButton::clicked, this, &TPaymentDepositPage::BtnDepositsInvertClick);
    connect(BtnDepositsEdit, &QPushButton::clicked, this, &TPaymentDepositPage::BtnDepositsEditClick);
    connect(BtnDepositsPrint, &QPushButton::clicked, this, &TPaymentDepositPage::BtnDepositsPrintClick);
    // The slot is called directly, not through the button, so the enabled state has to be asked
    // here; otherwise a double click would pass by a disabled button.
    connect(ReceiptListView, &TCDSListView::DblClick, this, [this] {
        if (BtnDepositsToggleReceipt->isEnabled())
            BtnDepositsToggleReceiptClick();
    });
    connect(ReceiptListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TPaymentDepositPage::ReceiptListViewSelectItem);
    UpdateReceiptButtons();
}

// The order of this table is a contract: SetReceiptColumnLookups addresses columns 1, 3 and 6 by
// position, and kPaymentDateColumn is the position of the payment date. Inserting or moving a
// column means changing those numbers too.
void TPaymentDepositPage::DefineReceiptColumns()
{
    TCDSListColumns &c = ReceiptListView->QueryColFields();
    const auto text = [](TCDSListView &Sender, TCDSListColumn &Item, QString &Text, int) {
        TField *f = Sender.Dataset()->FieldByName(Item.FieldName());
        if (f->IsNull()) {
            Text.clear();
            return;
        }
        // A date-time value is shown as its date alone; other types use the field's own text.
        const QVariant v = f->Value();
        Text = v.typeId() == QMetaType::QDateTime ? SessionRoutines::DateToText(v.toDateTime().date()) : f->AsString();
    };
    const struct
    {
        const char *Caption;
        const char *Field;
        int Width;
    } columns[] = {{"Payment No", "PaymentNo", 80},  {"Amount", "Amount", 90},
                   {"Payment Date", "PaymentDate", 90}, {"Pay Method", "PayMethod_LinkNo", 80},
                   {"%STRCHECK% No", "CkCCNo", 90},    {"Payor", "Name", 140},
                   {"Payor Type", "ProfileType_LinkCode", 80}, {"Remarks", "Remarks", 140},
                   {"Name On %STRCHECK%", "PayeeName", 140}, {"Include In Deposit", "Included", 60},
                   {"Branch No", "Branch_LinkNo", 60}};
    for (const auto &col : columns) {
        TCDSListColumn &d = c.Add(Translate::TranslationManager().StrSubstitute(QString::fromLatin1(col.Caption)),
                                  QString::fromLatin1(col.Field));
        d.Width = col.Width;
        d.OnGetText = text;
    }
}

void TPaymentDepositPage::SetReceiptColumnLookups()
{
    TCDSListColumns &c = ReceiptListView->QueryColFields();
    // Position 1 is Amount, 3 is the pay method and 6 the payor type, counted from 0 in
    // DefineReceiptColumns.
    TCDSListColumn &amount = c.Items(1);
    amount.Alignment = Qt::AlignRight;
    amount.OnGetText = [](TCDSListView &Sender, TCDSListColumn &Item, QString &Text, int) {
        TField *f = Sender.Dataset()->FieldByName(Item.FieldName());
        // The amount is a whole number of cents, as are the dialog's totals, so sums and
        // comparisons are exact.
        Text = f->IsNull() ? QString() : FormatCents(f->AsLargeInt());
    };
    c.Items(3).OnGetText = [](TCDSListView &Sender, TCDSListColumn &Item, QString &Text, int) {
        TField *f = Sender.Dataset()->FieldByName(Item.FieldName());
        Text = f->IsNull() ? QString() : PayMethodWord(f->AsInteger());
    };
    c.Items(6).OnGetText = [](TCDSListView &Sender, TCDSListColumn &Item, QString &Text, int) {
        // Trimmed first, because a code padded with blanks would match none of the words.
        Text = PayorTypeWord(Sender.Dataset()->FieldByName(Item.FieldName())->AsString().trimmed());
    };
    // A sort entry is the column's position plus one, so position 2 is stored as 3. The other
    // entries are zeroed first so that no earlier sort column stays behind.
    ReceiptListView->SortBy.fill(0);
    ReceiptListView->SortBy[0] = kPaymentDateColumn + 1;
}

QString TPaymentDepositPage::ColumnsKey() const
{
    return SessionRoutines::PerUserKey() + QStringLiteral("\\PayDeposit");
}

// True also for an open list without rows, so code that needs a receipt has to check for rows or a
// selection as well.
bool TPaymentDepositPage::ReceiptsLoaded() const
{
    TClientDataSet *ds = m_receipts.MainQueryDataset();
    return ds && ds->Active();
}

TClientDataSet *TPaymentDepositPage::ReceiptDataset() const
{
    return m_receipts.MainQueryDataset();
}

bool TPaymentDepositPage::IsNewDeposit() const
{
    return m_dialog.IsNewPayment();
}

QDate TPaymentDepositPage::DepositDate() const
{
    return m_dialog.PayDate->Value();
}

// Fills the parameters of the list query or of the refresh query. A blank date sets nothing and
// leaves its parameter as the prepare call left it, so PrepareQuery or PrepareRefreshQuery has to
// run before this.
void TPaymentDepositPage::SetListParams(bool Refresh)
{
    TParams &p = Refresh ? m_receipts.RefreshParams() : m_receipts.GetParams();
    const QDate from = ReceiptFromDate->Value(), to = ReceiptToDate->Value();
    if (from.isValid())
        p.ParamByName(QStringLiteral("FromDate")).SetValue(QDateTime(from, QTime()));
    if (to.isValid())
        p.ParamByName(QStringLiteral("ToDate")).SetValue(QDateTime(to, QTime()));
    // The branch narrows the list query only, and only when one is chosen whose number is not
    // negative. The refresh query gets the dates and the bank account.
    if (!Refresh && m_dialog.PayBranch->currentIndex() >= 0 && m_dialog.PayBranch->BranchNo() >= 0)
        p.ParamByName(QStringLiteral("Branch_LinkNo")).SetValue(m_dialog.PayBranch->BranchNo());
    p.ParamByName(QStringLiteral("Bank_LinkNo")).SetValue(m_dialog.BankNo->BankNo());
}

void TPaymentDepositPage::BtnDepositsQueryClick()
{
    ControlErrors::Run(this, [this] {
        const QDate date = DepositDate();
        if (ReceiptFromDate->Value().isValid() || ReceiptToDate->Value().isValid()) {
            // Each date that is filled in is checked on its own, and the deposit date itself is
            // allowed: for a deposit on the 15th, a range up to the 15th passes and one up to the
            // 16th is refused.
            if ((ReceiptFromDate->Value().isValid() && ReceiptFromDate->Value() > date) ||
                (ReceiptToDate->Value().isValid() && ReceiptToDate->Value() > date)) {
                ReceiptToDate->setFocus();
                throw Exception(QStringLiteral("Receipt Date Range Cannot Be After Deposit Date"));
            }
        } else {
            // With both dates blank the range becomes the week up to the deposit date: the 8th to
            // the 15th for a deposit on the 15th. If only one is blank, it stays blank and leaves
            // that side of the range unset.
            ReceiptFromDate->SetValue(date.addDays(-7));
            ReceiptToDate->SetValue(date);
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Restores the cursor on the exceptions below as well; override cursors are stacked, so
        // each set needs its own restore.
        auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        UpdateReceiptButtons();
        m_receipts.PrepareQuery();
        SetListParams(false);
        RunReceiptQuery();
        UpdateReceiptButtons();
        // Checked after the buttons are updated, so when the message comes the empty list is
        // already open, its totals are 0 and the toggle buttons are off.
        if (m_receipts.MainQueryDataset()->IsEmpty())
            throw Exception(QStringLiteral("No Available Receipts In Specified Date Range"));
        ReceiptListView->SelectRow(0);
        ReceiptListView->setFocus();
    });
}

// Opens the list and sets both totals for it. The caller must have prepared the query and set its
// parameters.
void TPaymentDepositPage::RunReceiptQuery()
{
    TClientDataSet &ds = *m_receipts.MainQueryDataset();
    // Colours are kept by row index, so those of the previous list would otherwise land on
    // unrelated receipts.
    m_colours->ClearAll();
    m_receipts.RunQuery();
    // Keeps the toggles and corrections made to the rows out of the dataset's change log.
    ds.SetLogChanges(false);
    if (IsNewDeposit()) {
        // Both totals start as the sum of all rows: receipts of 100.00 and 50.00 give 15000 cents
        // for each. Included is not read here, so the rows must arrive marked as included for
        // later toggles to add up.
        qint64 total = 0;
        for (ds.First(); !ds.Eof(); ds.Next())
            total += F(ds, "Amount")->AsLargeInt();
        ds.First();
        m_dialog.TotalReceipts = total;
        m_dialog.IncludedReceipts = total;
    } else {
        // For a saved deposit the amount on the dialog is taken for both totals and no rows are
        // summed, so that amount has to be loaded before the list.
        m_dialog.TotalReceipts = m_dialog.EditAmount->Value();
        m_dialog.IncludedReceipts = m_dialog.TotalReceipts;
    }
    ReceiptListView->OnOpenDataset();
    ShowReceiptTotals();
    ReceiptListView->SortCDS();
}

// Shows both totals and, for a new deposit, makes its amount follow the included one. The callers
// change the totals first and then call this once, not after each row.
void TPaymentDepositPage::ShowReceiptTotals()
{
    DisplayReceiptTotal->setText(FormatCents(m_dialog.TotalReceipts));
    DisplayIncReceipts->setText(FormatCents(m_dialog.IncludedReceipts));
    // Leaving every receipt out keeps the last amount.
    if (IsNewDeposit() && m_dialog.IncludedReceipts != 0 && m_dialog.EditAmount->Value() != m_dialog.IncludedReceipts) {
        m_dialog.EditAmount->SetValue(m_dialog.IncludedReceipts);
        // Called only when the amount really differs, so an unchanged total does not set off the
        // dialog's handling of a new amount.
        m_dialog.EditAmountValueChanged();
    }
}

// Works on the dataset's current record, so the caller moves there first. The included total
// changes by this row's amount alone: from 15000 cents, leaving out a receipt of 5000 gives 10000,
// and toggling it again gives 15000. The display is left to the caller.
void TPaymentDepositPage::ToggleReceipt(bool Force)
{
    TClientDataSet &ds = *m_receipts.MainQueryDataset();
    const bool included = F(ds, "Included")->AsString() == QLatin1String("Y");
    if (included && Force)
        return;
    const qint64 amount = F(ds, "Amount")->AsLargeInt();
    ds.Edit();
    F(ds, "Included")->SetAsString(included ? QStringLiteral("N") : QStringLiteral("Y"));
    ds.Post();
    m_dialog.IncludedReceipts += included ? -amount : amount;
}

void TPaymentDepositPage::BtnDepositsToggleReceiptClick()
{
    ControlErrors::Run(this, [this] {
        if (!ReceiptsLoaded() || !IsNewDeposit())
            return;
        const QVector<int> selected = ReceiptListView->SelectedRows();
        // The list allows several rows to be selected, but this button acts only on a single one.
        if (selected.size() != 1)
            return;
        const int row = selected.first();
        // Rows count from 0 and record numbers from 1, so row 0 is record 1.
        ReceiptListView->SetCurrentRecNo(row + 1);
        ToggleReceipt(false);
        ReceiptListView->OnOpenDataset();
        // The selection moves on to the next row, so pressing Space repeatedly walks down the
        // list. On the last row it stays where it is.
        if (row + 1 < ReceiptListView->ItemCount())
            ReceiptListView->SelectRow(row + 1);
        else
            ReceiptListView->SelectRow(row);
        ShowReceiptTotals();
    });
}

void TPaymentDepositPage::BtnDepositsIncludeAllClick()
{
    ControlErrors::Run(this, [this] {
        if (!ReceiptsLoaded() || !IsNewDeposit())
            return;
        for (int row = 0; row < ReceiptListView->ItemCount(); ++row) {
            ReceiptListView->SetCurrentRecNo(row + 1);
            // Force skips the rows already included; without it they would be left out and their
            // amounts subtracted.
            ToggleReceipt(true);
        }
        ShowReceiptTotals();
        ReceiptListView->OnOpenDataset();
    });
}

void TPaymentDepositPage::BtnDepositsInvertClick()
{
    ControlErrors::Run(this, [this] {
        if (!ReceiptsLoaded() || !IsNewDeposit())
            return;
        ReceiptListView->DisableControls();
        {
            // The inner block ends the guard before the totals and the list are refreshed, and the
            // controls are enabled again even if a toggle throws.
            auto enable = qScopeGuard([this] { ReceiptListView->EnableControls(); });
            for (int row = 0; row < ReceiptListView->ItemCount(); ++row) {
                ReceiptListView->SetCurrentRecNo(row + 1);
                ToggleReceipt(false);
            }
        }
        // Inverting a fully included list brings the included total to 0; the labels show that
        // while the deposit's amount keeps its last value.
        ShowReceiptTotals();
        ReceiptListView->OnOpenDataset();
    });
}

void TPaymentDepositPage::BtnDepositsResetClick()
{
    ControlErrors::Run(this, [this] { ResetReceipts(true); });
}

void TPaymentDepositPage::BtnDepositsColumnsClick()
{
    ControlErrors::Run(this, [this] {
        if (!PickListViewColumns(ColumnsKey(), *ReceiptListView))
            return;
        // Picking columns rebuilds them, which drops the lookups. Setting them again also puts the
        // sort back to the payment date, so an open list is sorted anew.
        SetReceiptColumnLookups();
        if (ReceiptsLoaded())
            ReceiptListView->SortCDS();
    });
}

// Returns the page to the state before a query. The totals go to 0 whatever ResetDates says, and
// the deposit's amount is not touched.
void TPaymentDepositPage::ResetReceipts(bool ResetDates)
{
    TClientDataSet *ds = m_receipts.MainQueryDataset();
    if (ds && ds->Active())
        ds->Close();
    m_colours->ClearAll();
    // Nothing listed, nothing included: saving must not compare with a
    // total of receipts no longer shown.
    m_dialog.TotalReceipts = 0;
    m_dialog.IncludedReceipts = 0;
    // Comes after the close, since the button states are read from whether the dataset is open.
    UpdateReceiptButtons();
    if (ResetDates) {
        const QDate date = DepositDate();
        // Without a valid deposit date both range dates become blank instead of being counted back
        // from nothing.
        ReceiptFromDate->SetValue(date.isValid() ? date.addDays(-7) : QDate());
        ReceiptToDate->SetValue(date);
    }
    DisplayReceiptTotal->setText(FormatCents(0));
    DisplayIncReceipts->setText(FormatCents(0));
}

// Derives every button's state from three facts: whether the deposit is new, whether there are
// rows, and whether exactly one is selected. Editing and printing stay possible for a saved
// deposit, while querying, resetting and toggling do not. It has to run after anything that
// changes one of these facts.
void TPaymentDepositPage::UpdateReceiptButtons()
{
    const bool loaded = ReceiptsLoaded();
    const bool rows = loaded && !m_receipts.MainQueryDataset()->IsEmpty();
    const QVector<int> selected = rows ? ReceiptListView->SelectedRows() : QVector<int>();
    // A side effect to know about: with one row selected, the dataset is moved to that receipt.
    if (selected.size() == 1)
        ReceiptListView->SetCurrentRecNo(selected.first() + 1);
    const bool toggles = IsNewDeposit() && rows;
    for (QPushButton *b : {BtnDepositsToggleReceipt, BtnDepositsIncludeAll, BtnDepositsInvert})
        b->setEnabled(toggles);
    BtnDepositsPrint->setEnabled(rows);
    BtnDepositsEdit->setEnabled(selected.size() == 1);
    BtnDepositsQuery->setEnabled(IsNewDeposit());
    BtnDepositsReset->setEnabled(IsNewDeposit());
    // Query is the default button only while the page is visible and lists nothing, so once
    // receipts are listed Enter does not start the query again through it.
    BtnDepositsQuery->setDefault(IsNewDeposit() && isVisible() && !rows);
}

void TPaymentDepositPage::ReceiptListViewSelectItem()
{
    UpdateReceiptButtons();
}

// Space on the list toggles the receipt. The key is consumed even when toggling is disabled, so
// the view never applies its own handling of Space.
bool TPaymentDepositPage::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == ReceiptListView && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Space) {
        if (BtnDepositsToggleReceipt->isEnabled())
            BtnDepositsToggleReceiptClick();
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

// Only the payment number is set, not the dates, branch or bank. The dialog must already hold the
// saved payment, because RunReceiptQuery takes the totals from its amount.
void TPaymentDepositPage::LoadDeposit(qint64 DepositNo)
{
    UpdateReceiptButtons();
    m_receipts.PrepareQuery();
    m_receipts.GetParams().ParamByName(QStringLiteral("PaymentNo")).SetValue(DepositNo);
    RunReceiptQuery();
    UpdateReceiptButtons();
}

// Opens the selected receipt and, for a new deposit, brings its row and the totals up to date
// afterwards. For a saved deposit nothing is read again.
void TPaymentDepositPage::BtnDepositsEditClick()
{
    ControlErrors::Run(this, [this] {
        const QVector<int> selected = ReceiptsLoaded() ? ReceiptListView->SelectedRows() : QVector<int>();
        if (selected.size() != 1)
            return;
        TClientDataSet &ds = *m_receipts.MainQueryDataset();
        ReceiptListView->SetCurrentRecNo(selected.first() + 1);
        // Kept as a number because the current record may be another one after the edit; the row
        // is located again by it.
        const qint64 receipt = F(ds, "PaymentNo")->AsLargeInt();
        EditReceipt(receipt);
        if (!IsNewDeposit())
            return;
        // The receipt as it is now, or gone when it no longer qualifies.
        m_receipts.PrepareRefreshQuery();
        SetListParams(true);
        m_receipts.RunRefreshQuery();
        TClientDataSet &fresh = m_receipts.RefreshQueryDataset();
        auto close = qScopeGuard([&fresh] {
            if (fresh.Active())
                fresh.Close();
        });
        if (!ds.Locate(QStringLiteral("PaymentNo"), receipt))
            return;
        const bool included = F(ds, "Included")->AsString() == QLatin1String("Y");
        const qint64 oldAmount = F(ds, "Amount")->AsLargeInt();
        // The old amount is taken out before the new one is added. With a total of 15000 cents and
        // a receipt corrected from 5000 to 6000, it goes to 10000 and then to 16000. If the
        // receipt is gone it stays at 10000 and the row is deleted.
        m_dialog.TotalReceipts -= oldAmount;
        if (included)
            m_dialog.IncludedReceipts -= oldAmount;
        if (!fresh.Active() || !fresh.Locate(QStringLiteral("PaymentNo"), receipt)) {
            ds.Delete();
        } else {
            ds.Edit();
            for (int i = 0; i < ds.FieldCount(); ++i) {
                TField *target = ds.Fields(i);
                // Included is the user's choice on this page and must survive the refresh; the
                // included total below relies on it being unchanged.
                if (target->FieldName().compare(QLatin1String("Included"), Qt::CaseInsensitive) == 0)
                    continue;
                // Fields are matched by name, and one that the refresh query does not return keeps
                // its value.
                if (TField *source = fresh.FindField(target->FieldName()))
                    target->SetValue(source->IsNull() ? QVariant() : source->Value());
            }
            ds.Post();
            const qint64 newAmount = F(ds, "Amount")->AsLargeInt();
            m_dialog.TotalReceipts += newAmount;
            if (included)
                m_dialog.IncludedReceipts += newAmount;
        }
        m_colours->ClearAll();
        ReceiptListView->OnOpenDataset();
        // The normal path closes the refresh dataset here; the guard serves the early return and
        // exceptions.
        close.dismiss();
        if (fresh.Active())
            fresh.Close();
        ShowReceiptTotals();
        UpdateReceiptButtons();
    });
}

// Finds the bank's tab-separated line by its number in field 0 and joins fields 6, 7 and 8 as "6,
// 7 8". A short line gives empty texts for the missing fields, and an unknown bank gives an empty
// subtitle.
QString TPaymentDepositPage::BankSubTitle() const
{
    const QString bank = QString::number(m_dialog.BankNo->BankNo());
    for (const QString &line : TGlobalLookupLists::Instance().BankList) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.value(0) == bank)
            return fields.value(6) + QStringLiteral(", ") + fields.value(7) + QLatin1Char(' ') + fields.value(8);
    }
    return QString();
}

void TPaymentDepositPage::BtnDepositsPrintClick()
{
    ControlErrors::Run(this, [this] {
        if (!ReceiptsLoaded())
            return;
        TClientDataSet &ds = *m_receipts.MainQueryDataset();
        // Declared before the report, so it runs after the report is destroyed: the filter stays
        // on as long as the report can read the dataset. It also brings back the full, sorted list
        // when generating or previewing throws.
        auto restore = qScopeGuard([this, &ds] {
            ds.SetFiltered(false);
            ds.SetFilter(QString());
            ReceiptListView->SortCDS();
            ReceiptListView->OnOpenDataset();
        });
        TrmDepositSlip report;
        report.FromDate = QDateTime(DepositDate(), QTime());
        report.ReportTitle = QStringLiteral("Deposit Slip");
        report.ReportSubTitle = BankSubTitle();
        report.HeaderFooterNo = 0;
        report.HeaderFooterType = 0;
        TReportSessionValues &s = TReportSessionValues::Current();
        if (s.LoadHeaderFooter)
            s.LoadHeaderFooter(report, 0, 0);
        s.FillReportFields(report);
        // The slip prints whatever the dataset shows, so the filter must be on before the report
        // gets it and generates.
        ds.SetFilter(QStringLiteral("Included='Y'"));
        ds.SetFiltered(true);
        report.SetReceipts(&ds);
        report.GenerateReport();
        PreviewSlip(report);
    });
}

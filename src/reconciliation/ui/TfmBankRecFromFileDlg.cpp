/*
 * Three stacked pages lead from a file name, through the columns' roles, to the matched lines, and
 * NextPage does the work that leads from one page to the next. m_file holds both row sets, the raw
 * file rows and the statement rows built from them, and the two list views show those datasets
 * directly. The bank window's payments come in as BankRecCDS for matching. Results go back through
 * BankRecDlg->FindPayment, which ticks payments on Finish and merely selects one for Find Payment.
 */
#include "reconciliation/ui/TfmBankRecFromFileDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "framework/client/SessionRoutines.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reconciliation/ui/TfmBankRecDlg.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace
{
// A number column left empty for 0.
void NumberOrEmpty(TCDSListColumn &Column)
{
    // The name is copied because the lambda is stored and runs later, when the list asks for text;
    // a captured reference to Column could be stale by then.
    const QString field = Column.FieldName();
    Column.Alignment = Qt::AlignRight;
    Column.OnGetText = [field](TCDSListView &Sender, TCDSListColumn &, QString &T, int) {
        TField *f = Sender.Dataset()->FieldByName(field);
        // Zero counts as "no number" here: a check number 0 shows blank, while 1042 shows as
        // "1042".
        T = f->IsNull() || f->AsLargeInt() == 0 ? QString() : f->AsString();
    };
}
} // namespace

TfmBankRecFromFileDlg::TfmBankRecFromFileDlg(TfmBankRecDlg *BankRecDlg_, TClientDataSet *BankRecCDS_)
    : QDialog(BankRecDlg_), BankRecDlg(BankRecDlg_), BankRecCDS(BankRecCDS_)
{
    setWindowTitle(tr("Bank Rec From File"));
    // Closing frees the wizard; the next Reconcile starts a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *main = new QVBoxLayout(this);
    PageControl = new QStackedWidget(this);
    main->addWidget(PageControl, 1);

    auto *file = new QWidget(PageControl);
    auto *fileRow = new QHBoxLayout(file);
    EditFileName = new QLineEdit(file);
    BtnBrowse = new QPushButton(tr("Browse"), file);
    fileRow->addWidget(new QLabel(tr("Filename"), file));
    fileRow->addWidget(EditFileName, 1);
    fileRow->addWidget(BtnBrowse);
    PageControl->addWidget(file);

    auto *layout = new QWidget(PageControl);
    auto *layoutBox = new QVBoxLayout(layout);
    auto *roles = new QGridLayout;
    // The index is zero-based but the captions and dataset fields count from 1, so RoleCombos[0]
    // describes Field1. Each column of the grid has its label in row 0 and its list in row 1.
    for (int i = 0; i < TBankStatementFile::RoleFields; ++i) {
        QComboBox *combo = new QComboBox(layout);
        combo->addItems(TBankStatementFile::RoleNames());
        // Nothing picked until the user or a file type's preset picks.
        combo->setCurrentIndex(-1);
        RoleCombos[size_t(i)] = combo;
        roles->addWidget(new QLabel(tr("Field %1").arg(i + 1), layout), 0, i);
        roles->addWidget(combo, 1, i);
    }
    ComboFileType = new QComboBox(layout);
    ComboFileType->addItems(TBankStatementFile::FileTypeNames());
    ComboFileType->setCurrentIndex(0);
    roles->addWidget(new QLabel(tr("File Type"), layout), 2, 0);
    roles->addWidget(ComboFileType, 2, 1, 1, 2);
    layoutBox->addLayout(roles);
    FileListView = new TCDSListView(layout);
    FileListView->SetAddMissingColumns(false);
    for (int i = 1; i <= TBankStatementFile::RoleFields; ++i)
        FileListView->QueryColFields().Add(tr("Field %1").arg(i), QStringLiteral("Field%1").arg(i));
    FileListView->SetDataset(&m_file.FileRows());
    layoutBox->addWidget(FileListView, 1);
    PageControl->addWidget(layout);

    auto *matches = new QWidget(PageControl);
    auto *matchBox = new QHBoxLayout(matches);
    MatchListView = new TCDSListView(matches);
    MatchListView->SetAddMissingColumns(false);
    MatchListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MatchListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    TCDSListColumns &cols = MatchListView->QueryColFields();
    cols.Add(tr("Date"), QStringLiteral("Date"));
    TCDSListColumn &amount = cols.Add(tr("Amount"), QStringLiteral("Amount"));
    amount.Alignment = Qt::AlignRight;
    amount.OnGetText = [](TCDSListView &Sender, TCDSListColumn &, QString &T, int) {
        TField *f = Sender.Dataset()->FieldByName(QStringLiteral("Amount"));
        // Unlike the number columns, an amount of zero is shown as money; only a null is left
        // blank.
        T = f->IsNull() ? QString() : TfmBaseKDVDlg::FormatCurrency(f->AsLargeInt());
    };
    NumberOrEmpty(cols.Add(tr("%STRCHECK% No"), QStringLiteral("CheckNo")));
    cols.Add(tr("Remarks"), QStringLiteral("Remarks"));
    NumberOrEmpty(cols.Add(tr("Payment No"), QStringLiteral("PaymentNo")));
    cols.Add(tr("Matched"), QStringLiteral("Matched")).OnGetText = [](TCDSListView &Sender, TCDSListColumn &,
                                                                       QString &T, int) {
        // The column is a three-way state, not a flag. A line without a match falls to the default
        // branch and shows nothing, so "Error" stands only for a match whose amount differs.
        switch (Sender.Dataset()->FieldByName(QStringLiteral("Matched"))->AsInteger()) {
        case TBankStatementFile::maMatched:
            T = tr("Yes");
            break;
        case TBankStatementFile::maAmountDiffers:
            T = tr("Error");
            break;
        default:
            T.clear();
        }
    };
    cols.Add(tr("Error"), QStringLiteral("Error"));
    MatchListView->SetDataset(&m_file.StatementRows());
    matchBox->addWidget(MatchListView, 1);
    auto *matchButtons = new QVBoxLayout;
    BtnFindPayment = new QPushButton(tr("Find Payment"), matches);
    BtnRefresh = new QPushButton(tr("Refresh"), matches);
    matchButtons->addWidget(BtnFindPayment);
    matchButtons->addWidget(BtnRefresh);
    matchButtons->addStretch();
    matchBox->addLayout(matchButtons);
    PageControl->addWidget(matches);

    auto *bottom = new QHBoxLayout;
    BtnPrevious = new QPushButton(tr("Previous"), this);
    BtnNext = new QPushButton(tr("Next"), this);
    BtnCancel = new QPushButton(tr("Cancel"), this);
    BtnNext->setDefault(true);
    bottom->addStretch();
    for (QPushButton *b : {BtnPrevious, BtnNext, BtnCancel})
        bottom->addWidget(b);
    main->addLayout(bottom);

    connect(BtnNext, &QPushButton::clicked, this, &TfmBankRecFromFileDlg::BtnNextClick);
    connect(BtnPrevious, &QPushButton::clicked, this, &TfmBankRecFromFileDlg::BtnPreviousClick);
    // Closing at this point leaves the bank window's marks as they were, since ticking happens
    // only in the last step of NextPage.
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::close);
    connect(BtnBrowse, &QPushButton::clicked, this, &TfmBankRecFromFileDlg::BtnBrowseClick);
    connect(BtnFindPayment, &QPushButton::clicked, this, &TfmBankRecFromFileDlg::BtnFindPaymentClick);
    connect(BtnRefresh, &QPushButton::clicked, this, &TfmBankRecFromFileDlg::BtnRefreshClick);
    connect(ComboFileType, &QComboBox::currentIndexChanged, this, &TfmBankRecFromFileDlg::ComboFileTypeChange);
    // The file type was set before its signal was connected, so the first preset is applied by
    // hand. RoleCombos must be filled by now, because the slot writes to its entries.
    ComboFileTypeChange();
    ShowPage(0);
}

// m_file is destroyed as soon as this body ends, while the list views are child widgets that live
// on until the base class destructor. Detaching them here keeps them from pointing at datasets
// that are already gone.
TfmBankRecFromFileDlg::~TfmBankRecFromFileDlg()
{
    // The list views go before the statement file whose rows they show.
    FileListView->SetDataset(nullptr);
    MatchListView->SetDataset(nullptr);
}

// The last page is found from the page count: with three pages, index 2 turns the Next button into
// Finish. A page added to the stack moves Finish along, but NextPage needs a case for it too.
void TfmBankRecFromFileDlg::ShowPage(int Page)
{
    PageControl->setCurrentIndex(Page);
    BtnPrevious->setEnabled(Page > 0);
    BtnNext->setEnabled(true);
    BtnNext->setText(Page == PageControl->count() - 1 ? tr("Finish") : tr("Next"));
}

// Only the page changes; the file name, the picked roles and the rows already read stay.
void TfmBankRecFromFileDlg::ShowFirstPage()
{
    ShowPage(0);
}

TBankStatementFile::TRoles TfmBankRecFromFileDlg::Roles() const
{
    // currentIndex() is -1 for a list with nothing picked and qMax makes that 0, so picks of -1,
    // 2, 5 give roles 0, 2, 5. The list position is itself the role number, so the order of
    // RoleNames() must agree with the roles.
    TBankStatementFile::TRoles roles{};
    for (int i = 0; i < TBankStatementFile::RoleFields; ++i)
        roles[size_t(i)] = qMax(0, RoleCombos[size_t(i)]->currentIndex());
    return roles;
}

void TfmBankRecFromFileDlg::ComboFileTypeChange()
{
    // A file type without a preset leaves the picks alone. One with a preset overwrites all the
    // lists, including roles the user chose by hand.
    TBankStatementFile::TRoles roles{};
    if (!TBankStatementFile::Preset(ComboFileType->currentIndex(), roles))
        return;
    for (int i = 0; i < TBankStatementFile::RoleFields; ++i)
        RoleCombos[size_t(i)]->setCurrentIndex(roles[size_t(i)]);
}

void TfmBankRecFromFileDlg::BtnBrowseClick()
{
    // The open-file dialog starts from the name already typed. An empty answer means it was
    // cancelled, and the old name is kept.
    const QString name = AskFileName ? AskFileName() : QFileDialog::getOpenFileName(this, QString(), EditFileName->text());
    if (!name.isEmpty())
        EditFileName->setText(name);
}

// Runs on reaching the last page and again from Refresh, so payments changed in the bank window
// are compared anew without rebuilding the statement rows.
void TfmBankRecFromFileDlg::Match()
{
    m_file.Match(*BankRecCDS);
    MatchListView->SetDataset(&m_file.StatementRows());
}

void TfmBankRecFromFileDlg::NextPage()
{
    // Reading and building come before ShowPage, so an exception from either leaves the user on
    // the page whose input caused it. Match runs with its page already showing, where Refresh can
    // repeat it.
    switch (PageControl->currentIndex()) {
    case 0:
        m_file.ReadFile(EditFileName->text());
        FileListView->SetDataset(&m_file.FileRows());
        ShowPage(1);
        break;
    case 1:
        m_file.BuildStatement(Roles());
        ShowPage(2);
        Match();
        break;
    default:
        // Only the lines matched without an error are ticked; none is unticked.
        for (qint64 paymentNo : m_file.MatchedPayments())
            BankRecDlg->FindPayment(paymentNo, true);
        // WA_DeleteOnClose defers the deletion to the event loop, so this object still exists
        // while the click handler returns.
        close();
    }
}

void TfmBankRecFromFileDlg::BtnNextClick()
{
    ControlErrors::Run(this, [this] { NextPage(); });
}

void TfmBankRecFromFileDlg::BtnPreviousClick()
{
    // Nothing is discarded on the way back. Going forward again reads the file or builds the
    // statement afresh, so a changed name or role takes effect.
    if (PageControl->currentIndex() > 0)
        ShowPage(PageControl->currentIndex() - 1);
}

void TfmBankRecFromFileDlg::BtnFindPaymentClick()
{
    // The list allows several selected rows, but only a single one names a payment to look for.
    if (MatchListView->SelCount() != 1)
        return;
    TClientDataSet &rows = m_file.StatementRows();
    // List rows count from 0 and records from 1, so row 4 is record 5. This has to come before
    // PaymentNo is read, because the field gives the value of the current record.
    MatchListView->SetCurrentRecNo(MatchListView->ItemIndex() + 1);
    const qint64 paymentNo = rows.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt();
    // Zero means the line has no payment. Passing false selects the payment without ticking it,
    // and the bank window comes to the front only when the payment is listed there.
    if (paymentNo != 0 && BankRecDlg->FindPayment(paymentNo, false)) {
        BankRecDlg->raise();
        BankRecDlg->activateWindow();
    }
}

void TfmBankRecFromFileDlg::BtnRefreshClick()
{
    ControlErrors::Run(this, [this] { Match(); });
}

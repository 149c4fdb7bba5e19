/*
 * Runs the invoice window: it loads, copies or creates an invoice through a TDMLocalInvoice, shows
 * the header in edits and the bookings in a list, and saves both. The list reads m_clone, a second
 * cursor on the module's booking rows, so each reload clones it again, and totals, list and
 * buttons are then brought up to date. Selections are kept as booking numbers and matched to rows
 * through m_rowKeys, which has to follow the sort order. SaveInvoice checks, writes and reloads
 * the invoice; SaveRecord adds what follows the OK button. The functions at the end open the
 * window or use it unseen.
 */
#include "invoices/ui/TfmInvoiceDlg.h"

#include "controls/ControlErrors.h"
#include "controls/OkCancelRow.h"
#include "controls/FormatCents.h"
#include "controls/ListSortTies.h"
#include "controls/TCDSListView.h"
#include "controls/TFmColFieldsDlg.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TNumEdit.h"
#include "controls/TPickTypeForm.h"
#include "controls/TQLXComboARCNo.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TQLXComboHomeAgencyNo.h"
#include "controls/TShellActions.h"
#include "controls/TVKProfileEdit.h"
#include "controls/TfmBaseRecQueryDlg.h"
#include "foundation/text/Misc.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "invoices/client/TInvoiceHeaderCheck.h"
#include "invoices/ui/TfmBookingDlg.h"
#include "invoices/ui/TfmInvoiceQueryDlg.h"
#include "invoices/ui/TfmMemoDlg.h"
#include "invoices/ui/TfmViewPartialPaymentsDlg.h"
#include "invoices/ui/reports/TfmInvoicePrintDlg.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalProfile.h"
#include "profiles/ui/TProfileForm1.h"
#include "profiles/ui/TfmAddModifyAttachmentsFrame.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "setup/ui/THistoryForm.h"
#include "setup/ui/TfmAddModifyGroups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolButton>
#include <QItemSelectionModel>
#include <QVBoxLayout>

namespace
{
// The callers use the returned field without testing it, so Name has to be a field of the dataset.
// Names are plain Latin-1 literals.
TField *F(TDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QString::fromLatin1(Name));
}

QString Str(TDataSet &Ds, const char *Name)
{
    return F(Ds, Name)->AsString();
}

const int kInvoiceGroupType = 5;
const int kInvoicePrintingReport = 64;
const QString kPaymentWindow = QStringLiteral("TfmPaymentDlg");
const QString kReminderQuery = QStringLiteral("TfmReminderQueryDlg");
const QString kNewReminder = QStringLiteral("NewReminder");
// Stands in the same order as the three items PrepareNewInvoice puts in the type combo, because
// ComboBoxInvoiceTypeChange uses the combo's index here: index 1, "Refund", gives "R". A voucher
// has no entry, so a new invoice cannot be switched to one.
const QStringList kNewTypes = {QStringLiteral("S"), QStringLiteral("R"), QStringLiteral("A")};

// A code without a text of its own comes back as it is, so an unexpected value still shows in the
// list instead of an empty cell.
QString SubmitToText(const QString &Code)
{
    if (Code == u"A")
        return QStringLiteral("ARC");
    if (Code == u"S")
        return QStringLiteral("Supplier");
    if (Code == u"C")
        return QStringLiteral("Comm Track");
    return Code;
}

// The two lists of the global defaults run in parallel: the position of the number in one is the
// position of its name in the other. If number 7 stands at position 2, the name at position 2 is
// shown. A number that is not listed shows as the number itself, and a null field as an empty
// text.
QString TravelTypeText(TField *Field)
{
    if (Field->IsNull())
        return QString();
    const TGlobalDefaults &g = TGlobalDefaults::Instance();
    const int at = g.SortedTravelTypeNoList.indexOf(Field->AsInteger());
    return at >= 0 ? g.SortedTravelTypeList.value(at) : Field->AsString();
}

// Code "C" on either side is enough. LoadInvoice uses this to decide whether the issue date may
// still be changed.
bool Paid(TDataSet &B)
{
    return Str(B, "ClientPayStatus_LinkCode") == u"C" || Str(B, "VendorPayStatus_LinkCode") == u"C";
}

// The edits of the header a rule names.
QWidget *FieldControl(TfmInvoiceDlg &D, TInvoiceHeaderCheck::TField Field)
{
    // Turns the field a failed header check names into the edit that Validate passes on with the
    // message. There is no default case: a field added to the enum without a case here ends in
    // nullptr, as fdNone does, and the message is then tied to no edit.
    switch (Field) {
    case TInvoiceHeaderCheck::fdIssueDate:
        return D.EditIssueDate;
    case TInvoiceHeaderCheck::fdClient:
        return D.EditClientName;
    case TInvoiceHeaderCheck::fdBranch:
        return D.EditBranch;
    case TInvoiceHeaderCheck::fdInvoiceNumber:
        return D.EditInvoiceNumber;
    case TInvoiceHeaderCheck::fdNone:
        break;
    }
    return nullptr;
}
} // namespace

// Without a Connection the process-wide one is used. The modules, the clone and the rights come
// before BuildControls, since that hands m_connection to the attachments frame and binds the
// booking list to m_clone. The invoice itself is loaded later, by LoadRecord.
TfmInvoiceDlg::TfmInvoiceDlg(QWidget *Owner, bool Modal, TDMAppServerClient *Connection)
    : TfmBaseEditDlg(Owner, Modal),
      m_connection(Connection ? Connection : TDMAppServerClient::ProcessConnection())
{
    setObjectName(QStringLiteral("fmInvoiceDlg"));
    setWindowTitle(QStringLiteral("Invoice"));
    resize(900, 640);
    CheckBoxContinue->setText(QStringLiteral("&Continue entering Invoices"));
    m_dmInvoice = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(m_connection);
    m_dmProfile = TDMBaseLocalDatasnap::Create<TDMLocalProfile>(m_connection);
    m_clone = std::make_unique<TClientDataSet>();
    Rights = TInvoiceUserRights::Read(m_connection);
    BuildControls();
    // The dialogs and questions behind the window's actions are function members set from here on,
    // so they can be replaced before use, for instance to run without a user. The methods that
    // call them test for an empty one first and then take it as no answer or do nothing.
    ShowWarning = [this](const QString &Text) { ControlErrors::ShowMessage(this, Text); };
    // The number starts at 0, which BtnClientNameClick takes as no client chosen.
    PickClient = [](const QString &Name) {
        qint64 no = 0;
        TfmProfileQueryDlg::SelectProfile(6, Name, no);
        return no;
    };
    EditGroups = [this] { return AddModifyDefaultGroup(kInvoiceGroupType, this); };
    AskYesNo = [this](const QString &Question) {
        return QMessageBox::question(this, windowTitle(), Question, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    // The payment window belongs to a later area: reached by name.
    PromptForPayment = [this](const TInvoicePaymentPrompt &P) {
        // The question is put only when the payment window is registered under its name. Without
        // it an invoice is saved with no prompt at all.
        if (!TShellActions::Has(kPaymentWindow) || !AskYesNo ||
            !AskYesNo(QStringLiteral("Enter a payment for this invoice?")))
            return;
        const qint64 number = EditInvoiceNumber->Value();
        // Two numbers go along: "InvoiceNo" is the record's key, while the number the user sees is
        // used for the remark alone, so invoice number 1234 gives "Pymt For Inv #1234". PayGroup
        // is upper-cased in the same way as CopyHeaderToDataset stores the group.
        const QVariantMap args{
            {QStringLiteral("Modal"), true},
            {QStringLiteral("Amount"), P.Amount},
            {QStringLiteral("PayType"), P.PayType},
            {QStringLiteral("BankNo"), P.BankNo},
            {QStringLiteral("PayMethod"), P.PayMethod},
            {QStringLiteral("PayeeEnabled"), P.PayeeEnabled},
            {QStringLiteral("ProfileNo"), EditClientName->ProfileNo()},
            {QStringLiteral("OriginalInvoiceNo"), OriginalInvoiceNo},
            {QStringLiteral("BranchNo"), EditBranch->BranchNo()},
            {QStringLiteral("PayGroup"), ComboBoxGroup->currentText().toUpper()},
            {QStringLiteral("Remarks"), QStringLiteral("Pymt For Inv #%1").arg(number)},
            {QStringLiteral("InvoiceNo"), RecNo()},
            {QStringLiteral("PayDate"), EditIssueDate->Value()},
            {QStringLiteral("CloseAll"), true},
        };
        TShellActions::Run(kPaymentWindow, this, args);
        // Set whatever the payment window did, because its outcome is not looked at here.
        // btnRemindersClick reads the flag to decide whether the query behind the window needs a
        // refresh.
        EditRecordSaved() = true;
    };
    // NewFare is the amount that moves to the new booking, not what stays on the old one:
    // BtnSplitBookingClick subtracts it from the current fare. Both are in cents. After Cancel the
    // function returns false and leaves NewFare untouched.
    AskSplitFare = [this](qint64 CurrentFare, qint64 &NewFare) {
        TfmBaseDlg ask(this, true);
        ask.setWindowTitle(QStringLiteral("Split Booking"));
        auto *form = new QFormLayout(&ask);
        form->addRow(QStringLiteral("Current Total Fare"), new QLabel(FormatCents(CurrentFare), &ask));
        auto *edit = new TDecimalEdit(&ask);
        edit->SetDecimals(2);
        form->addRow(QStringLiteral("New Total Fare"), edit);
        TOkCancelRow row = TOkCancelRow::Make(&ask);
        form->addRow(row.Row);
        connect(row.Ok, &QPushButton::clicked, &ask, &QDialog::accept);
        connect(row.Cancel, &QPushButton::clicked, &ask, &QDialog::reject);
        if (ask.exec() != QDialog::Accepted)
            return false;
        NewFare = edit->Value();
        return true;
    };
    // Returns -1 after Cancel. EditClientNameCreateNew takes index 0 as profile type "I" and any
    // higher one as "C", so the order of the items in the picker matters.
    AskClientKind = [this] {
        TPickTypeForm pick(this);
        pick.setWindowTitle(QStringLiteral("Profile Type"));
        pick.TypeSetting(5);
        return pick.exec() == QDialog::Accepted ? pick.ItemIndex() : -1;
    };
    CreateProfile = [this](const QString &Type, const QString &Name) { return NewProfile(Type, Name, true, this); };
    // The printing dialog unseen, with the user's saved defaults, on this invoice alone.
    PrintInvoice = [this](qint64 InvoiceNo) {
        // The dialog is not shown. The invoice list is set after Reset and after the user's
        // defaults, so that this one invoice is what the list holds when the report is made.
        TfmInvoicePrintDlg print(this, true);
        print.Reset(false);
        print.BatchId = kInvoicePrintingReport;
        print.LoadFormDefaults(TSessionValues::Current().LoginName);
        print.InvoiceList = {InvoiceNo};
        print.GenerateReport(false);
    };

    ComboBoxGroup->addItems(TGlobalDefaults::Instance().GroupNames(kInvoiceGroupType));
    // An agency without home codes sees none of these four controls. CopyHeaderToDataset asks
    // whether the home code combo is hidden, so that a hidden combo does not fill a column that
    // was empty.
    if (TGlobalLookupLists::Instance().HomeCodeList.isEmpty())
        for (QWidget *w : std::initializer_list<QWidget *>{ComboBoxHomeCode, HomeCodeLabel, EditMarketingCode,
                                                            MarketingCodeLabel})
            w->hide();
    CheckBoxPrintInv->setChecked(SessionRoutines::GetPerUserRegString(QStringLiteral("PrintInvAfterSaving")) == u"Y");
    // This reaches further than the OK button: UpdateBookingButtons enables New only while OK is
    // enabled, and Copy and Split Booking hang on New. Adding a reminder needs OK as well, because
    // it saves first.
    if (Rights.InvoicePermissions == TInvoiceUserRights::ReadOnly)
        BtnOK->setEnabled(false);
}

TfmInvoiceDlg::~TfmInvoiceDlg()
{
    // The order matters. The attachments frame lets go first. The booking dialog then loses its
    // Host before it is destroyed, so that it cannot call back into a window that is being taken
    // apart. Last, the list drops the dataset before m_clone, which it reads, goes away.
    fmAddModifyAttachmentsFrame1->Finalize();
    if (m_bookingDlg) {
        m_bookingDlg->Host = nullptr;
        m_bookingDlg.reset();
    }
    BookingListView->SetDataset(nullptr);
    m_clone.reset();
}

// Creates the controls, lays them out and connects them; no invoice is loaded yet, so the list is
// bound to a clone that has no rows. Object names equal the member names. Controls made by the
// label and button helpers start as children of the window and get their final parent from the
// layout they are put in.
void TfmInvoiceDlg::BuildControls()
{
    auto named = [](auto *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        return W;
    };
    auto label = [this, &named](const char *Name, const char *Text) {
        return named(new QLabel(QString::fromLatin1(Text), this), Name);
    };
    auto button = [this, &named](const char *Name, const char *Text) {
        return named(new QPushButton(QString::fromLatin1(Text), this), Name);
    };

    PageControl = named(new QTabWidget(this), "PageControl");
    auto *general = named(new QWidget(PageControl), "TabSheetGeneral");
    PageControl->addTab(general, QStringLiteral("General"));
    TabSheetAttachments = named(new QWidget(PageControl), "TabSheetAttachments");
    PageControl->addTab(TabSheetAttachments, QStringLiteral("Attachments"));
    auto *attachments = new QVBoxLayout(TabSheetAttachments);
    fmAddModifyAttachmentsFrame1 = named(new TfmAddModifyAttachmentsFrame(TabSheetAttachments, m_connection),
                                         "fmAddModifyAttachmentsFrame1");
    attachments->addWidget(fmAddModifyAttachmentsFrame1);
    // Connected after both pages were added, so adding them does not call it. Attachments are
    // bound when their page is opened; LoadInvoice does it too when that page is already in front.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int Index) {
        if (PageControl->widget(Index) == TabSheetAttachments)
            BindAttachments();
    });
    // The base dialog's layout has to be a QVBoxLayout, or this cast is wrong. The pages go to the
    // top with stretch 1 and so take the free height; the row with the print box is inserted below
    // them at index 1 further down.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, PageControl, 1);
    auto *page = new QVBoxLayout(general);
    auto *grid = new QGridLayout;
    page->addLayout(grid);

    ComboBoxInvoiceType = named(new QComboBox(general), "ComboBoxInvoiceType");
    LabelInvoiceType = label("LabelInvoiceType", "Invoice Type");
    EditInvoiceNumber = named(new TNumEdit(general), "EditInvoiceNumber");
    EditInvoiceNumber->SetMin(0);
    EditInvoiceNumber->SetMax(TInvoiceHeaderCheck::MaxInvoiceNumber);
    EditInvoiceNumber->SetAllowBlank(true);
    EditInvoiceNumber->SetBlankZero(true);
    Label20 = label("Label20", "Invoice N&umber");
    EditBranch = named(new TQLXComboBranch(general), "EditBranch");
    LabelBranch = label("LabelBranch", "&Branch");
    EditARCNo = named(new TQLXComboARCNo(general), "EditARCNo");
    EditARCNo->SetAllowBlank(true);
    LabelARCNo = label("LabelARCNo", "ARC No");
    EditIssueDate = named(new TDateEdit(general), "EditIssueDate");
    EditIssueDate->SetAllowBlank(true);
    LabelIssueDate = label("LabelIssueDate", "Issue &Date");
    EditClientName = named(new TVKProfileEdit(general), "EditClientName");
    EditClientName->ProfileTypes = prIndividual | prCommercial;
    BtnClientName = button("BtnClientName", "Client &Name");
    ComboBoxGroup = named(new QComboBox(general), "ComboBoxGroup");
    ComboBoxGroup->setEditable(true);
    ComboBoxGroup->lineEdit()->setMaxLength(128);
    EditRecordLocator = named(new QLineEdit(general), "EditRecordLocator");
    EditRecordLocator->setMaxLength(20);
    EditRemarks = named(new QPlainTextEdit(general), "EditRemarks");
    EditRemarks->setMaximumHeight(48);
    BtnInvoiceRemarks = button("BtnInvoiceRemarks", "Invoice R&emarks");
    EditAccountingRemarks = named(new QPlainTextEdit(general), "EditAccountingRemarks");
    EditAccountingRemarks->setMaximumHeight(48);
    BtnAccountingRemarks = button("BtnAccountingRemarks", "Accounting Remarks");
    ComboBoxHomeCode = named(new TQLXComboHomeAgencyNo(general), "ComboBoxHomeCode");
    ComboBoxHomeCode->SetAllowBlank(true);
    HomeCodeLabel = label("HomeCodeLabel", "IC Code");
    EditMarketingCode = named(new QLineEdit(general), "EditMarketingCode");
    EditMarketingCode->setMaxLength(10);
    MarketingCodeLabel = label("MarketingCodeLabel", "Marketing Code");
    QMResCardNo = named(new TNumEdit(general), "QMResCardNo");
    QMResCardNo->setReadOnly(true);
    QMResCardNoLabel = label("QMResCardNoLabel", "Res Card No");

    int row = 0;
    // Each pair takes two grid columns: Col 0 uses columns 0 and 1, Col 1 uses 2 and 3. The row is
    // captured by reference, so raising it between the calls moves the next pairs down.
    auto pair = [&](QWidget *Label, QWidget *Edit, int Col) {
        grid->addWidget(Label, row, Col * 2);
        grid->addWidget(Edit, row, Col * 2 + 1);
    };
    pair(LabelInvoiceType, ComboBoxInvoiceType, 0);
    pair(Label20, EditInvoiceNumber, 1);
    ++row;
    pair(LabelBranch, EditBranch, 0);
    pair(LabelARCNo, EditARCNo, 1);
    ++row;
    pair(LabelIssueDate, EditIssueDate, 0);
    pair(BtnClientName, EditClientName, 1);
    ++row;
    BtnGroup = button("BtnGroup", "&Group");
    pair(BtnGroup, ComboBoxGroup, 0);
    BtnRecLoc = button("BtnRecLoc", "Rec &Loc");
    pair(BtnRecLoc, EditRecordLocator, 1);
    ++row;
    pair(BtnInvoiceRemarks, EditRemarks, 0);
    pair(BtnAccountingRemarks, EditAccountingRemarks, 1);
    ++row;
    pair(HomeCodeLabel, ComboBoxHomeCode, 0);
    pair(MarketingCodeLabel, EditMarketingCode, 1);
    ++row;
    pair(QMResCardNoLabel, QMResCardNo, 0);
    QMResCardNo->hide();
    QMResCardNoLabel->hide();

    BookingListView = named(new TCDSListView(general), "BookingListView");
    BookingListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DefineBookingColumns();
    TCDSListView::TExcludedColumns excluded;
    excluded.set(colIndexNo);
    BookingListView->SetExcludedColumns(excluded);
    // The list gets the clone and not the module's own booking dataset. It can then be sorted and
    // walked without moving the booking the module stands on, which the booking dialog and the
    // nested agent rows depend on. The columns are defined before the user's saved settings are
    // read.
    BookingListView->SetDataset(m_clone.get());
    BookingListView->LoadColumnSettings(ColumnSettingsKey());
    page->addWidget(BookingListView, 1);

    auto *buttons = new QHBoxLayout;
    BtnNew = button("BtnNew", "Ne&w");
    BtnCopy = button("BtnCopy", "Cop&y");
    BtnModify = button("BtnModify", "V&iew");
    BtnVoid = button("BtnVoid", "&Void Booking");
    BtnDelete = button("BtnDelete", "Delete");
    BtnSplitBooking = button("BtnSplitBooking", "Split Booking");
    BtnColumns = button("BtnColumns", "Columns");
    // A click on the button itself shows the payment; the arrow beside it opens the menu. The two
    // actions are handed back by reference because the context menu shows the very same ones, so
    // their state is set in one place.
    const auto paymentButton = [&](const char *Name, const char *Text, QAction *&View, QAction *&Void) {
        auto *b = named(new QToolButton(this), Name);
        b->setText(QString::fromLatin1(Text));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setPopupMode(QToolButton::MenuButtonPopup);
        auto *menu = new QMenu(b);
        View = menu->addAction(QStringLiteral("View"));
        Void = menu->addAction(QStringLiteral("Void"));
        b->setMenu(menu);
        return b;
    };
    BtnClientPayment =
        paymentButton("BtnClientPayment", "Clien&t Pymt", MenuClientPaymentView, MenuClientPaymentVoid);
    BtnVendorPayment =
        paymentButton("BtnVendorPayment", "Vend&or Pymt", MenuVendorPaymentView, MenuVendorPaymentVoid);
    for (QWidget *b : std::initializer_list<QWidget *>{BtnNew, BtnCopy, BtnModify, BtnVoid, BtnDelete,
                                                        BtnSplitBooking, BtnClientPayment, BtnVendorPayment,
                                                        BtnColumns})
        buttons->addWidget(b);
    buttons->addStretch();
    page->addLayout(buttons);

    auto *totals = new QGridLayout;
    auto total = [&](QLabel *&Disp, QLabel *&Label, const char *DispName, const char *LabelName, const char *Text,
                     int Col) {
        Label = label(LabelName, Text);
        Disp = label(DispName, "0.00");
        Disp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        totals->addWidget(Label, 0, Col);
        totals->addWidget(Disp, 1, Col);
    };
    total(DispTotalFare, LabelTotalFare, "DispTotalFare", "LabelTotalFare", "Total Fare", 0);
    total(DispTax, LabelTax, "DispTax", "LabelTax", "Tax", 1);
    total(DispComm, LabelComm, "DispComm", "LabelComm", "Commission", 2);
    total(DispQuorvelComm, LabelQuorvelComm, "DispQuorvelComm", "LabelQuorvelComm", "Comm Trk Comm", 3);
    total(DispTotalOpen, LabelTotalOpen, "DispTotalOpen", "LabelTotalOpen", "Total Open", 4);
    total(DispPartPay, LabelPartPay, "DispPartPay", "LabelPartPay", "Partial Payment", 5);
    page->addLayout(totals);

    auto *bottom = new QHBoxLayout;
    CheckBoxPrintInv = named(new QCheckBox(QStringLiteral("&Print Invoice After Saving"), this), "CheckBoxPrintInv");
    BtnViewPayments = button("BtnViewPayments", "View Partial Payments");
    BtnViewPayments->hide();
    bottom->addWidget(CheckBoxPrintInv);
    bottom->addWidget(BtnViewPayments);
    btnReminders = button("btnReminders", "Add Reminder");
    bottom->addWidget(btnReminders);
    bottom->addStretch();
    static_cast<QVBoxLayout *>(layout())->insertLayout(1, bottom);

    connect(BtnNew, &QPushButton::clicked, this, [this] { BtnModifyClick(BtnNew); });
    connect(BtnCopy, &QPushButton::clicked, this, [this] { BtnModifyClick(BtnCopy); });
    connect(BtnModify, &QPushButton::clicked, this, [this] { BtnModifyClick(BtnModify); });
    connect(BookingListView, &TCDSListView::DblClick, this, [this] {
        if (BtnModify->isEnabled())
            BtnModifyClick(BtnModify);
    });
    // Bound to the selection model the list has at this moment; a list given another model would
    // need this connection again. ListBookings blocks the model's signals while it fills the list,
    // so its callers update the buttons themselves.
    connect(BookingListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfmInvoiceDlg::UpdateBookingButtons);
    // After the list's own sort of the clicked column: the same, then booking order.
    connect(BookingListView->header(), &QHeaderView::sectionClicked, this, [this] {
        if (BookingListView->AllowSort()) {
            // The new order makes the old m_rowKeys wrong. SortBookings reads them again, and only
            // then may UpdateBookingButtons turn selected rows into booking numbers.
            SortBookings();
            UpdateBookingButtons();
        }
    });
    connect(BtnColumns, &QPushButton::clicked, this, &TfmInvoiceDlg::BtnColumnsClick);
    connect(BtnVoid, &QPushButton::clicked, this, &TfmInvoiceDlg::BtnVoidClick);
    connect(BtnSplitBooking, &QPushButton::clicked, this, &TfmInvoiceDlg::BtnSplitBookingClick);
    connect(BtnClientPayment, &QToolButton::clicked, this, [this] { ViewPayment("ClientPaymentNo"); });
    connect(BtnVendorPayment, &QToolButton::clicked, this, [this] { ViewPayment("VendorPaymentNo"); });
    connect(MenuClientPaymentView, &QAction::triggered, this, [this] { ViewPayment("ClientPaymentNo"); });
    connect(MenuVendorPaymentView, &QAction::triggered, this, [this] { ViewPayment("VendorPaymentNo"); });
    connect(MenuClientPaymentVoid, &QAction::triggered, this, [this] { VoidPayment("ClientPaymentNo"); });
    connect(MenuVendorPaymentVoid, &QAction::triggered, this, [this] { VoidPayment("VendorPaymentNo"); });
    connect(BtnDelete, &QPushButton::clicked, this, &TfmInvoiceDlg::BtnDeleteClick);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TfmInvoiceDlg::UpdateBookingButtons);
    // A menu item does nothing itself: it clicks its button, so both take the same path and obey
    // the same enabled state. UpdateBookingButtons was connected to aboutToShow before these
    // slots, and Qt calls slots in the order they were connected, so the state copied here is
    // fresh. With the action as context the connection ends when the action does.
    const auto follow = [this](const QString &Text, QAbstractButton *Button) {
        QAction *a = PopupMenu1->addAction(Text, Button, &QAbstractButton::click);
        connect(PopupMenu1, &QMenu::aboutToShow, a, [a, Button] { a->setEnabled(Button->isEnabled()); });
        return a;
    };
    follow(QStringLiteral("New"), BtnNew);
    follow(QStringLiteral("Copy"), BtnCopy);
    follow(QStringLiteral("View"), BtnModify);
    follow(QStringLiteral("Delete"), BtnDelete);
    follow(QStringLiteral("Void Booking"), BtnVoid);
    PopupMenu1->addSeparator();
    // The payment buttons' own View and Void items.
    QMenu *clientMenu = PopupMenu1->addMenu(QStringLiteral("Client Pymt"));
    clientMenu->addActions({MenuClientPaymentView, MenuClientPaymentVoid});
    QMenu *vendorMenu = PopupMenu1->addMenu(QStringLiteral("Vendor Pymt"));
    vendorMenu->addActions({MenuVendorPaymentView, MenuVendorPaymentVoid});
    QAction *client = clientMenu->menuAction();
    QAction *vendor = vendorMenu->menuAction();
    // The two submenus have no button to click, so their own menu actions are enabled from the
    // payment buttons. A second slot below copies the visibility, which is off for vouchers and
    // when no payment window is registered.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this, client, vendor] {
        client->setEnabled(BtnClientPayment->isEnabled());
        vendor->setEnabled(BtnVendorPayment->isEnabled());
    });
    PopupMenu1->addSeparator();
    MenuQueryOrigInvoice = PopupMenu1->addAction(QStringLiteral("Query Original Invoice"), this,
                                                 [this] { QueryTicketInvoice(true); });
    MenuQueryExchInvoice = PopupMenu1->addAction(QStringLiteral("Query Exchange Invoice"), this,
                                                 [this] { QueryTicketInvoice(false); });
    follow(QStringLiteral("Split Booking"), BtnSplitBooking);
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this, client, vendor] {
        client->setVisible(BtnClientPayment->isVisible());
        vendor->setVisible(BtnVendorPayment->isVisible());
    });
    BookingListView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(BookingListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &At) { PopupMenu1->popup(BookingListView->viewport()->mapToGlobal(At)); });
    connect(BtnViewPayments, &QPushButton::clicked, this, &TfmInvoiceDlg::BtnViewPaymentsClick);
    connect(btnReminders, &QPushButton::clicked, this, &TfmInvoiceDlg::btnRemindersClick);
    connect(BtnClientName, &QPushButton::clicked, this, &TfmInvoiceDlg::BtnClientNameClick);
    connect(BtnGroup, &QPushButton::clicked, this, &TfmInvoiceDlg::BtnGroupClick);
    connect(BtnRecLoc, &QPushButton::clicked, this, &TfmInvoiceDlg::BtnRecLocClick);
    // The handler tests m_loading and whether the edit is enabled. SetClient relies on that to put
    // a client in without it counting as a change by the user.
    connect(EditClientName, &TVKBaseComboEdit::OnValueChanged, this, [this] { EditClientNameValueChanged(); });
    connect(EditClientName, &TVKBaseComboEdit::OnCreateNew, this, &TfmInvoiceDlg::EditClientNameCreateNew);
    connect(EditInvoiceNumber, &TBaseEdit::OnValueChanged, this, [this] { EditInvoiceNumberValueChanged(); });
    // Qt emits activated for a choice by the user and not for one set in code, so loading an
    // invoice does not replace its ARC number or raise the branch warning. The same holds for the
    // invoice type below.
    connect(EditBranch, qOverload<int>(&QComboBox::activated), this, [this] { EditBranchChange(); });
    connect(ComboBoxInvoiceType, qOverload<int>(&QComboBox::activated), this,
            &TfmInvoiceDlg::ComboBoxInvoiceTypeChange);
    connect(BtnInvoiceRemarks, &QPushButton::clicked, this,
            [this] { EditMemoText(QStringLiteral("Edit Invoice Remarks"), *EditRemarks, 0); });
    connect(BtnAccountingRemarks, &QPushButton::clicked, this,
            [this] { EditMemoText(QStringLiteral("Edit Accounting Remarks"), *EditAccountingRemarks, 1024); });
    connect(BtnHistory, &QPushButton::clicked, this, [this] {
        ControlErrors::Run(this, [this] {
            ShowRecordHistory(RecNo(), QStringLiteral("INVOICE"), QStringLiteral("Invoice"), m_connection);
        });
    });
}

// Called again for each invoice, since the frame would otherwise keep the rows of the one before.
// While the attachments dataset is not open nothing is bound, and the next opening of the page
// tries again.
void TfmInvoiceDlg::BindAttachments()
{
    TClientDataSet &a = m_dmInvoice->AttachmentsCDS();
    if (!a.Active())
        return;
    fmAddModifyAttachmentsFrame1->Initialize(nullptr);
    fmAddModifyAttachmentsFrame1->SetReadOnly(Rights.InvoicePermissions == TInvoiceUserRights::ReadOnly);
    fmAddModifyAttachmentsFrame1->SetDataset(&a);
}

// Made on first use and kept for the following bookings. ComboBoxInvoiceTypeChange throws it away
// so that the next call builds one for the new type; a reference from here must not be held across
// such a change.
TfmBookingDlg &TfmInvoiceDlg::BookingDlg()
{
    if (!m_bookingDlg) {
        // Owned by this window, so that a modal invoice window does not block it.
        m_bookingDlg = std::make_unique<TfmBookingDlg>(this);
        m_bookingDlg->Host = this;
        m_bookingDlg->EnableViewFullCCNo = Rights.EnableViewFullCCNo;
    }
    return *m_bookingDlg;
}

void TfmInvoiceDlg::Warn(const QString &Text)
{
    if (ShowWarning)
        ShowWarning(Text);
}

// Loads the profile into m_dmProfile, the same module OpenBookingDlg passes to the booking dialog,
// so whatever profile it held before is replaced. The result is empty for a number of 0 or less
// and for a profile that is not found.
QString TfmInvoiceDlg::ClientNameOf(qint64 ClientNo)
{
    if (ClientNo <= 0)
        return QString();
    m_dmProfile->LoadProfile(ClientNo, false);
    TClientDataSet *p = m_dmProfile->MainQueryDataset();
    return p && p->Active() && !p->IsEmpty() ? Str(*p, "Name") : QString();
}

// Puts the edit back to the state it had on entry, not simply to enabled: LoadInvoice disables it
// before this call and wants it to stay so until the whole header is loaded. A client number of 0
// or less empties the edit.
void TfmInvoiceDlg::SetClient(qint64 ClientNo)
{
    const bool enabled = EditClientName->isEnabled();
    // Set while disabled: a loaded client fires no change.
    EditClientName->setEnabled(false);
    if (ClientNo > 0)
        EditClientName->SetProfileNameAndNo(ClientNameOf(ClientNo), ClientNo);
    else
        EditClientName->SetProfileNo(0);
    EditClientName->setEnabled(enabled);
}

void TfmInvoiceDlg::LoadRecord(qint64 RecNo, qint64 CopyRecNo)
{
    TfmBaseEditDlg::LoadRecord(RecNo, CopyRecNo);
    LoadInvoice(RecNo, CopyRecNo, -1);
}

// Sets up the parts that differ between a new invoice and a stored one, for a blank as well as for
// a copied invoice. InvoiceType has to be set before, because the module creates the record with
// it; LoadInvoice turns an empty type or a voucher into a sale for a blank one.
void TfmInvoiceDlg::PrepareNewInvoice()
{
    PageControl->setCurrentIndex(0);
    // This key is provisional. SaveInvoice replaces it with the one from the server, so it must
    // not be handed out before the save.
    SetRecNo(m_dmInvoice->NewInvoice(InvoiceType, true));
    CaptionStr = QStringLiteral("Create New %1 Invoice #%2 %3");
    ComboBoxInvoiceType->clear();
    ComboBoxInvoiceType->addItems({QStringLiteral("Sale"), QStringLiteral("Refund"), QStringLiteral("Adjustment")});
    ComboBoxInvoiceType->setEnabled(true);
    LabelInvoiceType->setEnabled(true);
    BtnHistory->hide();
    BtnViewPayments->hide();
    // On a new invoice Enter starts a booking instead of saving. LoadInvoice turns this round for
    // a stored invoice.
    BtnNew->setDefault(true);
    BtnOK->setDefault(false);
    // With automatic numbering the user cannot type a number here; Validate can draw one from the
    // server while saving.
    const bool numberFree = !TGlobalDefaults::Instance().AutoAssignInvoiceNum;
    EditInvoiceNumber->setEnabled(numberFree);
    Label20->setEnabled(numberFree);
    ShowBookingNo = -1;
}

// The value -1 stands for none. Invoice_No and CopyInvoice_No both -1 give a blank invoice,
// Invoice_No alone at -1 copies the other one, and any other Invoice_No loads a stored invoice.
// CopyBooking_No goes to the copy alone. All three ways then meet and fill the edits, the clone,
// the flags and the list from the module.
void TfmInvoiceDlg::LoadInvoice(qint64 Invoice_No, qint64 CopyInvoice_No, qint64 CopyBooking_No)
{
    const int level = Rights.InvoicePermissions;
    // Read-only users may open invoices but not create them, create-only users the reverse, and
    // users without a level neither. Both tests come before anything in the window is touched, so
    // a refusal leaves the present invoice as it is.
    if (Invoice_No == -1 && (level == TInvoiceUserRights::ReadOnly || level == TInvoiceUserRights::NoLevel))
        throw Exception(QStringLiteral("You Do Not Have Permission To Create Invoices"));
    if (level == TInvoiceUserRights::NoLevel || (level == TInvoiceUserRights::CreateOnly && Invoice_No != -1))
        throw Exception(QStringLiteral("You Do Not Have Permission To View Invoices"));

    // While this is set, the handlers of the client, the number and the branch ignore changes,
    // which are then the loading and not the user. The guard clears it on every way out, also when
    // an exception leaves the method; otherwise the user's later edits would be ignored too.
    m_loading = true;
    const auto done = qScopeGuard([this] { m_loading = false; });
    UpdateNextInvoiceNumber = false;
    QMResCardNo->SetValue(0);
    QMResCardNo->hide();
    QMResCardNoLabel->hide();
    // Only a blank new invoice is limited to active branches. A stored or copied one may belong to
    // a branch that has since been made inactive, and the combo must still be able to show it.
    EditBranch->SetShowInactive(!(Invoice_No == -1 && CopyInvoice_No == -1));
    // An open booking dialog still shows a booking of the invoice that is about to be replaced.
    if (m_bookingDlg && m_bookingDlg->isVisible())
        m_bookingDlg->hide();
    BookingDlgShowing = false;

    if (Invoice_No == -1 && CopyInvoice_No == -1) {
        if (InvoiceType.isEmpty() || InvoiceType == u"V")
            InvoiceType = QStringLiteral("S");
        PrepareNewInvoice();
    } else if (Invoice_No == -1) {
        PrepareNewInvoice();
        try {
            m_dmInvoice->CopyInvoice(CopyInvoice_No, CopyBooking_No, InvoiceType, OriginalInvoicePaidByCC);
        } catch (const std::exception &) {
            // The source may be gone from the server, so the query behind the window is refreshed
            // before the error is raised. The message replaces the one caught here.
            if (QueryFm())
                QueryFm()->RefreshRecord(-1);
            throw Exception(QStringLiteral("Error Loading Invoice (May have been deleted)"));
        }
        // A refund remembers the invoice it was made from. The payment prompt passes the number on
        // to the payment window.
        if (InvoiceType == u"R")
            OriginalInvoiceNo = CopyInvoice_No;
    } else {
        CaptionStr = QStringLiteral("Edit %1 Invoice #%2 %3");
        m_dmInvoice->LoadInvoice(Invoice_No, true);
        TClientDataSet *h = m_dmInvoice->MainQueryDataset();
        if (!h || !h->Active() || h->IsEmpty()) {
            if (QueryFm())
                QueryFm()->RefreshRecord(-1);
            throw Exception(QStringLiteral("Error Loading Invoice (May have been deleted)"));
        }
        BtnHistory->show();
        const bool partPay = m_dmInvoice->PartPayCDS().Active() && !m_dmInvoice->PartPayCDS().IsEmpty();
        const bool voucher = Str(*h, "InvoiceType_LinkCode") == u"V";
        BtnViewPayments->setVisible(partPay);
        BtnViewPayments->setText(voucher ? QStringLiteral("View Voucher Payments")
                                         : QStringLiteral("View Partial Payments"));
        // For a voucher that has part payments the commission total is shown as a balance, so its
        // label changes with it. CalcTotals fills the same display with the part payment amount
        // when a voucher has no bookings.
        LabelComm->setText(voucher && partPay ? QStringLiteral("Voucher Balance") : QStringLiteral("Commission"));
        ComboBoxInvoiceType->clear();
        ComboBoxInvoiceType->addItems({QStringLiteral("Sale"), QStringLiteral("Refund"), QStringLiteral("Adjustment"),
                                       QStringLiteral("Voucher")});
        EditInvoiceNumber->setEnabled(true);
        Label20->setEnabled(true);
        BtnOK->setDefault(true);
        BtnNew->setDefault(false);
    }

    TClientDataSet &h = *m_dmInvoice->MainQueryDataset();
    if (Invoice_No != -1 || CopyInvoice_No != -1) {
        // For a stored or copied invoice the record decides the type and the user can no longer
        // change it. A blank one keeps the type the caller asked for, and its combo stays open
        // until the first booking.
        InvoiceType = Str(h, "InvoiceType_LinkCode");
        ComboBoxInvoiceType->setEnabled(false);
        LabelInvoiceType->setEnabled(false);
    }
    // A null link becomes -1, which the pickers use for no choice. For the ARC number and the home
    // code CopyHeaderToDataset turns -1 back into null, so loading and saving leave an empty
    // column empty.
    EditBranch->SetBranchNo(F(h, "Branch_LinkNo")->IsNull() ? -1 : F(h, "Branch_LinkNo")->AsLargeInt());
    EditIssueDate->SetValue(F(h, "IssueDate")->IsNull() ? QDate() : F(h, "IssueDate")->AsDateTime().date());

    ComboBoxGroup->setCurrentText(Str(h, "InvoiceGroup"));
    ComboBoxHomeCode->SetHomeNo(F(h, "HomeHost_LinkNo")->IsNull() ? -1 : F(h, "HomeHost_LinkNo")->AsLargeInt());
    EditMarketingCode->setText(Str(h, "MarketId"));
    EditInvoiceNumber->SetValue(F(h, "InvoiceNumber")->AsLargeInt());
    EditRecordLocator->setText(Str(h, "RecordLocator"));
    EditRemarks->setPlainText(Str(h, "Remarks"));
    EditAccountingRemarks->setPlainText(Str(h, "AccountingRemarks"));
    EditARCNo->SetARCNo(F(h, "ARC_LinkNo")->IsNull() ? -1 : F(h, "ARC_LinkNo")->AsLargeInt());
    EditClientName->setEnabled(false);
    SetClient(F(h, "Client_LinkNo")->AsLargeInt());
    const QDate eop = TSessionValues::Current().GetEOPDate();
    const QDate issue = EditIssueDate->Value();
    // The last day of the closed period counts as closed: with a period end of 31 March, an
    // invoice of 31 March is closed and one of 1 April is open. If either date is missing the
    // invoice counts as open.
    InClosedPeriod = eop.isValid() && issue.isValid() && eop >= issue;
    const int typeIndex = InvoiceType == u"R" ? 1 : InvoiceType == u"A" ? 2 : InvoiceType == u"V" ? 3 : 0;
    // A voucher would need index 3, but the combo of a new invoice has three items. The index is
    // then left alone.
    if (typeIndex < ComboBoxInvoiceType->count())
        ComboBoxInvoiceType->setCurrentIndex(typeIndex);
    const bool voucher = InvoiceType == u"V";
    // A voucher is shown without the booking list and its buttons. UpdateBookingButtons later sets
    // the two payment buttons by the same rule and also asks for the payment window.
    for (QWidget *w : std::initializer_list<QWidget *>{BookingListView, BtnNew, BtnCopy, BtnModify, BtnVoid, BtnDelete,
                                                        BtnSplitBooking, BtnClientPayment, BtnVendorPayment})
        w->setVisible(!voucher);

    // Loading has replaced the module's rows, so the clone is taken again before anything below
    // reads it.
    m_clone->CloneCursor(&m_dmInvoice->BookingCDS(), true);
    InvoiceHasPayments = false;
    InvoiceHasARCPayments = false;
    // Only a new invoice without an ARC number gets the default of its branch; a copied number is
    // kept.
    if (Invoice_No == -1 && F(h, "ARC_LinkNo")->IsNull() && EditARCNo->isEnabled())
        EditARCNo->SetARCNo(EditBranch->DefaultARCNo());
    if (Invoice_No != -1) {
        InvoiceHasPayments = m_dmInvoice->PartPayCDS().Active() && !m_dmInvoice->PartPayCDS().IsEmpty();
        TClientDataSet &c = *m_clone;
        for (c.First(); !c.Eof(); c.Next()) {
            if (Paid(c))
                InvoiceHasPayments = true;
            // The walk can stop here. Such a booking also satisfies Paid, so InvoiceHasPayments is
            // already true, and no later booking can change either flag.
            if (Str(c, "VendorPayStatus_LinkCode") == u"C" && Str(c, "SubmitTo_LinkCode") == u"A") {
                InvoiceHasARCPayments = true;
                break;
            }
        }
    }
    // Needs InClosedPeriod and both payment flags, so it has to come after the walk through the
    // bookings.
    EnableHeaderControls();
    EditClientName->setEnabled(true);
    SetWindowCaption(QString());
    CalcTotals();
    // A loaded invoice lists its bookings in their own order.
    BookingListView->SortBy.fill(0);
    RefreshBookingList();
    if ((BookingListView->isVisible() || !voucher) && !m_rowKeys.isEmpty())
        SelectBooking(m_rowKeys.first());
    UpdateBookingButtons();
    UpdateRemindersButton();
    BookingDlgShowing = false;
    if (PageControl->currentWidget() == TabSheetAttachments)
        BindAttachments();
}

// On a new invoice everything is open. On a stored one any payment locks the date, an ARC payment
// locks the ARC number, and the closed period locks both and the branch as well. An invoice paid
// by the client alone in an open period thus has a fixed date, while its ARC number and branch can
// still be changed.
void TfmInvoiceDlg::EnableHeaderControls()
{
    if (IsNew()) {
        for (QWidget *w : std::initializer_list<QWidget *>{EditIssueDate, LabelIssueDate, EditARCNo, LabelARCNo,
                                                            EditBranch, LabelBranch})
            w->setEnabled(true);
        return;
    }
    const bool date = !InClosedPeriod && !InvoiceHasPayments;
    EditIssueDate->setEnabled(date);
    LabelIssueDate->setEnabled(date);
    const bool arc = !InClosedPeriod && !InvoiceHasARCPayments;
    EditARCNo->setEnabled(arc);
    LabelARCNo->setEnabled(arc);
    EditBranch->setEnabled(!InClosedPeriod);
    LabelBranch->setEnabled(!InClosedPeriod);
}

// Value is not used: the caption is built from the edits, so callers pass an empty string whenever
// one of them has changed. The type, the number and the client name fill %1, %2 and %3 of
// CaptionStr, as in "Edit Sale Invoice #1234" followed by the client. An empty number shows as
// "(Unassigned)".
void TfmInvoiceDlg::SetWindowCaption(const QString &Value)
{
    Q_UNUSED(Value);
    const QString number =
        EditInvoiceNumber->text().trimmed().isEmpty() ? QStringLiteral("(Unassigned)") : EditInvoiceNumber->text();
    TfmBaseEditDlg::SetWindowCaption(Misc::FormatTabArgs(
        CaptionStr, ComboBoxInvoiceType->currentText() + u'\t' + number + u'\t' + EditClientName->text()));
}

void TfmInvoiceDlg::ShowTotal(QLabel *Display, QLabel *Label, qint64 Value, bool Visible)
{
    Display->setText(FormatCents(Value));
    Display->setVisible(Visible);
    Label->setVisible(Visible);
}

// Adds up the bookings in cents. Take one open supplier booking with fare 10000 and commission
// 1000, a Comm Track booking with commission 500 and a booking with client status "V". The result
// is fare 10000, open 10000, commission 1000 and tracked commission 500; the third booking counts
// nowhere.
void TfmInvoiceDlg::CalcTotals()
{
    TClientDataSet &h = *m_dmInvoice->MainQueryDataset();
    const qint64 partPay = F(h, "PartPayAmt")->AsLargeInt();
    const bool voucher = InvoiceType == u"V";
    qint64 fare = 0, tax = 0, open = 0, trk = 0;
    qint64 comm = 0;
    TClientDataSet &c = *m_clone;
    const bool any = c.Active() && !c.IsEmpty();
    // A voucher without bookings has nothing to add up, so the header's part payment amount stands
    // in the commission display.
    if (voucher && !any)
        comm = partPay;
    if (any) {
        // The walk moves the clone's cursor, so its position is kept and set again at the end.
        const int keep = c.RecNo();
        for (c.First(); !c.Eof(); c.Next()) {
            if (Str(c, "ClientPayStatus_LinkCode") == u"V")
                continue;
            // A Comm Track booking adds its commission to a total of its own and nothing to fare,
            // tax or the open amount.
            if (Str(c, "SubmitTo_LinkCode") == u"C") {
                trk += F(c, "CommAmt")->AsLargeInt();
                continue;
            }
            fare += F(c, "TotalFare")->AsLargeInt();
            for (const char *n : {"Tax1Amt", "Tax2Amt", "Tax3Amt", "Tax4Amt", "ClientGSTAmt"})
                tax += F(c, n)->AsLargeInt();
            // On a voucher only bookings with vendor status "O" count here; on the other types the
            // vendor status does not matter.
            if (!voucher || Str(c, "VendorPayStatus_LinkCode") == u"O")
                comm += F(c, "CommAmt")->AsLargeInt();
            if (Str(c, "ClientPayStatus_LinkCode") == u"O")
                open += F(c, "TotalFare")->AsLargeInt();
        }
        if (keep > 0)
            c.SetRecNo(keep);
    }
    // Kept for SaveRecord, which works out the suggested payment from it. The totals therefore
    // have to be recalculated after each change of the bookings and before the prompt.
    m_totalOpen = open;
    // Adjustments and vouchers show the commission alone. The part payment also needs an amount
    // other than 0.
    const bool shown = InvoiceType != u"A" && !voucher;
    ShowTotal(DispTotalFare, LabelTotalFare, fare, shown);
    ShowTotal(DispTax, LabelTax, tax, shown);
    ShowTotal(DispTotalOpen, LabelTotalOpen, open, shown);
    ShowTotal(DispQuorvelComm, LabelQuorvelComm, trk, shown);
    ShowTotal(DispComm, LabelComm, comm, true);
    ShowTotal(DispPartPay, LabelPartPay, partPay, partPay != 0 && shown);
}

// The selection is read as booking numbers before the list is cleared, while m_rowKeys still fits
// the rows.
void TfmInvoiceDlg::RefreshBookingList()
{
    ListBookings(SelectedBookings());
}

// Rebuilds the list from the clone and selects the given bookings again. The numbers come from the
// caller because SaveInvoice has to note them before the rows are replaced. A number that is no
// longer in the list is skipped.
void TfmInvoiceDlg::ListBookings(const QList<qint64> &Selected)
{
    const QList<qint64> selected = Selected;
    // Without this, clearing and refilling would run UpdateBookingButtons while m_rowKeys and the
    // rows do not agree. The price is that no selection change is reported, so callers update the
    // buttons afterwards.
    const QSignalBlocker block(BookingListView->selectionModel());
    BookingListView->clearSelection();
    m_agentTexts.clear();
    m_rowKeys.clear();
    TClientDataSet &c = *m_clone;
    if (!c.Active()) {
        BookingListView->SetItemCount(0);
        return;
    }
    TClientDataSet &agents = m_dmInvoice->AgentBkgCDS();
    TClientDataSet &bookings = m_dmInvoice->BookingCDS();
    // The loop below moves the module's own booking cursor to reach the agents. It is set back
    // afterwards, because ReactivateInvoiceDlg selects the booking that cursor stands on.
    const int keepBooking = bookings.Active() ? bookings.RecNo() : 0;
    for (c.First(); !c.Eof(); c.Next()) {
        const qint64 key = F(c, "BookingNo")->AsLargeInt();
        // The agents are the nested rows of the module's own current booking.
        QStringList &texts = m_agentTexts[key];
        // Takes four agents at most, one for each agent column, in the form "Name (code)". A
        // booking that has none keeps an empty list, and its agent cells stay blank.
        if (bookings.Locate(QStringLiteral("BookingNo"), key) && agents.Active())
            for (agents.First(); !agents.Eof() && texts.size() < 4; agents.Next())
                texts << QStringLiteral("%1 (%2)").arg(Str(agents, "Name"), Str(agents, "AgentStatus_LinkCode"));
    }
    if (keepBooking > 0)
        bookings.SetRecNo(keepBooking);
    // Sorting comes first because it also refills m_rowKeys, which the selection below uses to
    // find the rows.
    SortBookings();
    BookingListView->OnOpenDataset();
    QItemSelectionModel &selection = *BookingListView->selectionModel();
    for (qint64 key : selected) {
        const int row = m_rowKeys.indexOf(key);
        if (row >= 0)
            selection.select(BookingListView->model()->index(row, 0),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Bookings with equal values in the sorted column fall back to IndexNo and then BookingNo, so
// their order does not depend on chance. Two bookings with the same fare and index numbers 2 and 1
// are listed as 1, 2.
void TfmInvoiceDlg::SortBookings()
{
    ListSortTies::SortWithTies(*BookingListView, {QStringLiteral("IndexNo"), QStringLiteral("BookingNo")},
                               QStringLiteral("InvoiceBookings"));
    RememberRowKeys();
}

// Row n of the list is the nth record of the clone in its present order. If the sort gives
// bookings 12, 7, 9, row 1 is booking 7. Any change of order or rows makes the keys stale until
// this runs again.
void TfmInvoiceDlg::RememberRowKeys()
{
    m_rowKeys.clear();
    TClientDataSet &c = *m_clone;
    if (!c.Active())
        return;
    const int keep = c.RecNo();
    for (c.First(); !c.Eof(); c.Next())
        m_rowKeys << F(c, "BookingNo")->AsLargeInt();
    // The old position is set again only if it still exists.
    if (keep > 0 && keep <= c.RecordCount())
        c.SetRecNo(keep);
}

// Makes the booking the sole selected row. The selection change runs UpdateBookingButtons, which
// moves the clone to that booking. Returns false, and changes nothing, when the booking is not in
// the list.
bool TfmInvoiceDlg::SelectBooking(qint64 BookingNo)
{
    const int row = m_rowKeys.indexOf(BookingNo);
    if (row < 0 || row >= BookingListView->ItemCount())
        return false;
    const QModelIndex at = BookingListView->model()->index(row, 0);
    BookingListView->selectionModel()->setCurrentIndex(at,
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    BookingListView->scrollTo(at);
    return true;
}

// Rows past the end of m_rowKeys are dropped instead of read. Most callers act on the first
// number, or only when there is exactly one.
QList<qint64> TfmInvoiceDlg::SelectedBookings() const
{
    QList<qint64> keys;
    for (int row : BookingListView->SelectedRows())
        if (row < m_rowKeys.size())
            keys << m_rowKeys.at(row);
    return keys;
}

// For callers that cannot go on without the booking: it throws where SelectBooking returns false.
// It also puts the clone on the booking, even if it was already the selected row and no selection
// change was reported.
void TfmInvoiceDlg::FindBooking(qint64 BookingNo)
{
    if (!SelectBooking(BookingNo))
        throw Exception(QStringLiteral("Error Loading Invoice (May have been deleted)"));
    m_clone->Locate(QStringLiteral("BookingNo"), BookingNo);
}

QString TfmInvoiceDlg::ColumnSettingsKey()
{
    return SessionRoutines::PerUserKey() + QStringLiteral("\\Invoice");
}

void TfmInvoiceDlg::BtnColumnsClick()
{
    ControlErrors::Run(this, [this] {
        const QList<qint64> selected = SelectedBookings();
        if (!PickListViewColumns(ColumnSettingsKey(), *BookingListView))
            return;
        // New columns drop the selection: the same bookings are selected again.
        QItemSelectionModel &selection = *BookingListView->selectionModel();
        for (qint64 key : selected) {
            const int row = m_rowKeys.indexOf(key);
            if (row >= 0)
                selection.select(BookingListView->model()->index(row, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        UpdateBookingButtons();
    });
}

void TfmInvoiceDlg::DefineBookingColumns()
{
    TCDSListColumns &c = BookingListView->QueryColFields();
    using TText = std::function<QString(TDataSet &)>;
    // The text function is copied into the column and called for each cell. It reads the list's
    // dataset, so it depends on the list having put the cursor on the row being drawn.
    const auto add = [&c](const char *Caption, const char *Field, int Width, TText Text,
                          Qt::Alignment Alignment = Qt::AlignLeft) {
        TCDSListColumn &d = c.Add(QString::fromLatin1(Caption), QString::fromLatin1(Field));
        d.Width = Width;
        d.Alignment = Alignment;
        d.OnGetText = [Text](TCDSListView &Sender, TCDSListColumn &, QString &Value, int) {
            Value = Text(*Sender.Dataset());
        };
    };
    // These helpers keep the bare pointer to the field name, and the functions they return live as
    // long as the column. The names therefore have to be string literals; the buffer of a
    // temporary string would be gone by the time a cell is drawn.
    const auto plain = [](const char *Field) { return [Field](TDataSet &D) { return Str(D, Field); }; };
    const auto money = [](const char *Field) {
        return [Field](TDataSet &D) { return FormatCents(F(D, Field)->AsLargeInt()); };
    };
    const auto status = [](const char *Code, const char *Payment) {
        return [Code, Payment](TDataSet &D) {
            return TInvoiceBookingEdits::PayStatusText(Str(D, Code), F(D, Payment)->Value());
        };
    };
    add("Submit To", "SubmitTo_LinkCode", 70, [](TDataSet &D) { return SubmitToText(Str(D, "SubmitTo_LinkCode")); });
    add("Travel Type", "TravelType_LinkNo", 80, [](TDataSet &D) { return TravelTypeText(F(D, "TravelType_LinkNo")); });
    add("Traveler", "PassengerName", 140, plain("PassengerName"));
    add("Airline/Vendor", "VendorName", 120, plain("VendorName"));
    add("Total Fare", "TotalFare", 80, money("TotalFare"), Qt::AlignRight);
    add("Commission", "CommAmt", 80, money("CommAmt"), Qt::AlignRight);
    add("Ticket/Confirm No", "StartingTicketNo", 110, [](TDataSet &D) {
        return TInvoiceBookingEdits::TicketConfirmText(Str(D, "StartingTicketNo"), Str(D, "ConfirmNo"));
    });
    add("Ticket No", "StartingTicketNo", 90,
        [](TDataSet &D) { return TInvoiceBookingEdits::TicketNoText(Str(D, "StartingTicketNo")); });
    add("Orig Ticket No", "OrigTicketNo", 90, plain("OrigTicketNo"));
    add("Confirmation No", "ConfirmNo", 100, plain("ConfirmNo"));
    add("Client Status", "ClientPayStatus_LinkCode", 90, status("ClientPayStatus_LinkCode", "ClientPaymentNo"));
    add("Vendor Status", "VendorPayStatus_LinkCode", 90, status("VendorPayStatus_LinkCode", "VendorPaymentNo"));
    // The agents are no fields of the booking: these columns do not sort.
    for (int n = 0; n < 4; ++n) {
        static const char *const captions[] = {"1st Agent", "2nd Agent", "3rd Agent", "4th Agent"};
        // Reads what ListBookings collected for the booking. Both lookups give an empty value when
        // the booking or the nth agent is missing, so a booking with one agent leaves the other
        // three columns blank.
        add(captions[n], "", 110, [this, n](TDataSet &D) {
            return m_agentTexts.value(F(D, "BookingNo")->AsLargeInt()).value(n);
        });
    }
    add("Booking No", "BookingNo", 80, plain("BookingNo"));
    add("QM Reservation No", "Reservation_LinkNo", 110, plain("Reservation_LinkNo"));
    add("Index No", "IndexNo", 50, plain("IndexNo"));
}

// The one place that decides what can be done with the selection, so it has to run after each
// change of the rows, the selection or the payments. It moves the clone to the selected booking on
// the way. Most actions need exactly one selected booking and stay off for none or several.
void TfmInvoiceDlg::UpdateBookingButtons()
{
    const QList<qint64> selected = SelectedBookings();
    const bool one = selected.size() == 1;
    TClientDataSet &h = *m_dmInvoice->MainQueryDataset();
    const bool voided = h.Active() && Str(h, "PayStatus_LinkCode") == u"V";
    QString submit;
    if (one && m_clone->Active() && m_clone->Locate(QStringLiteral("BookingNo"), selected.first()))
        submit = Str(*m_clone, "SubmitTo_LinkCode");
    const int level = Rights.InvoicePermissions;
    BtnNew->setEnabled(!voided && BtnOK->isEnabled());
    BtnCopy->setEnabled(BtnNew->isEnabled() && one);
    BtnModify->setEnabled(one);
    // In a closed period only a Comm Track booking may still be voided. An invoice that is itself
    // void allows no voiding at all.
    BtnVoid->setEnabled((level == TInvoiceUserRights::ReadWrite || level == TInvoiceUserRights::ReadWriteDelete) &&
                        one && !voided && (!InClosedPeriod || submit == u"C"));
    // Deleting takes all that voiding takes and the highest invoice level on top.
    BtnDelete->setEnabled(BtnVoid->isEnabled() && level == TInvoiceUserRights::ReadWriteDelete);
    bool splittable = false;
    // A booking can be split while it goes to a supplier and both its client and vendor status are
    // "O". BtnSplitBookingClick tests the same again before it changes anything; the two have to
    // be kept alike.
    if (BtnNew->isEnabled() && one && m_clone->Active() && m_clone->Locate(QStringLiteral("BookingNo"), selected.first()))
        splittable = Str(*m_clone, "SubmitTo_LinkCode") == u"S" && Str(*m_clone, "ClientPayStatus_LinkCode") == u"O" &&
                     Str(*m_clone, "VendorPayStatus_LinkCode") == u"O";
    BtnSplitBooking->setEnabled(splittable);
    // An exchange ticket (types 2 to 5) leads to its original's invoice; a
    // plain ticket on a sale to the invoice of the ticket that replaced it.
    int ticketType = 0;
    if (one && m_clone->Active() && m_clone->Locate(QStringLiteral("BookingNo"), selected.first()) &&
        Str(*m_clone, "SubmitTo_LinkCode") == u"A")
        ticketType = F(*m_clone, "TicketType_LinkNo")->AsInteger();
    if (MenuQueryOrigInvoice) {
        MenuQueryOrigInvoice->setEnabled(ticketType >= 2 && ticketType <= 5);
        MenuQueryExchInvoice->setEnabled(ticketType == 1 && InvoiceType == u"S");
    }
    const bool payments = TShellActions::Has(kPaymentWindow);
    // The same rules serve both sides. A button is visible by invoice type and registered payment
    // window, and enabled when the one selected booking has a payment number above 0 and the user
    // has a payment level.
    for (auto [button, column] : {std::pair{BtnClientPayment, "ClientPaymentNo"}, std::pair{BtnVendorPayment, "VendorPaymentNo"}}) {
        button->setVisible(payments && InvoiceType != u"V");
        bool paid = false;
        if (one && m_clone->Active() && m_clone->Locate(QStringLiteral("BookingNo"), selected.first()))
            paid = !F(*m_clone, column)->IsNull() && F(*m_clone, column)->AsLargeInt() > 0;
        button->setEnabled(Rights.PaymentPermissions != TInvoiceUserRights::NoLevel && one && paid);
    }
    MenuClientPaymentView->setEnabled(BtnClientPayment->isEnabled());
    MenuVendorPaymentView->setEnabled(BtnVendorPayment->isEnabled());
    // Voiding needs the payment level that may delete.
    const bool voiding = Rights.PaymentPermissions == TInvoiceUserRights::ReadWriteDelete && bool(VoidPaymentHook());
    MenuClientPaymentVoid->setEnabled(voiding && BtnClientPayment->isEnabled());
    MenuVendorPaymentVoid->setEnabled(voiding && BtnVendorPayment->isEnabled());
    MenuClientPaymentVoid->setVisible(bool(VoidPaymentHook()));
    MenuVendorPaymentVoid->setVisible(bool(VoidPaymentHook()));
}

void TfmInvoiceDlg::BtnVoidClick()
{
    ControlErrors::Run(this, [this] {
        if (BookingDlgShowing)
            throw Exception(QStringLiteral("Please Close Booking Dialog Before Voiding"));
        // Set up after the refusal above, so a refused click refreshes nothing. It runs also when
        // ToggleVoid throws, so the window shows whatever state the rows were left in.
        const auto refresh = qScopeGuard([this] {
            CalcTotals();
            RefreshBookingList();
            UpdateBookingButtons();
        });
        TInvoiceBookingEdits::ToggleVoid(m_dmInvoice->BookingCDS(), SelectedBookings(), InvoiceType == u"A");
    });
}

void TfmInvoiceDlg::BtnDeleteClick()
{
    ControlErrors::Run(this, [this] {
        if (BookingDlgShowing)
            throw Exception(QStringLiteral("Please Close Booking Dialog Before Deleting"));
        const QList<qint64> selected = SelectedBookings();
        if (selected.isEmpty())
            return;
        // Deletes the first selected booking only, even if more are selected.
        TInvoiceBookingEdits::DeleteBooking(m_dmInvoice->BookingCDS(), selected.first());
        CalcTotals();
        RefreshBookingList();
        UpdateBookingButtons();
        // Without bookings the type of a new invoice is free again. This undoes the lock
        // OpenBookingDlg sets.
        if (m_dmInvoice->BookingCDS().IsEmpty() && IsNew()) {
            ComboBoxInvoiceType->setEnabled(true);
            LabelInvoiceType->setEnabled(true);
        }
    });
}

void TfmInvoiceDlg::UpdateRemindersButton()
{
    btnReminders->setText(InvoiceView ? QStringLiteral("View Reminders") : QStringLiteral("Add Reminder"));
    btnReminders->setVisible(TShellActions::Has(InvoiceView ? kReminderQuery : kNewReminder));
    // A reminder is added to a saved invoice: the user must be able to save it.
    btnReminders->setEnabled(InvoiceView || BtnOK->isEnabled());
}

void TfmInvoiceDlg::btnRemindersClick()
{
    ControlErrors::Run(this, [this] {
        if (InvoiceView) {
            if (!TShellActions::Has(kReminderQuery))
                return;
            // The invoice is fixed; an invoice without reminders is no error here.
            TShellActions::Run(kReminderQuery, this,
                               {{QStringLiteral("Modal"), true},
                                {QStringLiteral("RunQuery"), true},
                                {QStringLiteral("ShowNotFound"), false},
                                {QStringLiteral("InvoiceNo"), RecNo()},
                                {QStringLiteral("InvoiceNumber"), EditInvoiceNumber->Value()},
                                {QStringLiteral("ProfileNo"), EditClientName->ProfileNo()},
                                {QStringLiteral("TitleSuffix"),
                                 QStringLiteral(": All Reminders For Invoice #%1").arg(EditInvoiceNumber->Value())}});
            return;
        }
        if (!TShellActions::Has(kNewReminder))
            return;
        // Saved as by OK first; a refused save opens nothing, and the reminder
        // goes to the invoice just saved (not to a next one the dialog moved on to).
        const bool wasNew = IsNew();
        if (!SaveRecord(BtnOK) || RecNo() <= 0)
            return;
        const qint64 invoiceNo = RecNo();
        const qint64 invoiceNumber = EditInvoiceNumber->Value();
        const qint64 clientNo = EditClientName->ProfileNo();
        // A new invoice is added to the query by its key, if the user wants that; a stored one
        // asks for a refresh when something was saved. The flag is then cleared because the query
        // is up to date.
        if (QueryFm()) {
            if (wasNew && GetQueryAutoAddNewItems())
                QueryFm()->RefreshRecord(invoiceNo);
            else if (!wasNew && EditRecordSaved())
                QueryFm()->RefreshRecord(-1);
            EditRecordSaved() = false;
        }
        SetChanged(false);
        TShellActions::Run(kNewReminder, this,
                           {{QStringLiteral("Modal"), true},
                            {QStringLiteral("InvoiceNo"), invoiceNo},
                            {QStringLiteral("InvoiceNumber"), invoiceNumber},
                            {QStringLiteral("ProfileNo"), clientNo}});
        accept();
    });
}

void TfmInvoiceDlg::BtnViewPaymentsClick()
{
    TfmViewPartialPaymentsDlg dlg(m_dmInvoice->PartPayCDS(), BtnViewPayments->text().remove(u'&'), this);
    dlg.exec();
}

// Turns the button into the two numbers OpenBookingDlg expects: New gives -1 and -1, View loads
// the selected booking, Copy copies it. While CreateAdjustmentBooking is set the selected booking
// is copied whichever button was used. An open booking is stored first, and the selection is read
// after that because storing may relist the bookings.
void TfmInvoiceDlg::BtnModifyClick(QObject *Sender)
{
    ControlErrors::Run(this, [&] {
        if (!CommitOpenBooking())
            return;
        const QList<qint64> selected = SelectedBookings();
        const qint64 current = selected.isEmpty() ? -1 : selected.first();
        qint64 load = -1, copy = -1;
        if (CreateAdjustmentBooking)
            copy = current;
        else if (Sender == BtnModify)
            load = current;
        else if (Sender == BtnCopy)
            copy = current;
        OpenBookingDlg(load, copy);
    });
}

// Presses OK in an open booking dialog. If it is still visible afterwards, it refused its values,
// and the caller has to stop or the user's entries would be lost.
bool TfmInvoiceDlg::CommitOpenBooking()
{
    TfmBookingDlg &dlg = BookingDlg();
    if (dlg.isVisible())
        dlg.BtnOKClick();
    return !dlg.isVisible();
}

// Takes a number to load, a number to copy, or -1 for both to start an empty booking. The header
// edits are written to the dataset first, so the booking is loaded against what the user sees and
// not against the header as last stored. The modules are lent to the dialog; this window keeps
// owning them.
void TfmInvoiceDlg::OpenBookingDlg(qint64 LoadBookingNo, qint64 CopyBookingNo)
{
    TfmBookingDlg &dlg = BookingDlg();
    CopyHeaderToDataset();
    dlg.InvoiceClientName = EditClientName->text();
    dlg.InvoiceClientNo = EditClientName->ProfileNo();
    dlg.BtnNewBk->setEnabled(BtnNew->isEnabled());
    dlg.LoadBooking(LoadBookingNo, CopyBookingNo, m_dmInvoice.get(), m_dmProfile.get());
    dlg.PageControlBooking->setCurrentIndex(TfmBookingDlg::TabGeneral);
    if (CreateAdjustmentBooking) {
        // The flag holds for one booking. The values below overwrite what LoadBooking has just
        // filled in, so they have to come after it. An adjustment carries no fare and no tax: the
        // difference goes into the commission and the GST amount. Dates are replaced only when
        // they are given.
        CreateAdjustmentBooking = false;
        dlg.EditTotalFare->SetValue(0);
        dlg.EditTotalTax->SetValue(0);
        dlg.EditSingleTaxRate->SetValue(0);
        dlg.EditCommission->SetValue(AdjustedFare);
        dlg.EditGSTAmt->SetValue(AdjustedGSTAmount);
        dlg.EditConfirmNo->setText(ConfNo);
        if (DepDate.isValid())
            dlg.EditDepartDate->SetValue(DepDate);
        if (RetDate.isValid())
            dlg.EditReturnDate->SetValue(RetDate);
    }
    // The type is fixed once the invoice has a booking.
    ComboBoxInvoiceType->setEnabled(false);
    LabelInvoiceType->setEnabled(false);
    BookingDlgShowing = true;
    // The dialog is used again and again, so the result of its last use is cleared before it is
    // shown.
    dlg.setResult(0);
    dlg.show();
    dlg.raise();
}

// Column names the booking field that holds the payment number, so one method serves client and
// vendor. A number of 0 or less means there is nothing to show. The payment opens without blocking
// this window.
void TfmInvoiceDlg::ViewPayment(const char *Column)
{
    ControlErrors::Run(this, [&] {
        const QList<qint64> selected = SelectedBookings();
        if (selected.size() != 1 || !m_clone->Locate(QStringLiteral("BookingNo"), selected.first()))
            return;
        const qint64 payment = F(*m_clone, Column)->AsLargeInt();
        if (payment > 0)
            TShellActions::Run(kPaymentWindow, this,
                               {{QStringLiteral("RecNo"), payment}, {QStringLiteral("Modal"), false}});
    });
}

// Another area puts its function here, so this window needs no knowledge of it. As a static inside
// the function it exists from the first call on, whichever source file asks first. While it is
// empty UpdateBookingButtons hides the Void items.
std::function<bool(qint64, QWidget *, TDMAppServerClient *)> &TfmInvoiceDlg::VoidPaymentHook()
{
    static std::function<bool(qint64, QWidget *, TDMAppServerClient *)> hook;
    return hook;
}

std::function<bool(QWidget *, const QString &, TDMAppServerClient *)> &TfmInvoiceDlg::ShowRecordLocatorsHook()
{
    static std::function<bool(QWidget *, const QString &, TDMAppServerClient *)> hook;
    return hook;
}

void TfmInvoiceDlg::BtnRecLocClick()
{
    ControlErrors::Run(this, [this] {
        const QString loc = EditRecordLocator->text().trimmed();
        // Nothing typed or nothing stored: back to the edit to type one.
        if (loc.isEmpty() || !ShowRecordLocatorsHook() || !ShowRecordLocatorsHook()(this, loc, m_connection))
            EditRecordLocator->setFocus();
    });
}

void TfmInvoiceDlg::VoidPayment(const char *Column)
{
    ControlErrors::Run(this, [&] {
        const QList<qint64> selected = SelectedBookings();
        if (!VoidPaymentHook() || selected.size() != 1 || !m_clone->Locate(QStringLiteral("BookingNo"), selected.first()))
            return;
        const qint64 payment = F(*m_clone, Column)->AsLargeInt();
        if (payment <= 0)
            return;
        // Noted before the save and the reload, which both rebuild the list.
        const qint64 booking = selected.first();
        // The payment's void reads the invoice as stored: unsaved edits go first.
        SaveInvoice();
        if (!VoidPaymentHook()(payment, this, m_connection))
            return;
        // The void changed the stored invoice, so everything is read again, which also works out
        // the payment flags and the locked header edits anew. The booking is selected last, since
        // loading selects the first one.
        LoadInvoice(RecNo(), -1, -1);
        if (QueryFm())
            QueryFm()->RefreshRecord(-1);
        FindBooking(booking);
    });
}

// Follows an exchange in either direction. With Original the booking's original ticket number is
// searched as a ticket number; otherwise its own number is searched as the original ticket number
// of a later booking. If ticket 200 replaced ticket 100, the booking of 200 searches tickets for
// 100, and the booking of 100 searches original tickets for 200.
void TfmInvoiceDlg::QueryTicketInvoice(bool Original)
{
    ControlErrors::Run(this, [&] {
        const QList<qint64> selected = SelectedBookings();
        if (selected.size() != 1 || !m_clone->Locate(QStringLiteral("BookingNo"), selected.first()))
            return;
        const QString ticket = Str(*m_clone, Original ? "OrigTicketNo" : "StartingTicketNo").trimmed();
        TfmInvoiceQueryDlg query(this, true, m_connection);
        query.setSizeGripEnabled(true);
        query.Reset(true);
        (Original ? query.EditTicketNo : query.EditOrigTicketNo)->setText(ticket);
        query.setWindowTitle(query.windowTitle() +
                             (Original ? QStringLiteral(": Original Invoice For Ticket # ")
                                       : QStringLiteral(": Exchanged Invoice For Ticket # ")) +
                             ticket);
        query.CriteriaTabs->setCurrentIndex(1);
        // The query runs before the window is shown, so it opens with its result.
        query.BtnQueryClick();
        query.exec();
    });
}

// Takes part of the fare off the booking and puts it on a copy. With a fare of 50000 cents and a
// new fare of 20000 the old booking keeps 30000 and the copy gets 20000, so the sum stays the
// same. The copy then opens for editing.
void TfmInvoiceDlg::BtnSplitBookingClick()
{
    ControlErrors::Run(this, [this] {
        if (!CommitOpenBooking())
            return;
        const QList<qint64> selected = SelectedBookings();
        TClientDataSet &b = m_dmInvoice->BookingCDS();
        if (selected.size() != 1 || !b.Locate(QStringLiteral("BookingNo"), selected.first()))
            return;
        // Tested again here because storing an open booking just before may have changed these
        // values since the button was enabled.
        if (Str(b, "SubmitTo_LinkCode") != u"S" || Str(b, "ClientPayStatus_LinkCode") != u"O" ||
            Str(b, "VendorPayStatus_LinkCode") != u"O")
            return;
        const qint64 fare = F(b, "TotalFare")->AsLargeInt();
        qint64 part = 0;
        if (!AskSplitFare || !AskSplitFare(fare, part))
            return;
        CopyHeaderToDataset();
        // The question and the copying of the header came in between, so the cursor is put on the
        // booking again before it is edited.
        b.Locate(QStringLiteral("BookingNo"), selected.first());
        b.Edit();
        F(b, "TotalFare")->SetAsLargeInt(fare - part);
        F(b, "SplitCount")->SetAsInteger(F(b, "SplitCount")->AsInteger() + 1);
        b.Post();
        // The copy is made from the clone, which therefore has to show the row just posted.
        m_clone->CloneCursor(&b, true);
        const qint64 copy = m_dmInvoice->CopyBookings(*m_clone, selected.first(), false, QString(), true);
        if (!b.Locate(QStringLiteral("BookingNo"), copy))
            return;
        b.Edit();
        F(b, "TotalFare")->SetAsLargeInt(part);
        F(b, "SplitCount")->SetAsInteger(F(b, "SplitCount")->AsInteger() + 1);
        b.Post();
        // Lists the copy and, since the module's cursor stands on it, selects it. This comes
        // before the booking dialog is opened, because it also marks that dialog as closed.
        ReactivateInvoiceDlg();
        OpenBookingDlg(copy, -1);
    });
}

// Brings the window up to date after the bookings were changed from outside the list. The clone is
// taken again first, as the totals and the list both read it.
void TfmInvoiceDlg::ReactivateInvoiceDlg()
{
    BookingDlgShowing = false;
    m_clone->CloneCursor(&m_dmInvoice->BookingCDS(), true);
    CalcTotals();
    RefreshBookingList();
    // The booking the booking dialog was on is the one selected.
    TClientDataSet &b = m_dmInvoice->BookingCDS();
    if (b.Active() && !b.IsEmpty()) {
        const qint64 key = F(b, "BookingNo")->AsLargeInt();
        SelectBooking(key);
    }
    // If no booking came out of it, for instance because the first one was given up, the type lock
    // set by OpenBookingDlg is lifted again.
    if (b.Active() && b.IsEmpty() && IsNew()) {
        ComboBoxInvoiceType->setEnabled(true);
        LabelInvoiceType->setEnabled(true);
    }
    UpdateBookingButtons();
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

// The leading colons pick the free function of the same name. The invoice opens in a second window
// that does not block this one, has no query to refresh and shares the connection.
void TfmInvoiceDlg::ShowInvoice(qint64 InvoiceNo, qint64 BookingNo)
{
    ::ShowInvoice(false, InvoiceNo, BookingNo, nullptr, nullptr, m_connection);
}

void TfmInvoiceDlg::BtnClientNameClick()
{
    ControlErrors::Run(this, [this] {
        if (!EditClientName->isEnabled())
            return;
        const qint64 no = PickClient ? PickClient(EditClientName->text()) : 0;
        if (no > 0) {
            EditClientName->SetProfileNameAndNo(ClientNameOf(no), no);
            // Called directly so that the caption and, on a stored invoice, the payments follow
            // the picked client.
            EditClientNameValueChanged();
        }
    });
}

void TfmInvoiceDlg::BtnGroupClick()
{
    ControlErrors::Run(this, [this] {
        const QString name = EditGroups ? EditGroups() : QString();
        // Read before the combo is cleared, which also empties its edit. The user's text comes
        // back unless a group was chosen in the dialog.
        const QString typed = ComboBoxGroup->currentText();
        ComboBoxGroup->clear();
        ComboBoxGroup->addItems(TGlobalDefaults::Instance().GroupNames(kInvoiceGroupType));
        ComboBoxGroup->setCurrentText(name.isEmpty() ? typed : name);
    });
}

void TfmInvoiceDlg::EditClientNameValueChanged()
{
    if (m_loading || !EditClientName->isEnabled())
        return;
    ControlErrors::Run(this, [this] {
        const qint64 client = EditClientName->ProfileNo();
        SetWindowCaption(QString());
        // On a stored invoice the client's payments follow the new client. A new invoice has none
        // yet, and an emptied edit renames nothing.
        if (client > 0 && !IsNew())
            m_dmInvoice->RenameClientPayments(RecNo(), client);
    });
}

void TfmInvoiceDlg::EditClientNameCreateNew()
{
    ControlErrors::Run(this, [this] {
        const int kind = AskClientKind ? AskClientKind() : -1;
        if (kind < 0 || !CreateProfile)
            return;
        const qint64 created =
            CreateProfile(kind == 0 ? QStringLiteral("I") : QStringLiteral("C"), EditClientName->text());
        if (created <= 0)
            return;
        EditClientName->SetProfileNameAndNo(ClientNameOf(created), created);
        EditClientNameValueChanged();
    });
}

// A number typed by the user makes SaveInvoice move the server's counter to it; an emptied edit or
// 0 takes that back. Numbers set while loading, or by Validate with signals blocked, do not count
// as typed.
void TfmInvoiceDlg::EditInvoiceNumberValueChanged()
{
    if (m_loading)
        return;
    SetWindowCaption(QString());
    UpdateNextInvoiceNumber = EditInvoiceNumber->Value() != 0;
}

void TfmInvoiceDlg::EditBranchChange()
{
    if (m_loading)
        return;
    // The branch brings its own default ARC number, unless payments or the closed period have
    // locked that edit.
    if (EditARCNo->isEnabled())
        EditARCNo->SetARCNo(EditBranch->DefaultARCNo());
    const qint64 branch = EditBranch->BranchNo();
    TClientDataSet &c = *m_clone;
    if (!c.Active())
        return;
    for (c.First(); !c.Eof(); c.Next()) {
        for (const char *n : {"ClientPayBranchNo", "VendorPayBranchNo"}) {
            TField *f = F(c, n);
            // Stops at the first payment made in another branch, so the user gets one warning
            // however many bookings differ. It only informs: the new branch stays.
            if (!f->IsNull() && f->AsLargeInt() != branch) {
                Warn(QStringLiteral("Invoice Branch And Payment Branch are Different"));
                return;
            }
        }
    }
}

// The type is written to the header dataset at once, without waiting for CopyHeaderToDataset, so
// that the module already knows it when bookings are added. The totals follow because the type
// decides which of them are shown.
void TfmInvoiceDlg::ComboBoxInvoiceTypeChange(int Index)
{
    if (!IsNew() || Index < 0 || Index >= kNewTypes.size())
        return;
    InvoiceType = kNewTypes.at(Index);
    // Recreated for the new type.
    if (m_bookingDlg) {
        m_bookingDlg->Host = nullptr;
        m_bookingDlg.reset();
    }
    TClientDataSet &h = *m_dmInvoice->MainQueryDataset();
    if (h.State() != dsInsert && h.State() != dsEdit)
        h.Edit();
    F(h, "InvoiceType_LinkCode")->SetAsString(InvoiceType);
    SetWindowCaption(QString());
    CalcTotals();
}

// Collects the edits into a TInvoiceHeaderCheck, which holds the rules, and brings its answer back
// to the window: the field it names becomes the edit to point at, and a drawn number goes into the
// number edit.
bool TfmInvoiceDlg::Validate()
{
    TClientDataSet &h = *m_dmInvoice->MainQueryDataset();
    TInvoiceHeaderCheck c;
    c.IssueDateEnabled = EditIssueDate->isEnabled();
    c.IssueDate = EditIssueDate->Value();
    c.EOPDate = TSessionValues::Current().GetEOPDate();
    c.ClientNo = EditClientName->ProfileNo();
    c.NewInvoice = IsNew();
    c.BranchActive = EditBranch->IsActive();
    c.InvoiceNumber = EditInvoiceNumber->Value();
    c.InvoiceVoided = Str(h, "PayStatus_LinkCode") == u"V";
    const QString type = InvoiceType;
    const qint32 branch = qint32(EditBranch->BranchNo());
    // Handed over as a function, so that a number is taken from the server only if the check gets
    // as far as needing one. The type and the branch are copied in.
    c.DrawNumber = [this, type, branch] { return m_dmInvoice->GetNextInvoiceNumber(type, branch); };
    try {
        c.Validate();
    } catch (const TInvoiceHeaderCheck::ERefused &e) {
        ValidateError(e.Message(), FieldControl(*this, c.Field));
    }
    if (c.NumberDrawn) {
        // With signals on, the new number would look typed by the user, and SaveInvoice would set
        // the counter a second time.
        const QSignalBlocker block(EditInvoiceNumber);
        EditInvoiceNumber->SetValue(c.InvoiceNumber);
        // The server moved its counter with the draw.
        UpdateNextInvoiceNumber = false;
    }
    return true;
}

// Writes the edits to the header row, column by column, where they differ. SaveInvoice counts the
// changes afterwards and sends nothing when there are none, so a column written without need would
// turn opening and closing into a save.
void TfmInvoiceDlg::CopyHeaderToDataset()
{
    TClientDataSet &h = *m_dmInvoice->MainQueryDataset();
    // Edited on the first real change, so that an unchanged invoice stays unchanged.
    auto touch = [&] {
        if (h.State() != dsInsert && h.State() != dsEdit)
            h.Edit();
    };
    auto text = [&](const char *Name, const QString &Value) {
        // A null column and an empty edit count as equal, so the column stays null.
        if (F(h, Name)->AsString() != Value || (F(h, Name)->IsNull() && !Value.isEmpty())) {
            touch();
            F(h, Name)->SetAsString(Value);
        }
    };
    auto number = [&](const char *Name, qint64 Value) {
        // Unlike a text, a null number is written even when the value is 0.
        if (F(h, Name)->IsNull() || F(h, Name)->AsLargeInt() != Value) {
            touch();
            F(h, Name)->SetAsLargeInt(Value);
        }
    };
    // A picker with no choice clears the column.
    auto picked = [&](const char *Name, qint64 Value) {
        if (Value == -1) {
            if (!F(h, Name)->IsNull()) {
                touch();
                F(h, Name)->Clear();
            }
        } else {
            number(Name, Value);
        }
    };
    text("InvoiceType_LinkCode", InvoiceType);
    number("InvoiceNumber", EditInvoiceNumber->Value());
    number("Branch_LinkNo", EditBranch->BranchNo());
    text("RecordLocator", EditRecordLocator->text());
    const QDate issue = EditIssueDate->Value();
    // An empty date edit leaves the stored date alone. The date is stored with an empty time,
    // which Qt turns into midnight.
    if (issue.isValid() && (F(h, "IssueDate")->IsNull() || F(h, "IssueDate")->AsDateTime().date() != issue)) {
        touch();
        F(h, "IssueDate")->SetAsDateTime(QDateTime(issue, QTime()));
    }
    text("InvoiceGroup", ComboBoxGroup->currentText().toUpper());
    text("Remarks", EditRemarks->toPlainText());
    text("AccountingRemarks", EditAccountingRemarks->toPlainText());
    number("Client_LinkNo", EditClientName->ProfileNo());
    picked("ARC_LinkNo", EditARCNo->ARCNo());
    // The combo is hidden when the agency has no home codes. An empty column then stays empty,
    // while a code already stored is written back as it was loaded.
    picked("HomeHost_LinkNo", ComboBoxHomeCode->isHidden() && F(h, "HomeHost_LinkNo")->IsNull()
                                  ? -1
                                  : ComboBoxHomeCode->HomeNo());
    text("MarketId", EditMarketingCode->text());
    if (h.State() == dsInsert || h.State() == dsEdit)
        h.Post();
}

// Returns true both for a stored invoice and for one without changes; a refusal or a failed update
// leaves as an exception. It neither prompts nor prints, which is why VoidPayment and
// QuickEditBooking call it and not SaveRecord.
bool TfmInvoiceDlg::SaveInvoice()
{
    // Applying the changes empties the list for a moment: the selection is the user's.
    const QList<qint64> selected = SelectedBookings();
    bool changed = false;
    try {
        Validate();
        CopyHeaderToDataset();
        m_dmInvoice->PrepareAllCDSs();
        // Counted after the header was copied and the datasets were prepared, so that edits not
        // yet posted are part of it.
        changed = m_dmInvoice->MainQueryDataset()->ChangeCount() > 0;
        if (changed)
            m_dmInvoice->ApplyUpdates(QStringLiteral("Invoice"));
    } catch (...) {
        // A dialog that failed to save must not keep a result that says it was accepted.
        setResult(0);
        throw;
    }
    if (!changed)
        return true;
    // The server's key is taken if the module has one; otherwise the present number stays.
    const qint64 key = m_dmInvoice->RecNo() > 0 ? m_dmInvoice->RecNo() : RecNo();
    SetRecNo(key);
    const qint32 branch = qint32(EditBranch->BranchNo());
    // The invoice is saved: a counter that cannot follow is told, not hidden.
    // Only an invoice that holds tickets moves the branch's ticket counter: a
    // supplier booking must not burn a ticket number.
    if (m_bookingDlg && m_bookingDlg->DefaultTicketNo != -1 && HoldsTickets()) {
        try {
            m_dmInvoice->SetNextTicketNo(branch, m_bookingDlg->DefaultTicketNo);
        } catch (const std::exception &e) {
            Warn(QStringLiteral("The invoice was saved, but the next ticket number was not stored: %1")
                     .arg(ControlErrors::MessageOf(e)));
        }
    }
    // Set when the user typed a number and cleared when Validate drew one, since the server has
    // already counted that one. A failure here is a warning only, as the invoice is already
    // stored.
    if (UpdateNextInvoiceNumber) {
        try {
            m_dmInvoice->SetNextInvoiceNumber(InvoiceType, branch, EditInvoiceNumber->Value());
        } catch (const std::exception &e) {
            Warn(QStringLiteral("The invoice was saved, but the next invoice number was not stored: %1")
                     .arg(ControlErrors::MessageOf(e)));
        }
        UpdateNextInvoiceNumber = false;
    }
    // The server's keys replace the provisional ones.
    m_dmInvoice->LoadInvoice(key, false);
    // The reload replaced the rows, so the clone, the list, the totals and the buttons are all
    // renewed. The selection noted at the start returns for bookings that kept their number; one
    // that was new has another number now.
    m_clone->CloneCursor(&m_dmInvoice->BookingCDS(), true);
    ListBookings(selected);
    CalcTotals();
    UpdateBookingButtons();
    EditRecordSaved() = true;
    return true;
}

// One ARC booking with a ticket number above 0 is enough. A number that is empty or not numeric
// reads as 0 and does not count.
bool TfmInvoiceDlg::HoldsTickets()
{
    TClientDataSet &c = *m_clone;
    if (!c.Active())
        return false;
    for (c.First(); !c.Eof(); c.Next())
        if (Str(c, "SubmitTo_LinkCode") == u"A" && Str(c, "StartingTicketNo").toLongLong() > 0)
            return true;
    return false;
}

bool TfmInvoiceDlg::SaveRecord(QObject *Sender)
{
    if (m_bookingDlg && m_bookingDlg->isVisible()) {
        // A booking still being edited is stored first, or its entries would be missing from the
        // invoice. If its dialog stays open it has refused, and the save stops there.
        m_bookingDlg->BtnOKClick();
        if (m_bookingDlg->isVisible())
            return false;
    }
    const bool saved = SaveInvoice();
    // Any other sender wants the save alone. The window size, the print setting, the payment
    // prompt and the printing belong to OK; btnRemindersClick passes BtnOK and gets them too.
    if (!saved || Sender != BtnOK)
        return saved;
    SaveWindowSizeToRegistry(QStringLiteral("Invoice"), CheckBoxContinue);
    SessionRoutines::SetPerUserRegString(QStringLiteral("PrintInvAfterSaving"),
                        CheckBoxPrintInv->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
    TClientDataSet &h = *m_dmInvoice->MainQueryDataset();
    // What follows runs on a saved invoice: a failure is shown and the invoice stays.
    if (Str(h, "PayStatus_LinkCode") == u"O" && InvoiceType != u"V" && !SkipPaymentPrompt && PromptForPayment) {
        // Run shows an error instead of letting it out, so a failing payment window cannot make a
        // stored invoice look unsaved. Printing is wrapped in the same way, and each runs whether
        // or not the other failed.
        ControlErrors::Run(this, [&] {
            TInvoicePaymentPrompt p = TInvoicePaymentPrompt::Compute(
                m_totalOpen, F(h, "PartPayAmt")->AsLargeInt(), TGlobalDefaults::Instance().ReceiptBankNo,
                TGlobalDefaults::Instance().DisbursementBankNo, TGlobalDefaults::Instance().AutoCashPay,
                OriginalInvoicePaidByCC);
            PromptForPayment(p);
        });
    }
    if (CheckBoxPrintInv->isChecked() && PrintInvoice) {
        const qint64 key = RecNo();
        ControlErrors::Run(this, [&] { PrintInvoice(key); });
    }
    return true;
}

void TfmInvoiceDlg::SetBookingFare(const QString &TicketNo, qint64 TotalFare, qint64 CommAmt)
{
    // The window is refreshed only when the ticket was found and its booking changed.
    if (TInvoiceBookingEdits::SetBookingFare(m_dmInvoice->BookingCDS(), TicketNo, TotalFare, CommAmt)) {
        CalcTotals();
        RefreshBookingList();
    }
}

void TfmInvoiceDlg::SetBookingTaxDetails(const QString &TicketNo, const QList<TTaxDetailRec> &TaxDetails)
{
    const TGlobalDefaults &g = TGlobalDefaults::Instance();
    m_dmInvoice->SetBookingTaxDetails(TicketNo, TaxDetails, g.Tax1Code, g.Tax2Code, g.Tax3Code, g.Tax4Code,
                                      g.GSTVATTaxCode);
}

void TfmInvoiceDlg::FormShow()
{
    TfmBaseEditDlg::FormShow();
    LoadWindowSizeFromRegistry(QStringLiteral("Invoice"), CheckBoxContinue, false);
    if (!IsNew())
        BookingListView->setFocus();
    else
        EditClientName->setFocus();
    if (ShowBookingNo > 0) {
        // Taken once and cleared before use, so that showing the window again does not open the
        // booking again. On a voucher the booking is found but not opened.
        const qint64 booking = ShowBookingNo;
        ShowBookingNo = -1;
        ControlErrors::Run(this, [&] {
            FindBooking(booking);
            if (InvoiceType != u"V")
                BtnModifyClick(BtnModify);
        });
    }
}

void TfmInvoiceDlg::FormClose()
{
    if (m_bookingDlg && m_bookingDlg->isVisible()) {
        // Closing would otherwise let the booking dialog report back and bring this window to the
        // front again. The Host is set again because the dialog object lives on and may be used
        // later.
        m_bookingDlg->Host = nullptr;
        m_bookingDlg->reject();
        m_bookingDlg->Host = this;
    }
    BookingListView->setEnabled(false);
    TfmBaseEditDlg::FormClose();
}

// Returns the key of the stored invoice, or -1 after Cancel. A window that does not block returns
// -1 at once, since nothing has been saved yet.
qint64 NewInvoice(bool Modal, const QString &InvoiceType, TfmBaseRecQueryDlg *QueryFm, QWidget *AOwner,
                  qint64 CopyRecNo, TDMAppServerClient *Connection)
{
    auto dlg = std::make_unique<TfmInvoiceDlg>(AOwner, Modal, Connection);
    dlg->SetQueryFm(QueryFm);
    // Has to be set before LoadRecord, which creates the record with this type.
    dlg->InvoiceType = InvoiceType;
    dlg->LoadRecord(-1, CopyRecNo);
    if (!Modal) {
        // From here on the window no longer belongs to this function. Until then the pointer owns
        // it, so an error while loading destroys the window before it is seen.
        dlg.release()->show();
        return -1;
    }
    return dlg->exec() == QDialog::Accepted ? dlg->RecNo() : -1;
}

int ShowInvoice(bool Modal, qint64 InvoiceNo, qint64 BookingNo, TfmBaseRecQueryDlg *QueryFm, QWidget *AOwner,
                TDMAppServerClient *Connection)
{
    auto dlg = std::make_unique<TfmInvoiceDlg>(AOwner, Modal, Connection);
    dlg->SetQueryFm(QueryFm);
    // Makes the reminder button show the reminders of this invoice instead of adding one.
    dlg->InvoiceView = true;
    dlg->LoadRecord(InvoiceNo, -1);
    if (BookingNo > 0) {
        try {
            // Looked up before the window is shown, so a booking that has been deleted ends in an
            // error for the caller and a refresh of the query, not in an open window. FormShow
            // finds it again to open it.
            dlg->FindBooking(BookingNo);
        } catch (...) {
            if (QueryFm)
                QueryFm->RefreshRecord(-1);
            throw;
        }
    }
    dlg->ShowBookingNo = BookingNo;
    if (!Modal) {
        dlg.release()->show();
        return 0;
    }
    return dlg->exec();
}

// Uses the window without showing it, for the sake of its loading, permission checks and saving.
// Errors go to the caller, and neither a payment prompt nor printing follows, because SaveInvoice
// is called directly.
void QuickEditBooking(const TInvoiceBookingEdits::TQuickEdit &Values, qint64 BookingNo, qint64 InvoiceNo,
                      TDMAppServerClient *Connection)
{
    TfmInvoiceDlg dlg(nullptr, true, Connection);
    dlg.LoadRecord(InvoiceNo, -1);
    dlg.FindBooking(BookingNo);
    TDMLocalInvoice &inv = dlg.DMInvoice();
    if (!inv.BookingCDS().Locate(QStringLiteral("BookingNo"), BookingNo))
        throw Exception(QStringLiteral("Error Loading Invoice (May have been deleted)"));
    const bool agentPaid = inv.CheckAgentPaid(BookingNo);
    // Checking the agents may have moved the module's cursor, and QuickEdit works on the current
    // booking, so it is located again.
    if (!inv.BookingCDS().Locate(QStringLiteral("BookingNo"), BookingNo))
        throw Exception(QStringLiteral("Error Loading Invoice (May have been deleted)"));
    TInvoiceBookingEdits::QuickEdit(inv.BookingCDS(), inv.AgentBkgCDS(), agentPaid, Values);
    dlg.SaveInvoice();
}

// Loads the whole invoice into an unseen window just to ask the question; nothing is saved. A user
// who may not view invoices gets the exception from LoadInvoice.
bool IsBookingAgentPaid(qint64 BookingNo, qint64 InvoiceNo, TDMAppServerClient *Connection)
{
    TfmInvoiceDlg dlg(nullptr, true, Connection);
    dlg.LoadRecord(InvoiceNo, -1);
    return dlg.DMInvoice().CheckAgentPaid(BookingNo);
}

// Args: "InvoiceType" ("S", "R" or "A"), "Modal", "CopyRecNo".
VESKO_REGISTER_SHELL_ACTION(NewInvoice, QStringLiteral("NewInvoice"), [](QWidget *Owner, const QVariantMap &Args) {
    // With no arguments this opens a blank sale that does not block the owner. No query is passed,
    // so none is refreshed after the save.
    NewInvoice(Args.value(QStringLiteral("Modal"), false).toBool(),
               Args.value(QStringLiteral("InvoiceType"), QStringLiteral("S")).toString(), nullptr, Owner,
               Args.value(QStringLiteral("CopyRecNo"), -1).toLongLong());
})
// Args: "InvoiceNo", "BookingNo", "Modal".
VESKO_REGISTER_SHELL_ACTION(ShowInvoice, QStringLiteral("ShowInvoice"), [](QWidget *Owner, const QVariantMap &Args) {
    // A missing booking number becomes -1, and the invoice opens without going to a booking. A
    // missing invoice number reads as 0 and is looked up like any other.
    ShowInvoice(Args.value(QStringLiteral("Modal"), false).toBool(), Args.value(QStringLiteral("InvoiceNo")).toLongLong(),
                Args.value(QStringLiteral("BookingNo"), -1).toLongLong(), nullptr, Owner);
})

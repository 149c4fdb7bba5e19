/*
 * Runs the payment window: it builds the header, the query pages and the open-item list, loads a
 * new, saved, copied or reapplied payment, and saves it with its details. Header changes go
 * through handlers that reset the fields depending on them, after which SetFieldVisibility and
 * UpdateTotals redraw the rest. A query fills the booking dataset, m_apply keeps totals over it,
 * and SavePayment turns the paid rows into payment details. Amounts are whole cents.
 * fPaymentLoading and m_settingNumber mark changes made by code, and m_isNew decides much of what
 * may still be altered.
 */
#include "payments/ui/TfmPaymentDlg.h"

#include "controls/ControlErrors.h"
#include "controls/FormatCents.h"
#include "controls/ListSortTies.h"
#include "controls/ListViewSortSettings.h"
#include "controls/TFmColFieldsDlg.h"
#include "controls/TPickSortByForm.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TNumEdit.h"
#include "controls/TQLXComboARCNo.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TQLXComboHomeAgencyNo.h"
#include "controls/TQLXComboHostAgencyNo.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TShellActions.h"
#include "controls/TVKProfileEdit.h"
#include "controls/TfmBaseRecQueryDlg.h"
#include "database/schema/AgencyStarterRows.h"
#include "foundation/text/CreditCardFuncs.h"
#include "foundation/translation/TranslatedItemList.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "invoices/ui/TfmInvoiceQueryDlg.h"
#include "payments/client/PaymentCardCheck.h"
#include "payments/client/PaymentDlgRules.h"
#include "payments/client/PaymentItemCriteria.h"
#include "payments/client/PaymentSaveRules.h"
#include "payments/client/TDMLocalPayment.h"
#include "payments/client/TDMLocalPaymentBookingQuery.h"
#include "payments/client/TDMLocalPaymentReceiptQuery.h"
#include "payments/client/TPaymentApplyList.h"
#include "payments/ui/TfmCheckAddrDlg.h"
#include "payments/ui/TPaymentDepositPage.h"
#include "payments/ui/TPaymentItemToggles.h"
#include "payments/ui/TPaymentQuickEdit.h"
#include "payments/ui/TPaymentVoucher.h"
#include "payments/ui/TfmPayQuickEditDlg.h"
#include "payments/ui/TPaymentAfterSave.h"
#include "payments/ui/TUnappliedDlg.h"
#include "setup/ui/BranchGroupCombo.h"
#include "platform/Exception.h"
#include "platform/RegistryStore.h"
#include "platform/TClock.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "profiles/client/TDMLocalProfile.h"
#include "profiles/ui/TProfileForm1.h"
#include "profiles/ui/TfmAddModifyAttachmentsFrame.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "setup/ui/THistoryForm.h"
#include "setup/ui/TfmAddModifyGroups.h"
#include "controls/TPickTypeForm.h"
#include "setup/client/TDMLocalBank.h"

#include <QApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace
{
// The group type numbers below go to GroupNames and AddModifyDefaultGroup, and each picks the list
// of group names that fills one of the combo boxes.
constexpr int kPaymentGroupType = 6;
constexpr int kClientGroupType = 2;
constexpr int kVendorGroupType = 4;
constexpr int kInvoiceGroupType = 5;
// Compared with AllowBranch. On a match the client and vendor settings that allow unapplied money
// count as off, whatever they say themselves.
constexpr int kMultipleBalanceSheets = 3;

// Replaces tokens such as %STRCHECK% with the translation manager's words. A caption holding a
// token has to pass through here before it is shown.
QString Sub(const QString &Text)
{
    return Translate::TranslationManager().StrSubstitute(Text);
}

// Short form of FieldByName for a literal name. Callers use the result without a null check, so
// the name has to be a field of that dataset; code that can meet a missing column uses FindField
// instead.
TField *F(TClientDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QLatin1String(Name));
}

// Colours an open-item row: an invoice row blue when closed, purple when
// open; a closed booking red.
class TItemRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Keyed by the row's position in the list, not by its record, so entries have to be renewed
    // when other records move into the rows.
    QHash<int, QColor> Colours;

protected:
    // Sets the normal and the highlighted text colour alike, so that a row keeps its colour while
    // it is selected. Rows without an entry keep the style's own colours.
    void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override
    {
        QStyledItemDelegate::initStyleOption(Option, Index);
        const auto it = Colours.constFind(Index.row());
        if (it != Colours.constEnd()) {
            Option->palette.setColor(QPalette::Text, *it);
            Option->palette.setColor(QPalette::HighlightedText, *it);
        }
    }
};

// A code without a word here comes back unchanged, so the list shows the letter itself rather than
// an empty cell.
QString StatusWord(const QString &Code)
{
    if (Code == QLatin1String("O"))
        return QStringLiteral("Open");
    if (Code == QLatin1String("C"))
        return QStringLiteral("Closed");
    if (Code == QLatin1String("V"))
        return QStringLiteral("Voided");
    if (Code == QLatin1String("N"))
        return QStringLiteral("N/A");
    return Code;
}

// The table is built once, on the first call. Code is also the default of the lookup: R gives
// Refund, while a code not in the table, such as X, shows as X.
QString InvoiceTypeWord(const QString &Code)
{
    static const QHash<QString, QString> words{{QStringLiteral("S"), QStringLiteral("Sale")},
                                               {QStringLiteral("R"), QStringLiteral("Refund")},
                                               {QStringLiteral("A"), QStringLiteral("Adjustment")},
                                               {QStringLiteral("V"), QStringLiteral("Voucher")},
                                               {QStringLiteral("O"), QStringLiteral("Spoiled")}};
    return words.value(Code, Code);
}

// The words for A and S hold translation tokens and are resolved on each call. Codes without a
// word are returned as they are.
QString SubmitToWord(const QString &Code)
{
    if (Code == QLatin1String("A"))
        return Sub(QStringLiteral("%STRARC%"));
    if (Code == QLatin1String("S"))
        return Sub(QStringLiteral("%StrSupp%"));
    if (Code == QLatin1String("C"))
        return QStringLiteral("Quorvel");
    if (Code == QLatin1String("V"))
        return QStringLiteral("Voucher");
    return Code;
}

// The method that last saved a payment since the program started, and its
// profile type; -1 before any.
int &LastSavedProfileType()
{
    // Lives as long as the program and is shared by all payment windows. SaveRecord writes the
    // list index of the profile type here, and StartNewPayment reads it when its caller passes -1
    // as the type.
    static int value = -1;
    return value;
}

// The per-user "\Default" key's value.
QString DefaultKeyValue(const QString &Name)
{
    auto s = RegistryStore::Open(RegistryStore::TRoot::CurrentUser);
    return s->value(RegistryStore::KeyPath(SessionRoutines::WindowPositionKey()) + QLatin1Char('/') + Name).toString();
}

// The agency's own payee of deposits and withdrawals; databases made before
// every agency had one book them to the former shared number.
qint64 AgencyDepositProfileNo(TDMAppServerClient *Connection)
{
    auto settings = TDMBaseLocalDatasnap::Create<TDMLocalGlobalSettings>(Connection);
    bool ok = false;
    // Only a setting that parses as a number above zero is taken. Text that is no number, zero and
    // negative values lead to the former shared number, so "512" gives 512 and "0" gives the
    // former one.
    const qint64 no = settings->GetGlobalSetting(1, AgencyStarterRows::DepositProfileSetting, QString()).toLongLong(&ok);
    return ok && no > 0 ? no : AgencyStarterRows::FormerDepositProfileNo;
}
} // namespace

// Builds the whole window before a payment is loaded. The data modules come first because the
// deposit page and the item list use them, then the controls, then the replaceable questions, and
// last the lists and saved settings. The type and method lists are filled after their signals are
// connected, but those listen to activated, which Qt emits only for a user's choice, so filling
// them runs no handler.
TfmPaymentDlg::TfmPaymentDlg(QWidget *Owner, bool Modal, TDMAppServerClient *Connection)
    : TfmBaseEditDlg(Owner, Modal), m_connection(Connection)
{
    setObjectName(QStringLiteral("fmPaymentDlg"));
    BatchId = 12;
    // Header, query settings and the invoice list all in view on a laptop's screen.
    resize(1000, 690);
    // Read once here. Loading, the attachments page, the display of full card numbers and the item
    // query all go by this copy of the user's rights.
    Rights = TPaymentUserRights::Read(Connection);
    // A function and not a fixed date, so that the card expiry checks in CheckCardNumber and
    // FillNumberList can be run against another day.
    Today = [] { return TClock::System().Now().date(); };
    // SavePayment calls this when the user wants a voucher for the unapplied amount. False stops
    // the save. On true, Voucher has to hold the invoice, booking and amount, because they are
    // written as a detail of the payment.
    CreateVoucherForUnapplied = [this](qint64 Amount, TVoucher &Voucher) { return RunVoucherDlg(Amount, Voucher); };

    DMPayment = TDMBaseLocalDatasnap::Create<TDMLocalPayment>(Connection);
    DMBooking = TDMBaseLocalDatasnap::Create<TDMLocalPaymentBookingQuery>(Connection);
    DMReceipt = TDMBaseLocalDatasnap::Create<TDMLocalPaymentReceiptQuery>(Connection);
    DMBank = TDMBaseLocalDatasnap::Create<TDMLocalBank>(Connection);
    DMProfile = TDMBaseLocalDatasnap::Create<TDMLocalProfile>(Connection);

    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl"));
    auto *paymentPage = new QWidget;
    paymentPage->setObjectName(QStringLiteral("TabSheetPayment"));
    auto *pageLayout = new QVBoxLayout(paymentPage);
    auto *header = new QWidget(paymentPage);
    BuildHeader(header);
    pageLayout->addWidget(header);
    ItemPanel = new QWidget(paymentPage);
    ItemPanel->setObjectName(QStringLiteral("ItemPanel"));
    BuildItems(ItemPanel);
    pageLayout->addWidget(ItemPanel, 1);
    // Dereferences DMReceipt, so the data modules above have to exist by now. The page shares the
    // tab with ItemPanel, and SetFieldVisibility sets which of them shows.
    DepositPage = new TPaymentDepositPage(*this, *DMReceipt, paymentPage);
    pageLayout->addWidget(DepositPage, 1);
    // The payment's header, items and deposit list are taller than a laptop's screen: the
    // page scrolls inside the window.
    auto *paymentScroll = new QScrollArea(pages);
    paymentScroll->setObjectName(QStringLiteral("PaymentScroll"));
    paymentScroll->setWidgetResizable(true);
    paymentScroll->setFrameShape(QFrame::NoFrame);
    paymentScroll->setWidget(paymentPage);
    pages->addTab(paymentScroll, QStringLiteral("Payment"));
    auto *attachments = new QWidget(pages);
    attachments->setObjectName(QStringLiteral("TabSheetAttachments"));
    auto *attachmentsLayout = new QVBoxLayout(attachments);
    fmAddModifyAttachmentsFrame1 = new TfmAddModifyAttachmentsFrame(attachments, Connection);
    fmAddModifyAttachmentsFrame1->setObjectName(QStringLiteral("fmAddModifyAttachmentsFrame1"));
    attachmentsLayout->addWidget(fmAddModifyAttachmentsFrame1);
    pages->addTab(attachments, QStringLiteral("Attachments"));
    // Each time the page shows, bound to the payment's own attachment rows.
    connect(pages, &QTabWidget::currentChanged, this, [this, pages, attachments](int Index) {
        if (pages->widget(Index) != attachments)
            return;
        ControlErrors::Run(this, [this] {
            fmAddModifyAttachmentsFrame1->Initialize(nullptr);
            // Permission level 0 is view only; NameOnCheckButtonClick makes the same test for the
            // name on a check.
            fmAddModifyAttachmentsFrame1->SetReadOnly(Rights.PaymentPermissions == 0);
            fmAddModifyAttachmentsFrame1->SetDataset(&DMPayment->AttachmentsCDS());
        });
    });
    // The base dialog brings its own layout. Index 0 puts the pages above what is already there,
    // and the stretch of 1 gives them the spare height. The cast relies on that layout being a
    // QVBoxLayout.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, pages, 1);

    CheckBoxContinue->setText(QStringLiteral("C&ontinue entering Payments"));
    auto *boxes = new QHBoxLayout;
    CheckBoxAgentAdj = new QCheckBox(QStringLiteral("Create Agent Adjustment"), this);
    CheckBoxAgentAdj->setObjectName(QStringLiteral("CheckBoxAgentAdj"));
    CheckBoxDispPymtNo = new QCheckBox(QStringLiteral("Display Pymt # After Saving"), this);
    CheckBoxDispPymtNo->setObjectName(QStringLiteral("CheckBoxDispPymtNo"));
    CheckBoxPrintCheck = new QCheckBox(Sub(QStringLiteral("Print %STRCHECK% After Saving")), this);
    CheckBoxPrintCheck->setObjectName(QStringLiteral("CheckBoxPrintCheck"));
    boxes->addWidget(CheckBoxAgentAdj);
    boxes->addWidget(CheckBoxDispPymtNo);
    boxes->addWidget(CheckBoxPrintCheck);
    boxes->addStretch();
    static_cast<QVBoxLayout *>(layout())->insertLayout(1, boxes);

    // The questions and pickers from here on are function members, so they can be replaced; as set
    // here they open real dialogs. Only the Yes button gives true, so closing the box in another
    // way counts as No.
    AskYesNo = [this](const QString &Question) {
        return QMessageBox::warning(this, windowTitle(), Question, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    AskExportFile = [this] {
        return QFileDialog::getSaveFileName(this, QString(), QString(),
                                            QStringLiteral("Text files (*.txt);;All files (*.*)"));
    };
    // Amount is in cents on the way in and out. 12345 is shown as 123.45, and a typed 99.99
    // becomes 9999 through llround, where cutting off the decimals of a double could lose a cent.
    // On Cancel the amount stays as it was and false is returned.
    AskPartialAmount = [this](qint64 &Amount) {
        bool ok = false;
        const double value = QInputDialog::getDouble(this, QStringLiteral("Enter Partial Payment"),
                                                     QStringLiteral("Invoice Partial Payment Amount"),
                                                     double(Amount) / 100.0, -1e13, 1e13, 2, &ok);
        if (ok)
            Amount = qint64(std::llround(value * 100.0));
        return ok;
    };

    EditPayeeCards = [this](qint64 ProfileNo) { ShowProfile(ProfileNo, 4, true, nullptr, this); };
    // Cancel gives an empty type, on which ProfileNameCreateNew stops without creating a profile.
    // The second choice (index 1) gives C, otherwise the type is I.
    PickClientType = [this] {
        TPickTypeForm pick(this);
        pick.TypeSetting(5);
        if (pick.exec() != QDialog::Accepted)
            return QString();
        return pick.ItemIndex() == 1 ? QStringLiteral("C") : QStringLiteral("I");
    };
    connect(BtnHistory, &QPushButton::clicked, this, [this] {
        ControlErrors::Run(this, [this] {
            ShowRecordHistory(PaymentNo, QStringLiteral("PAYMENT"), QStringLiteral("Payment"), m_connection);
        });
    });
    // These helpers are made after BuildItems, whose handlers read the pointers only when they
    // run. BookingListViewSelectItem still tests QuickEdit for null, because a change of selection
    // could come before this point.
    fPayQuickEditDlg = new TfmPayQuickEditDlg(this);
    QuickEdit = new TPaymentQuickEdit(*this);
    Toggles = new TPaymentItemToggles(*this);

    // The order is part of the data: CurrentPayType is the index plus one, so Received is 1, Made
    // 2, Deposit 3 and Withdrawal 4, and SavePayment stores that number. A new entry can only go
    // at the end.
    PayType->addItems({QStringLiteral("Received"), QStringLiteral("Made"), QStringLiteral("Deposit"),
                       QStringLiteral("Withdrawal")});
    // As with the pay types, index plus one is the number stored, and it has to agree with the pm
    // constants the code compares it with. Reordering the list would save payments under the wrong
    // method.
    PayMethod->addItems({QStringLiteral("Cash"), Sub(QStringLiteral("%STRCHECK%")), QStringLiteral("C/C"),
                         QStringLiteral("Other"), QStringLiteral("CC Merch"), QStringLiteral("EFT"),
                         QStringLiteral("ACH")});
    PayMethod->setCurrentIndex(pmCheck - 1);
    // Here the index itself is compared with the pt constants, without the plus one. No selection
    // (-1) is a valid state: ProfileNameValueChanged then works the type out from the payee that
    // is chosen.
    ProfileType->addItems({QStringLiteral("Client"), QStringLiteral("Vendor"), QStringLiteral("Agent"),
                           QStringLiteral("Other"), Sub(QStringLiteral("%STRARC%"))});
    ProfileType->setCurrentIndex(-1);
    PayGroupDropDown();
    ResetCriteria(true);

    // Run while no type is selected, so the payee field accepts any profile type and the window
    // starts with the fields that fit this state.
    ProfileTypeChange();
    const QString view = DefaultKeyValue(QStringLiteral("PaymentInvoiceBookingView"));
    bool ok = false;
    const int viewIndex = view.toInt(&ok);
    // The stored view has to be one of the three entries All, Invoices Only and Bookings Only. Any
    // other number, or text that is no number, leaves the present choice.
    if (ok && viewIndex >= 0 && viewIndex <= 2)
        ComboBox1->setCurrentIndex(viewIndex);
    CheckBoxDispPymtNo->setChecked(SessionRoutines::GetPerUserRegString(QStringLiteral("DispPymtNoAfterSaving")) ==
                                   QLatin1String("Y"));
    CheckBoxPrintCheck->setChecked(SessionRoutines::GetPerUserRegString(QStringLiteral("PrintCheckAfterSaving")) ==
                                   QLatin1String("Y"));
}

// The list and the attachments frame are child widgets, and the QWidget base destroys those only
// after this class's own members. They let go of their datasets first, so that they do not hold a
// pointer to one that may already be gone.
TfmPaymentDlg::~TfmPaymentDlg()
{
    if (BookingListView)
        BookingListView->SetDataset(nullptr);
    if (fmAddModifyAttachmentsFrame1) {
        fmAddModifyAttachmentsFrame1->Finalize();
        fmAddModifyAttachmentsFrame1->AddModifyListView->SetDataset(nullptr);
    }
}

// Creates and places the controls first and connects their signals at the end. Starting values set
// on the way, such as today's date, therefore reach no handler while the rest of the window is
// still missing.
void TfmPaymentDlg::BuildHeader(QWidget *Page)
{
    auto *grid = new QGridLayout(Page);
    grid->setContentsMargins(0, 0, 0, 0);
    auto named = [](QWidget *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        return W;
    };
    // Puts a caption in Column and its control in the next one, over Span columns. The caption
    // becomes the control's buddy, so a shortcut such as the one in "&Amount" moves the focus to
    // the control.
    auto place = [&](QLabel *&Label, const QString &Caption, const char *LabelName, QWidget *Control, int Row,
                     int Column, int Span = 1) {
        Label = new QLabel(Caption, Page);
        Label->setObjectName(QString::fromLatin1(LabelName));
        Label->setBuddy(Control);
        grid->addWidget(Label, Row, Column);
        grid->addWidget(Control, Row, Column + 1, 1, Span);
    };
    ProfileType = new QComboBox(Page);
    named(ProfileType, "ProfileType");
    place(LabelProfileType, QStringLiteral("Profile Type"), "LabelProfileType", ProfileType, 0, 0);
    PayType = new QComboBox(Page);
    named(PayType, "PayType");
    place(LabelPayType, QStringLiteral("Pay Type"), "LabelPayType", PayType, 0, 2);
    EditAmount = new TDecimalEdit(Page);
    named(EditAmount, "EditAmount");
    EditAmount->SetIsCurrency(true);
    EditAmount->SetDecimals(2);
    EditAmount->SetAllowBlank(true);
    place(LabelAmount, QStringLiteral("&Amount"), "LabelAmount", EditAmount, 0, 4);

    PayMethod = new QComboBox(Page);
    named(PayMethod, "PayMethod");
    place(LabelPayMethod, QStringLiteral("Pay Method"), "LabelPayMethod", PayMethod, 1, 0);
    PayDate = new TDateEdit(Page);
    named(PayDate, "PayDate");
    PayDate->SetValue(QDate::currentDate());
    place(LabelPayDate, QStringLiteral("Date"), "LabelPayDate", PayDate, 1, 2);
    DateCleared = new TDateEdit(Page);
    named(DateCleared, "DateCleared");
    DateCleared->SetAllowBlank(true);
    place(LabelDateCleared, QStringLiteral("Date Cleared"), "LabelDateCleared", DateCleared, 1, 4);

    BankNo = new TQLXComboBank(Page);
    named(BankNo, "BankNo");
    // Inactive accounts are listed so that an old payment can still show its own. StartNew takes
    // them out for an empty new payment, and Validate tells the rules whether the chosen account
    // is active.
    BankNo->SetShowInactive(true);
    place(LabelBankNo, QStringLiteral("Bank Acct"), "LabelBankNo", BankNo, 2, 0);
    ConvRate = new TDecimalEdit(Page);
    named(ConvRate, "ConvRate");
    ConvRate->SetDecimals(4);
    place(LabelConvRate, QStringLiteral("Rate"), "LabelConvRate", ConvRate, 2, 2);
    EquivAmt = new TDecimalEdit(Page);
    named(EquivAmt, "EquivAmt");
    EquivAmt->SetIsCurrency(true);
    EquivAmt->SetDecimals(2);
    place(LabelEquivAmt, QStringLiteral("Equivalent"), "LabelEquivAmt", EquivAmt, 2, 4);
    CurrCodeLabel = new QLabel(Page);
    named(CurrCodeLabel, "CurrCodeLabel");
    grid->addWidget(CurrCodeLabel, 2, 6);

    NameButton = new QPushButton(QStringLiteral("Name"), Page);
    named(NameButton, "NameButton");
    ProfileName = new TVKProfileEdit(Page);
    named(ProfileName, "ProfileName");
    ProfileName->AllowNew = true;
    grid->addWidget(NameButton, 3, 0);
    grid->addWidget(ProfileName, 3, 1, 1, 3);
    NameOnCheckButton = new QPushButton(Sub(QStringLiteral("Name On %STRCHECK%")), Page);
    named(NameOnCheckButton, "NameOnCheckButton");
    grid->addWidget(NameOnCheckButton, 3, 4);

    CheckNoButton = new QPushButton(QStringLiteral("CK/CC/Ach No"), Page);
    named(CheckNoButton, "CheckNoButton");
    CheckNo = new QComboBox(Page);
    named(CheckNo, "CheckNo");
    // The user may type a number or pick one of the payee's. Without a completer the typing is not
    // filled up with a stored entry, and NoInsert keeps typed text out of the list, whose indexes
    // have to stay in step with CheckNoItems.
    CheckNo->setEditable(true);
    CheckNo->setCompleter(nullptr);
    CheckNo->setInsertPolicy(QComboBox::NoInsert);
    // Lets eventFilter see the focus leave the field, which is when CheckNoExit takes the number
    // over and masks it.
    CheckNo->lineEdit()->installEventFilter(this);
    CheckNo->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->addWidget(CheckNoButton, 4, 0);
    grid->addWidget(CheckNo, 4, 1, 1, 3);

    Remarks = new QPlainTextEdit(Page);
    named(Remarks, "Remarks");
    Remarks->setTabChangesFocus(true);
    Remarks->setMaximumHeight(60);
    // Beside the check number, where the header has room, rather than on rows of its own.
    LabelRemarks = new QLabel(QStringLiteral("Remarks"), Page);
    LabelRemarks->setObjectName(QStringLiteral("LabelRemarks"));
    LabelRemarks->setBuddy(Remarks);
    grid->addWidget(LabelRemarks, 4, 4, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(Remarks, 4, 5, 2, 2);
    PayGroup = new QComboBox(Page);
    named(PayGroup, "PayGroup");
    PayGroup->setEditable(true);
    PayGroup->lineEdit()->setMaxLength(128);
    place(LabelPayGroup, QStringLiteral("Payment Group"), "LabelPayGroup", PayGroup, 5, 0);
    PaymentGroupButton = new QPushButton(QStringLiteral("Payment Group"), Page);
    named(PaymentGroupButton, "PaymentGroupButton");
    grid->addWidget(PaymentGroupButton, 5, 2);
    PayCode = new QLineEdit(Page);
    named(PayCode, "PayCode");
    PayCode->setMaxLength(10);
    place(LabelPayCode, QStringLiteral("Code"), "LabelPayCode", PayCode, 5, 3);
    PayBranch = new TQLXComboBranch(Page);
    named(PayBranch, "PayBranch");
    PayBranch->SetAllowBlank(true);
    PayBranch->SetShowInactive(true);
    place(LabelPayBranch, QStringLiteral("Branch"), "LabelPayBranch", PayBranch, 6, 0);
    EditInvoiceReference = new QLineEdit(Page);
    named(EditInvoiceReference, "EditInvoiceReference");
    EditInvoiceReference->setMaxLength(30);
    place(LabelInvoiceRef, QStringLiteral("Invoice Reference"), "LabelInvoiceRef", EditInvoiceReference, 6, 2);

    // textEdited fires for the user's typing only, so the setText below does not come back here.
    // setText also moves the cursor to the end; without saving and restoring its place, a letter
    // typed in the middle of a word would throw the user out of position.
    for (QLineEdit *upper : {PayGroup->lineEdit(), PayCode, EditInvoiceReference})
        connect(upper, &QLineEdit::textEdited, upper, [upper](const QString &Text) {
            if (Text != Text.toUpper()) {
                const int at = upper->cursorPosition();
                upper->setText(Text.toUpper());
                upper->setCursorPosition(at);
            }
        });
    // One paste can go far past the limit, so the whole text is cut to its first 512 characters.
    // Setting it fires textChanged once more, but the size is 512 by then and the test stops it.
    connect(Remarks, &QPlainTextEdit::textChanged, this, [this] {
        if (Remarks->toPlainText().size() > 512)
            Remarks->setPlainText(Remarks->toPlainText().left(512));
    });

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Cut1 = PopupMenu2->addAction(QStringLiteral("Cut"), this, [this] { CheckNo->lineEdit()->cut(); });
    Copy1 = PopupMenu2->addAction(QStringLiteral("Copy"), this, [this] { CheckNo->lineEdit()->copy(); });
    Paste1 = PopupMenu2->addAction(QStringLiteral("Paste"), this, [this] { CheckNo->lineEdit()->paste(); });
    Delete1 = PopupMenu2->addAction(QStringLiteral("Delete"), this, [this] { CheckNo->lineEdit()->del(); });
    SelectAll1 = PopupMenu2->addAction(QStringLiteral("Select All"), this, [this] { CheckNo->lineEdit()->selectAll(); });
    PopupMenu2->addSeparator();
    ShowFullCreditCardNumber = PopupMenu2->addAction(QStringLiteral("Show Full Credit Card Number"), this,
                                                     &TfmPaymentDlg::ShowFullCreditCardNumberClick);

    // activated comes from the user's choice only. Code that sets an index gets no handler call
    // and has to call the handler itself where the rest should follow. Handlers that can throw go
    // through ControlErrors::Run, since Qt does not support exceptions passing through its event
    // loop.
    connect(PayType, &QComboBox::activated, this, [this] { ControlErrors::Run(this, [this] { PayTypeChange(); }); });
    connect(PayMethod, &QComboBox::activated, this, [this] { ControlErrors::Run(this, [this] { PayMethodChange(); }); });
    connect(ProfileType, &QComboBox::activated, this,
            [this] { ControlErrors::Run(this, [this] { ProfileTypeChange(); }); });
    connect(BankNo, &QComboBox::activated, this, [this] { ControlErrors::Run(this, [this] { BankNoChange(BankNo); }); });
    connect(PayBranch, &QComboBox::activated, this, [this] { ControlErrors::Run(this, [this] { PayBranchChange(); }); });
    connect(PayDate, &TBaseEdit::OnValueChanged, this,
            [this] { ControlErrors::Run(this, [this] { PayDateValueChanged(); }); });
    connect(EditAmount, &TBaseEdit::OnValueChanged, this,
            [this] { ControlErrors::Run(this, [this] { EditAmountValueChanged(); }); });
    connect(ConvRate, &TBaseEdit::OnValueChanged, this,
            [this] { ControlErrors::Run(this, [this] { EditAmountValueChanged(); }); });
    connect(EquivAmt, &TBaseEdit::OnValueChanged, this, [this] { EquivAmtValueChanged(); });
    connect(ProfileName, &TVKBaseComboEdit::OnValueChanged, this,
            [this] { ControlErrors::Run(this, [this] { ProfileNameValueChanged(); }); });
    connect(ProfileName, &TVKBaseComboEdit::OnCreateNew, this, &TfmPaymentDlg::ProfileNameCreateNew);
    connect(NameButton, &QPushButton::clicked, this, &TfmPaymentDlg::ProfileNameButtonClick);
    connect(ProfileName, &TVKProfileEdit::OnDblClick, this, [this] {
        const qint64 payee = ProfileName->ProfileNo();
        if (payee > 0)
            ControlErrors::Run(this, [&] { ShowProfile(payee, 0, false, nullptr, this); });
    });
    connect(CheckNo->lineEdit(), &QLineEdit::textEdited, this, &TfmPaymentDlg::CheckNoChange);
    // Remembers which entry was chosen, so that CheckNoChange can put it back when it refuses the
    // editing of a masked number.
    connect(CheckNo, &QComboBox::activated, this, [this](int Index) {
        if (m_settingNumber)
            return;
        CheckNoChanged = true;
        PreviousCheckNo = Index;
    });
    connect(CheckNo->lineEdit(), &QWidget::customContextMenuRequested, this, [this](const QPoint &At) {
        // FillNumberList sets this property for the card methods and ACH, whose menu has to offer
        // the full number. Other methods get the line edit's standard menu, which the unique_ptr
        // frees after it closes.
        if (PopupMenu2->property("attached").toBool()) {
            PopupMenu2Popup();
            PopupMenu2->popup(CheckNo->lineEdit()->mapToGlobal(At));
        } else {
            std::unique_ptr<QMenu> standard(CheckNo->lineEdit()->createStandardContextMenu());
            standard->exec(CheckNo->lineEdit()->mapToGlobal(At));
        }
    });
    connect(CheckNoButton, &QPushButton::clicked, this, &TfmPaymentDlg::CheckNoButtonClick);
    connect(NameOnCheckButton, &QPushButton::clicked, this, &TfmPaymentDlg::NameOnCheckButtonClick);
    connect(PaymentGroupButton, &QPushButton::clicked, this, [this] {
        ControlErrors::Run(this, [this] {
            // An empty name ends here without a change. Otherwise the list is read again first and
            // the new name set after it, because PayGroupDropDown puts the earlier text back.
            const QString name = AddModifyDefaultGroup(kPaymentGroupType, this);
            if (name.isEmpty())
                return;
            PayGroupDropDown();
            PayGroup->setEditText(name);
        });
    });
}

// Builds the four criteria pages, the open-item list with its buttons, and the line of totals. The
// pages only hold input: SetQueryParams reads it when a query runs and ResetCriteria clears it, so
// a new criterion needs a place in all three methods.
void TfmPaymentDlg::BuildItems(QWidget *Page)
{
    auto *outer = new QVBoxLayout(Page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    outer->addLayout(top);
    SettingsPanel = new QTabWidget(Page);
    SettingsPanel->setObjectName(QStringLiteral("SettingsPanel"));
    top->addWidget(SettingsPanel, 1);
    auto grid = [](QWidget *W) {
        auto *g = new QGridLayout(W);
        // Tight, so that the invoice list below keeps its rows in view.
        g->setContentsMargins(6, 4, 6, 4);
        g->setVerticalSpacing(3);
        return g;
    };
    // Makes a named line edit. Max 0 sets no length limit, and Upper turns typing into capitals.
    // Text set by code is left as it is, because textEdited does not fire for it.
    auto line = [&](QWidget *Parent, const char *Name, int Max, bool Upper) {
        auto *e = new QLineEdit(Parent);
        e->setObjectName(QString::fromLatin1(Name));
        if (Max > 0)
            e->setMaxLength(Max);
        if (Upper)
            connect(e, &QLineEdit::textEdited, e, [e](const QString &T) {
                if (T != T.toUpper())
                    e->setText(T.toUpper());
            });
        return e;
    };
    // The field may be blank and starts that way, so a range the user has not touched sends
    // invalid dates to SetQueryParams.
    auto date = [](QWidget *Parent, const char *Name) {
        auto *d = new TDateEdit(Parent);
        d->setObjectName(QString::fromLatin1(Name));
        d->SetAllowBlank(true);
        d->SetValue(QDate());
        return d;
    };

    ClientSettings = new QWidget(SettingsPanel);
    ClientSettings->setObjectName(QStringLiteral("ClientSettings"));
    {
        QGridLayout *g = grid(ClientSettings);
        g->addWidget(new QLabel(QStringLiteral("Show Invoices/Bookings For..."), ClientSettings), 0, 0, 1, 2);
        rbOneClient = new QRadioButton(QStringLiteral("A Different Client"), ClientSettings);
        rbOneClient->setObjectName(QStringLiteral("rbOneClient"));
        EditClientName = new TVKProfileEdit(ClientSettings);
        EditClientName->setObjectName(QStringLiteral("EditClientName"));
        EditClientName->ProfileTypes = prIndividual | prCommercial;
        rbClientGroup = new QRadioButton(QStringLiteral("A Group Of Clients"), ClientSettings);
        rbClientGroup->setObjectName(QStringLiteral("rbClientGroup"));
        ComboClientGroup = new QComboBox(ClientSettings);
        ComboClientGroup->setObjectName(QStringLiteral("ComboClientGroup"));
        ComboClientGroup->setEditable(true);
        rbAllClients = new QRadioButton(QStringLiteral("All Clients"), ClientSettings);
        rbAllClients->setObjectName(QStringLiteral("rbAllClients"));
        g->addWidget(rbOneClient, 1, 0);
        g->addWidget(EditClientName, 1, 1);
        g->addWidget(rbClientGroup, 2, 0);
        g->addWidget(ComboClientGroup, 2, 1);
        g->addWidget(rbAllClients, 3, 0);
        ComboICCode = new TQLXComboHomeAgencyNo(ClientSettings);
        ComboICCode->setObjectName(QStringLiteral("ComboICCode"));
        ComboICCode->SetAllowBlank(true);
        auto *icLabel = new QLabel(QStringLiteral("IC Code"), ClientSettings);
        g->addWidget(icLabel, 4, 0);
        g->addWidget(ComboICCode, 4, 1);
        // Only an agency with home agencies has IC codes.
        const bool homes = !TGlobalLookupLists::Instance().HomeCodeList.isEmpty();
        icLabel->setVisible(homes);
        ComboICCode->setVisible(homes);
        auto *group = new QButtonGroup(ClientSettings);
        for (QRadioButton *b : {rbOneClient, rbClientGroup, rbAllClients})
            group->addButton(b);
        // An exclusive group would not let its last checked button be cleared, but ResetCriteria
        // has to be able to clear all three. With none checked, SetQueryParams leaves Whose at its
        // default.
        group->setExclusive(false);
        // Does the exclusion by hand. Checking one button unchecks the other two, and each of
        // those comes back here with On false, which only refreshes the enabled states. The name
        // and the group can be filled in only while their own button is checked.
        for (QRadioButton *b : {rbOneClient, rbClientGroup, rbAllClients})
            connect(b, &QRadioButton::toggled, this, [this, b](bool On) {
                if (On)
                    for (QRadioButton *o : {rbOneClient, rbClientGroup, rbAllClients})
                        if (o != b)
                            o->setChecked(false);
                EditClientName->setEnabled(rbOneClient->isChecked());
                ComboClientGroup->setEnabled(rbClientGroup->isChecked());
            });
    }
    SettingsPanel->addTab(ClientSettings, QStringLiteral("Client Settings"));

    VendorSettings = new QWidget(SettingsPanel);
    VendorSettings->setObjectName(QStringLiteral("VendorSettings"));
    {
        QGridLayout *g = grid(VendorSettings);
        ComboSubmitTo = new QComboBox(VendorSettings);
        ComboSubmitTo->setObjectName(QStringLiteral("ComboSubmitTo"));
        ComboSubmitTo->addItems({QStringLiteral("All"), Sub(QStringLiteral("%StrSupp%")), QStringLiteral("Quorvel")});
        g->addWidget(new QLabel(QStringLiteral("Submit To"), VendorSettings), 0, 0);
        g->addWidget(ComboSubmitTo, 0, 1);
        rbOneVendor = new QRadioButton(QStringLiteral("A Different Vendor"), VendorSettings);
        rbOneVendor->setObjectName(QStringLiteral("rbOneVendor"));
        EditVendorName = new TVKProfileEdit(VendorSettings);
        EditVendorName->setObjectName(QStringLiteral("EditVendorName"));
        EditVendorName->ProfileTypes = prVendor;
        rbVendorGroup = new QRadioButton(QStringLiteral("A Group Of Vendors"), VendorSettings);
        rbVendorGroup->setObjectName(QStringLiteral("rbVendorGroup"));
        ComboVendorGroup = new QComboBox(VendorSettings);
        ComboVendorGroup->setObjectName(QStringLiteral("ComboVendorGroup"));
        ComboVendorGroup->setEditable(true);
        rbAllVendors = new QRadioButton(QStringLiteral("All Vendors"), VendorSettings);
        rbAllVendors->setObjectName(QStringLiteral("rbAllVendors"));
        rbVendorId = new QRadioButton(QStringLiteral("Vendors By Interface ID"), VendorSettings);
        rbVendorId->setObjectName(QStringLiteral("rbVendorId"));
        EditVendorId = line(VendorSettings, "EditVendorId", 0, true);
        g->addWidget(new QLabel(QStringLiteral("Show Bookings For..."), VendorSettings), 1, 0, 1, 2);
        g->addWidget(rbOneVendor, 2, 0);
        g->addWidget(EditVendorName, 2, 1);
        g->addWidget(rbVendorGroup, 3, 0);
        g->addWidget(ComboVendorGroup, 3, 1);
        g->addWidget(rbAllVendors, 4, 0);
        g->addWidget(rbVendorId, 5, 0);
        g->addWidget(EditVendorId, 5, 1);
        EditPayableFrom = date(VendorSettings, "EditPayableFrom");
        EditPayableTo = date(VendorSettings, "EditPayableTo");
        EditPayableFrom->SetToDateControl(EditPayableTo);
        g->addWidget(new QLabel(QStringLiteral("Date Payable"), VendorSettings), 6, 0);
        g->addWidget(EditPayableFrom, 6, 1);
        g->addWidget(EditPayableTo, 6, 2);
        ComboHost = new TQLXComboHostAgencyNo(VendorSettings);
        ComboHost->setObjectName(QStringLiteral("ComboHost"));
        ComboHost->SetAllowBlank(true);
        auto *hostLabel = new QLabel(QStringLiteral("Host"), VendorSettings);
        g->addWidget(hostLabel, 7, 0);
        g->addWidget(ComboHost, 7, 1);
        const bool hosts = !TGlobalLookupLists::Instance().HostCodeList.isEmpty();
        hostLabel->setVisible(hosts);
        ComboHost->setVisible(hosts);
        const QList<QRadioButton *> radios{rbOneVendor, rbVendorGroup, rbAllVendors, rbVendorId};
        for (QRadioButton *b : radios)
            connect(b, &QRadioButton::toggled, this, [this, b, radios](bool On) {
                if (On)
                    for (QRadioButton *o : radios)
                        if (o != b)
                            o->setChecked(false);
                EditVendorName->setEnabled(rbOneVendor->isChecked());
                ComboVendorGroup->setEnabled(rbVendorGroup->isChecked());
                EditVendorId->setEnabled(rbVendorId->isChecked());
            });
    }
    SettingsPanel->addTab(VendorSettings, QStringLiteral("Vendor Settings"));

    ARCSettings = new QWidget(SettingsPanel);
    ARCSettings->setObjectName(QStringLiteral("ARCSettings"));
    {
        QGridLayout *g = grid(ARCSettings);
        EditARCFrom = date(ARCSettings, "EditARCFrom");
        EditARCTo = date(ARCSettings, "EditARCTo");
        g->addWidget(new QLabel(Sub(QStringLiteral("%STRARC% Period")), ARCSettings), 0, 0);
        g->addWidget(EditARCFrom, 0, 1);
        g->addWidget(EditARCTo, 0, 2);
        ComboARCNo = new TQLXComboARCNo(ARCSettings);
        ComboARCNo->setObjectName(QStringLiteral("ComboARCNo"));
        ComboARCNo->SetAllowBlank(true);
        g->addWidget(new QLabel(Sub(QStringLiteral("%STRARC% No.")), ARCSettings), 1, 0);
        g->addWidget(ComboARCNo, 1, 1);
        ComboARCIncItems = new QComboBox(ARCSettings);
        ComboARCIncItems->setObjectName(QStringLiteral("ComboARCIncItems"));
        // The list's words follow the translation; the index is what the query takes.
        for (const QString &item : TranslatedItemList(QStringLiteral("ARCItemList"),
                                                      QStringLiteral("All\n%STRIAR% Only\nNon-%STRIAR% Only")))
            ComboARCIncItems->addItem(Sub(item));
        auto *label = new QLabel(QStringLiteral("Included Items"), ARCSettings);
        g->addWidget(label, 2, 0);
        g->addWidget(ComboARCIncItems, 2, 1);
        // Hidden outside country version 1, but SetQueryParams still sends the list's current
        // index for a settlement payment. ResetCriteria puts that index at 0.
        const bool us = TSessionValues::Current().CountryVersionNo == 1;
        label->setVisible(us);
        ComboARCIncItems->setVisible(us);
        auto *defaults = new QPushButton(QStringLiteral("Default"), ARCSettings);
        defaults->setObjectName(QStringLiteral("Button2"));
        g->addWidget(defaults, 3, 0);
        // The settlement file of the period against the open items: IAR in
        // the US version, BSP HOT in version 4.
        BtnIARRec = new QPushButton(Sub(QStringLiteral("%STRIAR% Reconciliation")), ARCSettings);
        BtnIARRec->setObjectName(QStringLiteral("BtnIARRec"));
        g->addWidget(BtnIARRec, 3, 1);
        const int country = TSessionValues::Current().CountryVersionNo;
        BtnIARRec->setVisible(country == 1 || country == 4);
        connect(BtnIARRec, &QPushButton::clicked, this,
                [this] { ControlErrors::Run(this, [this] { OpenIARReconciliation(); }); });
        // The page's settings saved as the user's or everyone's default.
        connect(defaults, &QPushButton::clicked, this,
                [this] { ControlErrors::Run(this, [this] { DoDefaultClick(false); }); });
    }
    SettingsPanel->addTab(ARCSettings, Sub(QStringLiteral("%STRARC% Settings")));

    GlobalSettings = new QWidget(SettingsPanel);
    GlobalSettings->setObjectName(QStringLiteral("GlobalSettings"));
    {
        QGridLayout *g = grid(GlobalSettings);
        EditInvoiceNumFrom = new TNumEdit(GlobalSettings);
        EditInvoiceNumFrom->setObjectName(QStringLiteral("EditInvoiceNumFrom"));
        EditInvoiceNumTo = new TNumEdit(GlobalSettings);
        EditInvoiceNumTo->setObjectName(QStringLiteral("EditInvoiceNumTo"));
        for (TNumEdit *e : {EditInvoiceNumFrom, EditInvoiceNumTo}) {
            e->setMaxLength(10);
            e->SetAllowBlank(true);
        }
        connect(EditInvoiceNumFrom, &QLineEdit::textEdited, this, [this](const QString &Text) {
            if (EditInvoiceNumTo->text().isEmpty())
                EditInvoiceNumTo->setText(Text);
        });
        g->addWidget(new QLabel(QStringLiteral("Invoice #"), GlobalSettings), 0, 0);
        g->addWidget(EditInvoiceNumFrom, 0, 1);
        g->addWidget(EditInvoiceNumTo, 0, 2);
        ComboBranchGroup = new TQLXComboNumCDS(GlobalSettings);
        ComboBranchGroup->setObjectName(QStringLiteral("ComboBranchGroup"));
        ComboBranchGroup->SetAllowBlank(true);
        ComboBranchGroup->SetItemDescription(QStringLiteral("Branch Group"));
        g->addWidget(new QLabel(QStringLiteral("Branch Group"), GlobalSettings), 6, 0);
        g->addWidget(ComboBranchGroup, 6, 1, 1, 2);
        BtnLocateInvoice = new QPushButton(QStringLiteral("Locate Invoice"), GlobalSettings);
        BtnLocateInvoice->setObjectName(QStringLiteral("BtnLocateInvoice"));
        g->addWidget(BtnLocateInvoice, 5, 1);
        connect(BtnLocateInvoice, &QPushButton::clicked, this,
                [this] { ControlErrors::Run(this, [this] { BtnLocateInvoiceClick(); }); });
        BranchList = new QListWidget(GlobalSettings);
        BranchList->setObjectName(QStringLiteral("BranchList"));
        BranchList->setMaximumHeight(52);
        g->addWidget(new QLabel(QStringLiteral("Branch"), GlobalSettings), 1, 0);
        g->addWidget(BranchList, 1, 1, 1, 2);
        EditTraveler = line(GlobalSettings, "EditTraveler", 25, false);
        EditTicketNo = line(GlobalSettings, "EditTicketNo", 10, false);
        EditConfirmNo = line(GlobalSettings, "EditConfirmNo", 25, false);
        g->addWidget(new QLabel(QStringLiteral("Traveler"), GlobalSettings), 2, 0);
        g->addWidget(EditTraveler, 2, 1);
        g->addWidget(new QLabel(QStringLiteral("Ticket No"), GlobalSettings), 3, 0);
        g->addWidget(EditTicketNo, 3, 1);
        g->addWidget(new QLabel(QStringLiteral("Confirm No"), GlobalSettings), 4, 0);
        g->addWidget(EditConfirmNo, 4, 1);
        EditIssueFrom = date(GlobalSettings, "EditIssueFrom");
        EditIssueTo = date(GlobalSettings, "EditIssueTo");
        EditIssueFrom->SetToDateControl(EditIssueTo);
        EditDepartFrom = date(GlobalSettings, "EditDepartFrom");
        EditDepartTo = date(GlobalSettings, "EditDepartTo");
        EditDepartFrom->SetToDateControl(EditDepartTo);
        g->addWidget(new QLabel(QStringLiteral("Issue Date"), GlobalSettings), 0, 3);
        g->addWidget(EditIssueFrom, 0, 4);
        g->addWidget(EditIssueTo, 0, 5);
        g->addWidget(new QLabel(QStringLiteral("Depart Date"), GlobalSettings), 1, 3);
        g->addWidget(EditDepartFrom, 1, 4);
        g->addWidget(EditDepartTo, 1, 5);
        ComboInvoiceGroup = new QComboBox(GlobalSettings);
        ComboInvoiceGroup->setObjectName(QStringLiteral("ComboInvoiceGroup"));
        ComboInvoiceGroup->setEditable(true);
        g->addWidget(new QLabel(QStringLiteral("Invoice Group"), GlobalSettings), 2, 3);
        g->addWidget(ComboInvoiceGroup, 2, 4, 1, 2);
        EditInvoiceRecNo = new TNumEdit(GlobalSettings);
        EditInvoiceRecNo->setObjectName(QStringLiteral("EditInvoiceRecNo"));
        EditInvoiceRecNo->SetAllowBlank(true);
        g->addWidget(new QLabel(QStringLiteral("Invoice Rec No"), GlobalSettings), 3, 3);
        g->addWidget(EditInvoiceRecNo, 3, 4);
        UdidSel = new QComboBox(GlobalSettings);
        UdidSel->setObjectName(QStringLiteral("UdidSel"));
        UdidSel2 = new QComboBox(GlobalSettings);
        UdidSel2->setObjectName(QStringLiteral("UdidSel2"));
        ComboUdidCond = new QComboBox(GlobalSettings);
        ComboUdidCond->setObjectName(QStringLiteral("ComboUdidCond"));
        EditUdidVal = line(GlobalSettings, "EditUdidVal", 0, false);
        g->addWidget(new QLabel(QStringLiteral("UDID No"), GlobalSettings), 4, 3);
        g->addWidget(UdidSel, 4, 4);
        g->addWidget(new QLabel(QStringLiteral("UDID Description"), GlobalSettings), 5, 3);
        g->addWidget(UdidSel2, 5, 4, 1, 2);
        g->addWidget(ComboUdidCond, 6, 3);
        g->addWidget(EditUdidVal, 6, 4, 1, 2);
        // The two UDID lists hold the same entries and stay on the same one.
        connect(UdidSel, &QComboBox::activated, UdidSel2, &QComboBox::setCurrentIndex);
        connect(UdidSel2, &QComboBox::activated, UdidSel, &QComboBox::setCurrentIndex);
    }
    SettingsPanel->addTab(GlobalSettings, QStringLiteral("Global Settings"));

    auto *queryButtons = new QVBoxLayout;
    auto button = [&](const QString &Caption, const char *Name) {
        auto *b = new QPushButton(Caption, Page);
        b->setObjectName(QString::fromLatin1(Name));
        return b;
    };
    BtnQuery = button(QStringLiteral("Query"), "BtnQuery");
    BtnRefresh = button(QStringLiteral("Re&fresh"), "BtnRefresh");
    BtnReset = button(QStringLiteral("Reset"), "BtnReset");
    BtnColumns = button(QStringLiteral("Columns"), "BtnColumns");
    BtnSortBy = button(QStringLiteral("Sort By"), "BtnSortBy");
    for (QPushButton *b : {BtnQuery, BtnRefresh, BtnReset, BtnColumns, BtnSortBy})
        queryButtons->addWidget(b);
    queryButtons->addStretch();
    top->addLayout(queryButtons);

    auto *middle = new QHBoxLayout;
    outer->addLayout(middle, 1);
    BookingListView = new TCDSListView(Page);
    BookingListView->setObjectName(QStringLiteral("BookingListView"));
    BookingListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    middle->addWidget(BookingListView, 1);
    auto *listButtons = new QVBoxLayout;
    BtnToggleClosed = button(QStringLiteral("&Toggle Closed"), "BtnToggleClosed");
    BtnCloseAll = button(QStringLiteral("&Close All"), "BtnCloseAll");
    BtnInvert = button(QStringLiteral("In&vert"), "BtnInvert");
    BtnPartialPay = button(QStringLiteral("Partial Payment"), "BtnPartialPay");
    BtnEditInvoice = button(QStringLiteral("&Edit Invoice"), "BtnEditInvoice");
    BtnShowQuickEdit = button(QStringLiteral("Show Quick Edit"), "BtnShowQuickEdit");
    BtnQueryPrint = button(QStringLiteral("Print &Query"), "BtnQueryPrint");
    auto *printMenu = new QMenu(BtnQueryPrint);
    // The print window is reached by its action name and gets the list as a QObject pointer. The
    // next entry differs only in OnlySelected.
    printMenu->addAction(QStringLiteral("All Items"), this, [this] {
        TShellActions::Run(TShellActions::PrintListViewName(), this,
                           {{QStringLiteral("ListView"), QVariant::fromValue<QObject *>(BookingListView)},
                            {QStringLiteral("Title"), windowTitle()},
                            {QStringLiteral("OnlySelected"), false}});
    });
    printMenu->addAction(QStringLiteral("Selected Items"), this, [this] {
        TShellActions::Run(TShellActions::PrintListViewName(), this,
                           {{QStringLiteral("ListView"), QVariant::fromValue<QObject *>(BookingListView)},
                            {QStringLiteral("Title"), windowTitle()},
                            {QStringLiteral("OnlySelected"), true}});
    });
    ExportAllItems = printMenu->addAction(QStringLiteral("Export All Items"), this, [this] { ExportItems(false); });
    ExportSelectedItems =
        printMenu->addAction(QStringLiteral("Export Selected Items"), this, [this] { ExportItems(true); });
    BtnQueryPrint->setMenu(printMenu);
    for (QPushButton *b :
         {BtnToggleClosed, BtnCloseAll, BtnInvert, BtnPartialPay, BtnEditInvoice, BtnShowQuickEdit, BtnQueryPrint})
        listButtons->addWidget(b);
    listButtons->addStretch();
    middle->addLayout(listButtons);

    auto *totals = new QHBoxLayout;
    // Adds a caption and a right-aligned value to the totals line and returns the value's label.
    // Caption_ hands the caption back as well, for a total that SetFieldVisibility shows and hides
    // together with its caption.
    auto total = [&](const QString &Caption, const char *Name, QLabel **Caption_ = nullptr) {
        auto *c = new QLabel(Caption, Page);
        auto *v = new QLabel(Page);
        v->setObjectName(QString::fromLatin1(Name));
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        totals->addWidget(c);
        totals->addWidget(v);
        if (Caption_)
            *Caption_ = c;
        return v;
    };
    TextPriorUnapplied = total(QStringLiteral("Prior Unapplied"), "TextPriorUnapplied", &LabelPriorUnapplied);
    TextUnapplied = total(QStringLiteral("Unapplied Total"), "TextUnapplied");
    TextTotalOpen = total(QStringLiteral("Total Open"), "TextTotalOpen");
    TextBalanceDue = total(QStringLiteral("Balance Due"), "TextBalanceDue");
    TextRecordCount = new QLabel(Page);
    TextRecordCount->setObjectName(QStringLiteral("TextRecordCount"));
    totals->addWidget(TextRecordCount);
    totals->addStretch();
    ComboBox1 = new QComboBox(Page);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("All"), QStringLiteral("Invoices Only"), QStringLiteral("Bookings Only")});
    totals->addWidget(ComboBox1);
    outer->addLayout(totals);

    // The columns, in the order the saved column settings number them.
    TCDSListColumns &c = BookingListView->QueryColFields();
    // A null amount gives an empty cell and not a zero, so that a missing amount can be told from
    // one of nothing.
    const auto amount = [](TCDSListView &Sender, TCDSListColumn &Item, QString &Text, int) {
        TField *f = Sender.Dataset()->FieldByName(Item.FieldName());
        Text = f->IsNull() ? QString() : FormatCents(f->AsLargeInt());
    };
    // Wraps one of the word functions above in a text handler, so that the status, invoice type
    // and submit-to columns share one piece of code. A null code gives an empty cell without
    // asking the function.
    const auto coded = [](QString (*Word)(const QString &)) {
        return [Word](TCDSListView &Sender, TCDSListColumn &Item, QString &Text, int) {
            TField *f = Sender.Dataset()->FieldByName(Item.FieldName());
            Text = f->IsNull() ? QString() : Word(f->AsString());
        };
    };
    // Field is the dataset's column and Kind picks the text handler in the switch below. Captions
    // may hold tokens such as %STRARC%, since they pass through Sub when the column is added.
    const struct
    {
        const char *Caption;
        const char *Field;
        int Kind; // 0 text, 1 amount, 2 status, 3 invoice type, 4 submit-to, 5 part pay, 6 traveler
    } columns[] = {{"Status", "PayStatus", 2},
                   {"Issue Date", "IssueDate", 0},
                   {"Invoice #", "InvoiceNumber", 0},
                   {"Branch", "Branch_LinkNo", 0},
                   {"%STRARC% #", "ARC_LinkNo", 0},
                   {"Type", "InvoiceType_LinkCode", 3},
                   {"Client Name", "ClientName", 0},
                   {"Vendor Name", "VendorName", 0},
                   {"Traveler Name", "PassengerName", 6},
                   {"Ticket No", "StartingTicketNo", 0},
                   {"Confirmation No", "ConfirmNo", 0},
                   {"Travel Type", "TravelType", 0},
                   {"Itinerary", "Itinerary", 0},
                   {"Total Fare", "TotalFare", 1},
                   {"Commission", "CommAmt", 1},
                   {"Foreign Total Fare", "ConvTotalFare", 1},
                   {"Currency", "ConvCurrCode", 0},
                   {"Net Due", "OpenAmount", 1},
                   {"Submit To", "SubmitTo_LinkCode", 4},
                   {"Client Remarks", "ClientRemarks", 0},
                   {"Vendor Remarks", "VendorRemarks", 0},
                   {"Invoice Remarks", "InvoiceRemarks", 0},
                   {"Applied", "AppliedAmount", 1},
                   {"Sorted Ticket No", "SortTicketNo", 0},
                   {"Depart Date", "DepartDate", 0},
                   {"Invoice Group", "InvoiceGroup", 0},
                   {"Original Ticket No", "OrigTicketNo", 0},
                   {"Refund Notice", "RefundTicketNo", 0},
                   {"Client Pay Status", "ClientPayStatus_LinkCode", 2},
                   {"Vendor Pay Status", "VendorPayStatus_LinkCode", 2},
                   {"Part Pay Amt", "PartPayAmt", 5},
                   {"Tax 1 Amt", "Tax1Amt", 1},
                   {"Tax 2 Amt", "Tax2Amt", 1},
                   {"Tax 3 Amt", "Tax3Amt", 1},
                   {"Tax 4 Amt", "Tax4Amt", 1},
                   {"Client %STRGSTVAT% Amt", "ClientGSTAmt", 1},
                   {"%STRGSTVAT% On Comm", "GSTAmt", 1}};
    for (const auto &col : columns) {
        TCDSListColumn &d = c.Add(Sub(QString::fromLatin1(col.Caption)), QString::fromLatin1(col.Field));
        d.Width = 90;
        switch (col.Kind) {
        case 1:
            d.Alignment = Qt::AlignRight;
            d.OnGetText = amount;
            break;
        case 2: d.OnGetText = coded(&StatusWord); break;
        case 3: d.OnGetText = coded(&InvoiceTypeWord); break;
        case 4: d.OnGetText = coded(&SubmitToWord); break;
        case 5:
            // Only an invoice row carries the invoice's partial payments.
            d.Alignment = Qt::AlignRight;
            d.OnGetText = [](TCDSListView &Sender, TCDSListColumn &Item, QString &Text, int) {
                TField *f = Sender.Dataset()->FieldByName(Item.FieldName());
                Text = f->IsNull() || !Sender.Dataset()->FieldByName(QStringLiteral("BookingNo"))->IsNull()
                           ? QString()
                           : FormatCents(f->AsLargeInt());
            };
            break;
        case 6:
            // The invoice's own open line names itself, so that it does not pass for a
            // second copy of the invoice's booking.
            d.OnGetText = [](TCDSListView &Sender, TCDSListColumn &Item, QString &Text, int) {
                TClientDataSet &ds = *Sender.Dataset();
                Text = F(ds, "BookingNo")->IsNull() ? QStringLiteral("Invoice Balance")
                                                    : ds.FieldByName(Item.FieldName())->AsString();
            };
            break;
        default:
            d.OnGetText = [](TCDSListView &Sender, TCDSListColumn &Item, QString &Text, int) {
                // FindField and not FieldByName, because the dataset may lack the column; the cell
                // is then empty, as it is for a null. A QDateTime value is shown by its date
                // alone, and other types as the field's own text.
                TField *f = Sender.Dataset()->FindField(Item.FieldName());
                if (!f || f->IsNull()) {
                    Text.clear();
                    return;
                }
                const QVariant v = f->Value();
                Text = v.typeId() == QMetaType::QDateTime ? SessionRoutines::DateToText(v.toDateTime().date())
                                                          : f->AsString();
            };
            break;
        }
    }
    auto *delegate = new TItemRowDelegate(BookingListView);
    BookingListView->setItemDelegate(delegate);
    // Takes the place of the list's own row handler, which is therefore called first to fill in
    // the row. An open booking removes its entry rather than skipping it, because the same row
    // number may still carry the colour of an earlier record.
    BookingListView->OnDataRow = [delegate](TCDSListView &Sender, TCDSListItem &Item) {
        Sender.OnDataRowProc(Sender, Item);
        TClientDataSet &ds = *Sender.Dataset();
        const bool closed = F(ds, "PayStatus")->AsString() == QLatin1String("C");
        if (F(ds, "BookingNo")->IsNull())
            delegate->Colours.insert(Item.Index, closed ? QColor(Qt::blue) : QColor(128, 0, 128));
        else if (closed)
            delegate->Colours.insert(Item.Index, QColor(Qt::red));
        else
            delegate->Colours.remove(Item.Index);
    };
    // Bound once for the life of the window. Queries refill this same dataset, and the code that
    // runs or filters it calls OnOpenDataset afterwards so that the list shows the new rows.
    BookingListView->SetDataset(DMBooking->MainQueryDataset());

    connect(BtnQuery, &QPushButton::clicked, this, &TfmPaymentDlg::BtnQueryClick);
    connect(BtnRefresh, &QPushButton::clicked, this, &TfmPaymentDlg::BtnRefreshClick);
    connect(BtnReset, &QPushButton::clicked, this, &TfmPaymentDlg::BtnResetClick);
    connect(BtnColumns, &QPushButton::clicked, this, [this] {
        ControlErrors::Run(this, [this] { PickListViewColumns(ColumnsKey(), *BookingListView); });
    });
    connect(BtnSortBy, &QPushButton::clicked, this, [this] {
        ControlErrors::Run(this, [this] {
            if (PickListViewSortOrder(*BookingListView, SortKey(), false))
                ApplySortOrder();
        });
    });
    // After the list's own sort of the clicked column: the same, then invoice and booking.
    connect(BookingListView->header(), &QHeaderView::sectionClicked, this, [this] {
        if (ItemsLoaded() && BookingListView->AllowSort())
            SortByChosenColumns();
    });
    connect(BtnToggleClosed, &QPushButton::clicked, this, &TfmPaymentDlg::BtnToggleClosedClick);
    connect(BtnCloseAll, &QPushButton::clicked, this, [this] { BtnCloseAllClick(BtnCloseAll); });
    connect(BtnInvert, &QPushButton::clicked, this, &TfmPaymentDlg::BtnInvertClick);
    connect(BtnPartialPay, &QPushButton::clicked, this, &TfmPaymentDlg::BtnPartialPayClick);
    connect(BtnShowQuickEdit, &QPushButton::clicked, this, [this] { QuickEdit->BtnQuickEditClick(); });
    connect(BtnEditInvoice, &QPushButton::clicked, this, [this] { QuickEdit->BtnEditInvoiceClick(); });
    connect(ComboBox1, &QComboBox::activated, this, &TfmPaymentDlg::ComboBox1Change);
    // The list's menu follows its buttons.
    BookingListView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(BookingListView, &QWidget::customContextMenuRequested, this, [this](const QPoint &At) {
        // The menu copies the enabled states of the buttons, so those are brought up to date
        // first.
        UpdateItemButtons();
        QMenu menu(this);
        menu.addAction(QStringLiteral("Toggle Closed"), this, &TfmPaymentDlg::BtnToggleClosedClick)
            ->setEnabled(BtnToggleClosed->isEnabled());
        menu.addAction(QStringLiteral("Partial Payment"), this, &TfmPaymentDlg::BtnPartialPayClick)
            ->setEnabled(BtnPartialPay->isEnabled());
        menu.addAction(QStringLiteral("Edit Invoice"), QuickEdit, &TPaymentQuickEdit::BtnEditInvoiceClick)
            ->setEnabled(BtnEditInvoice->isEnabled());
        menu.addAction(QStringLiteral("Void Booking"), QuickEdit, &TPaymentQuickEdit::VoidBooking1Click)
            ->setEnabled(QuickEdit->VoidBookingEnabled());
        menu.exec(BookingListView->viewport()->mapToGlobal(At));
    });
    connect(BookingListView, &TCDSListView::DblClick, this, [this] {
        if (BtnToggleClosed->isEnabled())
            BtnToggleClosedClick();
    });
    // Tied to the selection model the list has at this moment. Qt makes a new one when a view is
    // given another model, and this connection would then no longer see the selection.
    connect(BookingListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfmPaymentDlg::BookingListViewSelectItem);
}

// ---------------------------------------------------------------------------
// Entry points

qint64 TfmPaymentDlg::NewPayment(int PayType_, int BankNo_, int PayMethod_, int ProfileType_, const QDate &PayDate_,
                                 bool ShowContinue, qint64 ProfileNo, qint64 Amount, bool LockAmountDate,
                                 bool LockTypePayee, bool Modal, int DefaultToGLNo_, int DefaultTo2GLNo_,
                                 qint64 DefaultTo2Amt_, int BranchNo_, TJEPayAmt *JEPayAmt_,
                                 TfmBaseRecQueryDlg *QueryFm, QWidget *Owner)
{
    // A modal call returns the number of the saved payment, or -1 when the dialog is cancelled. A
    // modeless call returns -1 at once, before anything can have been saved, so a caller that
    // needs the number has to ask for a modal window.
    if (Modal) {
        TfmPaymentDlg dialog(Owner, true);
        dialog.SetQueryFm(QueryFm);
        dialog.StartNewPayment(PayType_, BankNo_, PayMethod_, ProfileType_, PayDate_, ShowContinue, ProfileNo, Amount,
                               LockAmountDate, LockTypePayee, DefaultToGLNo_, DefaultTo2GLNo_, DefaultTo2Amt_,
                               BranchNo_, JEPayAmt_);
        return dialog.exec() == QDialog::Accepted ? dialog.PaymentNo : -1;
    }
    auto *dialog = new TfmPaymentDlg(Owner, false);
    dialog->SetQueryFm(QueryFm);
    // The window is shown only once it is filled. When filling it fails, for instance for want of
    // permission, nobody else holds the pointer, so the window is deleted here and the error goes
    // on to the caller.
    try {
        dialog->StartNewPayment(PayType_, BankNo_, PayMethod_, ProfileType_, PayDate_, ShowContinue, ProfileNo, Amount,
                                LockAmountDate, LockTypePayee, DefaultToGLNo_, DefaultTo2GLNo_, DefaultTo2Amt_,
                                BranchNo_, JEPayAmt_);
    } catch (...) {
        delete dialog;
        throw;
    }
    dialog->show();
    return -1;
}

// Fills a fresh window from the caller's values in an order that matters. LoadRecord resets
// everything, so it comes first. Pay type, method and profile type each need their handler called,
// as setting an index does not do it. The payee comes late, because ProfileTypeChange clears it,
// and SetFieldVisibility closes with all values in place.
void TfmPaymentDlg::StartNewPayment(int PayType_, int BankNo_, int PayMethod_, int ProfileType_,
                                    const QDate &PayDate_, bool ShowContinue, qint64 ProfileNo, qint64 Amount,
                                    bool LockAmountDate, bool LockTypePayee, int DefaultToGLNo_, int DefaultTo2GLNo_,
                                    qint64 DefaultTo2Amt_, int BranchNo_, TJEPayAmt *JEPayAmt_)
{
    LoadRecord(-1, -1);
    SelectBank(BankNo_);
    PayDate->SetValue(PayDate_);
    OldPaymentDate = PayDate_;
    DepositPage->ResetReceipts(true);
    // A pay type out of range is pulled into 1 to 4: 0 becomes Received and 9 Withdrawal. The list
    // index is one less than the type.
    PayType->setCurrentIndex(qBound(1, PayType_, 4) - 1);
    PayTypeChange();
    // 1 to 7 is taken as given, and -1 stands for the method last used, if there is one. Any other
    // value, such as 0, keeps the method already selected, which the constructor set to check.
    if (PayMethod_ >= 1 && PayMethod_ <= 7)
        PayMethod->setCurrentIndex(PayMethod_ - 1);
    else if (PayMethod_ == -1 && TGlobalDefaults::Instance().LastPaymentMethod >= 1)
        PayMethod->setCurrentIndex(TGlobalDefaults::Instance().LastPaymentMethod - 1);
    PayMethodChange();
    // 0 to 4 is the list index itself. -1 takes over the type of the payment last saved in this
    // run of the program; before any has been saved the selection stays as it is.
    if (ProfileType_ >= 0 && ProfileType_ <= 4)
        ProfileType->setCurrentIndex(ProfileType_);
    else if (ProfileType_ == -1 && LastSavedProfileType() >= 0)
        ProfileType->setCurrentIndex(LastSavedProfileType());
    ProfileTypeChange();
    if (LockTypePayee) {
        for (QWidget *w : {static_cast<QWidget *>(PayType), static_cast<QWidget *>(LabelPayType),
                           static_cast<QWidget *>(ProfileType), static_cast<QWidget *>(LabelProfileType),
                           static_cast<QWidget *>(NameButton)})
            w->setEnabled(false);
        ProfileName->setReadOnly(true);
        // The flag says more than the control's state does: SetFieldVisibility passes it to the
        // visibility rules, and BtnLocateInvoiceClick reads it before it replaces the payee.
        m_payeeReadOnly = true;
    }
    EditAmount->SetValue(Amount);
    // Passing the window and not the combo box as sender brings in the account's currency and rate
    // without noting a choice by the user, so the branch below may still put its own account in
    // place.
    BankNoChange(this);
    if (LockAmountDate)
        for (QWidget *w : {static_cast<QWidget *>(EditAmount), static_cast<QWidget *>(LabelAmount),
                           static_cast<QWidget *>(PayDate), static_cast<QWidget *>(LabelPayDate)})
            w->setEnabled(false);
    CheckBoxContinue->setVisible(ShowContinue);
    // -1 means that the caller names no payee. When an amount came along, the payee is what is
    // left to enter, so the cursor goes there; otherwise it stays on the amount, where StartNew
    // put it.
    if (ProfileNo == -1) {
        if (Amount != 0)
            ProfileName->setFocus();
    } else {
        ProfileName->SetProfileNo(ProfileNo);
    }
    // The accounts come as a set. Without a first account, the second one and its amount are not
    // taken over either.
    if (DefaultToGLNo_ != 0) {
        DefaultToGLNo = DefaultToGLNo_;
        DefaultTo2GLNo = DefaultTo2GLNo_;
        DefaultTo2Amt = DefaultTo2Amt_;
    }
    if (BranchNo_ != -1) {
        // Comes after the bank has been set, so a branch with an account of its own replaces the
        // one the caller passed.
        SelectBranch(BranchNo_);
        PayBranchChange();
    }
    // Only the pointer is kept, so the caller's object has to last for as long as the window uses
    // it.
    JEPayAmt = JEPayAmt_;
    SetFieldVisibility();
}

// A modal call returns the dialog's result, a modeless one 0 as soon as the window is up. In both
// cases a payment that cannot be loaded throws out of LoadRecord before anything is shown.
int TfmPaymentDlg::ShowPayment(qint64 RecNo, QWidget *Owner, bool Modal, bool ShowJE, TfmBaseRecQueryDlg *QueryFm)
{
    if (Modal) {
        TfmPaymentDlg dialog(Owner, true);
        dialog.SetQueryFm(QueryFm);
        dialog.LoadRecord(RecNo, -1);
        dialog.Show_JE = ShowJE;
        return dialog.exec();
    }
    auto *dialog = new TfmPaymentDlg(Owner, false);
    dialog->SetQueryFm(QueryFm);
    try {
        dialog->LoadRecord(RecNo, -1);
    } catch (...) {
        delete dialog;
        throw;
    }
    dialog->Show_JE = ShowJE;
    dialog->show();
    return 0;
}

// Passes -1 as the payment to reapply, so this way in opens, copies or starts a payment but does
// not reapply one.
void TfmPaymentDlg::LoadRecord(qint64 RecNo, qint64 CopyRecNo)
{
    TfmBaseEditDlg::LoadRecord(RecNo, CopyRecNo);
    LoadPayment(RecNo, CopyRecNo, -1);
}

TClientDataSet &TfmPaymentDlg::PaymentRow()
{
    return *DMPayment->GetMainQueryDataset();
}

// Gives 0 when nothing is selected, which matches none of the types 1 to 4.
int TfmPaymentDlg::CurrentPayType() const
{
    return PayType->currentIndex() + 1;
}

int TfmPaymentDlg::CurrentPayMethod() const
{
    return PayMethod->currentIndex() + 1;
}

// Chooses the account and nothing else. Callers follow it with BankNoChange where currency, rate
// and check number should go with the account; LoadPayment leaves that out, because the payment
// has a rate of its own.
void TfmPaymentDlg::SelectBank(qint64 No)
{
    // An account that cannot be chosen leaves the list empty rather than failing.
    try {
        BankNo->SetBankNo(No);
    } catch (const Exception &) {
        BankNo->setCurrentIndex(-1);
    }
}

void TfmPaymentDlg::SelectBranch(qint64 No)
{
    // A branch the user may not use shows as none.
    try {
        PayBranch->SetBranchNo(No);
    } catch (const Exception &) {
        PayBranch->setCurrentIndex(-1);
    }
}

// Clears the window for a payment that is not saved yet. Plain is true for an empty new payment
// and takes inactive accounts out of the list; a copy or a reapplied payment keeps them, since its
// source may use one. NewPayment may give -1 as the number, in which case SavePayment draws one.
void TfmPaymentDlg::StartNew(bool Plain)
{
    // An open list belongs to the payment entered before, so it is closed and its criteria are
    // cleared. A settlement payment keeps its criteria. ResetCriteria(false) leaves the submit-to
    // choice and the checked branches as they are.
    if (ItemPanel->isVisible() || ItemsLoaded()) {
        CloseItemQuery();
        if (ProfileType->currentIndex() != ptARC)
            ResetCriteria(false);
    }
    PaymentNo = DMPayment->NewPayment();
    CaptionStr = QStringLiteral("Create New %1");
    m_isNew = true;
    DepositPage->ResetReceipts(true);
    if (Plain)
        BankNo->SetShowInactive(false);
    // While settlement payments are entered one after another with the continue box checked, the
    // payee stays for the next one. isVisible is also false before the window has been shown, so
    // the first payment does not keep one.
    const bool keepARCPayee = ProfileType->currentIndex() == ptARC && CheckBoxContinue->isVisible() &&
                              CheckBoxContinue->isChecked();
    if (!keepARCPayee)
        ProfileName->SetProfileNo(0);
    // Has to come before the BankNoChange below. With CheckNoChanged still set from the last
    // payment, AssignNextCheckNo would empty the number instead of offering the next one.
    CheckNoChanged = BankNoChanged = false;
    EditAmount->SetValue(0);
    EquivAmt->SetValue(0);
    SetCheckNoText(QString());
    fCKCCNoDecrypt.clear();
    fMaskedCCNo.clear();
    Remarks->clear();
    PayGroup->setEditText(QString());
    PayCode->clear();
    DateCleared->SetValue(QDate());
    m_storedUnapplied = 0;
    EditInvoiceReference->clear();
    m_voided = false;
    // N allows PopupMenu2Popup to offer the full number. A loaded payment replaces it with its own
    // value.
    m_ccDataMasked = QStringLiteral("N");
    BankNoChange(this);
    EditAmount->setFocus();
}

// Handles four cases by which number is given. All negative starts an empty payment, Pay_No opens
// a saved one, CopyPay_No copies one, and ReapplyPay_No copies one together with its items. Pay_No
// goes before the other two, and a copy before a reapply. Apart from the empty payment they share
// one sequence: header from the row, locks, items or receipts, then visibility, caption and
// totals.
void TfmPaymentDlg::LoadPayment(qint64 Pay_No, qint64 CopyPay_No, qint64 ReapplyPay_No)
{
    const bool isNew = Pay_No < 0;
    // Returns nothing, so it can refuse only by an exception. It stands ahead of the first change
    // made here.
    PaymentDlgRules::CheckLoadPermission(Rights.PaymentPermissions, isNew);
    CopyJENo = -1;
    m_apply.reset();
    m_priorUnapplied = 0;
    IsReapply = ReapplyPay_No != -1;
    // While this is set, PayMethodChange returns at once, FillNumberList does not report refused
    // cards, and BankNoChange leaves the receipts alone. The guard clears it when an exception
    // leaves the method. The normal paths clear it themselves before their closing steps, as the
    // call of PayMethodChange at the end would otherwise do nothing.
    fPaymentLoading = true;
    PreviousCheckNo = -1;
    auto done = qScopeGuard([this] { fPaymentLoading = false; });

    if (Pay_No < 0 && CopyPay_No < 0 && ReapplyPay_No < 0) {
        StartNew(true);
        m_payeeReadOnly = false;
        m_numberReadOnly = false;
        m_amountEditable = true;
        fPaymentLoading = false;
        SetFieldVisibility();
        UpdateCaption();
        UpdateTotals();
        // The date and method that later changes are compared with. PayDateValueChanged and
        // PayMethodChange also go back to them when the user declines to have the items refreshed.
        OldPaymentDate = PayDate->Value();
        OldPaymentMethod = CurrentPayMethod();
        UpdatePrintCheck();
        return;
    }
    const bool existing = Pay_No >= 0;
    TClientDataSet &pay = PaymentRow();
    if (existing) {
        PaymentNo = Pay_No;
        DMPayment->LoadPayment(Pay_No, true);
        // The payment may have been deleted after it was listed. The query window, if there is
        // one, gets a refresh call before the error is raised.
        if (!pay.Active() || pay.IsEmpty()) {
            if (QueryFm())
                QueryFm()->RefreshRecord(-1);
            throw Exception(QStringLiteral("Error Loading Payment (May have been deleted)"));
        }
        CaptionStr = QStringLiteral("Edit %1 #%2 %3");
        m_isNew = false;
    } else {
        const qint64 source = CopyPay_No >= 0 ? CopyPay_No : ReapplyPay_No;
        // Opens the new row first. The values loaded further down are read from that row, while
        // CopyDataset tells whether the source was found.
        StartNew(false);
        DMPayment->CopyPayment(source, IsReapply);
        TClientDataSet &copy = DMPayment->CopyDataset();
        if (!copy.Active() || copy.IsEmpty()) {
            if (QueryFm())
                QueryFm()->RefreshRecord(-1);
            throw Exception(QStringLiteral("Error Loading Payment (May have been deleted)"));
        }
        // Remembers the source's journal entry for a plain copy only. In the other cases CopyJENo
        // keeps the -1 set at the start.
        if (!IsReapply && !F(copy, "JERecord_LinkNo")->IsNull())
            CopyJENo = F(copy, "JERecord_LinkNo")->AsLargeInt();
    }

    // The header from the row; the bank's own rate is not taken here.
    const QSignalBlocker blockBank(BankNo);
    PayType->setCurrentIndex(F(pay, "PayType_LinkNo")->AsInteger() - 1);
    if (!F(pay, "PaymentDate")->IsNull())
        PayDate->SetValue(F(pay, "PaymentDate")->AsDate());
    SelectBank(F(pay, "Bank_LinkNo")->IsNull() ? -1 : F(pay, "Bank_LinkNo")->AsLargeInt());
    SelectBranch(F(pay, "Branch_LinkNo")->IsNull() ? -1 : F(pay, "Branch_LinkNo")->AsLargeInt());
    const QString currency = BankNo->CurrCode();
    // Set here by hand, because loading does not go through BankNoChange, which would put the
    // account's present rate over the one the payment was made with.
    CurrCodeLabel->setText(currency);
    {
        qint32 rate = F(pay, "ConvRate")->AsInteger();
        qint64 equiv = F(pay, "EquivAmount")->AsLargeInt();
        const qint64 amount = F(pay, "Amount")->AsLargeInt();
        if (PaymentDlgRules::CorrectHomeCurrency(currency, TGlobalDefaults::Instance().DefaultCurrencyCode, rate,
                                                 amount, equiv)) {
            if (pay.State() != dsEdit && pay.State() != dsInsert)
                pay.Edit();
            F(pay, "ConvRate")->SetAsInteger(rate);
            F(pay, "EquivAmount")->SetAsLargeInt(equiv);
        }
    }
    DateCleared->SetValue(F(pay, "DateCleared")->IsNull() ? QDate() : F(pay, "DateCleared")->AsDate());
    // The row holds Made and Withdrawal amounts as negative, and the window shows them without the
    // sign. SavePayment puts it back from the pay type: -12500 is shown as 12500 and saved as
    // -12500 again for types 2 and 4.
    EditAmount->SetValue(qAbs(F(pay, "Amount")->AsLargeInt()));
    ConvRate->SetValue(F(pay, "ConvRate")->AsInteger());
    // Comes after the amount and the rate, since a change of either one recalculates the
    // equivalent, and the stored figure has to be the one that stays.
    EquivAmt->SetValue(qAbs(F(pay, "EquivAmount")->AsLargeInt()));
    PayMethod->setCurrentIndex(F(pay, "PayMethod_LinkNo")->AsInteger() - 1);
    m_submitTo = F(pay, "SubmitTo_LinkCode")->AsString();
    m_ccDataMasked = F(pay, "CCDataMasked")->AsString();
    // No type and no limit on profile types, so that the field accepts any payee. Setting the
    // payee then lets ProfileNameValueChanged find the type from the profile, and m_submitTo,
    // taken from the row just above, tells a settlement payment from one to a vendor.
    ProfileType->setCurrentIndex(-1);
    ProfileName->ProfileTypes = AllProfileTypes;
    ProfileName->setReadOnly(false);
    {
        const qint64 payee = F(pay, "Profile_LinkNo")->IsNull() ? 0 : F(pay, "Profile_LinkNo")->AsLargeInt();
        ProfileName->SetProfileNo(payee);
    }
    // A saved or reapplied payment shows its stored number, with the full one kept beside it in
    // fCKCCNoDecrypt. A plain copy starts without either, as the source's number belongs to the
    // source.
    if (existing || IsReapply) {
        CheckNoItems.clear();
        CheckNo->clear();
        fCKCCNoDecrypt = F(pay, "CKCCNoDecrypt")->AsString();
        fMaskedCCNo = F(pay, "CkCCNo")->AsString();
        SetCheckNoText(fMaskedCCNo);
    } else {
        SetCheckNoText(QString());
        fCKCCNoDecrypt.clear();
        fMaskedCCNo.clear();
    }
    Remarks->setPlainText(F(pay, "Remarks")->AsString());
    PayGroup->setEditText(F(pay, "PaymentGroup")->AsString());
    PayCode->setText(F(pay, "Code")->AsString());
    EditInvoiceReference->setText(F(pay, "InvoiceRef")->AsString());
    m_storedUnapplied = F(pay, "AppExCr")->AsLargeInt();
    m_voided = existing && F(pay, "Voided")->AsString() == QLatin1String("Y");

    // Locks.
    PaymentDlgRules::TLoadedPayment loaded;
    // Collects the facts from which PaymentDlgRules decides the locks. Pay type and payee type are
    // read back from the controls, so the header has to be filled in before this. A reapplied
    // payment counts as a copy here.
    loaded.IsNew = !existing;
    loaded.IsCopy = !existing;
    loaded.Cleared = !F(pay, "DateCleared")->IsNull();
    loaded.Voided = m_voided;
    loaded.CanModify = existing ? PaymentDlgRules::CanModify(Rights.PaymentPermissions) : true;
    loaded.PayType = CurrentPayType();
    loaded.PayeeType = ProfileName->ProfileType().trimmed();
    loaded.AllowModifyOther = TGlobalDefaults::Instance().AllowPayMod;
    loaded.HasReceipts = existing && CurrentPayType() == 3 && DMPayment->DepositDtlCDS().Active() &&
                         !DMPayment->DepositDtlCDS().IsEmpty();
    const bool locked = PaymentDlgRules::HeaderLocked(loaded);
    m_payeeReadOnly = PaymentDlgRules::PayeeReadOnly(loaded);
    m_numberReadOnly = locked;
    BankNo->setEnabled(!locked);
    LabelBankNo->setEnabled(!locked);
    CheckNoButton->setEnabled(!locked);
    CheckNo->lineEdit()->setReadOnly(locked);
    ProfileName->setReadOnly(m_payeeReadOnly);
    NameButton->setEnabled(!m_payeeReadOnly);
    // These depend on the permission alone and not on the header lock, so a payment with a locked
    // header can still get a remark, a group, a code or a cleared date.
    for (QWidget *w : {static_cast<QWidget *>(PayGroup), static_cast<QWidget *>(PaymentGroupButton),
                       static_cast<QWidget *>(PayCode), static_cast<QWidget *>(DateCleared),
                       static_cast<QWidget *>(Remarks), static_cast<QWidget *>(LabelPayGroup),
                       static_cast<QWidget *>(LabelPayCode), static_cast<QWidget *>(LabelDateCleared),
                       static_cast<QWidget *>(LabelRemarks)})
        w->setEnabled(loaded.CanModify);

    // Items of the payment itself.
    const int profileType = ProfileType->currentIndex();
    // Only payments Received or Made with a client, vendor or settlement payee have items to load.
    // A plain copy opens with no list, while a reapplied payment brings along the items of its
    // source.
    if ((existing || IsReapply) && (profileType == ptClient || profileType == ptVendor || profileType == ptARC) &&
        (CurrentPayType() == 1 || CurrentPayType() == 2))
        LoadPaymentItems(existing ? Pay_No : ReapplyPay_No);
    if (existing && CurrentPayType() == 3)
        DepositPage->LoadDeposit(Pay_No);

    m_amountEditable = PaymentDlgRules::AmountEditable(loaded);
    for (QWidget *w : {static_cast<QWidget *>(EditAmount), static_cast<QWidget *>(LabelAmount),
                       static_cast<QWidget *>(ConvRate), static_cast<QWidget *>(LabelConvRate),
                       static_cast<QWidget *>(EquivAmt), static_cast<QWidget *>(LabelEquivAmt),
                       static_cast<QWidget *>(PayDate), static_cast<QWidget *>(LabelPayDate)})
        w->setEnabled(m_amountEditable);
    // For a deposit the account is closed as soon as the amount is; for the other pay types the
    // header lock alone decides.
    BankNo->setEnabled(BankNo->isEnabled() && (m_amountEditable || CurrentPayType() != 3));

    fPaymentLoading = false;
    SetFieldVisibility();
    UpdateCaption();
    UpdateTotals();
    OldPaymentDate = PayDate->Value();
    OldPaymentMethod = CurrentPayMethod();
    UpdatePrintCheck();
    if (!existing && !IsReapply) {
        // The copy's number list follows its method; its bank stays the source's.
        const qint64 bank = BankNo->BankNo();
        PayMethodChange();
        SelectBank(bank);
    }
}

// Shows the items of one payment in the same dataset and list the open-item query uses, but
// selected by payment number and not by the criteria pages. The earlier list is closed first, and
// m_apply is made anew because its totals belong to one result.
void TfmPaymentDlg::LoadPaymentItems(qint64 PayNo)
{
    CloseItemQuery();
    DMBooking->PrepareQuery();
    DMBooking->ParamByName(QStringLiteral("PaymentNo")).SetValue(PayNo);
    DMBooking->RunQuery();
    m_apply = std::make_unique<TPaymentApplyList>(*DMBooking->MainQueryDataset());
    m_apply->FilterEnabled = ProfileType->currentIndex() == ptClient;
    m_apply->Recount();
    // The applied amounts are added up here, and the sum is set both as the total of the items and
    // as the amount applied, so the list starts with nothing open: items of 3000 and 4500 give
    // 7500 for each. An item whose owner is not the payee switches the criteria to all clients or
    // all vendors, which widens later refreshes to match.
    if (IsReapply) {
        TClientDataSet &ds = *DMBooking->MainQueryDataset();
        qint64 total = 0;
        const qint64 payee = ProfileName->ProfileNo();
        const bool client = ProfileType->currentIndex() == ptClient;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            total += F(ds, "AppliedAmount")->AsLargeInt();
            const qint64 owner = client ? F(ds, "Client_LinkNo")->AsLargeInt() : F(ds, "Vendor_LinkNo")->AsLargeInt();
            if (owner != payee)
                (client ? rbAllClients : rbAllVendors)->setChecked(true);
        }
        m_apply->BookingTotal = total;
        m_apply->TotalApplied = total;
        CheckBoxContinue->hide();
    }
    BookingListView->OnOpenDataset();
    UpdateItemButtons();
}

// ---------------------------------------------------------------------------
// Header changes

void TfmPaymentDlg::BankNoChange(QObject *Sender)
{
    // Only the combo box as sender counts as the user's own choice. Other callers pass the window,
    // and then PayBranchChange and PayMethodChange may go on choosing the account until the user
    // has picked one.
    if (Sender == BankNo)
        BankNoChanged = true;
    if (m_isNew && !fPaymentLoading && DepositPage->ReceiptsLoaded())
        DepositPage->ResetReceipts(false);
    // The steps build on each other: currency and rate come from the account, the equivalent from
    // the new rate. A check made out then gets a new number, because numbers run per account. The
    // visibility comes last, as it depends on the currency shown.
    const QString currency = BankNo->currentIndex() >= 0 ? BankNo->CurrCode() : QString();
    CurrCodeLabel->setText(currency);
    ConvRate->SetValue(PaymentDlgRules::BankRate(currency, TGlobalDefaults::Instance().DefaultCurrencyCode,
                                                 double(BankNo->currentIndex() >= 0 ? BankNo->ConvRate() : 0)));
    EditAmountValueChanged();
    if (CurrentPayType() == 2 && CurrentPayMethod() == pmCheck)
        AssignNextCheckNo();
    SetFieldVisibility();
}

// Serves the amount and the rate alike and works out the equivalent from both. When the result is
// what the field already shows, nothing happens, so a disabled equivalent is refused only if it
// would really change.
void TfmPaymentDlg::EditAmountValueChanged()
{
    const qint64 equiv = SessionRoutines::ConvertByRate(EditAmount->Value(), ConvRate->Value());
    if (equiv == EquivAmt->Value())
        return;
    if (!EquivAmt->isEnabled())
        throw Exception(QStringLiteral("Cannot Update Equivalent Amount"));
    EquivAmt->SetValue(equiv);
    UpdateTotals();
}

// An equivalent typed by the user may differ from amount and rate. It is not corrected; the totals
// follow it, and it stays until the amount or the rate changes.
void TfmPaymentDlg::EquivAmtValueChanged()
{
    UpdateTotals();
}

// Deposits and withdrawals have no open items, so an open list is closed, and a new payment that
// stops being a deposit drops its loaded receipts. Visibility is worked out after both, because it
// depends on whether items and receipts are loaded.
void TfmPaymentDlg::PayTypeChange()
{
    const int type = CurrentPayType();
    if (type == 2 && CurrentPayMethod() == pmCheck)
        AssignNextCheckNo();
    if (type == 3 || type == 4)
        CloseItemQuery();
    if (type != 3 && m_isNew && DepositPage->ReceiptsLoaded())
        DepositPage->ResetReceipts(false);
    SetFieldVisibility();
    UpdateTotals();
    UpdateCaption();
    UpdatePrintCheck();
}

// Empties the number, since one method's number is no use to another, and then offers the next
// check number or the payee's own numbers. A change to C/C with a client's items loaded asks
// first. On No the earlier method is set and this method runs once more, which asks nothing, as
// the earlier method was not C/C.
void TfmPaymentDlg::PayMethodChange()
{
    if (fPaymentLoading)
        return;
    const int method = CurrentPayMethod();
    SetCheckNoText(QString());
    PreviousCheckNo = -1;
    if (method == pmCheck && CurrentPayType() == 2)
        AssignNextCheckNo();
    else
        FillNumberList();
    SetFieldVisibility();
    if (ItemsLoaded() && m_isNew && ProfileType->currentIndex() == ptClient && method == pmCC &&
        OldPaymentMethod != pmCC) {
        if (Ask(QStringLiteral("Changing the Payment Method to C/C will cause the list of open invoices to be "
                               "refreshed and certain items may no longer appear -- Do you want to Continue?"))) {
            // The refresh reads the new method through SetQueryParams, where C/C sets ByCard, so
            // the list may come back shorter.
            RefreshAllItems();
        } else {
            PayMethod->setCurrentIndex(OldPaymentMethod - 1);
            PayMethodChange();
            return;
        }
    } else if ((method == pmCCMerch || method == pmEFT) && !BankNoChanged) {
        // Merchant card and EFT payments can have an account of their own. The branch's setting
        // goes first, and when it is missing, zero or not a number, the general default is taken.
        // An account the user chose is left alone, since BankNoChanged keeps the code from coming
        // here.
        qint64 bank = -1;
        const qint64 branch = PayBranch->currentIndex() >= 0 ? PayBranch->BranchNo() : -1;
        if (branch >= 0) {
            const QString field = PayBranch->SelectedField(method == pmCCMerch ? 8 : 9);
            bool ok = false;
            const qint64 no = field.toLongLong(&ok);
            if (ok && no > 0)
                bank = no;
        }
        if (bank < 0)
            bank = method == pmCCMerch ? TGlobalDefaults::Instance().CCMerchantBankNo
                                       : TGlobalDefaults::Instance().EFTBankNo;
        if (bank != BankNo->BankNo()) {
            SelectBank(bank);
            BankNoChange(this);
        }
    }
    UpdateTotals();
    // Recorded only after the change has gone through, so that a declined change to C/C still
    // finds the earlier method to go back to.
    OldPaymentMethod = method;
    UpdatePrintCheck();
}

// Clears the payee, who may not fit the new type, limits the field to profiles of that type and
// closes the open list. The view and the columns are reset only when the type differs from the
// last one, so choosing the same type again keeps the user's view.
void TfmPaymentDlg::ProfileTypeChange()
{
    ProfileName->SetProfileNo(0);
    switch (ProfileType->currentIndex()) {
    case ptClient: ProfileName->ProfileTypes = prIndividual | prCommercial; break;
    case ptVendor:
    case ptARC: ProfileName->ProfileTypes = prVendor; break;
    case ptAgent: ProfileName->ProfileTypes = prAgent; break;
    case ptOther: ProfileName->ProfileTypes = prOther; break;
    default: ProfileName->ProfileTypes = AllProfileTypes; break;
    }
    if (ProfileType->currentIndex() == ptARC) {
        PayMethod->setCurrentIndex(pmEFT - 1);
        ProfileName->setText(Sub(QStringLiteral("%STRARC%")));
        // Found by its name without asking: no settlement profile yet leaves
        // the name typed for the user to pick or create.
        const bool allowNew = ProfileName->AllowNew;
        const bool freeFlow = ProfileName->AllowFreeFlow;
        // The two settings are changed for this one lookup only. An Exception from it counts as
        // not found, so both are put back whether or not the name was found.
        ProfileName->AllowNew = false;
        ProfileName->AllowFreeFlow = true;
        try {
            ProfileName->ResolveText();
        } catch (const Exception &) {
        }
        ProfileName->AllowNew = allowNew;
        ProfileName->AllowFreeFlow = freeFlow;
    }
    UpdateCaption();
    ProfileNameValueChanged();
    SetFieldVisibility();
    CloseItemQuery();
    if (ProfileType->currentIndex() != LastProfileType) {
        LastProfileType = ProfileType->currentIndex();
        ComboBox1->setCurrentIndex(0);
        ComboBox1->setEnabled(LastProfileType == ptClient);
        if (LastProfileType >= 0)
            BookingListView->LoadColumnSettings(ColumnsKey());
    }
    if (ProfileType->currentIndex() >= 0)
        ListViewSortSettings::LoadListViewSortSettings(*BookingListView, SortKey());
}

// Columns are saved per profile type, by its list index. While no type is chosen, qMax turns -1
// into 0 and the first type's key is used. SortKey follows the same rule.
QString TfmPaymentDlg::ColumnsKey() const
{
    return SessionRoutines::PerUserKey() + QStringLiteral("\\PayBooking\\") +
           QString::number(qMax(0, ProfileType->currentIndex()));
}

QString TfmPaymentDlg::SortKey() const
{
    return SessionRoutines::PerUserKey() + QStringLiteral("\\PayBooking\\Sort\\") +
           QString::number(qMax(0, ProfileType->currentIndex()));
}

// Gives the rows an order after each load or refresh. The user's order counts as chosen when at
// least one level in SortBy is not zero. The ticket order is used only if the dataset has that
// column, as an index can name only fields that exist.
void TfmPaymentDlg::ApplySortOrder()
{
    if (!ItemsLoaded())
        return;
    const bool chosen = std::any_of(BookingListView->SortBy.cbegin(), BookingListView->SortBy.cend(),
                                    [](int Level) { return Level != 0; });
    if (chosen) {
        SortByChosenColumns();
        return;
    }
    // Without a chosen order: by invoice and booking, settlement items by ticket first.
    TClientDataSet &ds = *DMBooking->MainQueryDataset();
    const bool byTicket = ProfileType->currentIndex() == ptARC && ds.FindField(QStringLiteral("SortTicketNo"));
    ds.SetIndexFieldNames(byTicket ? QStringLiteral("SortTicketNo;InvoiceNo;BookingNo")
                                   : QStringLiteral("InvoiceNo;BookingNo"));
    BookingListView->viewport()->update();
}

void TfmPaymentDlg::SortByChosenColumns()
{
    // The chosen columns, then invoice and booking: the rows of one invoice stay
    // together and in booking order among equal values.
    ListSortTies::SortWithTies(*BookingListView, {QStringLiteral("InvoiceNo"), QStringLiteral("BookingNo")},
                               QStringLiteral("PayItems"));
}

// Takes a branch over into the rest of the window. The criteria's branch list is set to match, so
// branch 3 leaves only branch 3 checked and no branch checks them all. The branch's own account is
// then chosen, unless the field is locked, the user has already picked an account, or the setting
// holds no number above zero.
void TfmPaymentDlg::PayBranchChange()
{
    const qint64 branch = PayBranch->currentIndex() >= 0 ? PayBranch->BranchNo() : -1;
    if (m_isNew && DepositPage->ReceiptsLoaded())
        DepositPage->ResetReceipts(false);
    for (int i = 0; i < BranchList->count(); ++i) {
        QListWidgetItem *item = BranchList->item(i);
        item->setCheckState(branch < 0 || item->data(Qt::UserRole).toLongLong() == branch ? Qt::Checked
                                                                                        : Qt::Unchecked);
    }
    if (!BankNo->isEnabled() || BankNoChanged || branch < 0)
        return;
    const int method = CurrentPayMethod();
    const QString field = PayBranch->SelectedField(method == pmCCMerch ? 8 : 7);
    bool ok = false;
    const qint64 bank = field.toLongLong(&ok);
    if (!ok || bank <= 0 || bank == BankNo->BankNo())
        return;
    SelectBank(bank);
    BankNoChange(this);
}

// Only a move to an earlier date asks, since the items are those open before the payment date and
// some may drop out; a later date leaves the list as it is. On No the old date is put back, which
// may bring this method round again, but the date is then no longer earlier and no question
// follows.
void TfmPaymentDlg::PayDateValueChanged()
{
    const QDate date = PayDate->Value();
    if (ItemsLoaded() && m_isNew && OldPaymentDate.isValid() && date < OldPaymentDate) {
        if (Ask(QStringLiteral("Changing the Payment Date to an earlier date will cause the list of open invoices to "
                               "be refreshed and certain items may no longer appear -- Do you want to Continue?"))) {
            RefreshAllItems();
        } else {
            PayDate->SetValue(OldPaymentDate);
            return;
        }
    }
    OldPaymentDate = date;
    if (m_isNew && !DepositPage->ReceiptsLoaded())
        DepositPage->ResetReceipts(true);
}

// CaptionStr is the pattern for a new or a saved payment, and the rules fill in the type, number
// and payee. Until a payment has been loaded it is empty, and the pattern for a new one is used.
void TfmPaymentDlg::UpdateCaption()
{
    const QString caption = PaymentDlgRules::Caption(CaptionStr.isEmpty() ? QStringLiteral("Create New %1") : CaptionStr,
                                                     CurrentPayType(), PaymentNo, ProfileName->text(), m_voided);
    SetWindowCaption(caption);
}

// Printing is offered only for a check that is made out, which is method check with pay type 2.
// The box keeps its tick while it is disabled.
void TfmPaymentDlg::UpdatePrintCheck()
{
    CheckBoxPrintCheck->setEnabled(CurrentPayMethod() == pmCheck && CurrentPayType() == 2);
}

// Puts the window's state into one struct, has PaymentDlgRules::Visibility decide, and applies the
// answer. Nothing here updates by itself, so a change of pay type, method, profile type, currency,
// items or receipts has to be followed by a call.
void TfmPaymentDlg::SetFieldVisibility(QObject *)
{
    PaymentDlgRules::THeaderState s;
    s.IsNew = m_isNew;
    s.PayType = CurrentPayType();
    s.PayMethod = CurrentPayMethod();
    s.ProfileType = ProfileType->currentIndex();
    // Goes by the text of the currency label, so whoever changes the account has to set that label
    // before calling this.
    s.ForeignCurrency = PaymentDlgRules::IsForeignCurrency(CurrCodeLabel->text(),
                                                           TGlobalDefaults::Instance().DefaultCurrencyCode);
    s.ItemsLoaded = ItemsLoaded();
    s.ReceiptsLoaded = DepositPage->ReceiptsLoaded();
    s.PayeeEnabled = ProfileName->isEnabled() && !ProfileName->isReadOnly();
    s.PayeeReadOnly = m_payeeReadOnly;
    const bool multiple = TGlobalDefaults::Instance().AllowBranch == kMultipleBalanceSheets;
    s.AllowClientUnapplied = TGlobalDefaults::Instance().AllowClientUnapp && !multiple;
    s.AllowVendorUnapplied = TGlobalDefaults::Instance().AllowVendorUnapp && !multiple;
    const PaymentDlgRules::TVisibility v = PaymentDlgRules::Visibility(s);

    for (QWidget *w : {static_cast<QWidget *>(PayMethod), static_cast<QWidget *>(LabelPayMethod),
                       static_cast<QWidget *>(ProfileType), static_cast<QWidget *>(LabelProfileType)})
        w->setVisible(v.PayMethod);
    for (QWidget *w : {static_cast<QWidget *>(ProfileName), static_cast<QWidget *>(NameButton),
                       static_cast<QWidget *>(NameOnCheckButton)})
        w->setVisible(v.Payee);
    DateCleared->setVisible(v.DateCleared);
    LabelDateCleared->setVisible(v.DateCleared);
    for (QWidget *w : {static_cast<QWidget *>(CurrCodeLabel), static_cast<QWidget *>(ConvRate),
                       static_cast<QWidget *>(LabelConvRate), static_cast<QWidget *>(EquivAmt),
                       static_cast<QWidget *>(LabelEquivAmt)})
        w->setVisible(v.Currency);
    CheckNo->setVisible(v.Number);
    CheckNoButton->setVisible(v.Number);
    ItemPanel->setVisible(v.ItemPanel);
    DepositPage->setVisible(v.DepositPanel);
    DepositPage->UpdateReceiptButtons();
    SettingsPanel->setVisible(v.Criteria);
    BtnQuery->setVisible(v.Criteria);
    BtnReset->setVisible(v.Criteria);
    BtnHistory->setVisible(v.History);
    // For a saved payment the pay type, method and profile type stay closed whatever the rules
    // answer. The sign of the stored amount and the kind of details both hang on them.
    if (m_isNew) {
        PayType->setEnabled(v.PayTypeEnabled);
        LabelPayType->setEnabled(v.PayTypeEnabled);
        PayMethod->setEnabled(v.PayMethodEnabled);
        LabelPayMethod->setEnabled(v.PayMethodEnabled);
        ProfileType->setEnabled(v.ProfileTypeEnabled);
        LabelProfileType->setEnabled(v.ProfileTypeEnabled);
    } else {
        for (QWidget *w : {static_cast<QWidget *>(PayType), static_cast<QWidget *>(LabelPayType),
                           static_cast<QWidget *>(PayMethod), static_cast<QWidget *>(LabelPayMethod),
                           static_cast<QWidget *>(ProfileType), static_cast<QWidget *>(LabelProfileType)})
            w->setEnabled(false);
    }
    LabelPriorUnapplied->setVisible(v.PriorUnapplied);
    TextPriorUnapplied->setVisible(v.PriorUnapplied);
    CheckBoxAgentAdj->setVisible(v.AgentAdjVisible);
    CheckBoxAgentAdj->setEnabled(v.AgentAdjEnabled);
    CheckBoxDispPymtNo->setEnabled(v.DispPymtNoEnabled);
    const int profileType = ProfileType->currentIndex();
    // Only the page of the payee's own type can be opened, with Global Settings beside it except
    // for settlement payments. The current page follows the type, but a user working on Global
    // Settings is not moved away from it for a client or vendor.
    SettingsPanel->setTabEnabled(SettingsPanel->indexOf(ClientSettings), profileType == ptClient);
    SettingsPanel->setTabEnabled(SettingsPanel->indexOf(VendorSettings), profileType == ptVendor);
    SettingsPanel->setTabEnabled(SettingsPanel->indexOf(ARCSettings), profileType == ptARC);
    SettingsPanel->setTabEnabled(SettingsPanel->indexOf(GlobalSettings), profileType != ptARC);
    if (profileType == ptARC)
        SettingsPanel->setCurrentWidget(ARCSettings);
    else if (profileType == ptClient && SettingsPanel->currentWidget() != GlobalSettings)
        SettingsPanel->setCurrentWidget(ClientSettings);
    else if (profileType == ptVendor && SettingsPanel->currentWidget() != GlobalSettings)
        SettingsPanel->setCurrentWidget(VendorSettings);
    UpdateItemButtons();
}

// ---------------------------------------------------------------------------
// Payee and number

void TfmPaymentDlg::ProfileNameValueChanged()
{
    // A name that stands for no profile yet changes nothing, so no numbers or balances are looked
    // up for it.
    const qint64 payee = ProfileName->ProfileNo();
    if (payee <= 0)
        return;
    if (ProfileType->currentIndex() < 0) {
        const QString code = ProfileName->ProfileType().trimmed();
        if (code == QLatin1String("I") || code == QLatin1String("C")) {
            ProfileType->setCurrentIndex(ptClient);
            ProfileName->ProfileTypes = prIndividual | prCommercial;
        } else if (code == QLatin1String("A")) {
            ProfileType->setCurrentIndex(ptAgent);
        } else if (code == QLatin1String("O")) {
            ProfileType->setCurrentIndex(ptOther);
        } else {
            ProfileType->setCurrentIndex(m_submitTo == QLatin1String("A") ? ptARC : ptVendor);
            ProfileName->ProfileTypes = prVendor;
        }
        LastProfileType = ProfileType->currentIndex();
        ComboBox1->setEnabled(LastProfileType == ptClient);
    }
    FillNumberList();
    const int type = ProfileType->currentIndex();
    const bool multiple = TGlobalDefaults::Instance().AllowBranch == kMultipleBalanceSheets;
    const bool allowed = !multiple && ((type == ptClient && TGlobalDefaults::Instance().AllowClientUnapp) ||
                                       (type == ptVendor && TGlobalDefaults::Instance().AllowVendorUnapp));
    // The balance is asked for only where unapplied money is allowed for this payee type and the
    // method is not C/C; otherwise it is 0. TotalUnapplied adds it to what a new payment leaves
    // over.
    m_priorUnapplied = allowed && CurrentPayMethod() != pmCC ? DMProfile->GetUnappliedBalance(payee) : 0;
    UpdateTotals();
    UpdateCaption();
}

// Returns a reference to one function that all payment windows share, so replacing it changes the
// picker for every one of them. The number starts at 0 and stays so unless the query sets it, and
// the caller takes 0 as no choice.
TfmPaymentDlg::TProfileDialog &TfmPaymentDlg::SelectProfile()
{
    static TProfileDialog select = [](QWidget *, int Kind, const QString &Name) {
        qint64 no = 0;
        TfmProfileQueryDlg::SelectProfile(Kind, Name, no);
        return no;
    };
    return select;
}

// Shared by all payment windows in the same way as SelectProfile. The leading :: asks for the free
// function NewProfile.
TfmPaymentDlg::TNewProfile &TfmPaymentDlg::CreateProfile()
{
    static TNewProfile create = [](QWidget *Owner, const QString &Type, const QString &Name) {
        return ::NewProfile(Type, Name, true, Owner);
    };
    return create;
}

void TfmPaymentDlg::ProfileNameButtonClick()
{
    ControlErrors::Run(this, [this] {
        // The picker's kinds: clients 6, agents 3, others 4, vendors 2.
        int kind = 2;
        switch (ProfileType->currentIndex()) {
        case ptClient: kind = 6; break;
        case ptAgent: kind = 3; break;
        case ptOther: kind = 4; break;
        // Vendors, settlement payees and a type not chosen yet keep the vendor picker set above.
        default: break;
        }
        const qint64 no = SelectProfile()(this, kind, ProfileName->text());
        if (no > 0)
            ProfileName->SetProfileNo(no);
    });
}

// Creates a profile of the type that fits the payment, passing on the name typed so far. A client
// can be of two kinds, so the user is asked. Vendors, settlement payees and an open type all give
// V.
void TfmPaymentDlg::ProfileNameCreateNew()
{
    ControlErrors::Run(this, [this] {
        QString type;
        switch (ProfileType->currentIndex()) {
        case ptClient: type = PickClientType(); break;
        case ptAgent: type = QStringLiteral("A"); break;
        case ptOther: type = QStringLiteral("O"); break;
        default: type = QStringLiteral("V"); break;
        }
        if (type.isEmpty())
            return;
        const qint64 no = CreateProfile()(this, type, ProfileName->text());
        if (no > 0)
            ProfileName->SetProfileNo(no);
    });
}

// An editable combo box keeps its index while the user types over the entry. The index alone
// therefore proves nothing, and the text has to equal the entry as well.
bool TfmPaymentDlg::ItemSelected() const
{
    const int i = CheckNo->currentIndex();
    return i >= 0 && CheckNo->currentText() == CheckNo->itemText(i);
}

// Shows a number without it passing for the user's edit, as the handlers return early while
// m_settingNumber is set. The index goes first, because setting it to -1 also empties the edit
// field. The full number in fCKCCNoDecrypt is not touched, so callers have to keep it in step.
void TfmPaymentDlg::SetCheckNoText(const QString &Text)
{
    m_settingNumber = true;
    CheckNo->setCurrentIndex(-1);
    CheckNo->setEditText(Text);
    m_settingNumber = false;
}

// Offers the number after the account's last one, so 1041 leads to 1042. A last number of -1
// leaves the field as it is. When automatic numbering is off or the user has changed the number,
// the field is emptied instead. CheckNoChanged is cleared in each of these cases, so the next call
// may number again; without an account nothing happens at all.
void TfmPaymentDlg::AssignNextCheckNo()
{
    if (BankNo->currentIndex() < 0)
        return;
    if (!TGlobalDefaults::Instance().AutoCkNum || CheckNoChanged) {
        SetCheckNoText(QString());
    } else {
        const int last = DMBank->GetNewCheckNo(int(BankNo->BankNo()));
        if (last != -1) {
            // Widened to 64 bits before adding one, so the largest int does not overflow.
            SetCheckNoText(QString::number(qint64(last) + 1));
            PreviousCheckNo = CheckNo->currentIndex();
            fCKCCNoDecrypt = CheckNo->currentText();
        }
    }
    CheckNoChanged = false;
}

void TfmPaymentDlg::CheckCardNumber(const QString &Text)
{
    PaymentCardCheck::CheckCardNumber(Text, Today());
}

// Fills the list with the payee's cards or, for ACH, bank accounts. The list shows one text per
// number while CheckNoItems holds the full number at the same index, so the two may only be
// changed together. A number the user typed by hand is kept; otherwise the first entry is chosen.
// Other methods get an empty list.
void TfmPaymentDlg::FillNumberList()
{
    const int method = CurrentPayMethod();
    // Read before the list is cleared, because clearing takes both the index and the text away.
    const bool typedByHand = !ItemSelected() && !CheckNo->currentText().isEmpty();
    const QString typed = CheckNo->currentText();
    m_settingNumber = true;
    CheckNo->clear();
    CheckNoItems.clear();
    m_settingNumber = false;
    const bool cards = method == pmCC || method == pmCCMerch;
    PopupMenu2->setProperty("attached", cards || method == pmACH);
    // A locked number or a settlement payment gets no list, only the text back that was cleared a
    // moment ago.
    if (m_numberReadOnly || ProfileType->currentIndex() == ptARC) {
        SetCheckNoText(typed);
        return;
    }
    const qint64 payee = ProfileName->ProfileNo();
    QString lines;
    if (payee > 0 && cards)
        lines = DMProfile->GetCCNumbers(payee, OrigInvoiceNo);
    else if (payee > 0 && method == pmACH)
        lines = DMProfile->GetBankNumbers(payee, OrigInvoiceNo);
    bool refused = false;
    // Cards are checked only when the setting asks for it and the payment has no original invoice
    // number. Cards that fail are not offered, and refused then leads to the notice below, except
    // while a payment is loading.
    const bool validate = cards && OrigInvoiceNo == 0 && TGlobalDefaults::Instance().ValidateCCMerch;
    m_settingNumber = true;
    for (const PaymentCardCheck::TNumberItem &item : PaymentCardCheck::NumberItems(lines, validate, Today(), refused)) {
        CheckNoItems << item.Full;
        CheckNo->addItem(item.Text);
    }
    m_settingNumber = false;
    if (refused && !fPaymentLoading)
        Message(QStringLiteral("One or more Credit Cards from the Profile are either invalid or expired and will not "
                               "be available for selection"));
    if (typedByHand) {
        SetCheckNoText(typed);
        return;
    }
    SetCheckNoText(QString());
    if (CheckNo->count() > 0) {
        m_settingNumber = true;
        CheckNo->setCurrentIndex(0);
        m_settingNumber = false;
        PreviousCheckNo = 0;
        // Treats the first entry as if the user had picked it. Without this flag CheckNoExit would
        // not copy the entry's full number into fCKCCNoDecrypt, and the payment would lack it.
        CheckNoChanged = true;
        CheckNoExit();
    }
}

// Runs on the user's typing. A text that still holds XXXX- is a masked number being edited, which
// would end up as a broken number, so the edit is refused and the former text returns: the entry
// chosen before, else the entry whose full number is held, else the masked text. Any other edit is
// only noted here, and CheckNoExit takes it over when the field is left.
void TfmPaymentDlg::CheckNoChange()
{
    if (m_settingNumber)
        return;
    const QString text = CheckNo->currentText();
    if (!ItemSelected() && text.contains(QLatin1String("XXXX-"))) {
        Message(QStringLiteral("View full Account Number before editing."));
        if (PreviousCheckNo >= 0 && PreviousCheckNo < CheckNo->count()) {
            m_settingNumber = true;
            CheckNo->setCurrentIndex(PreviousCheckNo);
            CheckNo->setEditText(CheckNo->itemText(PreviousCheckNo));
            m_settingNumber = false;
            return;
        }
        const int at = CheckNoItems.indexOf(fCKCCNoDecrypt);
        if (!fCKCCNoDecrypt.isEmpty() && at >= 0) {
            m_settingNumber = true;
            CheckNo->setCurrentIndex(at);
            CheckNo->setEditText(CheckNo->itemText(at));
            m_settingNumber = false;
            return;
        }
        SetCheckNoText(fMaskedCCNo);
        return;
    }
    CheckNoChanged = true;
    PreviousCheckNo = ItemSelected() ? CheckNo->currentIndex() : -1;
}

// Takes the number over when the user leaves the field. For cards and ACH the full number goes to
// fCKCCNoDecrypt and the masked form stays on screen; for other methods the text is the number. If
// nothing was changed, a full number shown on request is masked again, for users who have the
// right to see it.
void TfmPaymentDlg::CheckNoExit()
{
    const int method = CurrentPayMethod();
    if (method == pmCC || method == pmCCMerch || method == pmACH) {
        if (CheckNoChanged) {
            if (ItemSelected()) {
                fCKCCNoDecrypt = CheckNoItems.value(CheckNo->currentIndex());
                fMaskedCCNo = CheckNo->currentText();
            } else {
                const QString text = CheckNo->currentText();
                PreviousCheckNo = -1;
                // Only a merchant card number that was typed in is checked. When it fails, the
                // focus goes back and the error passes on while CheckNoChanged is still set, so
                // the number is not taken over and is checked again at the next exit.
                if (method == pmCCMerch && text != fMaskedCCNo && TGlobalDefaults::Instance().ValidateCCMerch) {
                    try {
                        CheckCardNumber(text);
                    } catch (...) {
                        CheckNo->setFocus();
                        throw;
                    }
                }
                fCKCCNoDecrypt = text;
                fMaskedCCNo = CreditCardFuncs::MaskCardText(text, method != pmACH);
                SetCheckNoText(fMaskedCCNo);
            }
            CheckNoChanged = false;
        } else if (Rights.EnableViewFullCCNo && !ItemSelected() && !fMaskedCCNo.isEmpty()) {
            SetCheckNoText(fMaskedCCNo);
        }
    } else if (CheckNoChanged) {
        fCKCCNoDecrypt = CheckNo->currentText();
    }
}

// Opening the context menu takes the focus as well, but with PopupFocusReason. That is not leaving
// the field, and masking the number at that moment would change the text under the menu. The event
// goes on to the base class in any case.
bool TfmPaymentDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == CheckNo->lineEdit() && Event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent *>(Event)->reason() != Qt::PopupFocusReason)
        ControlErrors::Run(this, [this] { CheckNoExit(); });
    return TfmBaseEditDlg::eventFilter(Watched, Event);
}

// Called just before the menu opens. The full number can be shown only if three things hold: a
// card or ACH method, the user's right to see full numbers, and N in m_ccDataMasked.
void TfmPaymentDlg::PopupMenu2Popup()
{
    QLineEdit *e = CheckNo->lineEdit();
    const bool selected = e->hasSelectedText();
    Cut1->setEnabled(!e->isReadOnly() && selected);
    Delete1->setEnabled(!e->isReadOnly() && selected);
    Copy1->setEnabled(selected);
    Paste1->setEnabled(!e->isReadOnly() && !QApplication::clipboard()->text().isEmpty());
    SelectAll1->setEnabled(!e->text().isEmpty());
    const int method = CurrentPayMethod();
    ShowFullCreditCardNumber->setText(method == pmACH ? QStringLiteral("Show Full Bank Account Number")
                                                      : QStringLiteral("Show Full Credit Card Number"));
    ShowFullCreditCardNumber->setEnabled((method == pmCC || method == pmCCMerch || method == pmACH) &&
                                         Rights.EnableViewFullCCNo && m_ccDataMasked == QLatin1String("N"));
}

// Puts the held full number in the field. An edit still in progress is taken over first, or the
// field would show the number from before it. The list position is read before SetCheckNoText
// drops it, and the focus is set so that leaving the field masks the number again.
void TfmPaymentDlg::ShowFullCreditCardNumberClick()
{
    ControlErrors::Run(this, [this] {
        if (CheckNo->lineEdit()->hasFocus())
            CheckNoExit();
        const int index = CheckNo->currentIndex();
        SetCheckNoText(fCKCCNoDecrypt);
        PreviousCheckNo = index;
        CheckNo->setFocus();
    });
}

// Reads the numbers again after the payee's profile was open, as cards may have been added or
// removed there. This depends on EditPayeeCards returning only when the editing is done.
void TfmPaymentDlg::CheckNoButtonClick()
{
    ControlErrors::Run(this, [this] {
        const qint64 payee = ProfileName->ProfileNo();
        if (payee <= 0)
            return;
        EditPayeeCards(payee);
        FillNumberList();
    });
}

void TfmPaymentDlg::NameOnCheckButtonClick()
{
    ControlErrors::Run(this, [this] {
        TfmCheckAddrDlg::Edit(PaymentRow(), Rights.PaymentPermissions == 0, this);
    });
}

// Clearing the list also empties the edit field, so its text is saved and put back. The index is
// set to -1 in between, because Qt makes the first entry current when items are added to an empty
// list.
void TfmPaymentDlg::PayGroupDropDown()
{
    const QString text = PayGroup->currentText();
    PayGroup->clear();
    PayGroup->addItems(TGlobalDefaults::Instance().GroupNames(kPaymentGroupType));
    PayGroup->setCurrentIndex(-1);
    PayGroup->setEditText(text);
}

// ---------------------------------------------------------------------------
// Open items

bool TfmPaymentDlg::ItemsLoaded() const
{
    // An open dataset is not enough, m_apply has to exist too. Code that has seen true here uses
    // m_apply without a further check, so the two have to be set up and dropped together.
    TClientDataSet *ds = DMBooking ? DMBooking->MainQueryDataset() : nullptr;
    return ds && ds->Active() && m_apply;
}

// With no list loaded this total and the next are 0, which lets UpdateTotals run at any time.
qint64 TfmPaymentDlg::BookingTotal() const { return m_apply ? m_apply->BookingTotal : 0; }
qint64 TfmPaymentDlg::TotalApplied() const { return m_apply ? m_apply->TotalApplied : 0; }
qint64 TfmPaymentDlg::PriorUnapplied() const { return m_priorUnapplied; }
// For a saved payment this is the stored figure. For a new one it is the equivalent amount,
// negative unless the type is Received, less the amount applied, plus the prior balance except for
// C/C. Received 50000 with 30000 applied and 2500 from before gives 22500. Made 50000 with -30000
// applied and nothing from before gives -20000.
qint64 TfmPaymentDlg::TotalUnapplied() const
{
    if (!m_isNew)
        return m_storedUnapplied;
    // An empty field counts as 0 without asking for its value. The cast is needed because Value is
    // called from a const method.
    const qint64 equiv = EquivAmt->text().isEmpty() ? 0 : const_cast<TDecimalEdit *>(EquivAmt)->Value();
    qint64 unapplied = (CurrentPayType() == 1 ? equiv : -equiv) - TotalApplied();
    if (CurrentPayMethod() != pmCC)
        unapplied += m_priorUnapplied;
    return unapplied;
}

// Total Open is what has not been applied yet, and Balance Due takes the unapplied money off that
// as well. With items of 80000, 30000 applied and 20000 unapplied, 50000 is open and 30000 due.
// m_apply receives the figures too, so that its copies do not fall behind the labels.
void TfmPaymentDlg::UpdateTotals()
{
    const qint64 unapplied = TotalUnapplied();
    if (m_apply) {
        m_apply->PriorUnapplied = m_priorUnapplied;
        m_apply->TotalUnapplied = unapplied;
    }
    TextPriorUnapplied->setText(FormatCents(m_priorUnapplied));
    TextUnapplied->setText(FormatCents(unapplied));
    TextTotalOpen->setText(FormatCents(BookingTotal() - TotalApplied()));
    TextBalanceDue->setText(FormatCents(BookingTotal() - TotalApplied() - unapplied));
    TextRecordCount->setText(ItemsLoaded() ? QString::number(DMBooking->MainQueryDataset()->RecordCount()) +
                                                 QStringLiteral(" Records")
                                           : QString());
}

// Each lookup line is split at tabs: the number first, then two names, of which the second is
// preferred when it is filled in. Lines without a number are left out, and so are branches not in
// AllowedBranchList, where * stands for all and "3,7" allows just those two. The branches listed
// all start out checked.
void TfmPaymentDlg::FillBranchList()
{
    BranchList->clear();
    const QString allowed = TGlobalLookupLists::Instance().AllowedBranchList;
    for (const QString &line : TGlobalLookupLists::Instance().BranchList) {
        const QStringList f = line.split(QLatin1Char('\t'));
        bool ok = false;
        const qint64 no = f.value(0).toLongLong(&ok);
        if (!ok)
            continue;
        if (allowed != QLatin1String("*") &&
            !allowed.split(QLatin1Char(','), Qt::SkipEmptyParts).contains(QString::number(no)))
            continue;
        auto *item = new QListWidgetItem(f.value(2).isEmpty() ? f.value(1) : f.value(2), BranchList);
        item->setData(Qt::UserRole, no);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

// The constructor and the Reset button pass true, which also resets the submit-to choice and
// rebuilds the branch list with everything checked. A further payment in the same window passes
// false and keeps those two. Group lists and UDIDs are read again in both cases.
void TfmPaymentDlg::ResetCriteria(bool Full)
{
    for (QRadioButton *b : {rbOneClient, rbClientGroup, rbAllClients, rbOneVendor, rbVendorGroup, rbAllVendors,
                            rbVendorId})
        b->setChecked(false);
    EditClientName->SetProfileNo(0);
    EditVendorName->SetProfileNo(0);
    EditVendorId->clear();
    EditClientName->setEnabled(false);
    ComboClientGroup->setEnabled(false);
    EditVendorName->setEnabled(false);
    ComboVendorGroup->setEnabled(false);
    EditVendorId->setEnabled(false);
    ComboClientGroup->clear();
    ComboClientGroup->addItems(TGlobalDefaults::Instance().GroupNames(kClientGroupType));
    ComboClientGroup->setCurrentIndex(-1);
    ComboVendorGroup->clear();
    ComboVendorGroup->addItems(TGlobalDefaults::Instance().GroupNames(kVendorGroupType));
    ComboVendorGroup->setCurrentIndex(-1);
    if (Full)
        ComboSubmitTo->setCurrentIndex(0);
    EditPayableFrom->SetValue(QDate());
    EditPayableTo->SetValue(QDate());
    // Both ends of the settlement period are given as text expressions and not as fixed dates;
    // SetQueryParams reads them back as dates.
    EditARCFrom->setText(QStringLiteral("=Mon-2"));
    EditARCTo->setText(QStringLiteral("=Sun-1"));
    ComboARCNo->setCurrentIndex(-1);
    ComboARCIncItems->setCurrentIndex(0);
    ComboICCode->setCurrentIndex(-1);
    ComboHost->setCurrentIndex(-1);
    UdidSel->clear();
    UdidSel2->clear();
    // The blank first entry means that no UDID was chosen, and SetQueryParams sends -1 for it. The
    // two lists are filled in the same loop so that equal positions mean the same UDID.
    UdidSel->addItem(QString(), qint64(-1));
    UdidSel2->addItem(QString(), qint64(-1));
    for (const auto &udid : TGlobalDefaults::Instance().UDIDDescNoList) {
        UdidSel->addItem(QString::number(udid.No), udid.No);
        UdidSel2->addItem(udid.Text, udid.No);
    }
    UdidSel->setCurrentIndex(0);
    UdidSel2->setCurrentIndex(0);
    ComboUdidCond->clear();
    // The position is the condition's number in the query, so the order may not change. No
    // selection and the blank entry both go out as 0.
    ComboUdidCond->addItems({QString(), QStringLiteral("Is Equal To"), QStringLiteral("Is Not Equal To"),
                             QStringLiteral("Is Blank"), QStringLiteral("Is Not Blank"), QStringLiteral("Starting With"),
                             QStringLiteral("Contains"), QStringLiteral("In"), QStringLiteral("Not In")});
    ComboUdidCond->setCurrentIndex(-1);
    EditUdidVal->clear();
    EditInvoiceNumFrom->clear();
    EditInvoiceNumTo->clear();
    if (Full)
        FillBranchList();
    BranchGroupCombo::Reset(*ComboBranchGroup);
    for (QLineEdit *e : {EditTraveler, EditTicketNo, EditConfirmNo})
        e->clear();
    for (TDateEdit *d : {EditIssueFrom, EditIssueTo, EditDepartFrom, EditDepartTo})
        d->SetValue(QDate());
    ComboInvoiceGroup->clear();
    ComboInvoiceGroup->addItems(TGlobalDefaults::Instance().GroupNames(kInvoiceGroupType));
    ComboInvoiceGroup->setCurrentIndex(-1);
    EditInvoiceRecNo->clear();
}

// Copies the controls into one criteria struct, which PaymentItemCriteria::Params turns into named
// values. A value whose name the query does not have is skipped, so the same method can serve the
// item query and the refresh query even where their parameters differ.
void TfmPaymentDlg::SetQueryParams(TParams &Params)
{
    using PaymentItemCriteria::TCriteria;
    TCriteria c;
    c.ProfileType = ProfileType->currentIndex();
    c.PayeeNo = ProfileName->ProfileNo();
    c.PaymentDate = PayDate->Value();
    c.ByCard = CurrentPayMethod() == pmCC;
    c.IssueFrom = EditIssueFrom->Value();
    c.IssueTo = EditIssueTo->Value();
    c.DepartFrom = EditDepartFrom->Value();
    c.DepartTo = EditDepartTo->Value();
    c.InvoiceGroup = ComboInvoiceGroup->currentText().trimmed();
    c.InvoiceNumFrom = EditInvoiceNumFrom->text().isEmpty() ? 0 : EditInvoiceNumFrom->Value();
    c.InvoiceNumTo = EditInvoiceNumTo->text().isEmpty() ? 0 : EditInvoiceNumTo->Value();
    c.Traveler = EditTraveler->text().trimmed();
    c.TicketNo = EditTicketNo->text().trimmed();
    c.ConfirmNo = EditConfirmNo->text().trimmed();
    c.BranchCount = BranchList->count();
    for (int i = 0; i < BranchList->count(); ++i)
        if (BranchList->item(i)->checkState() == Qt::Checked)
            c.CheckedBranches << BranchList->item(i)->data(Qt::UserRole).toInt();
    c.AllowBranchList = Rights.AllowBranchList;
    // A chosen group stands for its branches, whatever is checked.
    c.BranchGroup = ComboBranchGroup->Dataset() ? ComboBranchGroup->Value() : -1;
    c.InvoiceRecNo = EditInvoiceRecNo->text().isEmpty() ? 0 : EditInvoiceRecNo->Value();
    c.UDIDSel = UdidSel->currentIndex() > 0 ? UdidSel->currentData().toInt() : -1;
    c.UDIDCond = qMax(0, ComboUdidCond->currentIndex());
    c.UDIDVal = EditUdidVal->text();
    // Home and host agency share one field, since only one of them can apply: the IC code for a
    // client, the host for a vendor.
    if (c.ProfileType == ptClient && ComboICCode->currentIndex() >= 0 && !ComboICCode->currentText().isEmpty())
        c.HomeHostNo = ComboICCode->HomeNo();
    if (c.ProfileType == ptVendor && ComboHost->currentIndex() >= 0 && !ComboHost->currentText().isEmpty())
        c.HomeHostNo = ComboHost->HostNo();
    if (c.ProfileType == ptClient) {
        if (rbOneClient->isChecked()) {
            c.Whose = TCriteria::wDifferent;
            c.OtherProfileNo = EditClientName->ProfileNo();
        } else if (rbClientGroup->isChecked()) {
            c.Whose = TCriteria::wGroup;
            c.Group = ComboClientGroup->currentText();
        } else if (rbAllClients->isChecked()) {
            c.Whose = TCriteria::wAll;
        }
    } else if (c.ProfileType == ptVendor) {
        c.PayableFrom = EditPayableFrom->Value();
        c.PayableTo = EditPayableTo->Value();
        c.VendorSubmitTo = ComboSubmitTo->currentIndex();
        if (rbOneVendor->isChecked()) {
            c.Whose = TCriteria::wDifferent;
            c.OtherProfileNo = EditVendorName->ProfileNo();
        } else if (rbVendorGroup->isChecked()) {
            c.Whose = TCriteria::wGroup;
            c.Group = ComboVendorGroup->currentText();
        } else if (rbAllVendors->isChecked()) {
            c.Whose = TCriteria::wAll;
        } else if (rbVendorId->isChecked()) {
            c.Whose = TCriteria::wInterfaceId;
            c.InterfaceId = EditVendorId->text().trimmed();
        }
    } else if (c.ProfileType == ptARC) {
        c.ARCFrom = EditARCFrom->Value();
        c.ARCTo = EditARCTo->Value();
        if (ComboARCNo->currentIndex() >= 0 && !ComboARCNo->currentText().isEmpty())
            c.ARCNo = QString::number(ComboARCNo->ARCNo());
        c.ARCIncItems = ComboARCIncItems->currentIndex();
    }
    const QVariantMap values = PaymentItemCriteria::Params(c);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (TParam *p = Params.FindParam(it.key()))
            p->SetValue(it.value());
}

// m_apply works on the dataset and is dropped with it, so from here on ItemsLoaded gives false.
// Buttons and totals are refreshed at once because they came from the list. When no list is open,
// that refresh is all that happens.
void TfmPaymentDlg::CloseItemQuery()
{
    TClientDataSet *ds = DMBooking->MainQueryDataset();
    if (ds && ds->Active())
        ds->Close();
    m_apply.reset();
    UpdateItemButtons();
    UpdateTotals();
}

// OK is disabled during the query, so that no payment can be saved with a half-filled list, and
// the guard enables it again even when the query throws. The filter is lifted first, as an old
// view would otherwise hide rows of the new result.
void TfmPaymentDlg::RunItemQuery()
{
    QueryRunning = true;
    BtnOK->setEnabled(false);
    auto restore = qScopeGuard([this] {
        QueryRunning = false;
        BtnOK->setEnabled(true);
    });
    TClientDataSet &ds = *DMBooking->MainQueryDataset();
    ds.SetFiltered(false);
    DMBooking->RunQuery();
    // Closing items edits these rows, but what is saved are payment details made from them. The
    // rows themselves therefore need no change log.
    ds.SetLogChanges(false);
}

void TfmPaymentDlg::BtnQueryClick()
{
    ControlErrors::Run(this, [this] {
        if (!PaymentItemCriteria::HasPayee(ProfileName->text(), ProfileName->ProfileNo()))
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        DMBooking->PrepareQuery();
        SetQueryParams(DMBooking->GetParams());
        RunItemQuery();
        // A new object for each result, since its totals belong to the rows just read. Recount
        // stands before ApplyViewFilter so that it counts while no rows are filtered out; the sort
        // order follows once the list has been told of the new rows.
        m_apply = std::make_unique<TPaymentApplyList>(*DMBooking->MainQueryDataset());
        m_apply->FilterEnabled = ProfileType->currentIndex() == ptClient;
        m_apply->ViewFilter = TPaymentApplyList::TViewFilter(qMax(0, ComboBox1->currentIndex()));
        m_apply->Recount();
        m_apply->ApplyViewFilter();
        BookingListView->OnOpenDataset();
        ApplySortOrder();
        UpdateTotals();
        if (DMBooking->MainQueryDataset()->IsEmpty()) {
            // The message waits for the user, so the wait cursor goes first. dismiss keeps the
            // guard from taking off a second one.
            cursor.dismiss();
            QApplication::restoreOverrideCursor();
            Message(QStringLiteral("Profile Has No Open Invoices Prior To Payment Date."));
        } else {
            BookingListView->SelectRow(0);
            BookingListView->setFocus();
            fPayQuickEditDlg->move(mapToGlobal(QPoint(50, 50)));
        }
        UpdateItemButtons();
    });
}

void TfmPaymentDlg::RefreshAllItems()
{
    RefreshInvoiceItems(0);
}

// InvoiceNo 0 refreshes all items, a number above 0 only that invoice. A second query fetches the
// rows by the same criteria, and RefreshRecords merges them into the loaded list, working with
// m_apply's two totals. The list's controls are off during the merge and come back on even if it
// throws. Nothing happens without a loaded list.
void TfmPaymentDlg::RefreshInvoiceItems(qint64 InvoiceNo)
{
    if (!ItemsLoaded())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    DMBooking->PrepareRefreshQuery();
    SetQueryParams(DMBooking->RefreshParams());
    if (InvoiceNo > 0)
        DMBooking->RefreshParams().ParamByName(QStringLiteral("InvoiceNo")).SetValue(InvoiceNo);
    DMBooking->RunRefreshQuery();
    DMBooking->RefreshQueryDataset().SetLogChanges(false);
    BookingListView->DisableControls();
    {
        auto enable = qScopeGuard([this] { BookingListView->EnableControls(); });
        DMBooking->RefreshRecords(qMax<qint64>(0, InvoiceNo), 0, m_apply->BookingTotal, m_apply->TotalApplied);
    }
    // The merge may leave the list on one invoice and out of its order: back
    // to the whole view in the user's order.
    TClientDataSet &ds = *DMBooking->MainQueryDataset();
    ds.SetFiltered(false);
    ds.SetFilter(QString());
    m_apply->ApplyViewFilter();
    BookingListView->OnOpenDataset();
    ApplySortOrder();
    UpdateTotals();
    UpdateItemButtons();
}

void TfmPaymentDlg::RefreshReapply()
{
    ControlErrors::Run(this, [this] {
        if (!ItemsLoaded())
            return;
        DMBooking->RefreshReapply(ProfileType->currentIndex());
        BookingListView->DisableControls();
        {
            auto enable = qScopeGuard([this] { BookingListView->EnableControls(); });
            DMBooking->RefreshRecords(0, 0, m_apply->BookingTotal, m_apply->TotalApplied);
        }
        m_apply->ApplyViewFilter();
        BookingListView->OnOpenDataset();
        // Raised only for the call below, which reads the payee's balance and numbers again.
        // FillNumberList then does not repeat its notice about refused cards.
        fPaymentLoading = true;
        auto quiet = qScopeGuard([this] { fPaymentLoading = false; });
        ProfileNameValueChanged();
        UpdateTotals();
    });
}

void TfmPaymentDlg::BtnRefreshClick()
{
    ControlErrors::Run(this, [this] { RefreshAllItems(); });
}

void TfmPaymentDlg::BtnResetClick()
{
    ControlErrors::Run(this, [this] {
        CloseItemQuery();
        ResetCriteria(true);
    });
}

// Changes between all rows, invoice rows and booking rows. The selection is cleared first, as the
// filter gives rows new positions. For a client, several rows can be selected at once only while
// bookings alone are shown; for other payees that is always possible and no view filter applies.
void TfmPaymentDlg::ComboBox1Change()
{
    BookingListView->clearSelection();
    const bool filterEnabled = ProfileType->currentIndex() == ptClient;
    BookingListView->setSelectionMode(!filterEnabled || ComboBox1->currentIndex() == 2
                                          ? QAbstractItemView::ExtendedSelection
                                          : QAbstractItemView::SingleSelection);
    if (!ItemsLoaded())
        return;
    m_apply->FilterEnabled = filterEnabled;
    m_apply->ViewFilter = TPaymentApplyList::TViewFilter(qMax(0, ComboBox1->currentIndex()));
    m_apply->ApplyViewFilter();
    BookingListView->OnOpenDataset();
    UpdateTotals();
    UpdateItemButtons();
}

// Moves the dataset to the row before reading it, so the current record is another one afterwards.
// Record numbers start at 1 and list rows at 0. An empty BookingNo is what marks an invoice's own
// row.
bool TfmPaymentDlg::IsInvoiceRowAt(int Row)
{
    BookingListView->SetCurrentRecNo(Row + 1);
    return F(*DMBooking->MainQueryDataset(), "BookingNo")->IsNull();
}

bool TfmPaymentDlg::PartialEnabled() const
{
    return BtnPartialPay->isEnabled();
}

// Toggling, refreshing, closing all and inverting need rows in a payment that is still new,
// because the items of a saved one are fixed. A partial payment also needs exactly one selected
// row, which has to be an invoice row, and a method other than C/C.
void TfmPaymentDlg::UpdateItemButtons()
{
    const bool loaded = ItemsLoaded();
    const bool rows = loaded && !DMBooking->MainQueryDataset()->IsEmpty();
    const bool newRows = m_isNew && rows;
    for (QPushButton *b : {BtnToggleClosed, BtnRefresh, BtnCloseAll, BtnInvert})
        b->setEnabled(newRows);
    const QVector<int> selected = rows ? BookingListView->SelectedRows() : QVector<int>();
    bool oneInvoiceRow = false;
    if (selected.size() == 1) {
        const int at = selected.first();
        oneInvoiceRow = const_cast<TfmPaymentDlg *>(this)->IsInvoiceRowAt(at);
    }
    BtnPartialPay->setEnabled(newRows && oneInvoiceRow && CurrentPayMethod() != pmCC);
    BtnQueryPrint->setEnabled(rows);
    BtnEditInvoice->setEnabled(selected.size() == 1);
    BtnShowQuickEdit->setEnabled(newRows && ProfileType->currentIndex() == ptVendor);
    // The Enter key runs the query as long as there is nothing to work on, and saves once there
    // is. BtnCloseAll, set above, tells whether a new payment has rows.
    const bool queryDefault = m_isNew && ItemPanel->isVisible() && BtnQuery->isEnabled() && !BtnCloseAll->isEnabled();
    BtnQuery->setDefault(queryDefault);
    BtnOK->setDefault(!queryDefault);
}

void TfmPaymentDlg::BookingListViewSelectItem()
{
    UpdateItemButtons();
    if (QuickEdit)
        QuickEdit->BookingListViewSelectItem();
}

void TfmPaymentDlg::BtnToggleClosedClick()
{
    ControlErrors::Run(this, [this] { Toggles->ToggleSelected(); });
}

void TfmPaymentDlg::CloseBookings(const QList<qint64> &BookingNos)
{
    Toggles->CloseBookings(BookingNos);
}

void TfmPaymentDlg::BtnCloseAllClick(QObject *Sender)
{
    ControlErrors::Run(this, [&] {
        if (!ItemsLoaded())
            return;
        // Other windows close everything without the question.
        if (Sender == BtnCloseAll && !Ask(QStringLiteral("Are You Sure You Want To Mark All Items As Closed?")))
            return;
        // True marks all items as closed; BtnInvertClick passes false to turn their states around.
        Toggles->ToggleAll(true);
    });
}

void TfmPaymentDlg::BtnInvertClick()
{
    ControlErrors::Run(this, [this] {
        if (ItemsLoaded())
            Toggles->ToggleAll(false);
    });
}

void TfmPaymentDlg::BtnLocateInvoiceClick()
{
    // The invoice query as a picker only: nothing new is made and nothing opened from it.
    TfmInvoiceQueryDlg query(this, true, m_connection);
    query.setSizeGripEnabled(true);
    query.Reset(true);
    query.AllowSelect = true;
    query.AllowNew = false;
    query.AllowView = false;
    if (query.exec() != QDialog::Accepted || query.SelectedInvoiceNo <= 0)
        return;
    // A payee fixed by the caller stays.
    if (ProfileType->currentIndex() == ptClient && !m_payeeReadOnly && query.SelectedProfileNo > 0 &&
        query.SelectedProfileNo != ProfileName->ProfileNo())
        ProfileName->SetProfileNo(query.SelectedProfileNo);
    // Only the criterion is filled in. The list does not change until the user runs the query.
    EditInvoiceRecNo->SetValue(query.SelectedInvoiceNo);
}

void TfmPaymentDlg::BtnPartialPayClick()
{
    ControlErrors::Run(this, [this] { Toggles->PartialPay(); });
}

void TfmPaymentDlg::ExportItems(bool OnlySelected)
{
    ControlErrors::Run(this, [&] {
        if (!ItemsLoaded())
            return;
        QString file = AskExportFile();
        if (file.isEmpty())
            return;
        // A name typed without an extension gets .txt, so "items" becomes "items.txt" while
        // "items.csv" stays as it is.
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".txt");
        BookingListView->ExportToFile(file, OnlySelected, TGlobalDefaults::Instance().DelimChar, true);
    });
}

void TfmPaymentDlg::OpenIARReconciliation()
{
    if (TSessionValues::Current().CountryVersionNo == 4) {
        TShellActions::Run(QStringLiteral("TFmHotRecDlg"), this, {{QStringLiteral("Modal"), false}});
        return;
    }
    // With nothing chosen the number goes out as 0, and the combo box is not asked for one. The
    // window passes itself along as a QObject so that the other screen can reach it.
    const qint64 arc = ComboARCNo->currentText().trimmed().isEmpty() ? 0 : ComboARCNo->ARCNo();
    TShellActions::Run(QStringLiteral("Tfmiarrec2dlg"), this,
                       {{QStringLiteral("ARCNo"), arc},
                        {QStringLiteral("ARCFrom"), EditARCFrom->Value()},
                        {QStringLiteral("ARCTo"), EditARCTo->Value()},
                        {QStringLiteral("PaymentDlg"), QVariant::fromValue<QObject *>(this)}});
}

// Searches the rows in the list's present view from the top and selects the first whose ticket
// number is exactly the same. When none is found, nothing is selected and false is returned. The
// search leaves the dataset on the last row it looked at.
bool TfmPaymentDlg::FindBooking(const QString &TicketNo, const QString &)
{
    if (!ItemsLoaded())
        return false;
    BookingListView->clearSelection();
    TClientDataSet &ds = *DMBooking->MainQueryDataset();
    for (int row = 0; row < BookingListView->ItemCount(); ++row) {
        BookingListView->SetCurrentRecNo(row + 1);
        if (F(ds, "StartingTicketNo")->AsString() == TicketNo) {
            BookingListView->SelectRow(row);
            return true;
        }
    }
    return false;
}

// The base class gathers the values of the whole window. An entry is passed on only when its name,
// in any letter case, is that of a control on the settlement page, so a saved default carries no
// amount or payee with it.
void TfmPaymentDlg::GetControlValues(TBatchRepFieldList &FList, bool SkipLiteralDate)
{
    // Only the settlement page's settings are saved.
    TBatchRepFieldList all;
    TfmBaseEditDlg::GetControlValues(all, SkipLiteralDate);
    const QList<QWidget *> own = ARCSettings->findChildren<QWidget *>();
    for (const auto &entry : all) {
        const bool mine = std::any_of(own.cbegin(), own.cend(), [&](QWidget *W) {
            return W->objectName().compare(entry.FieldName, Qt::CaseInsensitive) == 0;
        });
        if (mine)
            FList.AddField(entry.FieldName, entry.FieldTag, entry.NumVal, entry.TxtVal);
    }
}

// ---------------------------------------------------------------------------
// Saving, closing, messages

bool TfmPaymentDlg::Validate()
{
    using namespace PaymentSaveRules;
    // Gathers all that the rules need into one struct of plain values, so that PaymentSaveRules
    // can judge it without touching a control. The lookups and the walk over the items are done
    // once, before the loop.
    const int type = CurrentPayType();
    const int profileType = ProfileType->currentIndex();
    TValues v;
    v.IsNew = m_isNew;
    v.PayType = type;
    v.PayMethod = CurrentPayMethod();
    v.ProfileType = profileType;
    v.Amount = EditAmount->Value();
    v.HasDate = PayDate->Value().isValid();
    TClientDataSet &pay = PaymentRow();
    // Matters only for a saved payment whose account the user has changed: its currency is then
    // compared with the one stored in the row.
    v.BankCurrencyChanged = !m_isNew && BankNoChanged && BankNo->CurrCode() != F(pay, "CurrencyCode")->AsString();
    v.PayeeNo = ProfileName->ProfileNo();
    v.PayeeText = ProfileName->text();
    const QDate eop = TSessionValues::Current().GetEOPDate();
    // The last day of the closed period still belongs to it, hence the <=. With an end of 31
    // March, a payment of that day is in the closed period and one of 1 April is not. Without a
    // valid end date no period counts as closed.
    v.InClosedPeriod = eop.isValid() && v.HasDate && PayDate->Value() <= eop;
    v.TotalUnapplied = TotalUnapplied();
    const bool multiple = TGlobalDefaults::Instance().AllowBranch == kMultipleBalanceSheets;
    v.AllowClientUnapplied = TGlobalDefaults::Instance().AllowClientUnapp && !multiple;
    v.AllowNegativeClientVouchers = TGlobalDefaults::Instance().AllowNegativeClientVoucher;
    v.Number = CheckNo->currentText();
    const QString ref = EditInvoiceReference->text().trimmed().toUpper();
    v.InvoiceRefChanged = m_isNew || ref != F(pay, "InvoiceRef")->AsString();
    v.InvoiceRefNotEmpty = !ref.isEmpty();
    // Asks the data module, so it is limited to payments Received or Made whose reference is
    // filled in and new or changed.
    if (v.InvoiceRefChanged && v.InvoiceRefNotEmpty && (type == 1 || type == 2))
        v.DuplicateRef = DMPayment->CheckDupeInvoiceRef(PaymentNo, v.PayeeNo, ref);
    v.JEPrompt = QString(TGlobalDefaults::Instance().JEPrompt);
    v.ItemsLoaded = ItemsLoaded();
    // Closed rows hidden by a view filter count as well, so the filter is off during the walk and
    // the guard puts it back. From the codes gathered here the rules can tell whether quorvel and
    // supplier bookings are being closed together.
    if (v.ItemsLoaded && m_isNew && profileType == ptVendor) {
        TClientDataSet &items = *DMBooking->MainQueryDataset();
        const bool filtered = items.Filtered();
        items.SetFiltered(false);
        auto restore = qScopeGuard([&] { items.SetFiltered(filtered); });
        for (items.First(); !items.Eof(); items.Next())
            if (F(items, "PayStatus")->AsString() == QLatin1String("C"))
                v.ClosedSubmitTo << F(items, "SubmitTo_LinkCode")->AsString();
    }
    v.ClearedBeforeDate = DateCleared->isVisible() && DateCleared->Value().isValid() &&
                          PayDate->Value() > DateCleared->Value();
    v.BankInactive = !BankNo->IsActive();
    v.ReceiptTotal = IncludedReceipts;

    QList<TQuestion> answered;
    // The rules stop at the first question or error. A Yes is added to answered and the rules run
    // again, so that the next question can come up without repeating the last one. A No, or a
    // failure without a message, clears the dialog result and ends with false.
    for (;;) {
        const TResult r = PaymentSaveRules::Validate(v, answered);
        if (r.Ok)
            return true;
        if (r.Question != TQuestion::None) {
            const QString text = r.Question == TQuestion::ZeroAmount ? QStringLiteral("Payment Amount Is Zero -- Continue?")
                                 : r.Question == TQuestion::DuplicateRef
                                     ? QStringLiteral("Duplicate Invoice Reference -- Continue?")
                                     : QStringLiteral("You've selected both quorvel and supplier bookings to close. "
                                                      "All will be applied to the same vendor balances ledger.");
            if (!Ask(text)) {
                setResult(0);
                return false;
            }
            answered << r.Question;
            continue;
        }
        if (r.Message.isEmpty()) {
            setResult(0);
            return false;
        }
        QWidget *focus = nullptr;
        QString label;
        switch (r.Focus) {
        case TFocus::Amount: focus = EditAmount; break;
        case TFocus::Date: focus = PayDate; break;
        case TFocus::Bank: focus = BankNo; break;
        case TFocus::Payee: focus = ProfileName; break;
        case TFocus::Number: focus = CheckNo; break;
        case TFocus::DateCleared: focus = DateCleared; break;
        case TFocus::None: break;
        }
        QString text = Sub(r.Message);
        // A message can hold %1 for the caption of the date field. The shortcut sign and the colon
        // belong to the label only and are taken out.
        if (text.contains(QLatin1String("%1")))
            text = text.arg(LabelPayDate->text().remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed());
        // Has to leave by an exception. If it returned, the loop would judge the same values again
        // without end.
        ValidateError(text, focus);
    }
}

// A function set in AskUnapplied answers in place of the dialog. SavePayment compares the result
// with CreateVoucher and LeaveUnapplied and takes any other number as a cancel.
int TfmPaymentDlg::AskUnappliedOption(const QString &Label1, const QString &Label2, bool LeaveEnabled)
{
    if (AskUnapplied)
        return AskUnapplied(Label1, Label2, LeaveEnabled);
    // Titled with the payment's caption; the question itself is in the box.
    TUnappliedDlg dlg(this);
    dlg.setWindowTitle(windowTitle());
    dlg.Label1->setText(Label1);
    dlg.Label2->setText(Label2);
    dlg.BtnLeavelUnapplied->setEnabled(LeaveEnabled);
    return dlg.exec();
}

// Works in a fixed order: validate, settle the unapplied amount, fill in the header row, add
// details for the paid items and the voucher, list a deposit's receipts, then post and send it all
// together. A false return comes before the first write to the payment row. Errors in sending
// leave as exceptions.
bool TfmPaymentDlg::SavePayment()
{
    if (!Validate()) {
        setResult(0);
        return false;
    }
    const int type = CurrentPayType();
    const int profileType = ProfileType->currentIndex();
    const bool receivedOrMade = type == 1 || type == 2;
    const qint64 unapplied = TotalUnapplied();
    bool voucherCreated = false;
    if (PaymentSaveRules::AsksUnapplied(m_isNew, type, profileType, unapplied)) {
        const bool hasRows = ItemsLoaded() && !DMBooking->MainQueryDataset()->IsEmpty();
        const bool multiple = TGlobalDefaults::Instance().AllowBranch == kMultipleBalanceSheets;
        // isVisibleTo asks whether the label would show if the window did, so the answer holds
        // even when the label is not on screen at the moment.
        const bool leave = PaymentSaveRules::LeaveUnappliedEnabled(
            profileType, TGlobalDefaults::Instance().AllowClientUnapp && !multiple,
            TGlobalDefaults::Instance().AllowVendorUnapp && !multiple, TextPriorUnapplied->isVisibleTo(this));
        const int answer = AskUnappliedOption(
            hasRows ? QString() : QStringLiteral("Profile Has No Open Invoices Prior To Payment Date."),
            QStringLiteral("Total Unapplied Is %1.").arg(FormatCents(unapplied)), leave);
        if (answer == TUnappliedDlg::CreateVoucher) {
            // The voucher invoice belongs to the invoice screens; without them
            // the payment is not saved rather than saved without its voucher.
            m_voucherRequest.clear();
            if (!CreateVoucherForUnapplied || !CreateVoucherForUnapplied(unapplied, m_voucher))
                return false;
            voucherCreated = true;
        } else if (answer != TUnappliedDlg::LeaveUnapplied || !leave) {
            // Reached on a cancel, and also when leaving the money unapplied was answered but is
            // not allowed. The payment row has not been written to yet.
            return false;
        }
    }

    TClientDataSet &pay = PaymentRow();
    if (pay.State() != dsEdit && pay.State() != dsInsert)
        pay.Edit();
    // The keys are field names of the payment row. They are written only now, because the row has
    // just been put into edit state.
    if (voucherCreated)
        for (auto it = m_voucherRequest.cbegin(); it != m_voucherRequest.cend(); ++it)
            F(pay, qPrintable(it.key()))->SetValue(it.value());
    // Needed where NewPayment gave no number. Drawn at this late point, after the checks and
    // questions, and before the details, which refer to the payment by it.
    if (m_isNew && PaymentNo == -1)
        PaymentNo = DMPayment->GetNewRecNo();
    if (F(pay, "PaymentNo")->AsLargeInt() < 1)
        F(pay, "PaymentNo")->SetAsLargeInt(PaymentNo);
    const qint64 payNo = F(pay, "PaymentNo")->AsLargeInt();
    // Writes a field only if its value really differs, so that saving an unchanged payment leaves
    // no change behind and ChangeCount below can stay at 0. Null is tested separately, as a null
    // and an empty or zero value may compare as equal.
    const auto put = [&](const char *Name, const QVariant &Value) {
        TField *f = F(pay, Name);
        if (f->Value() != Value || f->IsNull() != Value.isNull())
            f->SetValue(Value);
    };
    const bool negative = type == 2 || type == 4;
    put("PayType_LinkNo", type);
    put("PaymentDate", PayDate->Value());
    put("Bank_LinkNo", qint64(BankNo->BankNo()));
    put("Branch_LinkNo", PayBranch->BranchNo() >= 0 ? QVariant(qint64(PayBranch->BranchNo())) : QVariant());
    put("DateCleared", DateCleared->Value().isValid() ? QVariant(DateCleared->Value()) : QVariant());
    put("Amount", negative ? -EditAmount->Value() : EditAmount->Value());
    put("EquivAmount", negative ? -EquivAmt->Value() : EquivAmt->Value());
    put("CurrencyCode", BankNo->CurrCode());
    put("ConvRate", qint32(ConvRate->Value()));
    put("Remarks", Remarks->toPlainText());
    put("PaymentGroup", PayGroup->currentText());
    put("Code", PayCode->text());
    put("InvoiceRef", EditInvoiceReference->text().toUpper());
    // Stored for a new payment only, as one comma-separated text: 12 and 15 become "12,15".
    if (m_isNew && !PayableNos.isEmpty()) {
        QStringList payables;
        for (qint64 n : PayableNos)
            payables << QString::number(n);
        put("PayableList", payables.join(QLatin1Char(',')));
    }

    if (receivedOrMade) {
        const int method = CurrentPayMethod();
        put("PayMethod_LinkNo", method);
        put("Profile_LinkNo", ProfileName->ProfileNo());
        F(pay, "ProfileType_LinkCode")->SetAsString(ProfileName->ProfileType().trimmed());
        const QString number = CheckNo->currentText().trimmed();
        const QString stored = F(pay, "CkCCNo")->AsString();
        if (method == pmCheck) {
            // CheckNo takes the number only when the whole text is one. 1042 fills both fields,
            // while 1042A leaves CheckNo null and is kept in CkCCNo alone.
            if (m_isNew || number != stored) {
                bool whole = false;
                const int checkNo = number.toInt(&whole);
                put("CheckNo", whole ? QVariant(checkNo) : QVariant());
                put("CkCCNo", number);
            }
        } else if (method == pmCC || method == pmCCMerch || method == pmACH) {
            // The window normally shows the masked number, which must not overwrite the stored
            // one. So nothing is written when the text is unchanged and the full number is still
            // the one loaded. Otherwise the full number is written, or the text itself if no full
            // number is held.
            const bool keep = !m_isNew && number == stored &&
                              (fCKCCNoDecrypt.isEmpty() || fCKCCNoDecrypt == F(pay, "CKCCNoDecrypt")->AsString());
            if (!keep)
                put("CkCCNo", fCKCCNoDecrypt.isEmpty() ? number : fCKCCNoDecrypt);
        } else if (m_isNew || number != stored) {
            put("CkCCNo", number);
        }
        if (m_isNew && (profileType == ptClient || profileType == ptVendor) && TextPriorUnapplied->isVisibleTo(this))
            put("AppExCr", PaymentSaveRules::AppExCr(unapplied, PriorUnapplied(), voucherCreated));
        // A starting value. If an item list is loaded, the codes of the paid items replace it
        // further down.
        if (m_isNew && profileType == ptVendor)
            m_submitTo = QStringLiteral("S");
    } else {
        // The bank reconciliation lists a deposit or withdrawal by its method; none hides it.
        put("PayMethod_LinkNo", CurrentPayMethod());
        put("Profile_LinkNo", AgencyDepositProfileNo(m_connection));
        F(pay, "ProfileType_LinkCode")->SetAsString(QStringLiteral("O"));
    }

    TClientDataSet &details = DMPayment->PayDtlCDS();
    // Taken before the first detail is inserted, so that a failed save can go back to the details
    // as they were.
    const int savePoint = details.SavePoint();
    if (m_isNew && ItemsLoaded()) {
        TClientDataSet &items = *DMBooking->MainQueryDataset();
        items.DisableControls();
        const bool filtered = items.Filtered();
        items.SetFiltered(false);
        auto restore = qScopeGuard([&] {
            items.SetFiltered(filtered);
            items.EnableControls();
        });
        QStringList codes;
        for (items.First(); !items.Eof(); items.Next()) {
            const bool booking = !F(items, "BookingNo")->IsNull();
            const qint64 applied = F(items, "AppliedAmount")->AsLargeInt();
            // A booking is paid when its status is C, an invoice's own row when an amount is
            // applied to it; other rows give no detail. An invoice row is written with -1 for the
            // booking.
            if (booking ? F(items, "PayStatus")->AsString() != QLatin1String("C") : applied == 0)
                continue;
            DMPayment->InsertPayDtl(payNo, F(items, "InvoiceNo")->AsLargeInt(),
                                    booking ? F(items, "BookingNo")->AsLargeInt() : -1, applied,
                                    ProfileName->ProfileType().trimmed());
            codes << F(items, "SubmitTo_LinkCode")->AsString();
        }
        if (profileType == ptVendor && receivedOrMade)
            m_submitTo = PaymentSaveRules::VendorSubmitTo(codes, false);
    }
    if (voucherCreated) {
        DMPayment->InsertPayDtl(payNo, m_voucher.InvoiceNo, m_voucher.BookingNo, m_voucher.Amount,
                                ProfileName->ProfileType().trimmed());
        if (profileType == ptVendor && m_submitTo == QLatin1String("C"))
            m_submitTo = QStringLiteral("V");
    }
    if (m_isNew && receivedOrMade) {
        if (profileType == ptVendor)
            put("SubmitTo_LinkCode", m_submitTo.isEmpty() ? QStringLiteral("S") : m_submitTo);
        else if (profileType == ptARC)
            put("SubmitTo_LinkCode", QStringLiteral("A"));
    }
    // The receipts are listed anew from those marked as included. Entries already there, as after
    // a save that failed, are deleted first so that none is listed twice.
    if (m_isNew && DMReceipt && DMReceipt->MainQueryDataset() && DMReceipt->MainQueryDataset()->Active()) {
        TClientDataSet &deposits = DMPayment->DepositDtlCDS();
        while (!deposits.IsEmpty()) {
            deposits.First();
            deposits.Delete();
        }
        TClientDataSet &receipts = *DMReceipt->MainQueryDataset();
        for (receipts.First(); !receipts.Eof(); receipts.Next()) {
            if (F(receipts, "Included")->AsString() != QLatin1String("Y"))
                continue;
            deposits.Append();
            F(deposits, "Deposit_LinkNo")->SetAsLargeInt(payNo);
            F(deposits, "Receipt_LinkNo")->SetAsLargeInt(F(receipts, "PaymentNo")->AsLargeInt());
            deposits.Post();
        }
    }
    // Edits count as changes only once they are posted, so this comes before ChangeCount. When
    // nothing has changed, nothing is sent and the record is not marked as changed, but the method
    // still returns true.
    pay.Post();
    if (pay.ChangeCount() > 0) {
        SetChanged(true);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        auto cursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
        try {
            DMPayment->ApplyUpdates(QStringLiteral("Payment"));
        } catch (...) {
            // A second OK must not send these details twice.
            details.SetSavePoint(savePoint);
            throw;
        }
        EditRecordSaved() = true;
    }
    // From here on reject no longer warns about a reapplied payment that has not been saved.
    IsReapply = false;
    PaymentNo = payNo;
    SetRecNo(payNo);
    return true;
}

// Remembers the user's choices and runs the follow-up steps only after the payment itself has been
// stored. An error in those later steps therefore does not mean that the payment is missing.
bool TfmPaymentDlg::SaveRecord(QObject *Sender)
{
    if (!TfmBaseEditDlg::SaveRecord(Sender) || !SavePayment())
        return false;
    if (!IsModal())
        SaveWindowSizeToRegistry(QStringLiteral("Payment"), CheckBoxContinue);
    // A type or method that is hidden was not chosen by the user, so it is not remembered for the
    // next payment.
    if (ProfileType->isVisible())
        LastSavedProfileType() = ProfileType->currentIndex();
    if (PayMethod->isVisible())
        TGlobalDefaults::Instance().LastPaymentMethod = CurrentPayMethod();
    {
        auto store = RegistryStore::Open(RegistryStore::TRoot::CurrentUser);
        const QString key = RegistryStore::KeyPath(SessionRoutines::WindowPositionKey()) + QLatin1Char('/');
        store->setValue(key + QStringLiteral("DispPymtNoAfterSaving"),
                        CheckBoxDispPymtNo->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
        store->setValue(key + QStringLiteral("PrintCheckAfterSaving"),
                        CheckBoxPrintCheck->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
    }
    if (IsNew() && CheckBoxDispPymtNo->isChecked())
        Message(QStringLiteral("Payment No = %1").arg(PaymentNo));
    TPaymentAfterSave(*this, m_connection).Run();
    return true;
}

// The usual function behind CreateVoucherForUnapplied. Field values to be stored with the payment
// come back in m_voucherRequest, which SavePayment empties beforehand and copies into the payment
// row afterwards.
bool TfmPaymentDlg::RunVoucherDlg(qint64 Amount, TVoucher &Voucher)
{
    return TPaymentVoucher(*this).Run(Amount, Voucher, m_voucherRequest);
}

// For a modal window null is passed in place of the continue box. The size is read for both kinds
// of window, though SaveRecord stores it for modeless ones only.
void TfmPaymentDlg::FormShow()
{
    TfmBaseEditDlg::FormShow();
    LoadWindowSizeFromRegistry(QStringLiteral("Payment"), IsModal() ? nullptr : CheckBoxContinue, false);
}

void TfmPaymentDlg::changeEvent(QEvent *Event)
{
    TfmBaseEditDlg::changeEvent(Event);
    // The quick edit window goes and comes back with its dialog.
    if (Event->type() == QEvent::WindowStateChange && fPayQuickEditDlg) {
        // fPayQuickEditShowing keeps track of whether the quick edit window was in use, so
        // restoring the dialog does not open one that was closed.
        if (isMinimized())
            fPayQuickEditDlg->hide();
        else if (fPayQuickEditShowing)
            fPayQuickEditDlg->show();
    }
}

void TfmPaymentDlg::reject()
{
    if (!IsModal() && IsReapply &&
        !Ask(QStringLiteral("The Reapplied Payment Has Not Been Saved And The Original Payment Is Already Voided.  "
                            "Are You Sure You Want To Cancel?")))
        return;
    TfmBaseEditDlg::reject();
}

void TfmPaymentDlg::Message(const QString &Text)
{
    // Notices only (no open items, the payment's number): never an error box.
    if (Inform)
        Inform(Text);
    else
        ControlErrors::ShowInformation(this, Text);
}

// With no function set the answer is No, so the step in question is not carried out.
bool TfmPaymentDlg::Ask(const QString &Text)
{
    return AskYesNo ? AskYesNo(Text) : false;
}

// Args: "RecNo" (a saved payment), else a new payment: "PayType", "BankNo",
// "PayMethod", "ProfileType", "ProfileNo", "Amount", "ShowContinue"; "Modal".
VESKO_REGISTER_SHELL_ACTION(TfmPaymentDlg, QStringLiteral("TfmPaymentDlg"),
                            [](QWidget *Owner, const QVariantMap &Args) {
                                const bool modal = Args.value(QStringLiteral("Modal"), false).toBool();
                                if (Args.contains(QStringLiteral("RecNo"))) {
                                    TfmPaymentDlg::ShowPayment(Args.value(QStringLiteral("RecNo")).toLongLong(), Owner,
                                                               modal, true);
                                    return;
                                }
                                // Keys that are missing fall back to a payment received, and -1
                                // asks StartNewPayment for the last method and type used and for
                                // no payee. Amount is in cents, as in NewPayment. The returned
                                // number is not passed on.
                                TfmPaymentDlg::NewPayment(
                                    Args.value(QStringLiteral("PayType"), 1).toInt(),
                                    Args.value(QStringLiteral("BankNo"), SessionRoutines::GetDefaultBankNo(0)).toInt(),
                                    Args.value(QStringLiteral("PayMethod"), -1).toInt(),
                                    Args.value(QStringLiteral("ProfileType"), -1).toInt(), QDate::currentDate(),
                                    Args.value(QStringLiteral("ShowContinue"), true).toBool(),
                                    Args.value(QStringLiteral("ProfileNo"), -1).toLongLong(),
                                    Args.value(QStringLiteral("Amount"), 0).toLongLong(), false, false, modal);
                            })

// The Payments menu's entries: Received (pay type 1) and Deposit (3) start on the receipts
// bank, Made (2), Withdrawal (4) and the airline settlement on the disbursements bank.
// Received and Made take the pay method last used in this session, else a check; the
// settlement is a check where the country writes them, else a transfer. Args: "PayType",
// "ProfileType", "Settlement", "Date", "Modal".
VESKO_REGISTER_SHELL_ACTION(NewPayment, QStringLiteral("NewPayment"), [](QWidget *Owner, const QVariantMap &Args) {
    const int payType = qBound(1, Args.value(QStringLiteral("PayType"), 1).toInt(), 4);
    const bool settlement = Args.value(QStringLiteral("Settlement"), false).toBool();
    const bool receipt = payType == 1 || payType == 3;
    // Stays at -1 for a deposit or withdrawal, for which StartNewPayment then takes the last
    // method used, if there is one.
    int payMethod = -1;
    if (settlement) {
        payMethod = TSessionValues::Current().CountryVersionNo == 3 ? 2 : 6;
    } else if (payType <= 2) {
        const int last = TGlobalDefaults::Instance().LastPaymentMethod;
        payMethod = last >= 1 ? last : 2;
    }
    TfmPaymentDlg::NewPayment(payType, SessionRoutines::GetDefaultBankNo(receipt ? 0 : 1), payMethod,
                              Args.value(QStringLiteral("ProfileType"), -1).toInt(),
                              Args.value(QStringLiteral("Date"), QDate::currentDate()).toDate(), true, -1, 0, false,
                              false, Args.value(QStringLiteral("Modal"), false).toBool(), 0, 0, 0, -1, nullptr, nullptr,
                              Owner);
})

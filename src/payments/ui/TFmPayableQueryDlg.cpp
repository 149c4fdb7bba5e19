/*
 * Puts up the search window for operating payables, turns its criteria into parameters of one
 * client query and runs actions on the rows that come back. The constructor creates the fields,
 * buttons, menu entries and list columns; Reset gives the fields their starting values and
 * PrepareQuery copies them into the query. The actions reach a row by moving the current record of
 * the list, so they share that position and change it. Which action a row or selection allows is
 * decided by PayableQueryRules. Dialogs, questions and printing go through callable members that
 * can be exchanged after construction.
 */
#include "payments/ui/TFmPayableQueryDlg.h"

#include "controls/ControlErrors.h"
#include "controls/QueryScreenRoutines.h"
#include "controls/SessionFormRoutines.h"
#include "controls/FormatCents.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TScrollBox.h"
#include "controls/TShellActions.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TSessionValues.h"
#include "invoices/ui/TfmInvoiceDlg.h"
#include "ledger/ui/TStatusDlg.h"
#include "payments/client/TDMLocalPayable.h"
#include "payments/client/TDMLocalPayableQuery.h"
#include "payments/client/TPaymentUserRights.h"
#include "payments/reports/TfmOperPayableDlg.h"
#include "payments/ui/TfmPayableDlg.h"
#include "payments/ui/TfmPaymentDlg.h"
#include "platform/Exception.h"
#include "profiles/ui/TProfileForm1.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "setup/client/TDMLocalGLSetup.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QProgressBar>
#include <QScopeGuard>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Position of "Starting With" in the items of ComboRemarks, counted from 0: blank 0, Is Equal To
// 1, Is Not Equal To 2, Is Blank 3, Is Not Blank 4, Starting With 5. Reset selects it, so it has
// to move with the items.
constexpr int kStartingWith = 5;
// The miscellaneous G/L setup row of the Operating Payable account.
constexpr int kOperatingPayableGL = 5;
// Payment groups are default groups of types 6 and 7.
constexpr int kPaymentGroupType = 6;
constexpr int kPayableSettingsId = 163;
// The profile picker's kind index of Other profiles.
constexpr int kProfileKindOther = 4;
}

// A null Connection falls back to the process-wide one. The query module is created first and
// handed to the base class near the end, once the criteria, buttons and list columns exist.
TFmPayableQueryDlg::TFmPayableQueryDlg(QWidget *Owner, bool Modal, TDMAppServerClient *Connection)
    : TfmBaseRecQueryDlg(Owner, Modal), m_connection(Connection ? Connection : TDMAppServerClient::ProcessConnection())
{
    setObjectName(QStringLiteral("FmPayableQueryDlg"));
    setWindowTitle(QStringLiteral("Operating Payable Query"));
    m_query = TDMBaseLocalDatasnap::Create<TDMLocalPayableQuery>(m_connection);
    // Read here and kept in m_level; UpdateButtons combines it with the number of selected rows to
    // decide what is enabled.
    m_level = TPaymentUserRights::Read(m_connection).PaymentPermissions;
    // Void, Issue, Generate and Print Payable work on the whole selection, while Copy and the
    // payment actions take its first row.
    AllowMultiSelect = true;

    // Four columns: caption, field, the word "To" or a second control, and the upper end of a
    // range.
    auto *grid = new QGridLayout(PanelCriteria);
    auto label = [&](const char *Caption, int Row, int Col) {
        grid->addWidget(new QLabel(QString::fromLatin1(Caption), PanelCriteria), Row, Col);
    };
    // Returns the widget it was given with its own pointer type, so creating, naming and storing a
    // control fit in one expression.
    auto named = [](auto *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        return W;
    };
    auto date = [&](const char *Name, int Row, int Col) {
        auto *d = named(new TDateEdit(PanelCriteria), Name);
        // An empty box has to be possible because PrepareQuery takes it as "no limit" on that side
        // of the range.
        d->SetAllowBlank(true);
        grid->addWidget(d, Row, Col);
        return d;
    };
    auto number = [&](const char *Name, int Row) {
        auto *e = named(new QLineEdit(PanelCriteria), Name);
        // At most 18 digits, so the largest entry, 999999999999999999, still fits a signed 64-bit
        // integer and toLongLong in PrepareQuery cannot overflow. The empty text also passes and
        // later reads as 0, meaning no criterion.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,18}")), e));
        grid->addWidget(e, Row, 1);
        return e;
    };
    label("Payable &Number", 0, 0);
    EditPayableNo = number("EditPayableNo", 0);
    label("Date Payable", 1, 0);
    EditPayableDate1 = date("EditPayableDate1", 1, 1);
    label("To", 1, 2);
    EditPayableDate2 = date("EditPayableDate2", 1, 3);
    BtnProfile = named(new QPushButton(QStringLiteral("P&rofile"), PanelCriteria), "BtnProfile");
    grid->addWidget(BtnProfile, 2, 0);
    EditPayeeName = named(new TVKProfileEdit(PanelCriteria), "EditPayeeName");
    EditPayeeName->ProfileTypes = prOther;
    grid->addWidget(EditPayeeName, 2, 1, 1, 3);
    // The number starts at 0 and is passed by reference, so it stays 0, meaning no payee, unless
    // the dialog writes a choice into it.
    PickProfile = [](const QString &Name) {
        qint64 no = 0;
        TfmProfileQueryDlg::SelectProfile(kProfileKindOther, Name, no);
        return no;
    };
    // The picker gets a wrapper instead of PickProfile itself, so a function assigned to
    // PickProfile later is the one that runs. An empty PickProfile counts as no choice.
    ConnectProfilePicker(this, BtnProfile, EditPayeeName,
                         [this](const QString &Name) { return PickProfile ? PickProfile(Name) : 0; });
    // A name that matches no payee may become a new Other profile.
    EditPayeeName->AllowNew = true;
    CreatePayee = [this](const QString &Name) { return NewProfile(QStringLiteral("O"), Name, true, this); };
    // CreatePayee is looked up when the signal arrives, not when it is connected. A result of 0 or
    // less, or an empty function, resets the payee to 0, so the field does not hold on to an
    // earlier profile number.
    connect(EditPayeeName, &TVKBaseComboEdit::OnCreateNew, this, [this] {
        ControlErrors::Run(this, [this] {
            const qint64 no = CreatePayee ? CreatePayee(EditPayeeName->text()) : 0;
            EditPayeeName->SetProfileNo(no > 0 ? no : 0);
        });
    });
    label("R&emarks", 3, 0);
    ComboRemarks = named(new QComboBox(PanelCriteria), "ComboRemarks");
    // The position of the chosen item, not its text, is sent as the remarksCombo parameter.
    // Reordering or inserting items changes the meaning of what is sent and of kStartingWith.
    ComboRemarks->addItems({QString(), QStringLiteral("Is Equal To"), QStringLiteral("Is Not Equal To"),
                            QStringLiteral("Is Blank"), QStringLiteral("Is Not Blank"), QStringLiteral("Starting With"),
                            QStringLiteral("Contains"), QStringLiteral("In"), QStringLiteral("Not In")});
    grid->addWidget(ComboRemarks, 3, 1);
    EditRemarks = named(new QLineEdit(PanelCriteria), "EditRemarks");
    EditRemarks->setMaxLength(512);
    grid->addWidget(EditRemarks, 3, 2, 1, 2);
    label("Payment Number", 4, 0);
    EditPaymentNo = number("EditPaymentNo", 4);
    CheckToBePaid = named(new QCheckBox(QStringLiteral("To Be Paid"), PanelCriteria), "CheckToBePaid");
    CheckPaid = named(new QCheckBox(QStringLiteral("Paid"), PanelCriteria), "CheckPaid");
    CheckRecurring = named(new QCheckBox(QStringLiteral("Recurring"), PanelCriteria), "CheckRecurring");
    grid->addWidget(CheckToBePaid, 5, 1);
    grid->addWidget(CheckPaid, 5, 2);
    grid->addWidget(CheckRecurring, 5, 3);
    label("Vendor Payables", 6, 0);
    ComboVendorPayables = named(new QComboBox(PanelCriteria), "ComboVendorPayables");
    // Here too the position is what the query receives as vendorPayables: 0 for None, 1 for All
    // Open, 2 for Open With Client-side Closed.
    ComboVendorPayables->addItems({QStringLiteral("None"), QStringLiteral("All Open"),
                                   QStringLiteral("Open With Client-side Closed")});
    grid->addWidget(ComboVendorPayables, 6, 1);
    label("Date Entered", 7, 0);
    EditCreateDate1 = date("EditCreateDate1", 7, 1);
    label("To", 7, 2);
    EditCreateDate2 = date("EditCreateDate2", 7, 3);
    label("Date Paid", 8, 0);
    EditPaidDate1 = date("EditPaidDate1", 8, 1);
    label("To", 8, 2);
    EditPaidDate2 = date("EditPaidDate2", 8, 3);
    label("&Amount From", 9, 0);
    EditAmount1 = named(new TDecimalEdit(PanelCriteria), "EditAmount1");
    EditAmount2 = named(new TDecimalEdit(PanelCriteria), "EditAmount2");
    // Zero is shown as blank in both amounts because PrepareQuery treats zero as no limit; the two
    // have to agree, or the user would see a 0 that has no effect.
    for (TDecimalEdit *a : {EditAmount1, EditAmount2}) {
        a->SetAllowBlank(true);
        a->SetBlankZero(true);
        a->SetIsCurrency(true);
    }
    grid->addWidget(EditAmount1, 9, 1);
    label("To ", 9, 2);
    grid->addWidget(EditAmount2, 9, 3);
    label("Payable Code", 10, 0);
    EditPayableCode = named(new QLineEdit(PanelCriteria), "EditPayableCode");
    EditPayableCode->setMaxLength(10);
    grid->addWidget(EditPayableCode, 10, 1);
    label("Payment Group", 11, 0);
    ComboPayableGroup = named(new QComboBox(PanelCriteria), "ComboPayableGroup");
    ComboPayableGroup->setEditable(true);
    ComboPayableGroup->lineEdit()->setMaxLength(128);
    grid->addWidget(ComboPayableGroup, 11, 1, 1, 3);
    label("Invoice Reference", 12, 0);
    EditInvoiceRef = named(new QLineEdit(PanelCriteria), "EditInvoiceRef");
    EditInvoiceRef->setMaxLength(30);
    grid->addWidget(EditInvoiceRef, 12, 1);
    for (QLineEdit *e : {EditPayableCode, ComboPayableGroup->lineEdit(), EditInvoiceRef})
        KeepUpperCase(e);
    // Lets eventFilter see the clicks and keys that open the list, so that the group names are
    // read again just before it drops down.
    ComboPayableGroup->installEventFilter(this);

    // The base class must have laid out this panel with a QVBoxLayout, since the cast gives null
    // for any other kind and the buttons below are inserted through it.
    auto *right = qobject_cast<QVBoxLayout *>(ScrollBox2->widget()->layout());
    // Each button goes directly in front of BtnQueryPrint, so the buttons appear in the order of
    // the calls below: Void first, then Copy between Void and BtnQueryPrint, and so on.
    auto button = [&](const char *Name, const QString &Caption, void (TFmPayableQueryDlg::*Slot)()) {
        auto *b = named(new QPushButton(Caption, ScrollBox2->widget()), Name);
        right->insertWidget(right->indexOf(BtnQueryPrint), b);
        connect(b, &QPushButton::clicked, this, Slot);
        return b;
    };
    BtnVoid = button("BtnVoid", QStringLiteral("V&oid"), &TFmPayableQueryDlg::BtnVoidClick);
    BtnCopy = button("BtnCopy", QStringLiteral("Cop&y"), &TFmPayableQueryDlg::BtnCopyClick);
    BtnIssueCheck = button("BtnIssueCheck",
                           Translate::TranslationManager().StrSubstitute(QStringLiteral("&Issue %STRCHECK%")),
                           &TFmPayableQueryDlg::BtnIssueCheckClick);
    BtnGenerate = button("BtnGenerate", QStringLiteral("&Generate"), &TFmPayableQueryDlg::BtnGenerateClick);
    BtnPrintPayable =
        button("BtnPrintPayable", QStringLiteral("Print Payable"), &TFmPayableQueryDlg::BtnPrintPayableClick);
    BtnViewPayment = button("BtnViewPayment", QStringLiteral("View Payment"), &TFmPayableQueryDlg::BtnViewPaymentClick);

    // The menu entry and BtnViewPayment share one slot, so both open the payment of the first
    // selected row.
    MenuViewPayment = PopupMenu1->addAction(QStringLiteral("View Payment"));
    MenuViewPayment->setObjectName(QStringLiteral("MenuViewPayment"));
    connect(MenuViewPayment, &QAction::triggered, this, &TFmPayableQueryDlg::BtnViewPaymentClick);
    MenuQueryPayment = PopupMenu1->addAction(QStringLiteral("Query Payment"));
    MenuQueryPayment->setObjectName(QStringLiteral("MenuQueryPayment"));
    connect(MenuQueryPayment, &QAction::triggered, this, &TFmPayableQueryDlg::QueryPayment1Click);
    // The entries are enabled or disabled as the menu opens, from the selection at that moment.
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TFmPayableQueryDlg::PopupMenu1Popup);
    // This and the following callables stand between the actions and other windows. The actions
    // test them before calling, and an empty one makes the step do nothing or count as a refusal.
    RunAction = [this](const QString &Action, const QVariantMap &Args) { TShellActions::Run(Action, this, Args); };
    ShowInvoiceFn = [this](qint64 InvoiceNo) { ShowInvoice(false, InvoiceNo, -1, this, parentWidget(), m_connection); };

    AskYesNo = [this](const QString &Text) {
        // Only a click on Yes gives true; closing the box with Escape counts as No, so a payable
        // is not voided by dismissing the question.
        return QMessageBox::warning(this, windowTitle(), Text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    // The dialog lives on the stack and is filled before exec blocks. Its payment number is
    // returned only when it was accepted and has a positive number; otherwise 0 tells
    // BtnIssueCheckClick that nothing needs refreshing.
    IssuePayment = [this](const PayableQueryRules::TIssue &Issue) {
        TfmPaymentDlg payment(this, true, m_connection);
        payment.SetQueryFm(this);
        PrepareIssuedPayment(payment, Issue);
        return payment.exec() == QDialog::Accepted && payment.PaymentNo > 0 ? payment.PaymentNo : qint64(0);
    };
    // Straight to the preview with the user's saved report settings; the
    // window holding this query owns the preview.
    PrintPayables = [this](const QList<qint64> &Payables) {
        TfmOperPayableDlg::PrintPayables(QVector<qint64>(Payables.cbegin(), Payables.cend()), window());
    };
    Inform = [this](const QString &Text) { QMessageBox::information(this, windowTitle(), Text); };
    ShowPaymentFn = [this](qint64 PaymentNo) { TfmPaymentDlg::ShowPayment(PaymentNo, this, false, false, this); };

    TCDSListColumns &columns = QueryListView->QueryColFields();
    columns.Clear();
    // Returns the new column by reference so that alignment or a text callback can be set in the
    // same statement. Field is the dataset field shown and Sort the name used for sorting in the
    // database.
    auto add = [&](const char *Caption, const char *Field, const char *Sort) -> TCDSListColumn & {
        TCDSListColumn &c = columns.Add(QString::fromLatin1(Caption), QString::fromLatin1(Field));
        c.DBSortFieldName = QString::fromLatin1(Sort);
        return c;
    };
    // The callback reads the dataset's current record. Code "V" gives Vendor, and whatever else is
    // stored gives Other.
    add("Type", "ProfileType_LinkCode", "").OnGetText = [](TCDSListView &Sender, TCDSListColumn &, QString &Text,
                                                             int) {
        Text = Sender.Dataset()->FieldByName(QStringLiteral("ProfileType_LinkCode"))->AsString() == QLatin1String("V")
                   ? QStringLiteral("Vendor")
                   : QStringLiteral("Other");
    };
    add("Payable No", "PayableNo", "P.PayableNo").Alignment = Qt::AlignRight;
    add("Date Entered", "CreationDate", "P.CreationDate");
    add("Date Payable", "PayableDate", "P.PayableDate");
    // Paid and Recurring are matched explicitly; any other value is shown as To Be Paid.
    add("Status", "PayableStatus_LinkNo", "").OnGetText = [](TCDSListView &Sender, TCDSListColumn &, QString &Text,
                                                             int) {
        switch (Sender.Dataset()->FieldByName(QStringLiteral("PayableStatus_LinkNo"))->AsInteger()) {
        case PayableQueryRules::StatusPaid: Text = QStringLiteral("Paid"); break;
        case PayableQueryRules::StatusRecurring: Text = QStringLiteral("Recurring"); break;
        default: Text = QStringLiteral("To Be Paid");
        }
    };
    add("Name", "Name", "O.Name");
    // Amounts are whole numbers of cents, so a stored 12345 stands for 123.45; the callback
    // formats them for display while the field itself keeps the integer.
    TCDSListColumn &money = add("Amount", "Amount", "P.Amount");
    money.Alignment = Qt::AlignRight;
    money.OnGetText = [](TCDSListView &Sender, TCDSListColumn &, QString &Text, int) {
        Text = FormatCents(Sender.Dataset()->FieldByName(QStringLiteral("Amount"))->AsLargeInt());
    };
    add("Code", "Code", "P.Code");
    add("Remarks", "Remarks", "P.Remarks");
    add("Group", "PayableGroup", "P.PayableGroup");
    add("Payment No", "Payment_LinkNo", "P.Payment_LinkNo").Alignment = Qt::AlignRight;
    add("Invoice Reference", "InvoiceRef", "P.InvoiceRef");
    // Passes a plain pointer; the module still belongs to m_query, and the destructor has to take
    // the pointer back.
    SetDMLocalQuery(m_query.get());
    // The criteria saved per user under the payables' settings id.
    BatchId = kPayableSettingsId;
}

// Refills the group list on the events that make the combo box drop down: a mouse press, F4 or
// Alt+Down. The event is then passed on to the base class, because swallowing it would keep the
// list from opening.
bool TFmPayableQueryDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == ComboPayableGroup) {
        // The cast happens only for a key press, where the event is known to be a QKeyEvent; for
        // other events the pointer is null and the key tests are skipped. Plain Down without Alt
        // does not refill the list.
        const auto *key = Event->type() == QEvent::KeyPress ? static_cast<QKeyEvent *>(Event) : nullptr;
        const bool dropsDown = Event->type() == QEvent::MouseButtonPress ||
                               (key && (key->key() == Qt::Key_F4 ||
                                        (key->key() == Qt::Key_Down && key->modifiers() & Qt::AltModifier)));
        if (dropsDown)
            FillGroupList();
    }
    return TfmBaseRecQueryDlg::eventFilter(Watched, Event);
}

// Reads the names of both payment group types again and keeps what the user has typed, so it can
// be called in the middle of an entry.
void TFmPayableQueryDlg::FillGroupList()
{
    // Must be read before clear, which also empties the edit line of an editable combo box.
    const QString typed = ComboPayableGroup->currentText();
    ComboPayableGroup->clear();
    for (int type : {kPaymentGroupType, kPaymentGroupType + 1})
        ComboPayableGroup->addItems(TGlobalDefaults::Instance().GroupNames(type));
    // Adding items to an empty combo box makes the first one current and copies it into the edit
    // line. Dropping the current item and putting the saved text back keeps the first group from
    // becoming a criterion nobody chose.
    ComboPayableGroup->setCurrentIndex(-1);
    ComboPayableGroup->setEditText(typed);
}

// The members of this class, m_query among them, are destroyed before the base class destructor
// runs. Detaching the query here keeps the base class from holding a pointer to a module that is
// gone.
TFmPayableQueryDlg::~TFmPayableQueryDlg()
{
    SetDMLocalQuery(nullptr);
}

// Sets the criteria to match widely: the three statuses ticked, no vendor payables, the other
// fields empty and the remarks comparison on Starting With. The base class comes last, so whatever
// it puts into the fields for LoadDefaults is not overwritten here.
void TFmPayableQueryDlg::Reset(bool LoadDefaults)
{
    EditPayableNo->clear();
    EditPayableDate1->setText(QString());
    EditPayableDate2->setText(QString());
    EditPayeeName->SetProfileNo(0);
    ComboRemarks->setCurrentIndex(kStartingWith);
    EditRemarks->clear();
    EditPaymentNo->clear();
    CheckToBePaid->setChecked(true);
    CheckPaid->setChecked(true);
    CheckRecurring->setChecked(true);
    ComboVendorPayables->setCurrentIndex(0);
    for (TDateEdit *d : {EditCreateDate1, EditCreateDate2, EditPaidDate1, EditPaidDate2})
        d->setText(QString());
    EditAmount1->SetValue(0);
    EditAmount2->SetValue(0);
    EditPayableCode->clear();
    // Emptied before the refill, because FillGroupList restores the text it finds.
    ComboPayableGroup->setEditText(QString());
    FillGroupList();
    EditInvoiceRef->clear();
    TfmBaseRecQueryDlg::Reset(LoadDefaults);
}

// Turns the criteria into query parameters. The base class runs first, and a field left blank does
// not touch its parameter, which then stays as it was after the base call. Trimming and
// upper-casing happen here, not in the fields.
void TFmPayableQueryDlg::PrepareQuery()
{
    TfmBaseRecQueryDlg::PrepareQuery();
    // Three outcomes: negative for a typed name that does not settle on a profile, which is
    // refused; 0 for no payee, which sets no criterion; positive for a profile number, sent
    // further down as profileNo.
    const qint64 payee = TypedProfileNo(EditPayeeName);
    if (payee < 0)
        ValidateError(QStringLiteral("Payee Name Is Incomplete."), EditPayeeName);
    TDMLocalPayableQuery &m = *m_query;
    auto param = [&](const char *Name) -> TParam & { return m.ParamByName(QString::fromLatin1(Name)); };
    // An empty field converts to 0, so 0 stands for "no number given" here and for the payment
    // number below.
    const qint64 recNo = EditPayableNo->text().trimmed().toLongLong();
    if (recNo != 0)
        param("recNo").SetAsLargeInt(recNo);
    if (!CheckToBePaid->isChecked() && !CheckPaid->isChecked() && !CheckRecurring->isChecked())
        ValidateError(QStringLiteral("At Least One Payable Status Value Must Be Specified"), CheckToBePaid);
    // One line per pair of boxes with the names of its two parameters; a new date range needs a
    // line here to be both checked and sent.
    const struct
    {
        TDateEdit *From, *To;
        const char *FromParam, *ToParam;
    } ranges[] = {{EditCreateDate1, EditCreateDate2, "createDateFrom", "createDateTo"},
                  {EditPayableDate1, EditPayableDate2, "payableDateFrom", "payableDateTo"},
                  {EditPaidDate1, EditPaidDate2, "datePaidFrom", "datePaidTo"}};
    for (const auto &r : ranges)
        if (!SessionFormRoutines::ValidDateRange(r.From, r.To))
            ValidateError(QStringLiteral("Invalid Date Range."), r.To);
    // A separate loop, so that the ranges are checked before the first date is set. Each end is
    // sent on its own: with only the From box filled, the range has no upper limit.
    for (const auto &r : ranges) {
        if (!r.From->text().trimmed().isEmpty())
            param(r.FromParam).SetValue(r.From->Value());
        if (!r.To->text().trimmed().isEmpty())
            param(r.ToParam).SetValue(r.To->Value());
    }
    // The report dates of the printed list are the payable dates.
    ReadQueryDateRange(*this, EditPayableDate1, EditPayableDate2, param("payableDateFrom"), param("payableDateTo"));
    if (EditAmount1->Value() != 0)
        param("amountMin").SetAsLargeInt(EditAmount1->Value());
    if (EditAmount2->Value() != 0)
        param("amountMax").SetAsLargeInt(EditAmount2->Value());
    if (!EditPayableCode->text().trimmed().isEmpty())
        param("payableCode").SetAsString(EditPayableCode->text().trimmed().toUpper());
    if (!ComboPayableGroup->currentText().trimmed().isEmpty())
        param("payableGroup").SetAsString(ComboPayableGroup->currentText().trimmed().toUpper());
    if (!EditInvoiceRef->text().trimmed().isEmpty())
        param("invoiceRef").SetAsString(EditInvoiceRef->text().trimmed().toUpper());
    // Sent even without a remarks text, because Is Blank (3) and Is Not Blank (4) are complete
    // criteria without one.
    param("remarksCombo").SetAsInteger(ComboRemarks->currentIndex());
    // Unlike the code, group and reference fields, this text is not trimmed, so leading and
    // trailing spaces take part in the comparison.
    if (!EditRemarks->text().isEmpty())
        param("remarks").SetAsString(EditRemarks->text().toUpper());
    if (payee > 0)
        param("profileNo").SetAsLargeInt(payee);
    const qint64 paymentNo = EditPaymentNo->text().trimmed().toLongLong();
    // The payables of one payment are listed whatever their status.
    if (paymentNo > 0)
        param("paymentNo").SetAsLargeInt(paymentNo);
    // A payment number overrides the check boxes. With payment 1200 entered and only Paid ticked,
    // the three flags are still sent as true and the status list below names the three statuses.
    param("payableStatusToBePaid").SetAsBoolean(paymentNo > 0 || CheckToBePaid->isChecked());
    param("payableStatusPaid").SetAsBoolean(paymentNo > 0 || CheckPaid->isChecked());
    param("payableStatusRecurring").SetAsBoolean(paymentNo > 0 || CheckRecurring->isChecked());
    // The same choice as the three flags, written as status numbers joined by commas. Both forms
    // are sent, so a change to one condition has to be made in the other as well.
    QStringList statuses;
    if (paymentNo > 0 || CheckToBePaid->isChecked())
        statuses << QString::number(PayableQueryRules::StatusToBePaid);
    if (paymentNo > 0 || CheckPaid->isChecked())
        statuses << QString::number(PayableQueryRules::StatusPaid);
    if (paymentNo > 0 || CheckRecurring->isChecked())
        statuses << QString::number(PayableQueryRules::StatusRecurring);
    param("payableStatus").SetAsString(statuses.join(QLatin1Char(',')));
    // The position is sent as it stands, except that a payment number forces 0, the entry None.
    param("vendorPayables").SetAsInteger(paymentNo > 0 ? 0 : ComboVendorPayables->currentIndex());
}

// Runs after the base class, so for the buttons set here the answer of PayableQueryRules is the
// final one. It needs calling again whenever the selection or its rows may have changed.
void TFmPayableQueryDlg::UpdateButtons()
{
    TfmBaseRecQueryDlg::UpdateButtons();
    const PayableQueryRules::TButtons b = PayableQueryRules::Buttons(m_level, QueryListView->SelCount());
    BtnNew->setEnabled(b.New);
    BtnVoid->setEnabled(b.Void);
    BtnCopy->setEnabled(b.Copy);
    BtnIssueCheck->setEnabled(b.IssueCheck);
    BtnGenerate->setEnabled(b.Generate);
    BtnPrintPayable->setEnabled(b.Print);
    BtnViewPayment->setEnabled(b.ViewPayment);
}

// Reads the record the dataset currently stands on, so the caller has to position it first. A row
// with a booking number above 0 becomes type "V" and carries that booking number in PayableNo:
// BookingNo 812 gives "V" and 812. With a null or zero booking the row is type "O" with its own
// payable number.
PayableQueryRules::TRow TFmPayableQueryDlg::CurrentRow() const
{
    TClientDataSet *q = MainQuery();
    auto field = [q](const char *Name) { return q->FieldByName(QString::fromLatin1(Name)); };
    PayableQueryRules::TRow r;
    const qint64 booking = field("BookingNo")->IsNull() ? 0 : field("BookingNo")->AsLargeInt();
    r.Type = booking > 0 ? QStringLiteral("V") : QStringLiteral("O");
    r.PayableNo = booking > 0 ? booking : field("PayableNo")->AsLargeInt();
    r.ProfileNo = field("Profile_LinkNo")->AsLargeInt();
    r.Status = field("PayableStatus_LinkNo")->AsInteger();
    r.Amount = field("Amount")->AsLargeInt();
    r.Remarks = field("Remarks")->AsString();
    r.PayableDate = field("PayableDate")->AsDateTime().date();
    return r;
}

// Copies the selected rows out of the dataset, so callers can go on working with them after the
// current record moves. It leaves the dataset on the last selected row, and gives an empty list
// when nothing is selected.
QList<PayableQueryRules::TRow> TFmPayableQueryDlg::SelectedPayables()
{
    QList<PayableQueryRules::TRow> rows;
    for (int row : QueryListView->SelectedRows()) {
        // Selected rows count from 0 and record numbers from 1, so the top row, 0, is record 1.
        QueryListView->SetCurrentRecNo(row + 1);
        rows << CurrentRow();
    }
    return rows;
}

// Makes the first selected row current, for actions that handle a single record. With no selection
// it returns false and leaves the position alone, so callers must stop there instead of reading
// whatever record is current.
bool TFmPayableQueryDlg::FirstSelected()
{
    const QVector<int> rows = QueryListView->SelectedRows();
    if (rows.isEmpty())
        return false;
    QueryListView->SetCurrentRecNo(rows.first() + 1);
    return true;
}

// Works on the current record without moving it, unlike the button actions.
void TFmPayableQueryDlg::ViewRecord()
{
    TfmBaseRecQueryDlg::ViewRecord();
    const PayableQueryRules::TRow r = CurrentRow();
    if (r.Type == QLatin1String("O")) {
        ShowPayable(r.PayableNo, this, false, parentWidget(), false, m_connection);
        return;
    }
    // A vendor row stands for its booking's invoice.
    TField *invoice = MainQuery()->FieldByName(QStringLiteral("InvoiceNo"));
    // A booking without an invoice number has nothing to open, so the call simply ends.
    if (!invoice->IsNull() && ShowInvoiceFn)
        ShowInvoiceFn(invoice->AsLargeInt());
}

void TFmPayableQueryDlg::NewRecord(QObject *Sender)
{
    Q_UNUSED(Sender);
    // The -1 takes the place of the number that BtnCopyClick passes for the payable to copy, so
    // the new one starts without a source.
    NewPayable(-1, this, parentWidget(), m_connection);
}

void TFmPayableQueryDlg::BtnCopyClick()
{
    ControlErrors::Run(this, [this] {
        if (!FirstSelected())
            return;
        const PayableQueryRules::TRow r = CurrentRow();
        // Only operating payables can be copied; for a vendor row PayableNo holds a booking
        // number, which must not be taken for a payable.
        if (r.Type == QLatin1String("O"))
            NewPayable(r.PayableNo, this, nullptr, m_connection);
    });
}

// Takes the selected rows in order, and asks about and deletes one before looking at the next. A
// paid payable ends the run with an error, other rows that cannot be voided are passed over, and
// the list is refreshed once after the loop.
void TFmPayableQueryDlg::BtnVoidClick()
{
    ControlErrors::Run(this, [this] {
        const QList<PayableQueryRules::TRow> rows = SelectedPayables();
        bool voided = false;
        for (const PayableQueryRules::TRow &r : rows) {
            const PayableQueryRules::TVoid action = PayableQueryRules::VoidAction(r);
            if (action == PayableQueryRules::TVoid::RefusePaid)
                throw Exception(QStringLiteral("Cannot Void A Paid Payable."));
            if (action != PayableQueryRules::TVoid::Ask)
                continue;
            // Answering No skips this payable and goes on with the next. Without a function to ask
            // with, nothing is deleted.
            if (!AskYesNo || !AskYesNo(PayableQueryRules::VoidQuestion(r.PayableNo)))
                continue;
            auto payable = TDMBaseLocalDatasnap::Create<TDMLocalPayable>(m_connection);
            payable->DeleteRecord(r.PayableNo);
            voided = true;
        }
        if (voided)
            RefreshSelectedRecords();
    });
    UpdateButtons();
}

void TFmPayableQueryDlg::BtnIssueCheckClick()
{
    ControlErrors::Run(this, [this] {
        // The selection is reduced to one payment before any dialog opens, so all that follows
        // works from this copy and not from the list.
        const PayableQueryRules::TIssue issue = PayableQueryRules::CollectPayablesToPay(SelectedPayables());
        // The payment's own save marks what it pays.
        const qint64 paymentNo = IssuePayment ? IssuePayment(issue) : 0;
        if (paymentNo > 0)
            RefreshSelectedRecords();
    });
    UpdateButtons();
}

// Fills a new payment dialog from the collected selection. Kind 1 pays operating payables: type
// Other, the G/L account from the setup, a fixed amount and the payable numbers handed over.
// Otherwise it is a vendor payment, whose bookings are looked up and closed inside the dialog.
void TFmPayableQueryDlg::PrepareIssuedPayment(TfmPaymentDlg &Dlg, const PayableQueryRules::TIssue &Issue)
{
    const bool payables = Issue.Kind == 1;
    qint32 glNo = 0;
    if (payables) {
        auto setup = TDMBaseLocalDatasnap::Create<TDMLocalGLSetup>(m_connection);
        // Loads the setup rows that GL_Defaults is read from on the next line. For a vendor
        // payment this block is skipped and the account stays 0.
        setup->RefreshGLSetupCDS();
        glNo = setup->GL_Defaults[kOperatingPayableGL];
    }
    Dlg.StartNewPayment(Issue.PayType, TSessionValues::Current().DefaultDisbursementBankNo, TfmPaymentDlg::pmCheck,
                        payables ? TfmPaymentDlg::ptOther : TfmPaymentDlg::ptVendor, QDate::currentDate(), false,
                        Issue.ProfileNo, Issue.Amount, false, payables, glNo, 0, 0, -1, nullptr);
    if (payables) {
        // The amount belongs to the payables listed in PayableNos, so the user may not change it
        // apart from them.
        Dlg.EditAmount->setEnabled(false);
        Dlg.Remarks->setPlainText(Issue.Remarks);
        Dlg.PayableNos = Issue.PayableNos;
    } else {
        // The vendor's items payable by then, the selected bookings closed:
        // the payment's save pays them.
        if (Issue.ResubmitDate.isValid())
            Dlg.EditPayableTo->SetValue(Issue.ResubmitDate);
        // The order counts: the date limits what this query lists, and the selected bookings are
        // then closed among the listed items.
        Dlg.BtnQueryClick();
        Dlg.CloseBookings(Issue.BookingNos);
    }
}

// Creates the payables due from the selected recurring ones, one server call per row, behind a
// small progress window. The whole selection is checked before the first is generated.
void TFmPayableQueryDlg::BtnGenerateClick()
{
    ControlErrors::Run(this, [this] {
        const QList<PayableQueryRules::TRow> rows = SelectedPayables();
        PayableQueryRules::CheckGenerate(rows);
        auto payable = TDMBaseLocalDatasnap::Create<TDMLocalPayable>(m_connection);
        // Taken once before the loop, so the rows to process and the range of the progress bar
        // come from the same list.
        const QVector<int> selected = QueryListView->SelectedRows();
        auto &tm = Translate::TranslationManager();
        TStatusDlg status(this);
        status.setWindowTitle(tm.LookupString(QStringLiteral("StrStatus"), QStringLiteral("Status")));
        status.Label1->setText(tm.LookupString(QStringLiteral("StrGeneratingRecurringPayables"),
                                               QStringLiteral("Generating Recurring Payables...")));
        // The loop has no way to stop early, so the status window is shown without its Abort
        // button.
        status.BtnAbort->hide();
        status.PBar->setRange(0, int(selected.size()));
        status.PBar->setValue(0);
        status.show();
        // Keeps the list from repainting while the loop moves the current record. The guard turns
        // painting on again at the end of the inner block, so the list is live and the progress
        // window closed before the final message appears.
        QueryListView->setUpdatesEnabled(false);
        {
            // Also after an error: those generated so far stay saved.
            auto resume = qScopeGuard([&] {
                QueryListView->setUpdatesEnabled(true);
                status.close();
            });
            for (int row : selected) {
                // The row is visited again because the creation date is needed, which CurrentRow
                // does not copy.
                QueryListView->SetCurrentRecNo(row + 1);
                TClientDataSet *q = MainQuery();
                payable->GenerateRecurringPayable(q->FieldByName(QStringLiteral("PayableNo"))->AsLargeInt(),
                                                  q->FieldByName(QStringLiteral("CreationDate"))->AsDateTime(),
                                                  q->FieldByName(QStringLiteral("PayableDate"))->AsDateTime(),
                                                  TGlobalDefaults::Instance().AllowBranch);
                status.PBar->setValue(status.PBar->value() + 1);
                // The loop occupies the GUI thread, so without this the progress window would not
                // be redrawn until the end.
                QCoreApplication::processEvents();
            }
        }
        // The new payables appear with the next query.
        if (Inform)
            Inform(QStringLiteral("%1 Payable(s) Were Generated.").arg(selected.size()));
    });
    UpdateButtons();
}

void TFmPayableQueryDlg::BtnPrintPayableClick()
{
    ControlErrors::Run(this, [this] {
        // PrintList picks the numbers that can be printed; if none are left, no preview is opened.
        const QList<qint64> numbers = PayableQueryRules::PrintList(SelectedPayables());
        if (!numbers.isEmpty() && PrintPayables)
            PrintPayables(numbers);
    });
}

// Gives the payment that paid the first selected row, or 0 when nothing is selected or the row has
// no payment. It leaves the dataset on that row, which QueryPayment1Click relies on.
qint64 TFmPayableQueryDlg::SelectedPaymentNo()
{
    if (!FirstSelected())
        return 0;
    TField *f = MainQuery()->FieldByName(QStringLiteral("Payment_LinkNo"));
    return f->IsNull() ? 0 : f->AsLargeInt();
}

void TFmPayableQueryDlg::BtnViewPaymentClick()
{
    ControlErrors::Run(this, [this] {
        const qint64 no = SelectedPaymentNo();
        if (no > 0 && ShowPaymentFn)
            ShowPaymentFn(no);
    });
}

// Opens the payment query narrowed to the payment of the selected payable. If payable 350 was paid
// by payment 1200, the query runs at once for 1200 and its title is given the ending ": Payment
// For Payable #350".
void TFmPayableQueryDlg::QueryPayment1Click()
{
    ControlErrors::Run(this, [this] {
        const qint64 no = SelectedPaymentNo();
        if (no <= 0 || !RunAction)
            return;
        // Reads from the row that SelectedPaymentNo has just made current, so it must come after
        // that call.
        const qint64 payable = MainQuery()->FieldByName(QStringLiteral("PayableNo"))->AsLargeInt();
        RunAction(QStringLiteral("TFmPaymentQueryDlg"),
                  {{QStringLiteral("Modal"), true},
                   {QStringLiteral("RunQuery"), true},
                   {QStringLiteral("PaymentNo"), no},
                   {QStringLiteral("TitleSuffix"), QStringLiteral(": Payment For Payable #%1").arg(payable)}});
    });
}

void TFmPayableQueryDlg::PopupMenu1Popup()
{
    // Has to come first, because the New entry below copies the state of its button.
    UpdateButtons();
    MenuNew->setEnabled(BtnNew->isEnabled());
    // Looks at the first selected row alone, the same one that both payment entries will use.
    const bool paid = SelectedPaymentNo() > 0;
    MenuViewPayment->setEnabled(paid);
    MenuQueryPayment->setEnabled(paid);
}

// The query of the main window's "Operating Payables" tab ("Parent": the page
// it fills) or a window of its own; "PaymentNo" lists one payment's payables.
VESKO_REGISTER_SHELL_ACTION(TFmPayableQueryDlg, QStringLiteral("TFmPayableQueryDlg"),
                            [](QWidget *Owner, const QVariantMap &Args) {
                                // A missing "Parent" gives a null pointer here, which means the
                                // query gets a window of its own.
                                auto *page =
                                    qobject_cast<QWidget *>(Args.value(QStringLiteral("Parent")).value<QObject *>());
                                // A page takes precedence over "Modal", since a tab's content
                                // cannot block the window around it.
                                const bool modal = !page && Args.value(QStringLiteral("Modal")).toBool();
                                // Created without an owner for a page, which adopts it below, and
                                // for a modal run, which deletes it after exec. A modeless window
                                // belongs to Owner.
                                auto *dlg = new TFmPayableQueryDlg(page || modal ? nullptr : Owner, modal);
                                // Qt::Widget takes away the dialog's window flags, so it becomes
                                // an ordinary child inside the page and is destroyed with it.
                                if (page)
                                    dlg->setParent(page, Qt::Widget);
                                // Must come before the payment number is entered, because Reset
                                // clears that field.
                                dlg->Reset(true);
                                if (Args.contains(QStringLiteral("PaymentNo")))
                                    dlg->EditPaymentNo->setText(Args.value(QStringLiteral("PaymentNo")).toString());
                                dlg->setWindowTitle(dlg->windowTitle() + Args.value(QStringLiteral("TitleSuffix")).toString());
                                // Runs last of the preparations, so the query already sees the
                                // payment number.
                                if (Args.value(QStringLiteral("RunQuery")).toBool())
                                    dlg->BtnQueryClick();
                                if (modal) {
                                    dlg->exec();
                                    // exec returns once the window is closed, and with no owner
                                    // this is the place that frees it.
                                    delete dlg;
                                } else if (!page) {
                                    dlg->show();
                                }
                            })

/*
 * Searches payments by the criteria on two tabs, lists the hits, and opens, voids, copies, prints
 * or re-applies the selected ones. The constructor builds controls, menu and columns and hands
 * m_query to the base window; Reset puts the criteria to their defaults and PrepareQuery turns
 * them into parameters of m_query. The void, copy and re-apply actions first move the list to the
 * first selected row with FirstSelected, because RowText and RowNumber read the current record.
 * UpdateButtons derives what is enabled from m_level and SelCount. The shell action at the end
 * must call Reset before it fills in the caller's criteria, since Reset wipes them.
 */
#include "payments/ui/TFmPaymentQueryDlg.h"

#include "controls/ControlErrors.h"
#include "controls/QueryScreenRoutines.h"
#include "controls/FormatCents.h"
#include "controls/SessionFormRoutines.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TScrollBox.h"
#include "controls/TShellActions.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TSessionValues.h"
#include "payments/client/TDMLocalPayment.h"
#include "payments/client/TDMLocalPaymentQuery.h"
#include "payments/client/TPaymentUserRights.h"
#include "payments/reports/TfmCheckWriterDlg.h"
#include "payments/reports/TfmPaymentAnalysisDlg.h"
#include "payments/ui/TfmPaymentDlg.h"
#include "payments/ui/TfmVoidPayDlg.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "setup/client/TdmLocalGlobal.h"
#include "setup/ui/TfmAddModifyGroups.h"
#include "invoices/ui/TfmInvoiceQueryDlg.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

namespace {
// Handed to GroupNames and EditDefaultGroups, so the drop-down list and the group editor work on
// the same kind of group.
constexpr int kPaymentGroupType = 6;
// An index into CompareNames, where entry 0 is the empty one and entry 5 is "Starting With". It
// must move along if that list is ever reordered.
constexpr int kStartingWith = 5;
// The number given to TReportDialogs::Create; PrintPayments goes on only if the dialog made for it
// is a TfmPaymentAnalysisDlg.
constexpr int kPaymentAnalysisReport = 86;

// Captions holding placeholders such as %STRCHECK% go through here before they are shown. A
// caption set without it would show the placeholder itself.
QString Sub(const QString &Text)
{
    return Translate::TranslationManager().StrSubstitute(Text);
}

// The position of an entry is what PrepareQuery sends for the name, remarks and card comparisons,
// so "Contains" travels as 6. Entries can't be reordered or removed without changing what the
// query receives.
const QStringList &CompareNames()
{
    static const QStringList names{QString(),
                                   QStringLiteral("Is Equal To"),
                                   QStringLiteral("Is Not Equal To"),
                                   QStringLiteral("Is Blank"),
                                   QStringLiteral("Is Not Blank"),
                                   QStringLiteral("Starting With"),
                                   QStringLiteral("Contains"),
                                   QStringLiteral("In"),
                                   QStringLiteral("Not In")};
    return names;
}

// Codes run from 1 to 4 in the order of the CheckListPayType lookup, so 3 gives "Deposit". Any
// other code, and a null field read as 0, gives an empty text instead of reading past the array.
QString PayTypeName(int Code)
{
    static const char *const names[] = {"", "Received", "Made", "Deposit", "Withdrawal"};
    return Code >= 1 && Code <= 4 ? QString::fromLatin1(names[Code]) : QString();
}

// Code 0 gives an empty cell here, although the criteria list offers the same code as "N/A". The
// order must agree with the CheckListPayMethod lookup.
QString PayMethodName(int Code)
{
    static const char *const names[] = {"", "Cash", "Check", "C/C", "Other", "CC Merch", "EFT", "ACH"};
    return Code >= 1 && Code <= 7 ? QString::fromLatin1(names[Code]) : QString();
}

// A code outside the map gives an empty text, because QMap::value returns a default-built string
// for a missing key.
QString ProfileTypeName(const QString &Code)
{
    static const QMap<QString, QString> names{{QStringLiteral("I"), QStringLiteral("Leisure")},
                                              {QStringLiteral("C"), QStringLiteral("Corporate")},
                                              {QStringLiteral("V"), QStringLiteral("Vendor")},
                                              {QStringLiteral("A"), QStringLiteral("Agent")},
                                              {QStringLiteral("O"), QStringLiteral("Other")}};
    return names.value(Code);
}

// The check number text as a 32-bit number; a text that is no such number is refused.
int CheckNumber(const QString &Text)
{
    // toInt fails on a number beyond the int range as well as on letters. "9999999999" fits the
    // ten characters of the check number edits, yet it ends in the exception below.
    bool ok = false;
    const int n = Text.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(Text.trimmed()));
    return n;
}
} // namespace

// A null Connection falls back to the process-wide one, and m_query, the user's rights and the
// windows opened from here then use the same m_connection. The std::function members get their
// standard behaviour here and can be replaced afterwards, which is why their callers test several
// of them before use.
TFmPaymentQueryDlg::TFmPaymentQueryDlg(QWidget *Owner, bool Modal, TDMAppServerClient *Connection)
    : TfmBaseRecQueryTabbedDlg(Owner, Modal),
      m_connection(Connection ? Connection : TDMAppServerClient::ProcessConnection())
{
    setObjectName(QStringLiteral("FmPaymentQueryDlg"));
    setWindowTitle(QStringLiteral("Payment Query"));
    m_query = TDMBaseLocalDatasnap::Create<TDMLocalPaymentQuery>(m_connection);
    // Read once for the life of the window. A change of the user's rights shows up only in a
    // window made later.
    m_level = TPaymentUserRights::Read(m_connection).PaymentPermissions;
    AllowMultiSelect = true;
    BatchId = 9;

    // Returns the widget with its own type, so that a control can be created, named and assigned
    // to its member in one expression.
    auto named = [](auto *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        return W;
    };
    // A layout constructed with a panel installs itself there, so Grid->parentWidget() in the
    // helpers below gives the panel that must own the new control.
    auto *general = new QGridLayout(PanelGeneral);
    auto *advanced = new QGridLayout(PanelAdvanced);
    auto label = [&](QGridLayout *Grid, const QString &Caption, int Row, int Col) {
        Grid->addWidget(new QLabel(Caption, Grid->parentWidget()), Row, Col);
    };
    auto date = [&](QGridLayout *Grid, const char *Name, int Row, int Col) {
        auto *d = named(new TDateEdit(Grid->parentWidget()), Name);
        d->SetAllowBlank(true);
        Grid->addWidget(d, Row, Col);
        return d;
    };
    auto combo = [&](QGridLayout *Grid, const char *Name, const QStringList &Items, int Row, int Col) {
        auto *c = named(new QComboBox(Grid->parentWidget()), Name);
        c->addItems(Items);
        Grid->addWidget(c, Row, Col);
        return c;
    };
    auto edit = [&](QGridLayout *Grid, const char *Name, int MaxLength, int Row, int Col, int Span = 1) {
        auto *e = named(new QLineEdit(Grid->parentWidget()), Name);
        e->setMaxLength(MaxLength);
        Grid->addWidget(e, Row, Col, 1, Span);
        return e;
    };
    // At most nine digits are accepted, and an empty text is valid too. PrepareQuery converts the
    // text with toLongLong, which gives 0 for an empty one, and so 0 stands for "not given".
    auto number = [&](QGridLayout *Grid, const char *Name, int Row, int Col) {
        auto *e = edit(Grid, Name, 9, Row, Col);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), e));
        return e;
    };
    // textEdited comes only from typing, not from setText, so the handler doesn't call itself
    // again. setText moves the cursor to the end, hence the position is kept and put back;
    // otherwise a letter inserted in the middle would throw the user out of place.
    auto upper = [](QLineEdit *E) {
        connect(E, &QLineEdit::textEdited, E, [E](const QString &T) {
            if (T != T.toUpper()) {
                const int pos = E->cursorPosition();
                E->setText(T.toUpper());
                E->setCursorPosition(pos);
            }
        });
    };

    label(general, QStringLiteral("Payment N&umber"), 0, 0);
    EditPaymentNumber = number(general, "EditPaymentNumber", 0, 1);
    label(general, QStringLiteral("Payment &Date"), 1, 0);
    EditPaymentDate1 = date(general, "EditPaymentDate1", 1, 1);
    label(general, QStringLiteral("To"), 1, 2);
    EditPaymentDate2 = date(general, "EditPaymentDate2", 1, 3);
    label(general, QStringLiteral("Pa&yment Type"), 2, 0);
    CheckListPayType = named(new TVKComboCheckList(PanelGeneral), "CheckListPayType");
    CheckListPayType->SetItems({QStringLiteral("Received"), QStringLiteral("Made"), QStringLiteral("Deposit"),
                                QStringLiteral("Withdrawal")});
    // Matched to the items by position: "Received" is 1 and "Withdrawal" is 4, the same codes
    // PayTypeName shows in the list.
    CheckListPayType->SetLookup({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    general->addWidget(CheckListPayType, 2, 1);
    label(general, QStringLiteral("Payment &Method"), 2, 2);
    CheckListPayMethod = named(new TVKComboCheckList(PanelGeneral), "CheckListPayMethod");
    CheckListPayMethod->SetItems({QStringLiteral("Cash"), QStringLiteral("Check"), QStringLiteral("C/C"),
                                  QStringLiteral("Other"), QStringLiteral("CC Merch"), QStringLiteral("EFT"),
                                  QStringLiteral("ACH"), QStringLiteral("N/A")});
    // "N/A" stands last but carries code 0, so here the position is not the code plus one
    // throughout. Items and lookup must be changed together.
    CheckListPayMethod->SetLookup({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                   QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("0")});
    general->addWidget(CheckListPayMethod, 2, 3);
    label(general, QStringLiteral("&Bank Acct"), 3, 0);
    ComboBoxBankNo = named(new TQLXComboBank(PanelGeneral), "ComboBoxBankNo");
    ComboBoxBankNo->SetAllowBlank(true);
    general->addWidget(ComboBoxBankNo, 3, 1);
    label(general, QStringLiteral("Branch"), 3, 2);
    ComboBoxBranch = named(new TQLXComboBranch(PanelGeneral), "ComboBoxBranch");
    ComboBoxBranch->SetAllowBlank(true);
    general->addWidget(ComboBoxBranch, 3, 3);
    label(general, QStringLiteral("Bank Group"), 3, 4);
    ComboBankGroup = named(new TQLXComboNumCDS(PanelGeneral), "ComboBankGroup");
    ComboBankGroup->SetAllowBlank(true);
    ComboBankGroup->SetItemDescription(QStringLiteral("Bank Group"));
    general->addWidget(ComboBankGroup, 3, 5);
    label(general, QStringLiteral("Branch Group"), 3, 6);
    ComboBranchGroup = named(new TQLXComboNumCDS(PanelGeneral), "ComboBranchGroup");
    ComboBranchGroup->SetAllowBlank(true);
    ComboBranchGroup->SetItemDescription(QStringLiteral("Branch Group"));
    general->addWidget(ComboBranchGroup, 3, 7);
    label(general, QStringLiteral("Profile &Type"), 4, 0);
    // The index of this combo is used in three parallel tables: the profile kinds in
    // ComboBoxPayProfileTypeExit, the picker types in NameButtonClick and the codes in
    // PrepareQuery. A new or moved entry needs all three changed, together with their bounds of 6
    // and 7.
    ComboBoxPayProfileType = combo(general, "ComboBoxPayProfileType",
                                   {QStringLiteral("All"), QStringLiteral("All Clients"), QStringLiteral("Leisure"),
                                    QStringLiteral("Corporate"), QStringLiteral("Vendor"), QStringLiteral("Agent"),
                                    QStringLiteral("Other")},
                                   4, 1);
    NameButton = named(new QPushButton(QStringLiteral("Name"), PanelGeneral), "NameButton");
    general->addWidget(NameButton, 5, 0);
    EditPayeeName = named(new TVKProfileEdit(PanelGeneral), "EditPayeeName");
    EditPayeeName->AllowNew = false;
    general->addWidget(EditPayeeName, 5, 1, 1, 3);
    label(general, Sub(QStringLiteral("Name on %STRCHECK%")), 6, 0);
    ComboPayeeName = combo(general, "ComboPayeeName", CompareNames(), 6, 1);
    EditNameOnCheck = edit(general, "EditNameOnCheck", 80, 6, 2, 2);
    label(general, QStringLiteral("Invoice Reference"), 7, 0);
    EditInvoiceRef = edit(general, "EditInvoiceRef", 20, 7, 1);
    upper(EditInvoiceRef);

    label(advanced, QStringLiteral("Amo&unt From"), 0, 0);
    EditAmount1 = named(new TDecimalEdit(PanelAdvanced), "EditAmount1");
    EditAmount2 = named(new TDecimalEdit(PanelAdvanced), "EditAmount2");
    // A zero amount appears as a blank field, in line with PrepareQuery, which takes zero in both
    // fields to mean that no amount was asked for.
    for (TDecimalEdit *a : {EditAmount1, EditAmount2}) {
        a->SetAllowBlank(true);
        a->SetBlankZero(true);
        a->SetIsCurrency(true);
    }
    advanced->addWidget(EditAmount1, 0, 1);
    label(advanced, QStringLiteral("To"), 0, 2);
    advanced->addWidget(EditAmount2, 0, 3);
    label(advanced, Sub(QStringLiteral("%STRCHECK% No. &From ")), 1, 0);
    EditCheckNo1 = edit(advanced, "EditCheckNo1", 10, 1, 1);
    label(advanced, QStringLiteral("To"), 1, 2);
    EditCheckNo2 = edit(advanced, "EditCheckNo2", 10, 1, 3);
    label(advanced, QStringLiteral("&Date Cleared"), 2, 0);
    EditDateCleared1 = date(advanced, "EditDateCleared1", 2, 1);
    label(advanced, QStringLiteral("To"), 2, 2);
    EditDateCleared2 = date(advanced, "EditDateCleared2", 2, 3);
    label(advanced, QStringLiteral("C&leared Status"), 3, 0);
    ComboBoxCleared = combo(advanced, "ComboBoxCleared",
                            {QStringLiteral("All"), QStringLiteral("Cleared"), QStringLiteral("Not Cleared")}, 3, 1);
    label(advanced, QStringLiteral("Only Unapplied"), 3, 2);
    // Yes is entry 0 here, unlike in the attachments combo, which starts with All. Reset therefore
    // selects index 1 to switch the restriction off.
    ComboBoxUnapplied = combo(advanced, "ComboBoxUnapplied", {QStringLiteral("Yes"), QStringLiteral("No")}, 3, 3);
    label(advanced, QStringLiteral("Payment Group"), 4, 0);
    ComboBoxPaymentGroup = combo(advanced, "ComboBoxPaymentGroup", {}, 4, 1);
    // Editable, so a group can be searched for even when it is not among the default names in the
    // list.
    ComboBoxPaymentGroup->setEditable(true);
    ComboBoxPaymentGroup->lineEdit()->setMaxLength(128);
    // Lets eventFilter refill the group names just before a mouse click opens the list.
    ComboBoxPaymentGroup->installEventFilter(this);
    BtnPaymentGroup = named(new QPushButton(QStringLiteral("Pa&yment Group"), PanelAdvanced), "BtnPaymentGroup");
    advanced->addWidget(BtnPaymentGroup, 4, 2);
    connect(BtnPaymentGroup, &QPushButton::clicked, this, &TFmPaymentQueryDlg::BtnPaymentGroupClick);
    label(advanced, QStringLiteral("R&emarks"), 5, 0);
    ComboRemarks = combo(advanced, "ComboRemarks", CompareNames(), 5, 1);
    EditRemarks = edit(advanced, "EditRemarks", 512, 5, 2, 2);
    label(advanced, QStringLiteral("Pay&ment Code"), 6, 0);
    EditPaymentCode = edit(advanced, "EditPaymentCode", 10, 6, 1);
    upper(EditPaymentCode);
    label(advanced, Sub(QStringLiteral("CC/%STRCHECK%/ACH #")), 7, 0);
    ComboCreditCard = combo(advanced, "ComboCreditCard", CompareNames(), 7, 1);
    EditCreditCard = edit(advanced, "EditCreditCard", 35, 7, 2, 2);
    label(advanced, QStringLiteral("Payment Status"), 8, 0);
    ComboBoxPayStatus = combo(advanced, "ComboBoxPayStatus",
                              {QStringLiteral("All"), QStringLiteral("Valid"), QStringLiteral("Voided")}, 8, 1);
    label(advanced, QStringLiteral("Has Attachments"), 8, 2);
    ComboBoxAttachments = combo(advanced, "ComboBoxAttachments",
                                {QStringLiteral("All"), QStringLiteral("Yes"), QStringLiteral("No")}, 8, 3);
    BtnInvoiceRecNo = named(new QPushButton(QStringLiteral("Invoice Record Number"), PanelAdvanced), "BtnInvoiceRecNo");
    advanced->addWidget(BtnInvoiceRecNo, 9, 0);
    EditInvoiceRecNo = number(advanced, "EditInvoiceRecNo", 9, 1);
    connect(BtnInvoiceRecNo, &QPushButton::clicked, this, &TFmPaymentQueryDlg::BtnInvoiceRecNoClick);
    // The number starts at 0 and BtnInvoiceRecNoClick uses only a number above 0, so a picker left
    // without a choice changes nothing.
    PickInvoice = [] {
        qint64 invoiceNo = 0;
        qint64 invoiceNumber = 0;
        // Payments are applied to settlement and supplier invoices too.
        SelectInvoice(true, true, false, false, invoiceNo, invoiceNumber);
        return invoiceNo;
    };
    EditDefaultGroups = [this](int GroupType) { return AddModifyDefaultGroup(GroupType, this); };

    // A range whose end comes before its start is pointed out on leaving the end.
    connect(EditPaymentDate2, &QLineEdit::editingFinished, this, [this] {
        bool valid = true;
        // A std::exception from the range check ends the handler without a message, because an
        // exception must not leave a slot and run into Qt's event loop. The range message and the
        // return of the focus are kept for two dates that could be compared.
        try {
            valid = SessionFormRoutines::ValidDateRange(EditPaymentDate1, EditPaymentDate2);
        } catch (const std::exception &) {
            return;
        }
        if (!valid) {
            ControlErrors::ShowMessage(this, QStringLiteral("Invalid Date Range."));
            EditPaymentDate2->setFocus();
        }
    });
    connect(EditAmount1, &QLineEdit::textChanged, this, [this] {
        if (EditAmount2->Value() == 0)
            EditAmount2->SetValue(EditAmount1->Value());
    });
    // Each change of the first number overwrites the second. Typing 1001 therefore searches from
    // 1001 to 1001, a single check, and for a range the end has to be typed after the start.
    connect(EditCheckNo1, &QLineEdit::textChanged, EditCheckNo2, &QLineEdit::setText);
    // Fires on a real change of index only, so Reset calls the handler itself as well.
    connect(ComboBoxPayProfileType, &QComboBox::currentIndexChanged, this,
            &TFmPaymentQueryDlg::ComboBoxPayProfileTypeExit);
    connect(NameButton, &QPushButton::clicked, this, &TFmPaymentQueryDlg::NameButtonClick);

    auto *right = qobject_cast<QVBoxLayout *>(ScrollBox2->widget()->layout());
    // Each button is inserted at the current position of BtnQueryPrint, which moves down by one.
    // If that button is at 4, Void takes 4 and Copy then takes 5, so the buttons stand in the
    // order they are created here.
    auto button = [&](const char *Name, const QString &Caption) {
        auto *b = named(new QPushButton(Caption, ScrollBox2->widget()), Name);
        right->insertWidget(right->indexOf(BtnQueryPrint), b);
        return b;
    };
    BtnVoid = button("BtnVoid", QStringLiteral("Vo&id"));
    BtnCopy = button("BtnCopy", QStringLiteral("C&opy"));
    BtnPrintCheck = button("BtnPrintCheck", Sub(QStringLiteral("&Print %STRCHECK%")));
    BtnPrintPayment = button("BtnPrintPayment", QStringLiteral("Print P&ayment"));
    connect(BtnVoid, &QPushButton::clicked, this, &TFmPaymentQueryDlg::BtnVoidClick);
    connect(BtnCopy, &QPushButton::clicked, this, &TFmPaymentQueryDlg::BtnCopyClick);
    connect(BtnPrintCheck, &QPushButton::clicked, this, &TFmPaymentQueryDlg::BtnPrintCheckClick);
    connect(BtnPrintPayment, &QPushButton::clicked, this, &TFmPaymentQueryDlg::BtnPrintPaymentClick);

    // The entries call the same slots as the buttons, so an action behaves alike from either
    // place. Slot is a pointer to a member without arguments, which lets connect drop the checked
    // flag of triggered.
    auto menu = [&](const char *Name, const QString &Caption, void (TFmPaymentQueryDlg::*Slot)()) {
        QAction *a = PopupMenu1->addAction(Caption);
        a->setObjectName(QString::fromLatin1(Name));
        connect(a, &QAction::triggered, this, Slot);
        return a;
    };
    PopupMenu1->addSeparator();
    MenuVoid = menu("MenuVoid", QStringLiteral("Void"), &TFmPaymentQueryDlg::BtnVoidClick);
    MenuCopy = menu("MenuCopy", QStringLiteral("Copy"), &TFmPaymentQueryDlg::BtnCopyClick);
    MenuPrintCheck = menu("MenuPrintCheck", Sub(QStringLiteral("Print %STRCHECK%")), &TFmPaymentQueryDlg::BtnPrintCheckClick);
    MenuPrintPayment = menu("MenuPrintPayment", QStringLiteral("Print Payment"), &TFmPaymentQueryDlg::BtnPrintPaymentClick);
    MenuReapply = menu("MenuReapply", QStringLiteral("Re-apply Payment"), &TFmPaymentQueryDlg::Reapply1Click);
    MenuQueryAllInvoices =
        menu("MenuQueryAllInvoices", QStringLiteral("Query All Invoices"), &TFmPaymentQueryDlg::QueryAllInvoices1Click);
    MenuQueryAllPayables =
        menu("MenuQueryAllPayables", QStringLiteral("Query All Payables"), &TFmPaymentQueryDlg::QueryAllPayables1Click);
    MenuViewBankDeposit =
        menu("MenuViewBankDeposit", QStringLiteral("Query Bank Deposit"), &TFmPaymentQueryDlg::ViewBankDeposit1Click);
    // Enabled states that depend on the row, such as those for re-applying and for the bank
    // deposit, are worked out only when the menu is about to open.
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TFmPaymentQueryDlg::PopupMenu1Popup);

    // PayList holds payment numbers joined by commas, as BtnPrintCheckClick builds them. CheckNo
    // is 0 when the selected payments have no check number yet.
    PrintChecks = [this](const QString &PayList, int BankNo, int CheckNo) {
        TfmCheckWriterDlg::PrintCheck(PayList, 0, BankNo, CheckNo, this);
    };
    OpenCopy = [this](qint64 CopyFrom) {
        // The window is not modal and outlives this call: it deletes itself when closed, or goes
        // with this window as its parent if that is destroyed earlier.
        auto *dlg = new TfmPaymentDlg(this, false, m_connection);
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        dlg->SetQueryFm(this);
        dlg->LoadRecord(-1, CopyFrom);
        dlg->show();
    };
    // The analysis dialog is never shown: reset, given the payments and run to the preview.
    PrintPayments = [this](const QVector<qint64> &Payments) {
        std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(kPaymentAnalysisReport, window(), false);
        // When no dialog is created, or one of another class, the cast gives null and nothing is
        // printed. The unique_ptr destroys the dialog at the end of the lambda in either case.
        auto *dlg = dynamic_cast<TfmPaymentAnalysisDlg *>(created.get());
        if (!dlg)
            return;
        dlg->Reset(true);
        dlg->PaymentList = Payments;
        dlg->GenerateReport(true);
    };
    // CheckAndVoid puts its question through this function, so replacing it answers the question
    // without a message box.
    AskYesNo = [this](const QString &Text) {
        return QMessageBox::question(this, windowTitle(), Text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };

    TCDSListColumns &columns = QueryListView->QueryColFields();
    columns.Clear();
    // Returns the column so that alignment or a text handler can be added in the same statement.
    // Columns given an empty sort name, such as Name and Pay Type, have no field in
    // DBSortFieldName.
    auto add = [&](const QString &Caption, const char *Field, const char *Sort) -> TCDSListColumn & {
        TCDSListColumn &c = columns.Add(Caption, QString::fromLatin1(Field));
        c.DBSortFieldName = QString::fromLatin1(Sort);
        return c;
    };
    // The field name and the formatter are captured by value because the handler runs while the
    // list is drawn, long after the constructor's locals are gone. The text is taken from the
    // record the dataset stands on at that moment.
    auto text = [](TCDSListColumn &C, std::function<QString(TField *)> Text) {
        const QString field = C.FieldName();
        C.OnGetText = [field, Text](TCDSListView &Sender, TCDSListColumn &, QString &Out, int) {
            Out = Text(Sender.Dataset()->FieldByName(field));
        };
    };
    add(QStringLiteral("Pymt No."), "PaymentNo", "P.PaymentNo").Alignment = Qt::AlignRight;
    add(QStringLiteral("Date"), "PaymentDate", "P.PaymentDate");
    add(QStringLiteral("Name"), "Name", "");
    text(add(QStringLiteral("Pay Type"), "PayType_LinkNo", ""), [](TField *F) { return PayTypeName(F->AsInteger()); });
    text(add(QStringLiteral("Method"), "PayMethod_LinkNo", ""), [](TField *F) { return PayMethodName(F->AsInteger()); });
    TCDSListColumn &amount = add(QStringLiteral("Amount"), "Amount", "P.Amount");
    amount.Alignment = Qt::AlignRight;
    // The amount is read as a whole number of cents and formatted only for display, so no
    // floating-point rounding comes in.
    text(amount, [](TField *F) { return FormatCents(F->AsLargeInt()); });
    add(Sub(QStringLiteral("Ck/CC/ACH No")), "CkCCNo", "P.CkCCNo");
    add(QStringLiteral("Bank No."), "Bank_LinkNo", "P.Bank_LinkNo").Alignment = Qt::AlignRight;
    add(QStringLiteral("Remarks"), "Remarks", "P.Remarks");
    add(QStringLiteral("Group"), "PaymentGroup", "P.PaymentGroup");
    add(QStringLiteral("Currency"), "CurrencyCode", "P.CurrencyCode");
    add(QStringLiteral("Date Cleared"), "DateCleared", "P.DateCleared");
    add(QStringLiteral("Code"), "Code", "P.Code");
    text(add(QStringLiteral("Profile Type"), "ProfileType_LinkCode", ""),
         [](TField *F) { return ProfileTypeName(F->AsString()); });
    add(Sub(QStringLiteral("Name On %STRCHECK%")), "PayeeName", "P.PayeeName");
    add(QStringLiteral("Branch"), "Branch_LinkNo", "P.Branch_LinkNo").Alignment = Qt::AlignRight;
    // Shows the same field as the Remarks column above, but takes its text explicitly from
    // AsString.
    text(add(QStringLiteral("Full Remarks"), "Remarks", "P.Remarks"), [](TField *F) { return F->AsString(); });
    add(QStringLiteral("Invoice Reference"), "InvoiceRef", "P.InvoiceRef");
    // A count of 0 is shown as an empty cell, so only payments with attachments stand out.
    text(add(QStringLiteral("Attachments"), "AttachmentCount", ""),
         [](TField *F) { return F->AsInteger() > 0 ? F->AsString() : QString(); });
    // The base window gets a plain pointer while m_query keeps the ownership. The destructor has
    // to take the pointer back.
    SetDMLocalQuery(m_query.get());
}

// m_query is destroyed after this body but before the base class destructor runs. Without the null
// set here, the base would still hold a pointer to a deleted query in its own destructor.
TFmPaymentQueryDlg::~TFmPaymentQueryDlg()
{
    SetDMLocalQuery(nullptr);
}

// Refilling must not change what the user typed. clear() empties the edit text and adding items to
// an empty combo selects the first one, so the text is saved, the selection dropped with -1 and
// the text put back last.
void TFmPaymentQueryDlg::FillGroupList()
{
    const QString text = ComboBoxPaymentGroup->currentText();
    ComboBoxPaymentGroup->clear();
    ComboBoxPaymentGroup->addItems(TGlobalDefaults::Instance().GroupNames(kPaymentGroupType));
    ComboBoxPaymentGroup->setCurrentIndex(-1);
    ComboBoxPaymentGroup->setEditText(text);
}

// A typed record number stays as it is when nothing is picked or when PickInvoice is not set.
void TFmPaymentQueryDlg::BtnInvoiceRecNoClick()
{
    ControlErrors::Run(this, [this] {
        const qint64 invoiceNo = PickInvoice ? PickInvoice() : 0;
        if (invoiceNo > 0)
            EditInvoiceRecNo->setText(QString::number(invoiceNo));
    });
}

void TFmPaymentQueryDlg::BtnPaymentGroupClick()
{
    ControlErrors::Run(this, [this] {
        const QString group = EditDefaultGroups ? EditDefaultGroups(kPaymentGroupType) : QString();
        if (group.isEmpty())
            return;
        // The refill comes first because it puts the old text back; the chosen group set before it
        // would survive only by chance of that order. It also brings in names changed in the
        // editor.
        FillGroupList();
        ComboBoxPaymentGroup->setEditText(group);
    });
}

// The press is passed on to the base class after the refill, so the list still opens, now with
// current names. A list opened from the keyboard shows the names of the last fill.
bool TFmPaymentQueryDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == ComboBoxPaymentGroup && Event->type() == QEvent::MouseButtonPress)
        FillGroupList();
    return TfmBaseRecQueryTabbedDlg::eventFilter(Watched, Event);
}

// Brings each criterion to its starting value, including BookingNo, so callers that preset
// criteria must do so afterwards. The base class runs last, and whatever it does with LoadDefaults
// comes on top of the values set here.
void TFmPaymentQueryDlg::Reset(bool LoadDefaults)
{
    EditPaymentNumber->clear();
    EditPaymentDate1->setText(QString());
    EditPaymentDate2->setText(QString());
    CheckListPayType->SetAllChecked(false);
    // Entries 0 and 1 are Received and Made. Deposits and withdrawals stay unchecked until the
    // user asks for them.
    CheckListPayType->SetChecked(0, true);
    CheckListPayType->SetChecked(1, true);
    CheckListPayMethod->SetAllChecked(true);
    ComboBoxBankNo->SetBankNo(-1);
    ComboBoxBranch->SetBranchNo(-1);
    // The groups come from the login's lookup cache.
    if (TdmLocalGlobal *global = TdmLocalGlobal::Instance())
        for (auto [combo, cds] : {std::pair{ComboBankGroup, &global->BankGroupCDS()},
                                  std::pair{ComboBranchGroup, &global->BranchGroupCDS()}})
            if (combo->Dataset() != cds) {
                // The dataset is set only when it differs from the present one, so a repeated
                // Reset leaves the filled combos alone. Without a TdmLocalGlobal instance they
                // keep the dataset they have, possibly none.
                combo->clear();
                combo->SetDataset(cds);
            }
    // -1 stands for no group, as PrepareQuery tests for values from 0 up. A combo without a
    // dataset is skipped here and counts as -1 there.
    for (TQLXComboNumCDS *combo : {ComboBankGroup, ComboBranchGroup})
        if (combo->Dataset())
            combo->SetValue(-1);
    ComboBoxPayProfileType->setCurrentIndex(0);
    // Called directly because setting the index to 0 sends no signal when it is 0 already, and
    // EditPayeeName would then keep whatever kinds it had.
    ComboBoxPayProfileTypeExit();
    EditPayeeName->SetProfileNo(0);
    ComboPayeeName->setCurrentIndex(kStartingWith);
    EditNameOnCheck->clear();
    EditInvoiceRef->clear();
    EditAmount1->SetValue(0);
    EditAmount2->SetValue(0);
    EditCheckNo1->clear();
    EditCheckNo2->clear();
    EditDateCleared1->setText(QString());
    EditDateCleared2->setText(QString());
    ComboBoxCleared->setCurrentIndex(0);
    ComboBoxUnapplied->setCurrentIndex(1);
    // Emptied before the refill, because FillGroupList keeps the text it finds.
    ComboBoxPaymentGroup->setEditText(QString());
    FillGroupList();
    ComboRemarks->setCurrentIndex(kStartingWith);
    EditRemarks->clear();
    EditPaymentCode->clear();
    ComboCreditCard->setCurrentIndex(0);
    EditCreditCard->clear();
    ComboBoxPayStatus->setCurrentIndex(0);
    ComboBoxAttachments->setCurrentIndex(0);
    EditInvoiceRecNo->clear();
    // The booking has no control on the tabs. Left set, it would go on narrowing later queries
    // without the user seeing why.
    BookingNo = 0;
    TfmBaseRecQueryTabbedDlg::Reset(LoadDefaults);
}

// Limits the profiles the name edit works with to the chosen type: index 1, "All Clients", gives
// individual and commercial ones together. An index outside the table, such as -1 for no
// selection, allows all types.
void TFmPaymentQueryDlg::ComboBoxPayProfileTypeExit()
{
    static const TProfileTypes kinds[] = {AllProfileTypes, prIndividual | prCommercial, prIndividual, prCommercial,
                                          prVendor,        prAgent,                     prOther};
    const int i = ComboBoxPayProfileType->currentIndex();
    EditPayeeName->ProfileTypes = i >= 0 && i < 7 ? kinds[i] : AllProfileTypes;
}

void TFmPaymentQueryDlg::NameButtonClick()
{
    ControlErrors::Run(this, [this] {
        // The picker's kind index for the chosen profile type.
        static const int pickerType[] = {5, 6, 0, 1, 2, 3, 4};
        // Clamped to the table, so an index of -1 counts as 0 and opens the picker with type 5,
        // while Vendor at index 4 opens it with 2.
        const int i = qBound(0, ComboBoxPayProfileType->currentIndex(), 6);
        qint64 no = 0;
        TfmProfileQueryDlg::SelectProfile(pickerType[i], EditPayeeName->text(), no);
        // When the number stays 0, the profile chosen earlier is cleared too, so a dismissed
        // picker also removes that criterion.
        if (no > 0)
            EditPayeeName->SetProfileNo(no);
        else
            EditPayeeName->SetProfileNo(0);
    });
}

// Sends the criteria in order of strength. A payment number, an invoice record number or a booking
// goes out alone and ends the method; only without these three are the other fields read. With
// payment 1234 and a check number both entered, just recNo = 1234 is sent.
void TFmPaymentQueryDlg::PrepareQuery()
{
    TfmBaseRecQueryTabbedDlg::PrepareQuery();
    // A negative result means a name was typed without a profile being settled. This is tested
    // before the early returns, so it applies even when a payment number is given.
    const qint64 payee = TypedProfileNo(EditPayeeName);
    if (payee < 0) {
        // The General tab is brought to the front first, so that the edit the message is about can
        // be seen when the user was on the other tab.
        PageControlCriteria->setCurrentWidget(PanelGeneral);
        ValidateError(QStringLiteral("Profile Selection Is Incomplete.  Please Select A Profile."), EditPayeeName);
    }
    TDMLocalPaymentQuery &m = *m_query;
    auto param = [&](const char *Name) -> TParam & { return m.ParamByName(QString::fromLatin1(Name)); };
    const qint64 recNo = EditPaymentNumber->text().trimmed().toLongLong();
    const qint64 invoiceNo = EditInvoiceRecNo->text().trimmed().toLongLong();
    // A blank field becomes a null QDate, which the isValid tests below take as no limit. Both
    // dates are set before the early returns, so they are up to date whichever way the method
    // ends.
    QueryRepFromDate = EditPaymentDate1->text().trimmed().isEmpty() ? QDate() : EditPaymentDate1->Value();
    QueryRepToDate = EditPaymentDate2->text().trimmed().isEmpty() ? QDate() : EditPaymentDate2->Value();
    if (recNo != 0) {
        param("recNo").SetAsLargeInt(recNo);
        return;
    }
    if (invoiceNo != 0) {
        param("invoiceNo").SetAsLargeInt(invoiceNo);
        return;
    }
    // BookingNo is set by the shell action, not by the user, and gives way to a number typed into
    // either record number field.
    if (BookingNo != 0) {
        param("bookingNo").SetAsLargeInt(BookingNo);
        return;
    }
    if (QueryRepFromDate.isValid())
        param("paymentDateFrom").SetValue(QueryRepFromDate);
    if (QueryRepToDate.isValid())
        param("paymentDateTo").SetValue(QueryRepToDate);
    CheckListPayType->SetParamValue(param("payType"));
    CheckListPayMethod->SetParamValue(param("payMethod"));
    // A group stands for its banks or branches and wins over a single one.
    const qint64 bankGroup = ComboBankGroup->Dataset() ? ComboBankGroup->Value() : -1;
    const qint64 branchGroup = ComboBranchGroup->Dataset() ? ComboBranchGroup->Value() : -1;
    // Group 0 counts as a choice, as does branch 0 below, while a single bank must have a number
    // above 0.
    if (bankGroup >= 0)
        param("bankGroup").SetAsInteger(int(bankGroup));
    else if (ComboBoxBankNo->BankNo() > 0)
        param("bankNo").SetAsInteger(int(ComboBoxBankNo->BankNo()));
    // The text is tested along with the number, so a blank combo sends no branch even if its
    // number reads 0.
    if (branchGroup >= 0)
        param("branchGroup").SetAsInteger(int(branchGroup));
    else if (ComboBoxBranch->BranchNo() >= 0 && !ComboBoxBranch->currentText().trimmed().isEmpty())
        param("branchNo").SetAsInteger(int(ComboBoxBranch->BranchNo()));
    // Ordered like the combo. "All Clients" covers two codes and is sent as "I,C"; entry 0 is null
    // and never read, because "All" sends no parameter.
    static const char *const types[] = {nullptr, "I,C", "I", "C", "V", "A", "O"};
    const int type = ComboBoxPayProfileType->currentIndex();
    if (type > 0 && type < 7)
        param("profileType").SetAsString(QString::fromLatin1(types[type]));
    if (payee > 0)
        param("profileNo").SetAsLargeInt(payee);
    // The comparison is sent even when the text is empty, since "Is Blank" and "Is Not Blank" need
    // no text to compare with.
    param("payeeNameCombo").SetAsInteger(ComboPayeeName->currentIndex());
    param("payeeName").SetAsString(EditNameOnCheck->text().toUpper());
    param("invoiceRef").SetAsString(EditInvoiceRef->text().toUpper());
    // As soon as one amount is not zero, both are sent. An end of 50000 cents alone therefore asks
    // for 0 to 50000.
    if (EditAmount1->Value() != 0 || EditAmount2->Value() != 0) {
        param("amountFrom").SetAsLargeInt(EditAmount1->Value());
        param("amountTo").SetAsLargeInt(EditAmount2->Value());
    }
    // A text that is not a whole number, such as "12A", makes CheckNumber throw, and the query
    // isn't prepared any further.
    if (!EditCheckNo1->text().trimmed().isEmpty())
        param("checkNoFrom").SetAsInteger(CheckNumber(EditCheckNo1->text()));
    if (!EditCheckNo2->text().trimmed().isEmpty())
        param("checkNoTo").SetAsInteger(CheckNumber(EditCheckNo2->text()));
    if (!EditDateCleared1->text().trimmed().isEmpty())
        param("dateClearedFrom").SetValue(EditDateCleared1->Value());
    if (!EditDateCleared2->text().trimmed().isEmpty())
        param("dateClearedTo").SetValue(EditDateCleared2->Value());
    // All sends nothing, Cleared sends true and Not Cleared sends false, so the query can tell "no
    // matter" from "no".
    if (ComboBoxCleared->currentIndex() > 0)
        param("cleared").SetAsBoolean(ComboBoxCleared->currentIndex() == 1);
    // Sent only for Yes. With No the parameter stays unset, which is not a request for applied
    // payments only.
    if (ComboBoxUnapplied->currentIndex() == 0)
        param("onlyUnapplied").SetAsBoolean(true);
    const QString group = ComboBoxPaymentGroup->currentText().trimmed();
    if (!group.isEmpty())
        param("paymentGroup").SetAsString(group.toUpper());
    param("remarksCombo").SetAsInteger(ComboRemarks->currentIndex());
    param("remarks").SetAsString(EditRemarks->text().toUpper());
    if (!EditPaymentCode->text().trimmed().isEmpty())
        param("paymentCode").SetAsString(EditPaymentCode->text().trimmed().toUpper());
    // The comparison always goes out, while the number itself is sent only when it isn't blank.
    param("creditCardCombo").SetAsInteger(ComboCreditCard->currentIndex());
    if (!EditCreditCard->text().trimmed().isEmpty())
        param("creditCardNo").SetAsString(EditCreditCard->text().trimmed().toUpper());
    // "Valid" at index 1 sends false, "Voided" at index 2 sends true, and "All" leaves the
    // parameter unset.
    if (ComboBoxPayStatus->currentIndex() > 0)
        param("voidedOnly").SetAsBoolean(ComboBoxPayStatus->currentIndex() == 2);
    if (ComboBoxAttachments->currentIndex() > 0)
        param("hasAttachments").SetAsBoolean(ComboBoxAttachments->currentIndex() == 1);
}

// Rights and selection together decide. Levels 1, 2 and 4 may create and copy, only level 2 may
// void, and level 3 may neither view nor print payments. View, Void and Copy also need exactly one
// selected row.
void TFmPaymentQueryDlg::UpdateButtons()
{
    TfmBaseRecQueryTabbedDlg::UpdateButtons();
    // Kept in the member because PopupMenu1Popup reads it right after calling this method.
    SelCount = QueryListView->SelCount();
    const bool write = m_level == 1 || m_level == 2 || m_level == 4;
    const bool one = SelCount == 1;
    BtnNew->setEnabled(write);
    BtnView->setEnabled(m_level != 3 && one);
    // Menu entries take their state from the matching button, so a rule changed for the button
    // holds for the menu as well.
    MenuView->setEnabled(BtnView->isEnabled());
    BtnVoid->setEnabled(m_level == 2 && one);
    BtnCopy->setEnabled(write && one);
    BtnPrintPayment->setEnabled(m_level != 3 && SelCount > 0);
    BtnPrintCheck->setEnabled(SelCount > 0);
    MenuVoid->setEnabled(BtnVoid->isEnabled());
    MenuCopy->setEnabled(BtnCopy->isEnabled());
    MenuPrintCheck->setEnabled(BtnPrintCheck->isEnabled());
    MenuPrintPayment->setEnabled(BtnPrintPayment->isEnabled());
    MenuQueryAllInvoices->setEnabled(one);
}

// Starts from the button states and then settles the entries that need data from the row. With
// nothing selected the row entries are all switched off and only New keeps its state.
void TFmPaymentQueryDlg::PopupMenu1Popup()
{
    UpdateButtons();
    MenuNew->setEnabled(BtnNew->isEnabled());
    if (SelCount == 0) {
        for (QAction *a : {MenuView, MenuVoid, MenuCopy, MenuPrintCheck, MenuPrintPayment, MenuReapply,
                           MenuQueryAllInvoices, MenuQueryAllPayables, MenuViewBankDeposit})
            a->setEnabled(false);
        return;
    }
    // Both entries are open for several selected rows too; their slots then work with the first of
    // them.
    MenuQueryAllInvoices->setEnabled(true);
    MenuQueryAllPayables->setEnabled(true);
    // The count is tested first, so the list's current record is moved only when a single row is
    // selected.
    if (SelCount == 1 && FirstSelected()) {
        MenuViewBankDeposit->setEnabled(RowNumber("Deposit_LinkNo") > 0);
        // Re-applying voids the payment, so it needs the right to void. Payments of type 3,
        // deposits, are left out.
        MenuReapply->setEnabled(BtnVoid->isEnabled() && RowNumber("PayType_LinkNo") != 3);
    } else {
        MenuViewBankDeposit->setEnabled(false);
        MenuReapply->setEnabled(false);
    }
}

// Makes the first selected row the current record, which RowText and RowNumber depend on. Selected
// rows count from 0 and records from 1, so row 0 becomes record 1. Without a selection it returns
// false and the current record stays where it is.
bool TFmPaymentQueryDlg::FirstSelected()
{
    const QVector<int> rows = QueryListView->SelectedRows();
    if (rows.isEmpty())
        return false;
    QueryListView->SetCurrentRecNo(rows.first() + 1);
    return true;
}

// Reads the record the query stands on, not the selection. A caller that means a selected row has
// to move there first.
QString TFmPaymentQueryDlg::RowText(const char *Field) const
{
    return MainQuery()->FieldByName(QString::fromLatin1(Field))->AsString();
}

// A null field comes back as 0, which lets callers treat a payment without a deposit or a bank
// like any number that is not above 0.
qint64 TFmPaymentQueryDlg::RowNumber(const char *Field) const
{
    TField *f = MainQuery()->FieldByName(QString::fromLatin1(Field));
    return f->IsNull() ? 0 : f->AsLargeInt();
}

void TFmPaymentQueryDlg::ViewRecord()
{
    TfmBaseRecQueryTabbedDlg::ViewRecord();
    TfmPaymentDlg::ShowPayment(RowNumber("PaymentNo"), this, false, true, this);
}

// The sender plays no part. The new payment starts with today's date and the session's default
// receipt bank, whatever criteria or rows are in the list.
void TFmPaymentQueryDlg::NewRecord(QObject *Sender)
{
    Q_UNUSED(Sender);
    TfmPaymentDlg::NewPayment(1, TSessionValues::Current().DefaultReceiptBankNo, -1, -1, QDate::currentDate(), true, -1,
                              0, false, false, false, 0, 0, 0, -1, nullptr, this, parentWidget());
}

// CheckVoidPayment returning true means that there is something to confirm, with the question in
// msg. A "no" ends it, and so does a missing Ask, so nothing with an open question is voided
// unasked. Otherwise the result is that of VoidPayment.
bool TFmPaymentQueryDlg::CheckAndVoid(qint64 PaymentNo, bool TrackVoid, TDMAppServerClient *Connection,
                                      const std::function<bool(const QString &)> &Ask)
{
    auto payment = TDMBaseLocalDatasnap::Create<TDMLocalPayment>(Connection);
    QString msg;
    if (payment->CheckVoidPayment(PaymentNo, msg) && !(Ask && Ask(msg)))
        return false;
    return payment->VoidPayment(PaymentNo, TrackVoid);
}

// The void for callers that have no query window open. It confirms first, then runs the same check
// as the button; false means cancelled, declined or not voided.
bool TFmPaymentQueryDlg::ConfirmAndVoidPayment(qint64 PaymentNo, QWidget *Owner, TDMAppServerClient *Connection,
                                               const std::function<bool(const QString &)> &Ask)
{
    bool track = true;
    if (!TfmVoidPayDlg::ConfirmVoidPayment(PaymentNo, QStringLiteral("Void"), track, Owner, Connection))
        return false;
    // Works on a copy because Ask is const and may be empty. An empty function passed on would
    // make CheckAndVoid refuse each void that raises a question, so a message box takes its place.
    std::function<bool(const QString &)> ask = Ask;
    if (!ask)
        ask = [Owner](const QString &Text) {
            return QMessageBox::question(Owner, QStringLiteral("Void Payment"), Text,
                                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        };
    return CheckAndVoid(PaymentNo, track, Connection, ask);
}

// Two steps can stop the void: the confirmation window, which also settles track, and the question
// from CheckAndVoid. The list is refreshed only after a successful void, while the buttons are
// updated in any case.
void TFmPaymentQueryDlg::BtnVoidClick()
{
    ControlErrors::Run(this, [this] {
        if (!FirstSelected())
            return;
        const qint64 no = RowNumber("PaymentNo");
        bool track = true;
        if (!TfmVoidPayDlg::ConfirmVoidPayment(no, QStringLiteral("Void"), track, this, m_connection))
            return;
        if (!CheckAndVoid(no, track, m_connection, AskYesNo))
            return;
        RefreshSelectedRecords();
    });
    UpdateButtons();
}

void TFmPaymentQueryDlg::BtnCopyClick()
{
    ControlErrors::Run(this, [this] {
        if (!FirstSelected())
            return;
        // A vendor payment (V) submitted to A is a settlement and is refused before any window
        // opens.
        if (RowText("ProfileType_LinkCode") == QLatin1String("V") && RowText("SubmitTo_LinkCode") == QLatin1String("A"))
            throw Exception(Sub(QStringLiteral("Cannot Copy %STRARC% Settlement")));
        if (OpenCopy)
            OpenCopy(RowNumber("PaymentNo"));
    });
}

// Checks the whole selection before anything is printed, because all checks go out in one run with
// one bank. The walk moves the current record, which is put back whether the checks pass or fail.
void TFmPaymentQueryDlg::BtnPrintCheckClick()
{
    ControlErrors::Run(this, [this] {
        const QVector<int> rows = QueryListView->SelectedRows();
        if (rows.isEmpty())
            return;
        const int current = MainQuery()->RecNo();
        if (rows.size() == 1) {
            QueryListView->SetCurrentRecNo(rows.first() + 1);
            // Both codes are 2: type Made and method Check.
            if (RowNumber("PayType_LinkNo") != 2 || RowNumber("PayMethod_LinkNo") != 2)
                throw Exception(Sub(QStringLiteral(
                    "You Can Only print a %STRCHECK% If Payment Type Is Made And Payment Method Is %STRCHECK%")));
        }
        QStringList payments;
        int bank = 0, checkNo = 0;
        bool numbered = false;
        try {
            for (int i = 0; i < rows.size(); ++i) {
                QueryListView->SetCurrentRecNo(rows[i] + 1);
                const QString ck = RowText("CkCCNo").trimmed();
                // A numbered check is printed again only on its own.
                if ((!ck.isEmpty() && (i > 0 || rows.size() > 1)) || (ck.isEmpty() && numbered))
                    throw Exception(QStringLiteral("All Selected Checks Must Have a Blank Check Number"));
                // Without a number checkNo stays 0. Payments 101 and 102 with blank numbers give
                // the list "101,102" and 0, while a single payment with check 1005 passes 1005 on.
                if (!ck.isEmpty()) {
                    numbered = true;
                    checkNo = CheckNumber(ck);
                }
                const int b = int(RowNumber("Bank_LinkNo"));
                // The first row sets the bank the others must match. A missing bank reads as 0 and
                // so matches only rows that have none either.
                if (i == 0)
                    bank = b;
                else if (b != bank)
                    throw Exception(QStringLiteral("Bank No must be the same for all payments"));
                payments << QString::number(RowNumber("PaymentNo"));
            }
        } catch (...) {
            // Puts the list back on its earlier record before the exception goes on to
            // ControlErrors::Run.
            QueryListView->SetCurrentRecNo(current);
            throw;
        }
        QueryListView->SetCurrentRecNo(current);
        if (PrintChecks)
            PrintChecks(payments.join(u','), bank, checkNo);
    });
}

void TFmPaymentQueryDlg::BtnPrintPaymentClick()
{
    ControlErrors::Run(this, [this] {
        // Starts empty and is filled by GetRecNoList; if it stays empty, no report is created.
        QVector<qint64> payments;
        GetRecNoList(true, payments);
        if (!payments.isEmpty() && PrintPayments)
            PrintPayments(payments);
    });
}

// Voids a payment and opens its contents in a new payment window to be applied again. The order
// matters: the data is loaded before the void, so a load that throws leaves the payment as it was,
// and the window is shown only after the void has succeeded.
void TFmPaymentQueryDlg::Reapply1Click()
{
    ControlErrors::Run(this, [this] {
        if (!FirstSelected())
            return;
        const qint64 no = RowNumber("PaymentNo");
        bool track = true;
        if (!TfmVoidPayDlg::ConfirmVoidPayment(no, QStringLiteral("Re-apply"), track, this, m_connection))
            return;
        // Held by a unique_ptr until the void is done. If the user declines or something throws,
        // the loaded window is destroyed without having been seen.
        std::unique_ptr<TfmPaymentDlg> dlg(new TfmPaymentDlg(this, false, m_connection));
        dlg->SetQueryFm(this);
        dlg->LoadPayment(-1, -1, no);
        if (!CheckAndVoid(no, track, m_connection, AskYesNo))
            return;
        RefreshSelectedRecords();
        // Called after the void, so the window works with the state in which the old payment no
        // longer counts.
        dlg->RefreshReapply();
        // From here the window deletes itself on closing, which is why release() can give up the
        // ownership in the next line.
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        dlg.release()->show();
    });
}

void TFmPaymentQueryDlg::QueryAllInvoices1Click()
{
    ControlErrors::Run(this, [this] {
        if (!FirstSelected())
            return;
        const qint64 no = RowNumber("PaymentNo");
        QVariantMap args{{QStringLiteral("Modal"), true},
                         {QStringLiteral("RunQuery"), true},
                         {QStringLiteral("TitleSuffix"), QStringLiteral(": All Invoices For Payment #%1").arg(no)}};
        // Payments of agents go under AgentPaymentNo. For the others the number is passed as
        // PaymentNo, together with the request for the advanced tab.
        if (RowText("ProfileType_LinkCode") == QLatin1String("A"))
            args.insert(QStringLiteral("AgentPaymentNo"), no);
        else {
            args.insert(QStringLiteral("PaymentNo"), no);
            args.insert(QStringLiteral("AdvancedTab"), true);
        }
        TShellActions::Run(QStringLiteral("TfmInvoiceQueryDlg"), this, args);
    });
}

void TFmPaymentQueryDlg::QueryAllPayables1Click()
{
    ControlErrors::Run(this, [this] {
        if (!FirstSelected())
            return;
        const qint64 no = RowNumber("PaymentNo");
        // The payable window is reached by its action name alone, without including its header.
        // The name must match the one it is registered under.
        TShellActions::Run(QStringLiteral("TFmPayableQueryDlg"), this,
                           {{QStringLiteral("Modal"), true},
                            {QStringLiteral("RunQuery"), true},
                            {QStringLiteral("PaymentNo"), no},
                            {QStringLiteral("TitleSuffix"), QStringLiteral(": All Payables For Payment #%1").arg(no)}});
    });
}

// Opens a second payment query on the deposit the selected payment belongs to. The deposit is
// itself looked up by payment number, and a payment without one opens nothing.
void TFmPaymentQueryDlg::ViewBankDeposit1Click()
{
    ControlErrors::Run(this, [this] {
        if (!FirstSelected())
            return;
        const qint64 deposit = RowNumber("Deposit_LinkNo");
        if (deposit <= 0)
            return;
        TFmPaymentQueryDlg dlg(nullptr, true, m_connection);
        dlg.Reset(true);
        // Set after Reset, which would clear it. PrepareQuery sends this number alone, so the
        // default types Received and Made don't keep the deposit out of the result.
        dlg.EditPaymentNumber->setText(QString::number(deposit));
        dlg.setWindowTitle(dlg.windowTitle() +
                           QStringLiteral(": Bank Deposit For Payment #%1").arg(RowNumber("PaymentNo")));
        // Run before exec, so the modal window opens with its result already in the list.
        dlg.BtnQueryClick();
        dlg.exec();
    });
}

// The query of the main window's "Payments" tab ("Parent": the page it fills), a
// window of its own, or a modal list asked for by another screen: "BookingNo" or
// "InvoiceNo" (with "AdvancedTab"), "TitleSuffix", "RunQuery", "PaymentNo".
VESKO_REGISTER_SHELL_ACTION(TFmPaymentQueryDlg, QStringLiteral("TFmPaymentQueryDlg"),
                            [](QWidget *Owner, const QVariantMap &Args) {
                                // A page given as Parent wins over Modal: the window then fills
                                // that page and is never modal.
                                auto *page =
                                    qobject_cast<QWidget *>(Args.value(QStringLiteral("Parent")).value<QObject *>());
                                const bool modal = !page && Args.value(QStringLiteral("Modal")).toBool();
                                auto *dlg = new TFmPaymentQueryDlg(page || modal ? nullptr : Owner, modal);
                                // Qt::Widget turns the dialog from a window of its own into an
                                // ordinary child that sits inside the page.
                                if (page)
                                    dlg->setParent(page, Qt::Widget);
                                // Must come before the arguments are applied, since it clears the
                                // booking and both record numbers.
                                dlg->Reset(true);
                                if (Args.contains(QStringLiteral("BookingNo")))
                                    dlg->BookingNo = Args.value(QStringLiteral("BookingNo")).toLongLong();
                                if (Args.contains(QStringLiteral("InvoiceNo")))
                                    dlg->EditInvoiceRecNo->setText(Args.value(QStringLiteral("InvoiceNo")).toString());
                                // If several numbers are passed, PrepareQuery uses the payment
                                // number first, then the invoice and last the booking.
                                if (Args.contains(QStringLiteral("PaymentNo")))
                                    dlg->EditPaymentNumber->setText(Args.value(QStringLiteral("PaymentNo")).toString());
                                if (Args.value(QStringLiteral("AdvancedTab")).toBool())
                                    dlg->PageControlCriteria->setCurrentWidget(dlg->PanelAdvanced);
                                // Comes last, when all criteria are in place, so that a query
                                // started on opening already uses them.
                                FinishQueryScreenOpening(dlg, Args, modal, page);
                            })

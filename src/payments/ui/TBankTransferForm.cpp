/*
 * Takes the entries for a transfer between two bank accounts and saves it as two payments, one out
 * and one in, each with a two-line journal entry against a common transfer account. Choosing a
 * bank fills in its G/L account and branch, and choosing a profile fills in the transfer account.
 * OK copies the controls into plain entries, has them checked, then writes within one transaction.
 * The handlers run inside ControlErrors::Run, so an exception ends the handler's work there.
 * FormShow sets the starting values and decides whether branches take part.
 */
#include "payments/ui/TBankTransferForm.h"

#include "controls/ControlErrors.h"
#include "controls/OkCancelRow.h"
#include "controls/SessionFormRoutines.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboGLBranch.h"
#include "controls/TShellActions.h"
#include "controls/TVKGLNoEdit.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/text/Misc.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TGlobalDefaults.h"
#include "payments/client/TDMLocalPayment.h"
#include "profiles/client/TDMLocalProfile.h"
#include "profiles/ui/TProfileForm1.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "setup/client/TDMLocalGLSetup.h"
#include "setup/client/TdmLocalGlobal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// Loading and saving the window settings both use this name, so a change to it would lose what
// users have stored.
const QString kRegistryName = QStringLiteral("BankTransfer");
constexpr int kPayTypeReceived = 1;
constexpr int kPayTypeMade = 2;
constexpr int kPayMethodEFT = 6;
constexpr int kJETypeJournalEntry = 1;
constexpr int kMultipleBalanceSheets = 3;
// The payment groups list holds the default groups of types 6 and 7.
constexpr int kPaymentGroupType = 6;
// The profile picker's kind index of "Other" profiles.
constexpr int kOtherProfiles = 4;

// Gives 0 when no bank is selected or the global data module does not exist;
// BankTransferEntries::Check refuses 0 as a missing account.
qint32 BankGLNo(qint64 BankNo)
{
    TdmLocalGlobal *global = TdmLocalGlobal::Instance();
    if (!global || BankNo < 0)
        return 0;
    return global->DMLocalGLSetup().GL_BankDefaults.value(qint32(BankNo)).GLNo;
}

// Decides both whether FormShow shows the branch lists and whether SaveTransfer writes branches,
// so that the two agree.
bool BranchesPerBalanceSheet()
{
    return TGlobalDefaults::Instance().AllowBranch == kMultipleBalanceSheets;
}
} // namespace

// Returns a reference to a static, so assigning to it replaces the picker for all forms, for
// instance with a function that returns a fixed number without a dialog. The default returns 0
// unless the query dialog sets a number.
TBankTransferForm::TProfileDialog &TBankTransferForm::SelectProfile()
{
    static TProfileDialog select = [](QWidget *, const QString &Name) {
        qint64 no = 0;
        TfmProfileQueryDlg::SelectProfile(kOtherProfiles, Name, no);
        return no;
    };
    return select;
}

// Replaceable in the same way as SelectProfile. ProfileCreateNew takes a result of 0 or less as no
// profile created.
TBankTransferForm::TProfileDialog &TBankTransferForm::CreateProfile()
{
    static TProfileDialog create = [](QWidget *Owner, const QString &Name) {
        return NewProfile(QStringLiteral("O"), Name, true, Owner);
    };
    return create;
}

// Only builds and connects the controls and creates the data modules; banks, accounts, date and
// branch visibility wait for FormShow.
TBankTransferForm::TBankTransferForm(QWidget *Owner, bool Modal, TDMAppServerClient *Connection)
    : TfmBaseKDVDlg(Owner, Modal)
{
    setObjectName(QStringLiteral("BankTransferForm"));
    setWindowTitle(QStringLiteral("Bank Transfer"));
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    // Column is the label's and the control takes the next one, so the pairs of a row start at 0
    // and 2. The label is returned because the branch labels have to be hidden along with their
    // lists.
    auto place = [&](const QString &Caption, QWidget *Control, int Row, int Column) {
        auto *label = new QLabel(Caption, this);
        label->setBuddy(Control);
        grid->addWidget(label, Row, Column);
        grid->addWidget(Control, Row, Column + 1);
        return label;
    };
    auto named = [](QWidget *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        return W;
    };

    EditAmount = new TDecimalEdit(this);
    named(EditAmount, "EditAmount");
    EditAmount->SetIsCurrency(true);
    EditAmount->SetDecimals(2);
    place(QStringLiteral("&Amount "), EditAmount, 0, 0);
    EditDate = new TDateEdit(this);
    named(EditDate, "EditDate");
    // A blank is let through here so that Check can refuse it with its own message.
    EditDate->SetAllowBlank(true);
    place(QStringLiteral("Transfer Date"), EditDate, 0, 2);

    ComboBoxFromBankNo = new TQLXComboBank(this);
    named(ComboBoxFromBankNo, "ComboBoxFromBankNo");
    place(QStringLiteral("From Bank Acct "), ComboBoxFromBankNo, 1, 0);
    ComboBoxToBankNo = new TQLXComboBank(this);
    named(ComboBoxToBankNo, "ComboBoxToBankNo");
    place(QStringLiteral("To Bank Acct "), ComboBoxToBankNo, 1, 2);

    EditFromGL = new TVKGLNoEdit(this);
    named(EditFromGL, "EditFromGL");
    EditFromGL->GLTypes = glDetail;
    EditFromGL->AllowBlank = false;
    place(QStringLiteral("From GL Acct "), EditFromGL, 2, 0);
    EditToGL = new TVKGLNoEdit(this);
    named(EditToGL, "EditToGL");
    EditToGL->GLTypes = glDetail;
    EditToGL->AllowBlank = false;
    place(QStringLiteral("To GL Acct "), EditToGL, 2, 2);

    EditFromGLBr = new TQLXComboGLBranch(this);
    named(EditFromGLBr, "EditFromGLBr");
    LabelFromGLBr = place(QStringLiteral("From GL Branch"), EditFromGLBr, 3, 0);
    EditToGLBr = new TQLXComboGLBranch(this);
    named(EditToGLBr, "EditToGLBr");
    LabelToGLBr = place(QStringLiteral("To GL Branch"), EditToGLBr, 3, 2);

    EditProfileName = new TVKProfileEdit(this);
    named(EditProfileName, "EditProfileName");
    EditProfileName->ProfileTypes = prOther;
    EditProfileName->AllowNew = true;
    NameButton = new QPushButton(QStringLiteral("Transfer Profile"), this);
    named(NameButton, "NameButton");
    grid->addWidget(NameButton, 4, 0);
    grid->addWidget(EditProfileName, 4, 1);
    EditProfileGL = new TVKGLNoEdit(this);
    named(EditProfileGL, "EditProfileGL");
    EditProfileGL->GLTypes = glDetail;
    // May stay blank until a profile brings an account or the user enters one; Check still refuses
    // the transfer without it.
    EditProfileGL->AllowBlank = true;
    place(QStringLiteral("Transfer GL Acct "), EditProfileGL, 4, 2);

    ComboBoxGroup = new QComboBox(this);
    named(ComboBoxGroup, "ComboBoxGroup");
    ComboBoxGroup->setEditable(true);
    place(QStringLiteral("Payment Group"), ComboBoxGroup, 5, 0);

    MemoRemark = new QPlainTextEdit(this);
    named(MemoRemark, "MemoRemark");
    MemoRemark->setTabChangesFocus(true);
    auto *remarkLabel = new QLabel(QStringLiteral("&Remark"), this);
    remarkLabel->setBuddy(MemoRemark);
    grid->addWidget(remarkLabel, 6, 0, Qt::AlignTop);
    grid->addWidget(MemoRemark, 6, 1, 1, 3);

    auto *bottom = new QHBoxLayout;
    CheckBoxContinue = new QCheckBox(QStringLiteral("&Continue entering bank transfers"), this);
    named(CheckBoxContinue, "CheckBoxContinue");
    bottom->addWidget(CheckBoxContinue);
    bottom->addStretch();
    TOkCancelRow row = TOkCancelRow::Make(this);
    BtnOK = row.Ok;
    BtnCancel = row.Cancel;
    bottom->addLayout(row.Row);
    BtnHelp = new QPushButton(QStringLiteral("Help"), this);
    named(BtnHelp, "BtnHelp");
    bottom->addWidget(BtnHelp);
    outer->addLayout(bottom);
    // The dialog is held at its layout's size hint: it shrinks when FormShow hides the branch row,
    // and the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnHelp, &QPushButton::clicked, this, [this] { SessionFormRoutines::ShowHelp(this); });
    connect(NameButton, &QPushButton::clicked, this, &TBankTransferForm::NameButtonClick);
    // This signal also fires when code sets the list, not just the user, which is why BankChanged
    // looks at m_showing.
    connect(ComboBoxFromBankNo, &QComboBox::currentIndexChanged, this, [this] { BankChanged(true); });
    connect(ComboBoxToBankNo, &QComboBox::currentIndexChanged, this, [this] { BankChanged(false); });
    connect(EditProfileName, &TVKBaseComboEdit::OnValueChanged, this, [this] { ProfileChanged(); });
    connect(EditProfileName, &TVKBaseComboEdit::OnCreateNew, this, [this] { ProfileCreateNew(); });

    DMPayment = TDMBaseLocalDatasnap::Create<TDMLocalPayment>(Connection);
    DMProfile = TDMBaseLocalDatasnap::Create<TDMLocalProfile>(Connection);
}

TBankTransferForm::~TBankTransferForm() = default;

void TBankTransferForm::FormShow()
{
    TfmBaseKDVDlg::FormShow();
    // Setting the bank lists below would call BankChanged while the form is half filled. The flag
    // is cleared after Run, outside the function passed to it, so that an error caught there does
    // not leave BankChanged switched off.
    m_showing = true;
    ControlErrors::Run(this, [this] {
        EditAmount->setFocus();
        const bool branches = BranchesPerBalanceSheet();
        // The lists are about to be hidden, so they are put at -1, the value for no branch chosen,
        // and must accept a blank for that.
        if (!branches) {
            for (TQLXComboGLBranch *list : {EditFromGLBr, EditToGLBr}) {
                list->SetAllowBlank(true);
                list->SetNumber(-1);
            }
        }
        for (QWidget *w : {static_cast<QWidget *>(EditFromGLBr), static_cast<QWidget *>(EditToGLBr),
                           static_cast<QWidget *>(LabelFromGLBr), static_cast<QWidget *>(LabelToGLBr)})
            w->setVisible(branches);
        ComboBoxFromBankNo->SetBankNo(SessionRoutines::GetDefaultBankNo(1));
        ComboBoxToBankNo->SetBankNo(SessionRoutines::GetDefaultBankNo(0));
        // BankChanged is switched off at this point, so the accounts, and the branches below, are
        // filled in directly. This needs the banks to be set first.
        EditFromGL->SetGLNo(BankGLNo(ComboBoxFromBankNo->BankNo()));
        EditToGL->SetGLNo(BankGLNo(ComboBoxToBankNo->BankNo()));
        if (branches) {
            EditFromGLBr->SetGLBranchNo(ComboBoxFromBankNo->GLBranchNo());
            EditToGLBr->SetGLBranchNo(ComboBoxToBankNo->GLBranchNo());
        }
        ComboBoxGroup->clear();
        ComboBoxGroup->addItems(TGlobalDefaults::Instance().GroupNames(kPaymentGroupType));
        // Filling an empty combo box selects its first item, so the selection is removed;
        // otherwise a transfer would be put in the first group without the user choosing it.
        ComboBoxGroup->setCurrentIndex(-1);
        ComboBoxGroup->setEditText(QString());
        EditAmount->SetValue(0);
        EditDate->SetValue(QDate::currentDate());
        // Comes after the banks are set, since the caption is made from the texts the two lists
        // show.
        SetCaptionFromAccounts();
        LoadWindowSizeFromRegistry(kRegistryName, CheckBoxContinue, false);
    });
    m_showing = false;
}

// The caption always names the two accounts as their lists show them.
void TBankTransferForm::SetWindowCaption(const QString &)
{
    // The tab divides the two arguments: "Operating" and "Payroll" give "Bank Transfer From
    // Operating To Payroll".
    TfmBaseKDVDlg::SetWindowCaption(Misc::FormatTabArgs(QStringLiteral("Bank Transfer From %1 To %2"),
                                                        ComboBoxFromBankNo->currentText() + QLatin1Char('\t') +
                                                            ComboBoxToBankNo->currentText()));
}

void TBankTransferForm::SetCaptionFromAccounts()
{
    // The text is empty because SetWindowCaption ignores its argument.
    SetWindowCaption(QString());
}

void TBankTransferForm::BankChanged(bool IsFrom)
{
    if (m_showing)
        return;
    ControlErrors::Run(this, [&] {
        TQLXComboBank *bank = IsFrom ? ComboBoxFromBankNo : ComboBoxToBankNo;
        const qint64 bankNo = bank->BankNo();
        // With no bank selected the account and branch keep their values, and only the caption
        // changes.
        if (bankNo >= 0) {
            (IsFrom ? EditFromGL : EditToGL)->SetGLNo(BankGLNo(bankNo));
            TQLXComboGLBranch *branch = IsFrom ? EditFromGLBr : EditToGLBr;
            // isHidden tells whether the list itself was hidden, whereas isVisible would also be
            // false while the window is not on screen. Entries uses the same test.
            if (!branch->isHidden())
                branch->SetGLBranchNo(bank->GLBranchNo());
        }
        SetCaptionFromAccounts();
    });
}

void TBankTransferForm::NameButtonClick()
{
    ControlErrors::Run(this, [this] {
        // 0 or less means that nothing was picked, and the profile already entered stays.
        const qint64 no = SelectProfile()(this, EditProfileName->text());
        if (no > 0)
            EditProfileName->SetProfileNo(no);
    });
}

void TBankTransferForm::ProfileCreateNew()
{
    ControlErrors::Run(this, [this] {
        const qint64 no = CreateProfile()(this, EditProfileName->text());
        if (no > 0)
            EditProfileName->SetProfileNo(no);
    });
}

void TBankTransferForm::ProfileChanged()
{
    // Without a profile there is no account to look up, and the transfer account is left alone.
    const qint64 no = EditProfileName->ProfileNo();
    if (no <= 0)
        return;
    ControlErrors::Run(this, [&] {
        // GetGLNumbers fills four values; only the first is used, as the transfer account.
        qint32 gl1 = 0, gl2 = 0, gl2Rate = 0, glBranch = -1;
        DMProfile->GetGLNumbers(no, gl1, gl2, gl2Rate, glBranch);
        // A profile without an account keeps the one already shown.
        if (gl1 != 0)
            EditProfileGL->SetGLNo(gl1);
    });
}

// Reads the controls anew at each call. Validate and SaveTransfer each take their own copy, so
// nothing may change the controls between the two, or what is saved is not what was checked.
TBankTransferEntries TBankTransferForm::Entries()
{
    TBankTransferEntries e;
    e.FromBankNo = ComboBoxFromBankNo->BankNo();
    e.ToBankNo = ComboBoxToBankNo->BankNo();
    e.FromCurrency = ComboBoxFromBankNo->CurrCode();
    e.ToCurrency = ComboBoxToBankNo->CurrCode();
    e.Amount = EditAmount->Value();
    e.Date = EditDate->Value();
    e.FromGLNo = EditFromGL->GLNo();
    e.ToGLNo = EditToGL->GLNo();
    e.GLBranchesShown = !EditFromGLBr->isHidden();
    e.FromGLBranchNo = EditFromGLBr->GLBranchNo();
    e.ToGLBranchNo = EditToGLBr->GLBranchNo();
    e.ProfileNo = EditProfileName->ProfileNo();
    e.TransferGLNo = EditProfileGL->GLNo();
    return e;
}

// There is no default case, so a compiler can warn when a field is added to the enum without a
// control here. The null at the end is reached only by a value outside the enum.
QWidget *TBankTransferForm::FieldControl(TBankTransferField Field) const
{
    switch (Field) {
    case TBankTransferField::FromBank: return ComboBoxFromBankNo;
    case TBankTransferField::Amount: return EditAmount;
    case TBankTransferField::Date: return EditDate;
    case TBankTransferField::ToGL: return EditToGL;
    case TBankTransferField::FromGL: return EditFromGL;
    case TBankTransferField::FromGLBranch: return EditFromGLBr;
    case TBankTransferField::ToGLBranch: return EditToGLBr;
    case TBankTransferField::Profile: return EditProfileName;
    case TBankTransferField::TransferGL: return EditProfileGL;
    }
    return nullptr;
}

// BtnOKClick does not look at the result, so a refusal holds back the save only through
// ValidateError leaving by an exception. It must not be made to return quietly without changing
// that caller.
bool TBankTransferForm::Validate()
{
    if (const std::optional<TBankTransferRefusal> refused = BankTransferEntries::Check(Entries()))
        ValidateError(refused->Message, FieldControl(refused->Field));
    return true;
}

// Expects entries that have passed Validate. For 100.00, Amount is 10000: the FROM bank gets a
// payment of -10000, with a debit of 10000 to the transfer account and a credit to the FROM
// account. The TO bank gets +10000, with a debit to the TO account and a credit to the transfer
// account. The transfer account is thus debited and credited by the same amount and ends at zero
// over the pair.
void TBankTransferForm::SaveTransfer()
{
    const TBankTransferEntries e = Entries();
    const bool byBranch = BranchesPerBalanceSheet();
    // Without separate balance sheets the lines carry -1, whatever the hidden lists hold.
    const qint32 fromBranch = byBranch ? qint32(e.FromGLBranchNo) : -1;
    const qint32 toBranch = byBranch ? qint32(e.ToGLBranchNo) : -1;
    const QString remark = MemoRemark->toPlainText();
    // Both payments carry the chosen group, so a search by group finds the pair.
    const QString group = ComboBoxGroup->currentText().trimmed();
    // Each payment names the other side of the transfer, so the outgoing one shows the TO account
    // and the incoming one the FROM account, followed by the user's remark.
    const QString outRemarks =
        QStringLiteral("Transfer To #") + ComboBoxToBankNo->currentText() + QLatin1Char(' ') + remark;
    const QString inRemarks =
        QStringLiteral("Transfer From #") + ComboBoxFromBankNo->currentText() + QLatin1Char(' ') + remark;

    // Stands before the try block, so a failure to start does not lead to a rollback.
    DMPayment->StartTransaction();
    try {
        const qint64 outNo = DMPayment->InsertPay(kPayTypeMade, -e.Amount, qint32(e.FromBankNo), e.Date, kPayMethodEFT,
                                                  e.ProfileNo, outRemarks, QString(), QString(), QStringLiteral("O"),
                                                  group, -1);
        // The journal entry takes the payment's number and its lines take the entry's, which fixes
        // the order: payment, entry, lines.
        qint64 je = DMPayment->InsertJE(kJETypeJournalEntry, e.Date, outRemarks, byBranch, outNo, 0);
        DMPayment->InsertJEDtl(je, qint32(e.TransferGLNo), fromBranch, e.Amount, 0);
        DMPayment->InsertJEDtl(je, qint32(e.FromGLNo), fromBranch, 0, e.Amount);

        const qint64 inNo = DMPayment->InsertPay(kPayTypeReceived, e.Amount, qint32(e.ToBankNo), e.Date, kPayMethodEFT,
                                                 e.ProfileNo, inRemarks, QString(), QString(), QStringLiteral("O"),
                                                 group, -1);
        // je is used again for the second entry, so the lines of the first must be written before
        // this and those of the second after it.
        je = DMPayment->InsertJE(kJETypeJournalEntry, e.Date, inRemarks, byBranch, inNo, 0);
        DMPayment->InsertJEDtl(je, qint32(e.ToGLNo), toBranch, e.Amount, 0);
        DMPayment->InsertJEDtl(je, qint32(e.TransferGLNo), toBranch, 0, e.Amount);

        DMPayment->CommitTransaction();
    } catch (...) {
        // A failed commit has rolled back already; anything before it has not.
        if (DMPayment->InTransaction())
            DMPayment->RollbackTransaction();
        // Passed on so that BtnOKClick does not go on to mark the transfer as saved.
        throw;
    }
}

// Returns true only when the transfer was written; after a refusal or an error the form stays open
// with its entries.
bool TBankTransferForm::BtnOKClick()
{
    bool saved = false;
    ControlErrors::Run(this, [&] {
        Validate();
        SaveTransfer();
        // Set before the window settings are stored, so a failure there does not make a committed
        // transfer look unsaved and invite a second one.
        saved = true;
        SaveWindowSizeToRegistry(kRegistryName, CheckBoxContinue);
    });
    if (!saved)
        return false;
    // Date, banks, accounts, branches and profile are kept for the next transfer; amount, group
    // and remark start over. The zero amount also means that pressing OK twice in a row is refused
    // by Check instead of saving the same transfer again.
    if (CheckBoxContinue->isChecked()) {
        EditAmount->SetValue(0);
        EditAmount->setFocus();
        ComboBoxGroup->setCurrentIndex(-1);
        ComboBoxGroup->setEditText(QString());
        MemoRemark->clear();
    } else {
        accept();
    }
    return true;
}

// Args: "Modal".
VESKO_REGISTER_SHELL_ACTION(TBankTransferForm, QStringLiteral("TBankTransferForm"),
                            [](QWidget *Owner, const QVariantMap &Args) {
                                // A missing "Modal" counts as false. The modal form can live on
                                // the stack because exec returns only once it is closed.
                                if (Args.value(QStringLiteral("Modal"), false).toBool()) {
                                    TBankTransferForm form(Owner, true);
                                    form.exec();
                                    return;
                                }
                                // show returns at once, so this form has to outlive the call and
                                // is created on the heap.
                                auto *form = new TBankTransferForm(Owner, false);
                                form->show();
                            })

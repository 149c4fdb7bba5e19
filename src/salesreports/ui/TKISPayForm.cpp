/*
 * Asks for a payroll file, profile type, bank and branch, and runs the payroll import with them.
 * FormShow fills in the remembered file name and the default bank; OkBtnClick validates, runs the
 * import and closes the window. Prompts and account checks reach the import through hooks from
 * PayrollPrompts, which point back at this window and its hidden account edit.
 */
#include "salesreports/ui/TKISPayForm.h"

#include "controls/ControlErrors.h"
#include "controls/TNumEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TShellActions.h"
#include "controls/TVKGLNoEdit.h"
#include "framework/client/SessionRoutines.h"
#include "payments/client/TDMLocalPayment.h"
#include "profiles/client/TDMLocalProfile.h"
#include "salesreports/client/PayrollRecords.h"
#include "salesreports/client/TKISPayrollImport.h"
#include "salesreports/ui/PayrollPrompts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// FormShow reads this per-user setting and OkBtnClick writes it, so both must use the same key.
const QString kFileSetting = QStringLiteral("KISPayrollFileSpec");
constexpr int kDisbursementBank = 1;
} // namespace

TKISPayForm::TKISPayForm(QWidget *Owner, TDMAppServerClient *Connection) : TfmBaseKDVDlg(Owner, true)
{
    setObjectName(QStringLiteral("KISPayForm"));
    setWindowTitle(QStringLiteral("AssetHR Payroll + Import"));
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    auto place = [&](const QString &Caption, QWidget *Control, int Row) {
        auto *label = new QLabel(Caption, this);
        label->setBuddy(Control);
        grid->addWidget(label, Row, 0);
        grid->addWidget(Control, Row, 1);
    };

    PayFileName = new QLineEdit(this);
    PayFileName->setObjectName(QStringLiteral("PayFileName"));
    BrowseBtn = new QPushButton(QStringLiteral("Browse"), this);
    BrowseBtn->setObjectName(QStringLiteral("BrowseBtn"));
    place(QStringLiteral("Payroll Filename"), PayFileName, 0);
    grid->addWidget(BrowseBtn, 0, 2);
    ProfileType = new QComboBox(this);
    ProfileType->setObjectName(QStringLiteral("ProfileType"));
    ProfileType->addItems({QStringLiteral("Agent"), QStringLiteral("Other")});
    place(QStringLiteral("Profile Type"), ProfileType, 1);
    BankNo = new TQLXComboBank(this);
    BankNo->setObjectName(QStringLiteral("BankNo"));
    place(QStringLiteral("Bank Account"), BankNo, 2);
    BranchNo = new TNumEdit(this);
    BranchNo->setObjectName(QStringLiteral("BranchNo"));
    // Blank has to stay possible, as a branch is demanded only when payroll is posted by branch.
    BranchNo->SetMax(999);
    BranchNo->SetAllowBlank(true);
    place(QStringLiteral("G/L Branch"), BranchNo, 3);
    // Never shown: it checks each line's account as the account lookups do.
    VKGLNoEdit1 = new TVKGLNoEdit(this);
    VKGLNoEdit1->setObjectName(QStringLiteral("VKGLNoEdit1"));
    VKGLNoEdit1->GLTypes = glDetail;
    VKGLNoEdit1->GLActiveOnly = true;
    VKGLNoEdit1->hide();

    // Comes after the file edit and Browse button are created, because it connects the two. It
    // also sets OkBtn, which is connected next.
    PayrollPrompts::AddButtons(this, outer, PayFileName, BrowseBtn, OkBtn, CancelBtn);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });

    PaymentJEDM = TDMBaseLocalDatasnap::Create<TDMLocalPayment>(Connection);
    ProfileDM = TDMBaseLocalDatasnap::Create<TDMLocalProfile>(Connection);
}

TKISPayForm::~TKISPayForm() = default;

void TKISPayForm::FormShow()
{
    TfmBaseKDVDlg::FormShow();
    // An error while reading the settings is handled here and ends the remaining steps, but not
    // the window.
    ControlErrors::Run(this, [this] {
        PayFileName->setText(SessionRoutines::GetPerUserRegString(kFileSetting));
        ProfileType->setCurrentIndex(0);
        BankNo->SetBankNo(SessionRoutines::GetDefaultBankNo(kDisbursementBank));
    });
}

void TKISPayForm::BrowseBtnClick()
{
    PayrollPrompts::Browse(this, PayFileName);
}

// The result is true whenever it returns; a failed check leaves through ValidateError, and
// OkBtnClick notices it by ControlErrors::Run returning false.
bool TKISPayForm::Validate()
{
    if (PayFileName->text().trimmed().isEmpty())
        ValidateError(QStringLiteral("Payroll Filename Must Be Specified"), PayFileName);
    if (BranchNo->GetIsBlank() && PayrollRecords::PostedByBranch())
        ValidateError(QStringLiteral("G/L Branch Must Be Specified"), BranchNo);
    return true;
}

bool TKISPayForm::OkBtnClick()
{
    if (!ControlErrors::Run(this, [this] { Validate(); }))
        return false;
    // Trimmed as in Validate, so the name that was checked is the name that is opened and
    // remembered.
    const QString fileName = PayFileName->text().trimmed();
    // A blank branch becomes -1, which keeps it apart from a typed 0.
    const qint32 branch = BranchNo->GetIsBlank() ? -1 : qint32(BranchNo->Value());
    // The import lives only within this call, so the data modules and the hooks' pointers to this
    // window stay valid throughout.
    TKISPayrollImport import(*PaymentJEDM, *ProfileDM, PayrollPrompts::HooksFor(this, VKGLNoEdit1));
    ControlErrors::Run(this, [&] {
        // Index 1, "Other", is passed as O; any other index as A. The order of the items added in
        // the constructor therefore matters.
        const int saved = import.Run(fileName, ProfileType->currentIndex() == 1 ? QStringLiteral("O") : QStringLiteral("A"),
                                     qint32(BankNo->BankNo()), branch);
        // The file name is remembered only if the run saved something: 3 saved entries store it, 0
        // leave the earlier name in place.
        if (saved > 0)
            SessionRoutines::SetPerUserRegString(kFileSetting, fileName);
    });
    accept();
    return true;
}

// The form lives on the stack and exec blocks until it is closed, so it is destroyed when the
// action ends. The action's arguments are not used.
VESKO_REGISTER_SHELL_ACTION(TKISPayForm, QStringLiteral("TKISPayForm"), [](QWidget *Owner, const QVariantMap &) {
    TKISPayForm form(Owner);
    form.exec();
})

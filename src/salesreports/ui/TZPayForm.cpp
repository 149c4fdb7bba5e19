/*
 * Shows a dialog that gathers a payroll file name, profile type, bank, branch and G/L accounts,
 * and hands them to TZPayrollImport. FormShow fills the controls from stored settings when
 * TZPaySettings::FileToRead() gives a name; OkBtnClick validates, collects the controls through
 * Settings(), runs the import and then saves the same values for the next opening. Settings() and
 * ShowSettings() mirror each other, so an account added to one has to be added to the other. The
 * payment and profile modules are created in the constructor and reused when OK is pressed again.
 */
#include "salesreports/ui/TZPayForm.h"

#include "controls/ControlErrors.h"
#include "controls/TNumEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TShellActions.h"
#include "controls/TVKGLNoEdit.h"
#include "framework/client/SessionRoutines.h"
#include "payments/client/TDMLocalPayment.h"
#include "profiles/client/TDMLocalProfile.h"
#include "salesreports/client/TZPayrollImport.h"
#include "salesreports/ui/PayrollPrompts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
constexpr int kDisbursementBank = 1;

// An account set by number without a lookup failing the window: one the
// ledger no longer has shows empty and must be chosen again.
void ShowAccount(TVKGLNoEdit *Edit, qint32 GLNo)
{
    try {
        Edit->SetGLNo(GLNo);
    } catch (const std::exception &) {
        Edit->SetGLNo(0);
    }
}
} // namespace

TZPayForm::TZPayForm(QWidget *Owner, TDMAppServerClient *Connection) : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("ZPayForm"));
    setWindowTitle(QStringLiteral("Z-Pay Payroll Import"));
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    int row = 0;
    auto place = [&](const QString &Caption, QWidget *Control, const char *Name) {
        Control->setObjectName(QString::fromLatin1(Name));
        auto *label = new QLabel(Caption, this);
        label->setBuddy(Control);
        grid->addWidget(label, row / 2, (row % 2) * 3);
        grid->addWidget(Control, row / 2, (row % 2) * 3 + 1);
        ++row;
    };
    // Account edits differ just in caption and object name; the lambda gives them the same limits,
    // detail accounts that are active.
    auto account = [&](const QString &Caption, const char *Name) {
        auto *edit = new TVKGLNoEdit(this);
        edit->GLTypes = glDetail;
        edit->GLActiveOnly = true;
        place(Caption, edit, Name);
        return edit;
    };

    PayFileName = new QLineEdit(this);
    place(QStringLiteral("Payroll Filename"), PayFileName, "PayFileName");
    BrowseBtn = new QPushButton(QStringLiteral("Browse"), this);
    BrowseBtn->setObjectName(QStringLiteral("BrowseBtn"));
    // Column 2 is the one that place() leaves free between the two pairs of a line.
    grid->addWidget(BrowseBtn, 0, 2);
    // Skips pair 1, so the file name and its button have the first line to themselves and Profile
    // Type starts the second.
    ++row;
    ProfileType = new QComboBox(this);
    ProfileType->addItems({QStringLiteral("Agent"), QStringLiteral("Other")});
    place(QStringLiteral("Profile Type"), ProfileType, "ProfileType");
    BankNo = new TQLXComboBank(this);
    place(QStringLiteral("Bank Account"), BankNo, "BankNo");
    BranchNo = new TNumEdit(this);
    BranchNo->SetMax(999);
    // A blank branch is a valid choice; Settings() turns it into -1.
    BranchNo->SetAllowBlank(true);
    place(QStringLiteral("G/L Branch"), BranchNo, "BranchNo");
    BankGL = account(QStringLiteral("Bank G/L"), "BankGL");
    static const char *const compNames[] = {"Comp1GL", "Comp2GL", "Comp3GL", "Comp4GL"};
    for (int i = 0; i < 4; ++i)
        CompGL[i] = account(QStringLiteral("Compensation %1 G/L").arg(i + 1), compNames[i]);
    FedTaxGL = account(QStringLiteral("Fed Tax G/L"), "FedTaxGL");
    StateTaxGL = account(QStringLiteral("State Tax G/L"), "StateTaxGL");
    FicaGL = account(QStringLiteral("FICA G/L"), "FicaGL");
    MedicareGL = account(QStringLiteral("Medicare G/L"), "MedicareGL");
    LocalTaxGL = account(QStringLiteral("Local Tax G/L"), "LocalTaxGL");
    SDITaxGL = account(QStringLiteral("SDI Tax G/L"), "SDITaxGL");
    static const char *const dedNames[] = {"MisDed1GL", "MisDed2GL", "MisDed3GL",
                                           "MisDed4GL", "MisDed5GL", "MisDed6GL"};
    for (int i = 0; i < 6; ++i)
        MisDedGL[i] = account(QStringLiteral("Misc Deduct %1 G/L").arg(i + 1), dedNames[i]);
    EmpFicaGL = account(QStringLiteral("Employer FICA G/L"), "EmpFicaGL");
    EmpMedicareGL = account(QStringLiteral("Employer Medicare G/L"), "EmpMedicareGL");

    // OkBtn is null until this call sets it, so the connect below has to come after.
    PayrollPrompts::AddButtons(this, outer, PayFileName, BrowseBtn, OkBtn, CancelBtn);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });

    PayJEMod = TDMBaseLocalDatasnap::Create<TDMLocalPayment>(Connection);
    ProfileDM = TDMBaseLocalDatasnap::Create<TDMLocalProfile>(Connection);
}

TZPayForm::~TZPayForm() = default;

void TZPayForm::FormShow()
{
    TfmBaseDlg::FormShow();
    ControlErrors::Run(this, [this] {
        ProfileType->setCurrentIndex(0);
        // The default bank goes in first; ShowSettings replaces it when the stored bank number is
        // above zero.
        BankNo->SetBankNo(SessionRoutines::GetDefaultBankNo(kDisbursementBank));
        if (!TZPaySettings::FileToRead().isEmpty())
            ShowSettings(TZPaySettings::Load());
    });
}

// Puts stored values into the controls. Accounts go through ShowAccount, so one number that fails
// its lookup does not stop the remaining ones from being shown.
void TZPayForm::ShowSettings(const TZPaySettings &S)
{
    PayFileName->setText(S.FileName);
    ProfileType->setCurrentIndex(S.ProfileType);
    if (S.BankNo > 0)
        BankNo->SetBankNo(S.BankNo);
    // A negative branch stands for blank, the counterpart of the -1 written by Settings(); branch
    // 0 is shown as a number.
    if (S.Branch < 0)
        BranchNo->SetIsBlank(true);
    else
        BranchNo->SetValue(S.Branch);
    ShowAccount(BankGL, S.BankGL);
    for (int i = 0; i < 4; ++i)
        ShowAccount(CompGL[i], S.CompGL[size_t(i)]);
    ShowAccount(FedTaxGL, S.FedTaxGL);
    ShowAccount(StateTaxGL, S.StateTaxGL);
    ShowAccount(FicaGL, S.FicaGL);
    ShowAccount(MedicareGL, S.MedicareGL);
    ShowAccount(LocalTaxGL, S.LocalTaxGL);
    ShowAccount(SDITaxGL, S.SDITaxGL);
    for (int i = 0; i < 6; ++i)
        ShowAccount(MisDedGL[i], S.MisDedGL[size_t(i)]);
    ShowAccount(EmpFicaGL, S.EmpFicaGL);
    ShowAccount(EmpMedicareGL, S.EmpMedicareGL);
}

TZPaySettings TZPayForm::Settings()
{
    TZPaySettings s;
    s.FileName = PayFileName->text().trimmed();
    // An index other than 1 becomes 0, which includes the -1 a combo box reports when nothing is
    // selected.
    s.ProfileType = ProfileType->currentIndex() == 1 ? 1 : 0;
    s.BankNo = int(BankNo->BankNo());
    s.Branch = BranchNo->GetIsBlank() ? -1 : qint32(BranchNo->Value());
    s.BankGL = qint32(BankGL->GLNo());
    for (int i = 0; i < 4; ++i)
        s.CompGL[size_t(i)] = qint32(CompGL[i]->GLNo());
    s.FedTaxGL = qint32(FedTaxGL->GLNo());
    s.StateTaxGL = qint32(StateTaxGL->GLNo());
    s.FicaGL = qint32(FicaGL->GLNo());
    s.MedicareGL = qint32(MedicareGL->GLNo());
    s.LocalTaxGL = qint32(LocalTaxGL->GLNo());
    s.SDITaxGL = qint32(SDITaxGL->GLNo());
    for (int i = 0; i < 6; ++i)
        s.MisDedGL[size_t(i)] = qint32(MisDedGL[i]->GLNo());
    s.EmpFicaGL = qint32(EmpFicaGL->GLNo());
    s.EmpMedicareGL = qint32(EmpMedicareGL->GLNo());
    return s;
}

void TZPayForm::BrowseBtnClick()
{
    PayrollPrompts::Browse(this, PayFileName);
}

// OkBtnClick ignores the return value, so a refusal has to stop the import by an exception out of
// ValidateError. Accounts are checked before the file name, and the error points at BankGL
// whichever account is missing.
bool TZPayForm::Validate()
{
    if (!Settings().AccountsComplete())
        ValidateError(QStringLiteral("All G/L Accounts Must Be Specified"), BankGL);
    if (PayFileName->text().trimmed().isEmpty())
        ValidateError(QStringLiteral("Payroll Filename Must Be Specified"), PayFileName);
    return true;
}

bool TZPayForm::OkBtnClick()
{
    bool done = false;
    ControlErrors::Run(this, [&] {
        Validate();
        // One snapshot feeds both the import and Save(), so what is remembered is what was
        // imported.
        const TZPaySettings s = Settings();
        TZPayrollImport import(*PayJEMod, *ProfileDM, PayrollPrompts::HooksFor(this, nullptr));
        import.Run(s.FileName, s.ProfileType == 1 ? QStringLiteral("O") : QStringLiteral("A"), qint32(s.BankNo),
                   s.Branch, s);
        // The settings keep the last import's choices.
        s.Save();
        // Set as the last step: an exception from validation, the import or Save() leaves it
        // false, and the dialog stays open.
        done = true;
    });
    if (done)
        accept();
    return done;
}

VESKO_REGISTER_SHELL_ACTION(TZPayForm, QStringLiteral("TZPayForm"), [](QWidget *Owner, const QVariantMap &) {
    TZPayForm form(Owner);
    form.exec();
})

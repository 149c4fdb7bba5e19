/*
 * Edits the ledger accounts on three tabs and saves them in one go. The constructor builds the
 * controls and fetches the datasets; FormShow then decides from the country version and branch
 * setting which accounts are visible, binds the two frames and loads the "Others" edits. Ok and
 * Print both first move pending frame changes and the "Others" edits into the client datasets, but
 * only Ok sends them on with ApplyUpdates. Loading and saving skip the same hidden tax accounts,
 * so their stored values stay as they are.
 */
#include "setup/ui/TfmGLSetupDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TShellActions.h"
#include "controls/TVKGLNoEdit.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/dialogs/TReportSessionValues.h"
#include "reporting/preview/TfmRPPPreviewMultiPDF.h"
#include "setup/client/TDMLocalGLSetup.h"
#include "setup/client/TdmLocalGlobal.h"
#include "setup/reports/TrmGLSetup.h"
#include "setup/ui/GLSetupAccountPairs.h"
#include "setup/ui/TfmGLSetupByBankFrame.h"
#include "setup/ui/TfmGLSetupByTTFrame.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{
// Edit is the object name of the account's edit, and its label's name is "Label" plus that. Label
// is the caption, in which a part such as %STRARC% is replaced by the translation manager.
struct TMiscAccount
{
    const char *Edit;
    const char *Label;
};
// By setup number - 1.
const TMiscAccount kMisc[TfmGLSetupDlg::MiscCount] = {
    {"ClientBalances", "Client Balances"},
    {"VendorBalances", "Vendor Balances"},
    {"ARCBalances", "%STRARC% Balances"},
    {"RetainedEarnings", "Retained Earnings"},
    {"OperatingPayable", "Operating Payable"},
    {"CCMerchantRec", "CC Merchant Receivables"},
    {"ARCAdjustments", "%STRARC% Adjustments"},
    {"GSTPayable", "%STRGSTVAT% Payable"},
    {"QSTPayable", "QST Payable"},
    {"VATReceivable", "%STRGSTVAT% Receivable"},
    {"CCMerchantFee", "CC Merchant Fee"},
    {"CCMerchantDiscount", "CC Merchant Discount"},
    {"SupplierCCReceivable", "Supplier CC  Receivable"},
    {"TransferGLNo", "Inter-Branch Transfer"},
};
// These are setup numbers, one higher than the index in kMisc: GSTPayable is number 8 and sits at
// kMisc[7]. Inserting an entry in the middle of the table would shift the numbers and break the
// match with the SetupNumber field.
constexpr int kGSTPayable = 8, kQSTPayable = 9, kVATReceivable = 10, kTransfer = 14;
} // namespace

TfmGLSetupDlg::TfmGLSetupDlg(QWidget *Owner, TDMAppServerClient *Connection) : TfmBaseKDVDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmGLSetupDlg"));
    setWindowTitle(QStringLiteral("G/L Accounts Setup"));
    auto *outer = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    outer->addWidget(PageControl, 1);
    GLSetupByTTFrame = new TfmGLSetupByTTFrame(PageControl);
    PageControl->addTab(GLSetupByTTFrame, QStringLiteral("Travel Types"));
    GLSetupByBankFrame = new TfmGLSetupByBankFrame(PageControl);
    PageControl->addTab(GLSetupByBankFrame, QStringLiteral("Bank Accounts"));
    auto *others = new QWidget(PageControl);
    others->setObjectName(QStringLiteral("TabOthers"));
    auto *grid = new QGridLayout(others);
    // Runs over setup numbers, not table indexes, so the arrays are filled from 1 on. Two accounts
    // share a line: number 14 goes to grid row 6, columns 2 and 3.
    for (int no = 1; no <= MiscCount; ++no) {
        const TMiscAccount &m = kMisc[no - 1];
        auto *edit = new TVKGLNoEdit(others);
        edit->setObjectName(QString::fromLatin1(m.Edit));
        GLSetupAccountPairs::Configure(*edit);
        auto *label = new QLabel(Translate::TranslationManager().StrSubstitute(QString::fromLatin1(m.Label)), others);
        label->setObjectName(QStringLiteral("Label") + QString::fromLatin1(m.Edit));
        grid->addWidget(label, (no - 1) / 2, ((no - 1) % 2) * 2);
        grid->addWidget(edit, (no - 1) / 2, ((no - 1) % 2) * 2 + 1);
        MiscEdits[size_t(no)] = edit;
        MiscLabels[size_t(no)] = label;
    }
    PageControl->addTab(others, QStringLiteral("Others"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto button = [&](const char *Name, const char *Caption) {
        auto *b = new QPushButton(QString::fromLatin1(Caption), this);
        b->setObjectName(QString::fromLatin1(Name));
        buttons->addWidget(b);
        return b;
    };
    Button1 = button("Button1", "Ok");
    Button2 = button("Button2", "Cancel");
    BtnPrint = button("BtnPrint", "Print");
    outer->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &TfmGLSetupDlg::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnPrint, &QPushButton::clicked, this, &TfmGLSetupDlg::BtnPrintClick);

    PreviewReport = [this](const QString &File, const QString &Title) {
        TfmRPPPreviewMultiPDF preview(this, true);
        preview.AddReport(File, QString(), Title, QString(), QString(), QString(), QString());
        preview.ShowReportModal();
    };

    // Only fetches the data. The frames get their datasets in FormShow, once it is known whether
    // the VAT accounts are shown.
    DMGLSetup = TDMBaseLocalDatasnap::Create<TDMLocalGLSetup>(Connection);
    DMGLSetup->RefreshGLSetupCDS();
}

// DMGLSetup is a member and is destroyed right after this body, whereas the frames are child
// widgets that live until the QWidget base is destroyed. Without the two calls they would hold
// pointers to datasets already gone.
TfmGLSetupDlg::~TfmGLSetupDlg()
{
    // The frames' lists let go of the datasets before the module goes.
    GLSetupByTTFrame->SetDataset(nullptr);
    GLSetupByBankFrame->SetDataset(nullptr);
}

// && binds tighter than ||, so this is true for 4, 6, 7 and 8, and false for 5.
bool TfmGLSetupDlg::TravelTypeVATShown(int CountryVersionNo)
{
    return CountryVersionNo == 4 || CountryVersionNo >= 6 && CountryVersionNo <= 8;
}

// Version 2 shows both GST and QST payable, version 3 shows GST payable without QST, and version 1
// shows neither. The transfer account depends on the branch setting alone. A number outside 1 to
// 14 is not shown.
bool TfmGLSetupDlg::MiscShown(int SetupNumber, int CountryVersionNo, int AllowBranch)
{
    switch (SetupNumber) {
    case kGSTPayable:
    case kVATReceivable:
        return CountryVersionNo >= 2 && CountryVersionNo <= 8;
    case kQSTPayable:
        return CountryVersionNo == 2;
    case kTransfer:
        return AllowBranch == 3;
    default:
        return SetupNumber >= 1 && SetupNumber <= MiscCount;
    }
}

void TfmGLSetupDlg::FormShow()
{
    TfmBaseKDVDlg::FormShow();
    m_countryVersionNo = TSessionValues::Current().CountryVersionNo;
    const int allowBranch = TGlobalDefaults::Instance().AllowBranch;
    const bool vat = TravelTypeVATShown(m_countryVersionNo);
    // Has to come before SetDataset below, so that a row shown from then on also loads its VAT
    // accounts when they are in use.
    GLSetupByTTFrame->SetVATShown(vat);
    for (int no = 1; no <= MiscCount; ++no) {
        const bool shown = MiscShown(no, m_countryVersionNo, allowBranch);
        MiscEdits[size_t(no)]->setVisible(shown);
        MiscLabels[size_t(no)]->setVisible(shown);
    }

    GLSetupByTTFrame->SetDataset(&DMGLSetup->GLSetupByTTCDS());
    GLSetupByBankFrame->SetDataset(&DMGLSetup->GLSetupByBankCDS());

    TClientDataSet &misc = DMGLSetup->GLSetupMiscCDS();
    for (misc.First(); !misc.Eof(); misc.Next()) {
        const int no = misc.FieldByName(QStringLiteral("SetupNumber"))->AsInteger();
        // A row with an unknown number is passed over, as it would index outside MiscEdits.
        if (no < 1 || no > MiscCount)
            continue;
        // Only the tax accounts are left out. A hidden transfer account is still loaded, because
        // SaveOthers writes it back whether it is visible or not.
        if ((no == kGSTPayable || no == kQSTPayable || no == kVATReceivable) &&
            !MiscShown(no, m_countryVersionNo, allowBranch))
            continue;
        TField *glNo = misc.FieldByName(QStringLiteral("GL_LinkNo"));
        // A null link is loaded as account 0.
        ControlErrors::Run(this, [&] { MiscEdits[size_t(no)]->SetGLNo(glNo->IsNull() ? 0 : glNo->AsInteger()); });
    }
    misc.First();

    if (!vat) {
        TCDSListView &list = *GLSetupByTTFrame->AddModifyListView;
        // Drops columns 5 and 6, the two VAT columns of the travel type list.
        list.ShowColumns({0, 1, 2, 3, 4});
        // New columns drop the selection: the first row again, as bound.
        if (list.ItemCount() > 0)
            list.SelectRow(0);
    }
}

// Relies on FormShow having filled the edits, since it overwrites each row it does not skip with
// what they hold. The account's name and the label's caption are stored next to the number, the
// caption with its placeholders already replaced.
void TfmGLSetupDlg::SaveOthers()
{
    const int allowBranch = TGlobalDefaults::Instance().AllowBranch;
    TClientDataSet &misc = DMGLSetup->GLSetupMiscCDS();
    for (misc.First(); !misc.Eof(); misc.Next()) {
        const int no = misc.FieldByName(QStringLiteral("SetupNumber"))->AsInteger();
        if (no < 1 || no > MiscCount)
            continue;
        // Hidden tax accounts were never loaded; the transfer account was, so
        // it keeps its value while hidden.
        if ((no == kGSTPayable || no == kQSTPayable || no == kVATReceivable) &&
            !MiscShown(no, m_countryVersionNo, allowBranch))
            continue;
        misc.Edit();
        misc.FieldByName(QStringLiteral("GL_LinkNo"))->SetAsInteger(int(MiscEdits[size_t(no)]->GLNo()));
        misc.FieldByName(QStringLiteral("GLName"))->SetAsString(MiscEdits[size_t(no)]->GLName());
        misc.FieldByName(QStringLiteral("SetupName"))->SetAsString(MiscLabels[size_t(no)]->text());
        misc.Post();
    }
    misc.First();
}

// The order matters: row changes and "Others" edits must be in the datasets before ApplyUpdates
// sends them, and the global setup is refreshed only after that, so it reads the saved accounts.
// If a step raises, the later ones are skipped and the dialog stays open.
void TfmGLSetupDlg::Button1Click()
{
    const bool saved = ControlErrors::Run(this, [this] {
        // A change not yet put in its row with Update is saved with the rest.
        GLSetupByTTFrame->SavePending();
        GLSetupByBankFrame->SavePending();
        SaveOthers();
        DMGLSetup->ApplyUpdates(QStringLiteral("G/L Setup"));
        if (TdmLocalGlobal *global = TdmLocalGlobal::Instance())
            global->RefreshGLSetup();
    });
    if (saved)
        accept();
}

// Collects the edits just as Ok does, so the printout matches the screen, but leaves out
// ApplyUpdates. An account that cannot be used stops the printing before the report is made.
void TfmGLSetupDlg::BtnPrintClick()
{
    ControlErrors::Run(this, [this] {
        GLSetupByTTFrame->SavePending();
        GLSetupByBankFrame->SavePending();
        SaveOthers();
        TrmGLSetup report;
        report.ReportTitle = QStringLiteral("G/L Setup");
        report.HeaderFooterNo = 0;
        report.HeaderFooterType = 0;
        TReportSessionValues &s = TReportSessionValues::Current();
        if (s.LoadHeaderFooter)
            s.LoadHeaderFooter(report, 0, 0);
        s.FillReportFields(report);
        // The report only borrows the data module; the dialog goes on owning it.
        report.DMLocalGLSetup = DMGLSetup.get();
        report.GenerateReport();
        PreviewReport(report.ReportFileName(), report.ReportTitle);
    });
}

// Lets the shell open the dialog by name. It runs modally on the default connection and ignores
// the parameters passed in.
VESKO_REGISTER_SHELL_ACTION(TfmGLSetupDlg, QStringLiteral("TfmGLSetupDlg"), [](QWidget *Owner, const QVariantMap &) {
    TfmGLSetupDlg dlg(Owner);
    dlg.exec();
})

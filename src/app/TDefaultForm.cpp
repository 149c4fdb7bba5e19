/*
 * Builds and runs the modal dialog that edits the program-wide defaults, driven by one table that
 * gives each setting its number, control kind, caption and page. Construction creates a control
 * per table row. DefaultSetting must then be called before the dialog is shown: it checks
 * permission, fills the controls from stored rows and clears the change flags. OK walks the same
 * table in the other direction, hands the values to the settings module, saves, and then updates
 * the running program's own copies. The setting number ties table, controls and stored rows
 * together, and the change flags decide whether OK writes and whether cancelling asks first.
 */
#include "app/TDefaultForm.h"

#include "app/DefaultFormValues.h"
#include "app/ReportSessionSetup.h"
#include "app/TAutoUpdates.h"
#include "app/TDataModule1.h"
#include "app/TSessionVariables.h"
#include "app/TfmEnableMBSDlg.h"
#include "controls/ControlErrors.h"
#include "controls/SessionFormRoutines.h"
#include "controls/TDecimalEdit.h"
#include "controls/TNumEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TQLXComboGLBranch.h"
#include "controls/TShellActions.h"
#include "database/login/SystemAccessCodes.h"
#include "foundation/text/MiscNumbers.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "platform/Exception.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{
constexpr int kAppType = 1;

// The kind picks the widget in BuildControls, the reading conversion in DefaultSetting and the
// writing conversion in SaveSettings. A new kind needs a case in all three switches, and the last
// two must mirror each other or a value changes just by being loaded and saved.
enum TKind
{
    kText,
    kUpperText, // trimmed and upper case
    kYN,
    kFixed,  // a decimal edit stored as its scaled integer
    kAmount, // cents
    kNumber,
    kBlankNumber, // blank below 1, stored 0
    // Stores the zero-based position of the chosen item, so the order of Items is part of the
    // stored data.
    kIndex,
    // Stores the entry of Codes that has the same position as the chosen item, so the captions can
    // change without touching stored rows.
    kCodes,
    kBank,
    kBranch,
    kGLBranch,
    kStmtHdr, // checked "0", unchecked "1"
    kFlag1,   // checked "1", unchecked empty
    // Stores the number of the chosen entry, or an empty string for "None".
    kUDID,
};

// The values serve as indexes into both the tab control and the list of form layouts, so their
// order must match the pages array in BuildControls. Inserting a page means changing both places.
enum TPage
{
    pGeneral,
    pPrompt,
    pTax,
    pRemarks,
    pInterface,
    pFinancial,
    pPaymentImport,
    pUserLogin,
    pAutoUpdates,
};

// One row of the settings table. It is filled by position, both in the helper functions below and
// directly in the table, so moving or inserting a field shifts the meaning of those initialisers.
struct TSettingDef
{
    // Key of the stored row and of the control and label maps. It must be unique, because a second
    // row with the same number would replace the first one's control.
    int No;
    // Stored along with the value, and also used as the object name of the control.
    const char *Name;
    TKind Kind;
    // May hold %...% tokens, which Caption() replaces before the text is shown.
    const char *Caption;
    TPage Page;
    // Turned into the last argument of SetGlobalSetting when the row is stored: 1 when true, -1
    // when false.
    bool AppType1 = false;
    const char *Missing = ""; // what a missing row reads as, in stored form
    QStringList Items = {};
    // Runs parallel to Items for kCodes and must have the same length, since SaveSettings indexes
    // it with the combo's position.
    QStringList Codes = {};
    // Read for kFixed alone; kAmount uses two decimals whatever is set here.
    int Decimals = 0;
    // Min and Max are applied to the kNumber and kBlankNumber edits; the other kinds ignore them.
    qint64 Min = 0;
    qint64 Max = 0;
    // Applied to text edits when above 0; with 0 the edit keeps Qt's own default limit.
    int MaxLength = 0;
};

// Shared by the settings on duplicates and paired by position with kDupeCodes: choosing "Prompt",
// position 2, stores "P".
const QStringList kDupeItems{QStringLiteral("Always"), QStringLiteral("Never"), QStringLiteral("Prompt")};
const QStringList kDupeCodes{QStringLiteral("Y"), QStringLiteral("N"), QStringLiteral("P")};

// A missing row reads as unticked unless the caller passes "Y", as ValidateCCMerch does.
TSettingDef YN(int No, const char *Name, const char *Caption, TPage Page, bool App1 = false, const char *Missing = "N")
{
    return {No, Name, kYN, Caption, Page, App1, Missing};
}

// Decimals reaches the edit control alone. ReadScaled and StoreScaled are not told about it, so
// the edit has to agree with them on what the scaled integer means.
TSettingDef Fixed(int No, const char *Name, const char *Caption, TPage Page, int Decimals)
{
    TSettingDef d{No, Name, kFixed, Caption, Page};
    d.Decimals = Decimals;
    return d;
}

TSettingDef Number(int No, const char *Name, const char *Caption, TPage Page, qint64 Min, qint64 Max)
{
    TSettingDef d{No, Name, kNumber, Caption, Page};
    d.Min = Min;
    d.Max = Max;
    return d;
}

TSettingDef Text(int No, const char *Name, const char *Caption, TPage Page, int MaxLength, const char *Missing = "")
{
    TSettingDef d{No, Name, kText, Caption, Page, false, Missing};
    d.MaxLength = MaxLength;
    return d;
}

// Missing is "0", so a setting without a row shows its first item. Because the position is what
// gets stored, new items belong at the end: in AllowBranch a stored "2" means "STP", and an item
// inserted before it would give existing rows another meaning.
TSettingDef Choice(int No, const char *Name, const char *Caption, TPage Page, QStringList Items, bool App1 = false)
{
    TSettingDef d{No, Name, kIndex, Caption, Page, App1, "0"};
    d.Items = std::move(Items);
    return d;
}

// The caller has to pass Items and Codes in the same order. Missing should be one of the codes if
// a missing or unknown row is to show a choice; an empty Missing that matches no code leaves the
// combo without one.
TSettingDef Codes(int No, const char *Name, const char *Caption, TPage Page, QStringList Items, QStringList Codes,
                  const char *Missing, bool App1 = false)
{
    TSettingDef d{No, Name, kCodes, Caption, Page, App1, Missing};
    d.Items = std::move(Items);
    d.Codes = std::move(Codes);
    return d;
}

// Every setting of the dialog, in the order they are stored.
const QList<TSettingDef> &Settings()
{
    // Built on first use and then kept for the life of the program, so the reference can be held
    // freely. Table order is also the order of the controls on each page.
    static const QList<TSettingDef> t = [] {
        QList<TSettingDef> s;
        // The five titles must keep the consecutive numbers 9 to 13, because BtnOKClick finds
        // their edits as 9 + i.
        s << Text(9, "Title1", "Title Line 1", pGeneral, 80) << Text(10, "Title2", "Title Line 2", pGeneral, 80)
          << Text(11, "Title3", "Title Line 3", pGeneral, 80) << Text(12, "Title4", "Title Line 4", pGeneral, 80)
          << Text(13, "Title5", "Title Line 5", pGeneral, 80)
          << Codes(1031, "JEPrompt", "Journal Entry Prompting", pPrompt,
                   {"All", "None", "Recommended/Prompt", "Recommended/Always", "Mandatory"}, {"A", "N", "P", "R", "M"},
                   "")
          << TSettingDef{35, "ReceiptBankNo", kBank, "Default Receipts Bank Acct", pPrompt}
          << TSettingDef{36, "DisbursementBankNo", kBank, "Default Disbursements Bank Acct", pPrompt}
          << TSettingDef{37, "CCMerchantBankNo", kBank, "Default CC Merchant Bank Acct", pPrompt}
          << TSettingDef{53, "EFTBankNo", kBank, "Default EFT Bank Acct", pPrompt, false, "-1"}
          << Fixed(18, "Tax1Rate", "%STRARC% Tax 1 Rate", pTax, 2) << Fixed(19, "Tax2Rate", "%STRARC% Tax 2 Rate", pTax, 2)
          << Fixed(20, "Tax3Rate", "%STRARC% Tax 3 Rate", pTax, 2) << Fixed(21, "Tax4Rate", "%STRARC% Tax 4 Rate", pTax, 2)
          << Fixed(22, "GSTRate", "%STRGSTVAT% Rate", pTax, 2) << Fixed(23, "QSTRate", "QST Rate", pTax, 3)
          << Choice(42, "QSTOption", "QST Calculation", pTax, {"Commission + %STRGSTVAT%", "Commission Only"})
          << TSettingDef{43, "QSTMin", kAmount, "QST Minimum", pTax, false, "0"}
          << YN(25, "Tax1ChargeGST", "Tax 1 %STRGSTVAT% Applies", pTax)
          << YN(26, "Tax2ChargeGST", "Tax 2 %STRGSTVAT% Applies", pTax)
          << YN(27, "Tax3ChargeGST", "Tax 3 %STRGSTVAT% Applies", pTax)
          << YN(28, "Tax4ChargeGST", "Tax 4 %STRGSTVAT% Applies", pTax) << Fixed(24, "COMMRate", "Comm Rate", pTax, 2)
          << Text(14, "Tax1Code", "Tax 1 Codes", pTax, 80) << Text(15, "Tax2Code", "Tax 2 Codes", pTax, 80)
          << Text(16, "Tax3Code", "Tax 3 Codes", pTax, 80) << Text(17, "Tax4Code", "Tax 4 Codes", pTax, 80)
          << Text(46, "GSTVATTaxCode", "%STRGSTVAT% Codes", pTax, 80, "XG;RC;U0;ZV")
          << Choice(29, "AllowBranch", "Allow Branch Entries", pPrompt,
                    {"None", "Full (Single Balance Sheet)", "STP", "Full (Multiple Balance Sheets)"})
          << Choice(1029, "EOPRef", "Quorvel payments in EOP", pPrompt, {"Commission Income", "Sales/Cost of Sales"})
          << Choice(1046, "SupplierCCEOP", "Supplier C/C transactions in EOP", pPrompt,
                    {"Handle In Same Period", "Defer Sales Until Commission Received"}, true)
          << TSettingDef{1040, "DefaultGLBr", kGLBranch, "Default G/L Branch", pPrompt}
          << TSettingDef{38, "DefaultBr", kBranch, "Default Branch", pPrompt}
          << YN(1, "AutoCashPay", "Allow Cash Pymt From Invoice", pPrompt)
          << YN(4, "AllowPayMod", "Allow Modifying Other Pymts", pPrompt)
          << YN(3, "AutoCkNum", "Assign Ck #'s in Payments", pPrompt)
          << YN(2, "RefundInvoiceNoDefault", "Default Refund/Adj Invoice No", pPrompt)
          << YN(1036, "ForceJEBranch", "Force Branch on Journal Entry", pPrompt)
          << TSettingDef{1030, "StmtHdrFmt", kStmtHdr, "Print Full Statement Header", pPrompt, false, "0"}
          << YN(5, "AllowClientUnapp", "Allow Client Unapplieds", pPrompt)
          << YN(6, "AllowVendorUnapp", "Allow Vendor Unapplieds", pPrompt)
          << YN(7, "AutoAssignInvoiceNum", "Prohibit Changing Invoice Numbers ", pPrompt)
          << YN(1037, "QueryAutoAddNewItems", "Add Newly Inserted Items To Query Screens", pPrompt)
          << YN(8, "TrackVoidPay", "Always Track Voided Payments", pPrompt)
          << YN(1045, "TrackVoidInv", "Always Track Voided Invoices", pPrompt, true)
          << YN(44, "NotAllowBlankDupeInterfaceID", "Require Unique, Non-Blank I/F ID On New Profiles", pPrompt)
          << YN(1043, "AllowNegativeClientVoucher", "Allow Negative Client Vouchers", pPrompt, true)
          << YN(1051, "ValidateCCMerch", "Validate CC Merchant Numbers", pPrompt, true, "Y")
          << Text(1032, "ClientStmtMsg", "Client Stmt Msg", pRemarks, 1024)
          << Text(1033, "VendorStmtMsg", "Vendor Stmt Msg", pRemarks, 1024)
          << Text(1034, "AgentStmtMsg", "Agent Stmt Msg", pRemarks, 1024)
          << Text(40, "AgencyID", "Agency Mailmerge Identifier", pInterface, 30)
          << Text(31, "DelimChar", "Mailmerge Delimiter", pInterface, 1)
          << Text(32, "DefaultAreaCode", "Default Area Code", pInterface, 5)
          << Text(33, "DefaultCountryCode", "Default Country Code", pInterface, 5)
          << TSettingDef{34, "DefaultCurrencyCode", kUpperText, "Local Currency Code", pGeneral, false, "", {}, {},
                         0, 0, 0, 3}
          << YN(1010, "AllowIFCash", "Allow Cash/Ck Pymts", pInterface)
          << YN(1011, "AllowIFSuppPymt", "Allow Supplier Pymts", pInterface)
          << YN(1013, "AllowIFBranchId", "Read Branch ID From I/F ID", pInterface)
          << YN(30, "MultiTax", "Read Multiple Taxes", pInterface)
          << Codes(1012, "AllowInterfaceVoid", "Allow Voids", pInterface, {"Always", "Never", "Prompt", "Manual Void"},
                   {"Y", "N", "P", "M"}, "N")
          << YN(1015, "AllowIFQuorvelExch", "Allow Quorvel On Exchanges", pInterface)
          << YN(1016, "AllowIFQuorvelCarHotel", "Allow Quorvel Hotel/Car", pInterface)
          << Codes(1017, "AllowIFDupeTicketNo", "Allow Duplicate Ticket Numbers", pInterface, kDupeItems, kDupeCodes,
                   "N")
          << Codes(1047, "AllowIFDupeConfirmNo", "Allow Duplicate Confirmation #'s", pInterface, kDupeItems,
                   kDupeCodes, "Y", true)
          << Codes(1050, "AllowIFDupeServFeeConfirmNo", "Allow Dupe Serv. Fee Confirmation #'s", pInterface,
                   kDupeItems, kDupeCodes, "N", true)
          << YN(1018, "AllowIFMultiAgent", "Allow Multiple Agents Per Booking", pInterface)
          << YN(1019, "AllowIFNewClient", "Allow New Client Profiles", pInterface)
          << YN(1020, "AllowIFNewAgent", "Allow New Agent Profiles", pInterface)
          << YN(1021, "AllowIFBkgAgent", "Read Booking Agent", pInterface)
          << YN(1022, "AllowIFTktAgent", "Read Ticketing Agent", pInterface)
          << TSettingDef{1023, "AutoCreateVendorProfile", kFlag1, "Auto-Create Hotel Vendor Profiles", pInterface}
          << YN(1042, "IFMatchVendorStateZip", "Match Vendor Profiles By %StrState%/%StrZip%", pInterface, true)
          << YN(1044, "DefaultInvoiceFOPOnNegBooking", "Default Invoice FOP on Neg Booking", pInterface, true)
          << YN(1049, "NoGSTIntlAir", "Ignore %STRGSTVAT% For Int'l %STRARC% Air", pInterface, true)
          << YN(54, "UseGlobalGST", "Use Global %STRGSTVAT% Rate", pInterface)
          << TSettingDef{1053, "WSInvoiceNumberPrepend", kBlankNumber, "Prepend Worldspan Invoice Numbers with",
                         pInterface, true, "", {}, {}, 0, 0, 99}
          << TSettingDef{1059, "UdidNoForAgregatorCode", kUDID, "Add Parlo CSL Aggregator Code in UDID", pInterface}
          << Fixed(1001, "fmfulltimeemp", "Number Of Full-Time Employees", pFinancial, 1)
          << Fixed(1002, "fmfulltimesalesemp", "Number Of Full-Time Sales Employees", pFinancial, 1)
          << Fixed(1003, "fmoutsalesemp", "Number Of Outside Sales Employees", pFinancial, 1)
          << Number(1004, "fmnumofcrts", "Number of CRT's", pFinancial, 0, 99999)
          << Number(1005, "fmsqfootage", "Office Square Footage", pFinancial, 0, 99999)
          << Number(1006, "fmyearsinbus", "Number Of Years in Business", pFinancial, 0, 999)
          << Number(1007, "fmpctleisure", "Percentage of Corporate Business", pFinancial, 0, 100)
          << Fixed(1008, "fmannualsales", "Annual Gross Sales (in Millions)", pFinancial, 1)
          << Choice(1009, "fmgeoclass", "Geographic Classification", pFinancial, {"Rural", "Urban", "Metro"})
          << YN(1014, "RecMatchOnId", "Match On Interface ID (Chain Code)", pPaymentImport)
          << YN(1024, "RecMatchOnARCno", "Match On %STRARC% Number", pPaymentImport)
          << YN(1025, "RecMatchOnCityCode", "Match On City Code (If Present)", pPaymentImport)
          << YN(1048, "RecVoidCancelNoShow", "Void Cancelled/No-Show Bookings", pPaymentImport, true)
          << Number(1026, "RecMatchDepartDays", "+/- Days From Actual Depart Date", pPaymentImport, -30, 30)
          << Number(1027, "RecMatchPassName", "Chars to Match On Passenger Name", pPaymentImport, 0, 30)
          << Number(1028, "RecMatchVendorName", "Chars To Match On Vendor Name", pPaymentImport, 0, 30)
          << Number(51, "PswdExpireXDays", "Expire Passwords After Days (enter 0 to never expire passwords)",
                    pUserLogin, 0, 9999)
          << Choice(52, "PswdStrLevel", "Password Strength", pUserLogin, {"Low", "Medium", "High"});
        return s;
    }();
    return t;
}

// Replaces tokens such as %STRGSTVAT% with the terms of the current translation. BuildControls
// calls it once per text, so captions are fixed when the dialog is constructed.
QString Caption(const char *Text)
{
    return Translate::TranslationManager().StrSubstitute(QString::fromLatin1(Text));
}

constexpr int kBranchModeSetting = 29;
// Position of "Full (Multiple Balance Sheets)" in the AllowBranch items, counted from 0. It has to
// follow any change to the order of that list.
constexpr int kMultipleBalanceSheets = 3;
} // namespace

TDefaultForm::TDefaultForm(QWidget *Owner, TDMAppServerClient *Connection)
    : TfmBaseDlg(Owner, true), m_settings(TDMBaseLocalDatasnap::Create<TDMLocalGlobalSettings>(Connection))
{
    setObjectName(QStringLiteral("DefaultForm"));
    setWindowTitle(QStringLiteral("Global Defaults"));
    CountryVersionNo = TSessionVariables::Current().CountryVersionNo;
    // Without a data module instance both members keep their initial values, which then decide on
    // the login page and on who may switch balance sheet modes.
    if (TDataModule1 *dm = TDataModule1::Instance()) {
        EUAEnabled = dm->EUAEnabled();
        UserAuthorization = dm->UserAuthorization();
    }
    // Prompts raised by the form's own logic go through these three callables, so their answers
    // can be supplied differently without changing that logic. The two message boxes read the
    // window title at the moment they open.
    ExecDialog = [](QDialog &D) { return D.exec(); };
    AskYesNo = [this](const QString &Text) {
        return QMessageBox::warning(this, windowTitle(), Text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    ShowWarning = [this](const QString &Text) { QMessageBox::warning(this, windowTitle(), Text); };
    BuildControls();
}

TDefaultForm::~TDefaultForm() = default;

void TDefaultForm::BuildControls()
{
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1, 1);
    // Listed in TPage order, since each setting finds its form through forms.at(d.Page) and
    // ApplyVisibility hides tabs by the same values.
    const char *pages[] = {"General",     "Prompt",     "Tax-Related", "Client/Vendor Statement Remarks", "Interface/Mailmerge Prompt",
                           "Financial Modeling", "Payment Import Options", "User Login Options", "Auto Updates"};
    QList<QFormLayout *> forms;
    for (const char *p : pages) {
        auto *scroll = new QScrollArea(PageControl1);
        scroll->setWidgetResizable(true);
        auto *page = new QWidget(scroll);
        scroll->setWidget(page);
        forms << new QFormLayout(page);
        PageControl1->addTab(scroll, QString::fromLatin1(p));
    }
    // Creates one control per table row and connects it to a signal that Qt emits for user
    // actions: textEdited, clicked or activated. Setting values from code, as DefaultSetting does,
    // therefore does not mark the form as changed through these connections.
    for (const TSettingDef &d : Settings()) {
        QWidget *w = nullptr;
        const QString caption = Caption(d.Caption);
        QWidget *page = forms.at(d.Page)->parentWidget();
        switch (d.Kind) {
        case kText:
        case kUpperText: {
            auto *e = new QLineEdit(page);
            if (d.MaxLength > 0)
                e->setMaxLength(d.MaxLength);
            connect(e, &QLineEdit::textEdited, this, &TDefaultForm::SettingChanged);
            w = e;
            break;
        }
        case kYN:
        case kStmtHdr:
        case kFlag1: {
            auto *c = new QCheckBox(caption, page);
            connect(c, &QCheckBox::clicked, this, &TDefaultForm::SettingChanged);
            w = c;
            break;
        }
        case kFixed:
        case kAmount: {
            auto *e = new TDecimalEdit(page);
            // Amounts are in cents, which fixes their decimals at two; other decimal settings
            // bring their own count from the table.
            e->SetDecimals(d.Kind == kAmount ? 2 : d.Decimals);
            connect(e, &QLineEdit::textEdited, this, &TDefaultForm::SettingChanged);
            w = e;
            break;
        }
        case kNumber:
        case kBlankNumber: {
            auto *e = new TNumEdit(page);
            e->SetMin(d.Min);
            e->SetMax(d.Max);
            if (d.Kind == kBlankNumber)
                e->SetAllowBlank(true);
            connect(e, &QLineEdit::textEdited, this, &TDefaultForm::SettingChanged);
            w = e;
            break;
        }
        case kIndex:
        case kCodes:
        case kUDID: {
            auto *c = new QComboBox(page);
            for (const QString &i : d.Items)
                c->addItem(Caption(qPrintable(i)));
            // Qt selects the first item added to an empty combo. Clearing that keeps an unset
            // value from looking like a choice, and for kCodes it lets SaveSettings recognise that
            // nothing was chosen.
            c->setCurrentIndex(-1);
            // The supplier credit card setting has its own handler, which warns before marking the
            // form as changed.
            if (d.No == 1046)
                connect(c, &QComboBox::activated, this, &TDefaultForm::ComboBoxSupplierCCEOPChange);
            else
                connect(c, &QComboBox::activated, this, &TDefaultForm::SettingChanged);
            w = c;
            break;
        }
        case kBank: {
            auto *c = new TQLXComboBank(page);
            connect(c, &QComboBox::activated, this, &TDefaultForm::SettingChanged);
            w = c;
            break;
        }
        case kBranch: {
            auto *c = new TQLXComboBranch(page);
            // Inactive branches are listed so that a stored one can still be displayed.
            // SaveSettings refuses to store while such a branch is selected.
            c->SetShowInactive(true);
            connect(c, &QComboBox::activated, this, &TDefaultForm::SettingChanged);
            w = c;
            break;
        }
        case kGLBranch: {
            auto *c = new TQLXComboGLBranch(page);
            c->SetAllowBlank(true);
            connect(c, &QComboBox::activated, this, &TDefaultForm::SettingChanged);
            w = c;
            break;
        }
        }
        w->setObjectName(QString::fromLatin1(d.Name));
        // From here on the control is reached by setting number, and the static_casts elsewhere
        // rely on the widget type chosen for its kind above. Changing a setting's kind means
        // checking the places that fetch it by number.
        m_controls.insert(d.No, w);
        // A check box carries its own caption and takes the whole row. Other controls get a
        // separate label, kept in m_labels so that ApplyVisibility can hide both together.
        if (qobject_cast<QCheckBox *>(w)) {
            forms.at(d.Page)->addRow(w);
        } else {
            auto *label = new QLabel(caption, page);
            label->setBuddy(w);
            m_labels.insert(d.No, label);
            forms.at(d.Page)->addRow(label, w);
        }
    }
    // Spanish numbering, shown in country version 3 only; nothing reads or stores them.
    auto *factura = new TNumEdit(forms.at(pPrompt)->parentWidget());
    factura->setObjectName(QStringLiteral("EditFacturaNo"));
    factura->SetMax(999999999);
    auto *servicio = new TNumEdit(forms.at(pPrompt)->parentWidget());
    servicio->setObjectName(QStringLiteral("EditServicioNo"));
    servicio->SetMax(999999999);
    EditFacturaNo = factura;
    EditServicioNo = servicio;
    forms.at(pPrompt)->addRow(QStringLiteral("Numero de Factura"), factura);
    forms.at(pPrompt)->addRow(QStringLiteral("Numero de Servicio"), servicio);
    // An edit here marks the form as changed like any other, although no value is written for it.
    connect(factura, &QLineEdit::textEdited, this, &TDefaultForm::SettingChanged);
    connect(servicio, &QLineEdit::textEdited, this, &TDefaultForm::SettingChanged);
    // Not part of the settings table: it is read and written through SessionRoutines, so
    // DefaultSetting and BtnOKClick each handle it separately.
    CheckBoxPromptWhenExit = new QCheckBox(Caption("Prompt when exiting %StrVESKOForWindows%"),
                                           forms.at(pPrompt)->parentWidget());
    CheckBoxPromptWhenExit->setObjectName(QStringLiteral("CheckBoxPromptWhenExit"));
    forms.at(pPrompt)->addRow(CheckBoxPromptWhenExit);
    connect(CheckBoxPromptWhenExit, &QCheckBox::clicked, this, &TDefaultForm::SettingChanged);
    // Multiple balance sheets keep no unapplied amounts.
    connect(static_cast<QComboBox *>(m_controls.value(kBranchModeSetting)), &QComboBox::activated, this, [this] {
        const bool single = BranchMode() != kMultipleBalanceSheets;
        m_controls.value(5)->setEnabled(single);
        m_controls.value(6)->setEnabled(single);
    });
    AutoUpdates = new TAutoUpdates(forms.at(pAutoUpdates)->parentWidget());
    forms.at(pAutoUpdates)->addRow(AutoUpdates);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnHelp = new QPushButton(QStringLiteral("Help"), this);
    BtnHelp->setObjectName(QStringLiteral("BtnHelp"));
    for (QPushButton *b : {BtnOK, BtnCancel, BtnHelp})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(BtnOK, &QPushButton::clicked, this, &TDefaultForm::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TDefaultForm::BtnCancelClick);
    connect(BtnHelp, &QPushButton::clicked, this, [this] { SessionFormRoutines::ShowHelp(this); });
    resize(720, 560);
}

// Hides what does not apply to the country version or login mode. Hidden controls are still loaded
// and still visited by SaveSettings, so hiding alone does not keep a setting from being stored.
void TDefaultForm::ApplyVisibility()
{
    // The same range test stands in SaveSettings, where it decides which tax values are cleared or
    // left alone. The two must stay in step.
    const bool gst = CountryVersionNo >= 2 && CountryVersionNo <= 8;
    auto show = [this](int No, bool Shown) {
        if (QWidget *w = m_controls.value(No))
            w->setVisible(Shown);
        // Check boxes have no entry in m_labels, so the lookup yields null for them and is
        // skipped.
        if (QLabel *l = m_labels.value(No))
            l->setVisible(Shown);
    };
    for (int no : {22, 46, 1049, 25, 26, 27, 28})
        show(no, gst);
    for (int no : {23, 54})
        show(no, CountryVersionNo == 2);
    // Hidden for every country version. In versions 2 to 8 their loaded values are still written
    // back on save; elsewhere SaveSettings stores "0".
    for (int no : {42, 43})
        show(no, false);
    for (QWidget *w : {EditFacturaNo, EditServicioNo}) {
        w->setVisible(CountryVersionNo == 3);
        // The labels of these two edits were created by addRow from plain text and are not in
        // m_labels, so they have to be looked up through the form layout.
        if (auto *l = qobject_cast<QFormLayout *>(w->parentWidget()->layout()))
            if (QWidget *label = l->labelForField(w))
                label->setVisible(CountryVersionNo == 3);
    }
    PageControl1->setTabVisible(pFinancial, CountryVersionNo != 3);
    PageControl1->setTabVisible(pUserLogin, EUAEnabled);
}

// Gives the position currently selected, which may not be saved yet, or -1 when nothing is
// selected. The mode as loaded is in m_loadedBranchMode.
int TDefaultForm::BranchMode() const
{
    return static_cast<QComboBox *>(m_controls.value(kBranchModeSetting))->currentIndex();
}

// Fills the dialog and must run before it is shown. It throws when the user lacks permission or
// when the stored UDID is not in the known lists, so a caller has to expect that the dialog never
// opens.
void TDefaultForm::DefaultSetting()
{
    const TGlobalLookupLists &lists = TGlobalLookupLists::Instance();
    // All three lists must be exactly "*". One restricted list is enough to refuse, and this
    // happens before any control is touched.
    for (const QString &allowed : {lists.AllowedBankList, lists.AllowedBranchList, lists.AllowedGLBranchList})
        if (allowed != QLatin1String("*"))
            throw Exception(QStringLiteral("You Do Not Have Enough Permission To View Global Defaults"));
    // Makes SettingChanged ignore whatever arrives while the controls are being filled.
    m_loading = true;
    ApplyVisibility();
    PageControl1->setCurrentIndex(pGeneral);
    CheckBoxPromptWhenExit->setChecked(SessionRoutines::GetPromptWhenExit());
    m_settings->Refresh(kAppType);
    for (const TSettingDef &d : Settings()) {
        // The table's Missing text is the fallback for an absent row and passes through the same
        // conversion as a stored value, so it must be written in stored form.
        const QString stored = m_settings->GetGlobalSetting(kAppType, d.No, QString::fromLatin1(d.Missing));
        QWidget *w = m_controls.value(d.No);
        switch (d.Kind) {
        case kText:
        case kUpperText: static_cast<QLineEdit *>(w)->setText(stored); break;
        case kYN: static_cast<QCheckBox *>(w)->setChecked(stored == QLatin1String("Y")); break;
        case kStmtHdr: static_cast<QCheckBox *>(w)->setChecked(stored != QLatin1String("1")); break;
        case kFlag1: static_cast<QCheckBox *>(w)->setChecked(stored == QLatin1String("1")); break;
        case kFixed:
        case kAmount: static_cast<TDecimalEdit *>(w)->SetValue(DefaultFormValues::ReadScaled(stored)); break;
        case kNumber: static_cast<TNumEdit *>(w)->SetValue(Misc::StrToInt32(stored)); break;
        case kBlankNumber: {
            const qint32 n = Misc::StrToInt32(stored);
            // Zero and negative numbers are shown as an empty edit rather than as a figure.
            if (n < 1)
                static_cast<TNumEdit *>(w)->setText(QString());
            else
                static_cast<TNumEdit *>(w)->SetValue(n);
            break;
        }
        case kIndex: static_cast<QComboBox *>(w)->setCurrentIndex(Misc::StrToInt32(stored)); break;
        case kCodes: {
            auto *c = static_cast<QComboBox *>(w);
            int i = d.Codes.indexOf(stored);
            // An unknown code falls back to the Missing code. For AllowInterfaceVoid a stored "X"
            // is not found, so "N" is looked up and position 1, "Never", is selected. If Missing
            // is not found either, the selection stays as it was.
            if (i < 0)
                i = d.Codes.indexOf(QString::fromLatin1(d.Missing));
            if (i >= 0)
                c->setCurrentIndex(i);
            break;
        }
        case kBank:
        case kBranch:
        // The three lookup combos are handled through their common TQLXComboNum type, which deals
        // in plain numbers.
        case kGLBranch: static_cast<TQLXComboNum *>(w)->SetNumber(Misc::StrToInt32(stored)); break;
        case kUDID: FillUDIDs(stored); break;
        }
    }
    // Taken after the loop, when the AllowBranch combo holds the stored mode.
    // ConfirmBranchModeChange compares against this value to see whether the user crossed into or
    // out of multiple balance sheets.
    m_loadedBranchMode = BranchMode();
    const bool single = m_loadedBranchMode != kMultipleBalanceSheets;
    m_controls.value(5)->setEnabled(single);
    m_controls.value(6)->setEnabled(single);
    AutoUpdates->Load(m_settings->GetGlobalSetting(kAppType, 1057, QString()),
                      m_settings->GetGlobalSetting(kAppType, 1058, QString()));
    m_loading = false;
    // Both flags are cleared last, after the controls and the update page are filled, so that OK
    // on an untouched dialog writes nothing.
    Change = false;
    AutoUpdates->Change = false;
}

// Rebuilds the list from the active UDIDs and selects the stored one. Text that is not a number,
// including an empty string, leaves "None" selected. A number that is in neither list throws, so a
// stored reference is not silently replaced by "None".
void TDefaultForm::FillUDIDs(const QString &Stored)
{
    auto *c = static_cast<QComboBox *>(m_controls.value(1059));
    c->clear();
    c->addItem(QStringLiteral("None"), 0);
    const TGlobalDefaults &g = TGlobalDefaults::Instance();
    for (const TGlobalDefaults::TNumberedText &u : g.ActiveUDIDDescNoList)
        c->addItem(u.Text, u.No);
    c->setCurrentIndex(0);
    bool ok = false;
    const qint64 no = Stored.trimmed().toLongLong(&ok);
    if (!ok)
        return;
    const auto active = std::find_if(g.ActiveUDIDDescNoList.cbegin(), g.ActiveUDIDDescNoList.cend(),
                                     [no](const TGlobalDefaults::TNumberedText &u) { return u.No == no; });
    const QString quoted = QStringLiteral("Udid number \"%1\"").arg(Stored.trimmed());
    // Zero is handled here too, because "None" carries 0 as its data and is found like any active
    // entry.
    if (active != g.ActiveUDIDDescNoList.cend() || no == 0) {
        const int i = c->findData(no);
        if (i < 0)
            throw Exception(quoted + QStringLiteral(" not found in list of ACTIVE udids"));
        c->setCurrentIndex(i);
        return;
    }
    // An inactive UDID is listed in number order so that it stays chosen.
    const auto any = std::find_if(g.UDIDDescNoList.cbegin(), g.UDIDDescNoList.cend(),
                                  [no](const TGlobalDefaults::TNumberedText &u) { return u.No == no; });
    if (any == g.UDIDDescNoList.cend())
        throw Exception(quoted + QStringLiteral(" not found in list of ALL udids"));
    // Searches from the end for the last entry with a smaller number and inserts behind it, which
    // relies on the active entries being in ascending order. With None, 3 and 9 listed and 7
    // stored, 9 is passed over, 3 at position 1 matches, and 7 goes in at position 2. For a
    // positive number "None" with its 0 is the final match.
    for (int i = c->count() - 1; i >= 0; --i)
        if (c->itemData(i).toLongLong() < no) {
            c->insertItem(i + 1, any->Text, no);
            c->setCurrentIndex(i + 1);
            return;
        }
}

// Drops any change mark picked up before the dialog is on screen, so closing it untouched does not
// ask about abandoning changes. The update page's own flag is left as it is.
void TDefaultForm::showEvent(QShowEvent *E)
{
    TfmBaseDlg::showEvent(E);
    Change = false;
}

void TDefaultForm::SettingChanged()
{
    if (!m_loading)
        Change = true;
}

// Warns on the first choice in this dialog and stays quiet afterwards. The warning does not undo
// the choice; it is stored with the rest on OK.
void TDefaultForm::ComboBoxSupplierCCEOPChange()
{
    if (!SupplierCCEOPChanged) {
        SupplierCCEOPChanged = true;
        ShowWarning(QStringLiteral("Warning: Changing how Supplier C/C transactions are handled in the EOP will "
                                   "impact your financial statements. Please contact support prior to making this "
                                   "change."));
    }
    Change = true;
}

// Returns true when saving may go on. Only a move into or out of mode 3 needs approval: going from
// 1 to 2 passes at once, while 1 to 3 or 3 to 0 asks for the access code. False means the user
// declined, and an exception means the user is not allowed to switch.
bool TDefaultForm::ConfirmBranchModeChange()
{
    const bool wasMultiple = m_loadedBranchMode == kMultipleBalanceSheets;
    if (wasMultiple == (BranchMode() == kMultipleBalanceSheets))
        return true;
    const QString code = SystemAccessCodes::MultipleBalanceSheets();
    const QString msg = wasMultiple
                            ? QStringLiteral("Turning off the Multiple Balance Sheet option changes how journal entries "
                                             "keep their branches. Please enter the access code to continue.")
                            : QStringLiteral("Turning on the Multiple Balance Sheet option changes how journal entries "
                                             "keep their branches. Please enter the access code to continue.");
    if (code.isEmpty()) {
        // No code set on this computer: only an Admin may switch, and must confirm.
        if (UserAuthorization != 2)
            throw Exception(QStringLiteral("Only an Admin may change the Multiple Balance Sheet option"));
        return AskYesNo(wasMultiple ? QStringLiteral("Turn off the Multiple Balance Sheet option?")
                                    : QStringLiteral("Turn on the Multiple Balance Sheet option?"));
    }
    TfmEnableMBSDlg dlg(this);
    dlg.Msg = msg;
    dlg.Password = code;
    return ExecDialog(dlg) == QDialog::Accepted;
}

// Looks the number up in the table to supply the stored name and the last argument. A number that
// is not in the table is ignored without an error, so settings outside it have to call
// SetGlobalSetting directly.
void TDefaultForm::SetSetting(int No, const QString &Value)
{
    for (const TSettingDef &d : Settings())
        if (d.No == No) {
            m_settings->SetGlobalSetting(kAppType, No, QString::fromLatin1(d.Name), Value, d.AppType1 ? 1 : -1);
            return;
        }
}

// Converts each control back to its stored form and passes it to m_settings; BtnOKClick calls Save
// afterwards. The branch check comes first, so a refusal leaves no setting half handed over.
void TDefaultForm::SaveSettings()
{
    auto *branch = static_cast<TQLXComboBranch *>(m_controls.value(38));
    if (!branch->IsActive()) {
        // The page is brought to the front before the focus is set, so the user sees the field the
        // message is about.
        PageControl1->setCurrentIndex(pPrompt);
        branch->setFocus();
        throw Exception(QStringLiteral("Default Branch Must Be Active"));
    }
    const bool gst = CountryVersionNo >= 2 && CountryVersionNo <= 8;
    const bool multiple = BranchMode() == kMultipleBalanceSheets;
    for (const TSettingDef &d : Settings()) {
        QWidget *w = m_controls.value(d.No);
        QString value;
        switch (d.Kind) {
        case kText: value = static_cast<QLineEdit *>(w)->text(); break;
        case kUpperText: value = static_cast<QLineEdit *>(w)->text().trimmed().toUpper(); break;
        case kYN: value = static_cast<QCheckBox *>(w)->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"); break;
        case kStmtHdr: value = static_cast<QCheckBox *>(w)->isChecked() ? QStringLiteral("0") : QStringLiteral("1"); break;
        case kFlag1: value = static_cast<QCheckBox *>(w)->isChecked() ? QStringLiteral("1") : QString(); break;
        case kFixed:
        case kAmount: value = DefaultFormValues::StoreScaled(static_cast<TDecimalEdit *>(w)->Value()); break;
        case kNumber:
        case kBlankNumber: value = QString::number(static_cast<TNumEdit *>(w)->Value()); break;
        // No selection, -1, is stored as "0", the same value a missing row reads as.
        case kIndex: value = QString::number(qMax(0, static_cast<QComboBox *>(w)->currentIndex())); break;
        case kCodes: {
            const int i = static_cast<QComboBox *>(w)->currentIndex();
            if (i < 0)
                continue; // nothing chosen: nothing stored
            value = d.Codes.at(i);
            break;
        }
        case kBank:
        case kBranch:
        case kGLBranch: value = QString::number(static_cast<TQLXComboNum *>(w)->GetNumber()); break;
        case kUDID: {
            const qint64 no = static_cast<QComboBox *>(w)->currentData().toLongLong();
            // "None" carries 0 and becomes an empty string, which FillUDIDs reads back as "None".
            value = no > 0 ? QString::number(no) : QString();
            break;
        }
        }
        // Outside country versions 2 to 8 these tax settings are stored as "0" whatever their
        // hidden controls hold.
        if (!gst && (d.No == 22 || d.No == 23 || d.No == 42 || d.No == 43))
            value = QStringLiteral("0");
        // The four flags for tax on tax are skipped instead of cleared, so their stored rows keep
        // the value they had.
        if (!gst && d.No >= 25 && d.No <= 28)
            continue;
        // The check boxes for unapplied amounts are disabled in this mode but may still be ticked,
        // so their state is overridden here.
        if (multiple && (d.No == 5 || d.No == 6))
            value = QStringLiteral("N");
        SetSetting(d.No, value);
    }
    // Setting 45 has no row in the table, and SetSetting would ignore it. It records the
    // translated tax term as text.
    m_settings->SetGlobalSetting(kAppType, 45, QStringLiteral("GSTVATTaxDesc"), Caption("%STRGSTVAT%"), -1);
    const QMap<int, QString> updates = AutoUpdates->SettingsToStore();
    // Indexed by setting number minus 1056, so 1058 gives the third name. SettingsToStore may
    // return keys from 1056 to 1058; a further update setting needs its name added here in number
    // order.
    const char *names[] = {"KDVAllowMinorUpdates", "KDVAllowBetaUpdates", "KDVSkipUpdateCheck"};
    for (auto it = updates.cbegin(); it != updates.cend(); ++it)
        m_settings->SetGlobalSetting(kAppType, it.key(), QString::fromLatin1(names[it.key() - 1056]), it.value(), 1);
}

// Confirms, stores and then updates the running program, in that order. An exception in any step
// skips the later ones, so the program's copies are not changed when storing fails. The dialog
// closes when Run returns true and the user did not decline the mode change.
void TDefaultForm::BtnOKClick()
{
    bool confirmed = true;
    const bool saved = ControlErrors::Run(this, [this, &confirmed] {
        // With nothing changed, confirmed is still true, so the dialog closes as accepted without
        // writing. The update page keeps its own flag and has to be asked separately.
        if (!Change && !AutoUpdates->Change)
            return;
        confirmed = ConfirmBranchModeChange();
        if (!confirmed)
            return; // the dialog stays open, nothing stored
        SaveSettings();
        m_settings->Save();
        m_settings->Refresh(kAppType);
        // The program's own copies, once the rows are stored.
        TGlobalDefaults &g = TGlobalDefaults::Instance();
        g.StmtHdrFmt = static_cast<QCheckBox *>(m_controls.value(1030))->isChecked();
        const QString delim = static_cast<QLineEdit *>(m_controls.value(31))->text().trimmed();
        // A blank delimiter means a tab for the running program.
        g.DelimChar = delim.isEmpty() ? QStringLiteral("\t") : delim;
        QString *titles[] = {&g.Title1, &g.Title2, &g.Title3, &g.Title4, &g.Title5};
        for (int i = 0; i < 5; ++i)
            *titles[i] = static_cast<QLineEdit *>(m_controls.value(9 + i))->text();
        // Reports printed from now on carry the agency's new title lines.
        ReportSessionSetup::Fill();
        SessionRoutines::SetPromptWhenExit(CheckBoxPromptWhenExit->isChecked() ? QStringLiteral("Y")
                                                                                : QStringLiteral("N"));
    });
    if (saved && confirmed)
        accept();
}

void TDefaultForm::BtnCancelClick()
{
    reject();
}

// Qt also routes Escape and the window's close button here, so they ask the same question as
// Cancel. Accepting the dialog does not pass through this method.
void TDefaultForm::reject()
{
    // A change on the automatic-update page alone is dropped without asking.
    if (Change && !AskYesNo(QStringLiteral("Do You Want To Abandon Changes?")))
        return;
    TfmBaseDlg::reject();
}

// Owner: the main window, which reloads the program's copies of the settings after OK.
VESKO_REGISTER_SHELL_ACTION(TDefaultForm, QStringLiteral("TDefaultForm"), [](QWidget *Owner, const QVariantMap &) {
    TDefaultForm dlg(Owner);
    // Must come before exec, which would otherwise show empty controls; if it throws, the dialog
    // is not opened.
    dlg.DefaultSetting();
    dlg.exec();
})

/*
 * Builds the criteria form of a payment report, turns the fields into query parameters and starts
 * either a printed report or a mail merge. The constructor creates the controls, and FormCreate
 * makes the data module and calls Reset, which touches nearly all of them and so needs them to
 * exist. PrepareQuery writes the criteria into the module's parameters, and ExecuteReport hands
 * that same module to the report. The dialog owns the module through m_dm, while the base class
 * only holds a plain pointer to it that has to be kept in step.
 */
#include "payments/reports/TfmPaymentAnalysisDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "payments/reports/TDMLocalPaymentAnalysis.h"
#include "payments/reports/TrmPaymentAnalysis.h"
#include "platform/dataset/Params.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

VESKO_REGISTER_REPORT_DIALOG(TfmPaymentAnalysisDlg, 86)

namespace {
// Group type whose names Reset loads into the payment group combo.
constexpr int kPaymentGroupType = 6;

// Fills in placeholders such as %STRCHECK%, so captions that carry one must pass through here
// before they are shown.
QString Sub(const QString &Text)
{
    return Translate::TranslationManager().StrSubstitute(Text);
}
} // namespace

TfmPaymentAnalysisDlg::TfmPaymentAnalysisDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("Payment Analysis"));
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    // Puts the caption in column 0 and the control across columns 1 to 3, then moves to the next
    // row. It shares row by reference with the rest of the constructor, so the order of the calls
    // is the order on screen.
    auto place = [&](const QString &Caption, QWidget *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        grid->addWidget(new QLabel(Caption, pnMain), row, 0);
        grid->addWidget(W, row, 1, 1, 3);
        ++row;
    };
    auto combo = [&](const QString &Caption, const char *Name, const QStringList &Items) {
        auto *c = new QComboBox(pnMain);
        c->addItems(Items);
        place(Caption, c, Name);
        return c;
    };
    auto edit = [&](const QString &Caption, const char *Name, int Length) {
        auto *e = new QLineEdit(pnMain);
        e->setMaxLength(Length);
        place(Caption, e, Name);
        return e;
    };
    CheckListPayType = new TVKComboCheckList(pnMain);
    CheckListPayType->SetItems({QStringLiteral("Received"), QStringLiteral("Made"), QStringLiteral("Deposit"),
                                QStringLiteral("Withdrawal")});
    // Codes run parallel to the items above: position 0, Received, stands for "1". Reset ticks
    // entries by position, so reordering the items also changes the defaults.
    CheckListPayType->SetLookup({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    place(QStringLiteral("&Payment Type"), CheckListPayType, "CheckListPayType");
    CheckListPayMethod = new TVKComboCheckList(pnMain);
    CheckListPayMethod->SetItems({QStringLiteral("Cash"), QStringLiteral("Check"), QStringLiteral("C/C"),
                                  QStringLiteral("Other"), QStringLiteral("CC Merch"), QStringLiteral("EFT"),
                                  QStringLiteral("ACH"), QStringLiteral("N/A")});
    // The last entry, N/A, has code "0", so a code is not simply the position plus one.
    CheckListPayMethod->SetLookup({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                   QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("0")});
    place(QStringLiteral("Payment &Method"), CheckListPayMethod, "CheckListPayMethod");
    EditFromDate = new TDateEdit(pnMain);
    EditToDate = new TDateEdit(pnMain);
    // Blank has to be allowed because PrepareQuery and ExecuteReport read an empty date as no
    // limit on that side.
    for (TDateEdit *d : {EditFromDate, EditToDate}) {
        d->SetAllowBlank(true);
        d->SetResolveDateExpr(false);
    }
    // Both dates share one row, so they are added to the grid by hand and row is advanced once for
    // the pair instead of going through place.
    EditToDate->setObjectName(QStringLiteral("EditToDate"));
    grid->addWidget(new QLabel(QStringLiteral("&To"), pnMain), row, 2);
    grid->addWidget(EditToDate, row, 3);
    EditFromDate->setObjectName(QStringLiteral("EditFromDate"));
    grid->addWidget(new QLabel(QStringLiteral("&From"), pnMain), row, 0);
    grid->addWidget(EditFromDate, row, 1);
    ++row;
    EditInvoiceRecNo = edit(QStringLiteral("&Invoice Rec No"), "EditInvoiceRecNo", 10);
    // The upper limit is the largest signed 32-bit number, which has ten digits like the maximum
    // length. PrepareQuery narrows the value to int, so a wider limit would no longer fit.
    EditInvoiceRecNo->setValidator(new QIntValidator(0, 2147483647, EditInvoiceRecNo));
    EditPaymentRecNo = edit(QStringLiteral("Payment Rec &No"), "EditPaymentRecNo", 10);
    EditPaymentRecNo->setValidator(new QIntValidator(0, 2147483647, EditPaymentRecNo));
    EditRemarks = edit(QStringLiteral("&Remarks"), "EditRemarks", 512);
    // The item order matters twice: the position picks the entry of the kinds table below and is
    // also sent to the query as ProfileType.
    ComboProfileType = combo(QStringLiteral("Profile T&ype"), "ComboProfileType",
                             {QStringLiteral("All Clients"), QStringLiteral("All"), QStringLiteral("Leisure"),
                              QStringLiteral("Corporate"), QStringLiteral("Vendor"), QStringLiteral("Agent"),
                              QStringLiteral("Other")});
    EditProfile = new TVKProfileEdit(pnMain);
    EditProfile->AllowNew = false;
    EditProfile->setObjectName(QStringLiteral("EditProfile"));
    BtnProfileName = new QPushButton(QStringLiteral("Profile N&ame"), pnMain);
    BtnProfileName->setObjectName(QStringLiteral("BtnProfileName"));
    grid->addWidget(BtnProfileName, row, 0);
    grid->addWidget(EditProfile, row, 1, 1, 3);
    ++row;
    // Default picker. The number starts at 0, which the click handler below takes as nothing
    // chosen.
    PickProfile = [](const QString &Name) {
        qint64 no = 0;
        TfmProfileQueryDlg::SelectProfile(5, Name, no);
        return no;
    };
    connect(BtnProfileName, &QPushButton::clicked, this, [this] {
        ControlErrors::Run(this, [this] {
            // An empty PickProfile counts as no choice, and a result of 0 or less leaves the
            // present payee as it is.
            const qint64 no = PickProfile ? PickProfile(EditProfile->text()) : 0;
            if (no > 0)
                EditProfile->SetProfileNo(no);
        });
    });
    // Both group combos are editable, so their text need not match a list item; PrepareQuery
    // therefore sends the text and not a position.
    ComboProfileGroup = combo(QStringLiteral("Profile &Group"), "ComboProfileGroup", {});
    ComboProfileGroup->setEditable(true);
    ComboPaymentGroup = combo(QStringLiteral("Payment Gro&up"), "ComboPaymentGroup", {});
    ComboPaymentGroup->setEditable(true);
    ComboBank = new TQLXComboBank(pnMain);
    ComboBank->SetAllowBlank(true);
    place(QStringLiteral("&Bank Acct"), ComboBank, "ComboBank");
    ComboBranch = new TQLXComboBranch(pnMain);
    ComboBranch->SetAllowBlank(true);
    place(QStringLiteral("&Branch"), ComboBranch, "ComboBranch");
    EditCheckCCNo = edit(Sub(QStringLiteral("CC/%STRCHECK% #")), "EditCheckCCNo", 35);
    ComboPayStatus = combo(QStringLiteral("Payment Status"), "ComboPayStatus",
                           {QStringLiteral("All"), QStringLiteral("Valid"), QStringLiteral("Voided")});
    EditNameOnCheck = edit(Sub(QStringLiteral("Name On %STRCHECK%")), "EditNameOnCheck", 35);
    CheckUnapplied = new QCheckBox(QStringLiteral("&Only Unapplied"), pnMain);
    CheckUnapplied->setObjectName(QStringLiteral("CheckUnapplied"));
    CheckPrintJE = new QCheckBox(QStringLiteral("Print &Journal Entries"), pnMain);
    CheckPrintJE->setObjectName(QStringLiteral("CheckPrintJE"));
    grid->addWidget(CheckUnapplied, row, 1);
    grid->addWidget(CheckPrintJE, row, 2, 1, 2);
    ++row;
    ComboSortBy = combo(QStringLiteral("&Sort By"), "ComboSortBy",
                        {QStringLiteral("Date"), QStringLiteral("Name"), QStringLiteral("Ck/CC No")});
    EditSubTitle = edit(QStringLiteral("S&ub Title"), "EditSubTitle", 128);
    ComboFormat = combo(QStringLiteral("Output Format"), "ComboFormat",
                        {QStringLiteral("Report"), QStringLiteral("Mail Merge")});
    // A new kind empties the payee and narrows what it may hold.
    connect(ComboProfileType, &QComboBox::currentIndexChanged, this, [this](int Index) {
        // Entries follow the items of ComboProfileType: position 0, All Clients, allows individual
        // and commercial profiles together, and position 3, Corporate, only commercial ones. An
        // index outside 0 to 6, such as -1 for no selection, allows all types.
        static const TProfileTypes kinds[] = {prIndividual | prCommercial, AllProfileTypes, prIndividual, prCommercial,
                                              prVendor, prAgent, prOther};
        EditProfile->SetProfileNo(0);
        EditProfile->ProfileTypes = Index >= 0 && Index < 7 ? kinds[Index] : AllProfileTypes;
    });
    Created();
}

TfmPaymentAnalysisDlg::~TfmPaymentAnalysisDlg()
{
    // m_dm is destroyed after this body but before the base class destructor runs, so without this
    // line the base would still hold a pointer to a deleted module.
    LocalReportDM = nullptr;
}

void TfmPaymentAnalysisDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    // The module is created before Reset and stays the same for the life of the dialog, so its
    // parameters carry over from one run to the next.
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalPaymentAnalysis>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    Reset(true);
}

// Restores the default criteria. PaymentList is not touched here, so a list supplied by the caller
// stays in force after a reset.
void TfmPaymentAnalysisDlg::Reset(bool LoadDefaults)
{
    TfmBaseReportDlg::Reset(LoadDefaults);
    CheckListPayType->SetAllChecked(false);
    // Positions 0 and 1 are Received and Made; deposits and withdrawals start unticked.
    CheckListPayType->SetChecked(0, true);
    CheckListPayType->SetChecked(1, true);
    CheckListPayMethod->SetAllChecked(true);
    EditFromDate->setText(QString());
    EditToDate->setText(QString());
    EditInvoiceRecNo->clear();
    EditPaymentRecNo->clear();
    EditRemarks->clear();
    ComboProfileType->setCurrentIndex(0);
    // Needed although the type combo's handler also empties the payee: Qt emits
    // currentIndexChanged only on a real change, so nothing fires when the combo already stands at
    // 0.
    EditProfile->SetProfileNo(0);
    ComboProfileGroup->clear();
    ComboProfileGroup->setEditText(QString());
    // Cleared before refilling, or each reset would append the group names once more.
    ComboPaymentGroup->clear();
    ComboPaymentGroup->addItems(TGlobalDefaults::Instance().GroupNames(kPaymentGroupType));
    // Qt selects the first item when an empty combo is filled. Without clearing the selection and
    // the text, that first group would silently become a criterion.
    ComboPaymentGroup->setCurrentIndex(-1);
    ComboPaymentGroup->setEditText(QString());
    ComboBank->SetBankNo(-1);
    ComboBranch->SetBranchNo(-1);
    EditCheckCCNo->clear();
    ComboPayStatus->setCurrentIndex(0);
    EditNameOnCheck->clear();
    CheckUnapplied->setChecked(false);
    CheckPrintJE->setChecked(false);
    ComboSortBy->setCurrentIndex(0);
    EditSubTitle->clear();
    ComboFormat->setCurrentIndex(0);
}

// Chooses the payments in order of precedence: the caller's PaymentList, then a single payment
// number, then the general criteria. The first that applies shuts out the others, so dates or
// types on the form have no effect when a payment number is given. Invoice number, journal entry
// flag and sort order are passed on in all three cases.
void TfmPaymentAnalysisDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    // Values from an earlier run are wiped first; otherwise a bank chosen last time would still
    // limit this one. A name the module does not have is skipped. PrintJE and SortBy are not
    // listed because they are set on each run.
    for (const char *name : {"PaymentNo", "PaymentNoList", "FromDate", "ToDate", "PayTypeList", "PayMethodList",
                             "Remarks", "BankNo", "BranchNo", "ProfileType", "ProfileNo", "Unapplied", "PaymentGroup",
                             "ProfileGroup", "CheckCCNo", "PayStatus", "NameOnCheck", "InvoiceRecNo"})
        if (TParam *old = p.FindParam(QString::fromLatin1(name)))
            old->Clear();
    auto param = [&](const char *Name) -> TParam & { return p.ParamByName(QString::fromLatin1(Name)); };
    // Empty or non-numeric text converts to 0, which counts as no payment number.
    const qint64 paymentNo = EditPaymentRecNo->text().trimmed().toLongLong();
    if (!PaymentList.isEmpty()) {
        QStringList numbers;
        for (qint64 n : PaymentList)
            numbers << QString::number(n);
        // A list of 12 and 15 becomes "12,15".
        param("PaymentNoList").SetAsString(numbers.join(QLatin1Char(',')));
    } else if (paymentNo != 0) {
        param("PaymentNo").SetAsInteger(int(paymentNo));
    } else {
        // With an empty condition the parameter stays cleared instead of being set to an empty
        // string; the methods below work the same way.
        const QString types = CheckListPayType->BuildInCondition(QString());
        if (!types.isEmpty())
            param("PayTypeList").SetAsString(types);
        const QString methods = CheckListPayMethod->BuildInCondition(QString());
        if (!methods.isEmpty())
            param("PayMethodList").SetAsString(methods);
        // A blank or invalid date leaves its parameter cleared. A valid one is sent at midnight,
        // which is what Qt makes of a valid date with a null time.
        for (auto [edit, name] : {std::pair{EditFromDate, "FromDate"}, std::pair{EditToDate, "ToDate"}}) {
            const QDate d = edit->text().trimmed().isEmpty() ? QDate() : edit->Value();
            if (d.isValid())
                param(name).SetValue(QDateTime(d, QTime()));
        }
        param("Remarks").SetAsString(EditRemarks->text());
        param("ProfileType").SetAsInteger(ComboProfileType->currentIndex());
        qint64 profile = 0;
        // ProfileNo may throw for the text in the edit. A standard exception is taken as no payee,
        // and the query then goes out without a profile number.
        try {
            profile = EditProfile->text().trimmed().isEmpty() ? 0 : EditProfile->ProfileNo();
        } catch (const std::exception &) {
            profile = 0;
        }
        if (profile > 0)
            param("ProfileNo").SetAsInteger(int(profile));
        param("ProfileGroup").SetAsString(ComboProfileGroup->currentText().trimmed());
        param("PaymentGroup").SetAsString(ComboPaymentGroup->currentText().trimmed());
        if (ComboBank->BankNo() > 0)
            param("BankNo").SetAsInteger(int(ComboBank->BankNo()));
        // Branch 0 is a usable number, unlike bank 0. Blank text means no branch whatever number
        // the combo reports.
        if (ComboBranch->BranchNo() >= 0 && !ComboBranch->currentText().trimmed().isEmpty())
            param("BranchNo").SetAsInteger(int(ComboBranch->BranchNo()));
        param("CheckCCNo").SetAsString(EditCheckCCNo->text().trimmed());
        param("PayStatus").SetAsInteger(ComboPayStatus->currentIndex());
        param("NameOnCheck").SetAsString(EditNameOnCheck->text().trimmed());
        param("Unapplied").SetAsBoolean(CheckUnapplied->isChecked());
    }
    // The validator admits 0, but 0 is treated like an empty field here.
    const qint64 invoice = EditInvoiceRecNo->text().trimmed().toLongLong();
    if (invoice > 0)
        param("InvoiceRecNo").SetAsInteger(int(invoice));
    param("PrintJE").SetAsBoolean(CheckPrintJE->isChecked());
    param("SortBy").SetAsInteger(ComboSortBy->currentIndex());
}

// A subtitle typed by the user is returned unchanged. Otherwise one is composed from methods,
// types and bank only: with the texts Cash and Received and bank 5 it reads "(Payment
// Method:Cash,Payment Type:Received,Bank Acct:5)".
QString TfmPaymentAnalysisDlg::SubTitle() const
{
    if (!EditSubTitle->text().trimmed().isEmpty())
        return EditSubTitle->text();
    QString text = QStringLiteral("(Payment Method:") + CheckListPayMethod->text() + QStringLiteral(",Payment Type:") +
                   CheckListPayType->text();
    if (ComboBank->BankNo() > 0)
        text += QStringLiteral(",Bank Acct:") + QString::number(ComboBank->BankNo());
    return text + QLatin1Char(')');
}

void TfmPaymentAnalysisDlg::ExecuteReport(bool IsPreview)
{
    // Position 1 is Mail Merge; it returns before a report object is created.
    if (ComboFormat->currentIndex() == 1) {
        DoMailmerge(IsPreview);
        return;
    }
    // The cast is unchecked, so the class name looked up here and the type cast to must be changed
    // together.
    auto &report = static_cast<TrmPaymentAnalysis &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmPaymentAnalysis")), IsPreview));
    // The report borrows the module and the dialog keeps ownership, so the report must not use it
    // once the dialog is gone.
    report.DMLocalPaymentAnalysis = m_dm.get();
    report.PrintJE = CheckPrintJE->isChecked();
    report.SortBy = ComboSortBy->currentIndex();
    // A blank date reaches the report as a null QDateTime, which also overwrites any earlier value
    // in the field.
    for (auto [edit, target] : {std::pair{EditFromDate, &report.FromDate}, std::pair{EditToDate, &report.ToDate}}) {
        const QDate d = edit->text().trimmed().isEmpty() ? QDate() : edit->Value();
        *target = d.isValid() ? QDateTime(d, QTime()) : QDateTime();
    }
    report.ReportTitle = windowTitle();
    report.ReportSubTitle = SubTitle();
    PrintReport(IsPreview);
}

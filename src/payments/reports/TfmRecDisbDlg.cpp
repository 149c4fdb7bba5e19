/*
 * Serves two reports with one form: ReportCode decides the title, the label of the payer or payee
 * list, the default bank and the pay type sent to the query. The FromEntries table supplies both
 * the captions of that list and the codes PrepareQuery filters by, so the two are tied together by
 * position. FormCreate makes the data module and then calls Reset; Validate checks that both tick
 * lists have an entry; PrepareQuery fills the module's parameters. ExecuteReport then passes the
 * module to the report, or goes to the mail merge instead.
 */
#include "payments/reports/TfmRecDisbDlg.h"

#include "controls/TDateEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TVKComboCheckList.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TSessionValues.h"
#include "payments/reports/TDMLocalRecDisb.h"
#include "payments/reports/TrmReceiptsDisbursements.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
// Reports 84 and 85 of the report menu: one dialog, told which one it is.
const bool kRegistered = [] {
    // Code 1 registers as 84 and code 2 as 85. The code is captured by value because the factory
    // is called long after the loop variable is gone.
    for (int code : {1, 2})
        TReportDialogs::Register(83 + code, [code](QWidget *Owner, bool Modal) {
            return std::unique_ptr<TfmBaseReportDlg>(new TfmRecDisbDlg(Owner, Modal, code));
        });
    // Opening by name carries no code, so it gives the receipts variant.
    TReportDialogs::Register(QStringLiteral("TfmRecDisbDlg"), [](QWidget *Owner, bool Modal) {
        return std::unique_ptr<TfmBaseReportDlg>(new TfmRecDisbDlg(Owner, Modal, 1));
    });
    // The result exists only so that initialising the constant runs the registrations at program
    // start.
    return true;
}();

// The received-from entries: profile kinds and submit-to codes ('' for none).
struct TFromEntry
{
    const char *Caption;
    QStringList Kinds, SubmitTo;
    // Tells PrepareQuery whether the entry's submit-to codes matter; entries without it are
    // reported through RecvdFromNonVendor instead.
    bool Vendor;
};
const QList<TFromEntry> &FromEntries()
{
    static const QList<TFromEntry> entries{
        {"Client", {QStringLiteral("I"), QStringLiteral("C")}, {QString()}, false},
        {"Vendor - ARC", {QStringLiteral("V")}, {QStringLiteral("A")}, true},
        {"Vendor - Supplier", {QStringLiteral("V")}, {QStringLiteral("S"), QStringLiteral("V")}, true},
        {"Vendor - Quorvel", {QStringLiteral("V")}, {QStringLiteral("C"), QStringLiteral("V")}, true},
        {"Agent", {QStringLiteral("A")}, {QString()}, false},
        {"Other", {QStringLiteral("O")}, {QString()}, false}};
    return entries;
}

QString QuotedList(const QStringList &Codes)
{
    QStringList quoted;
    for (const QString &c : Codes)
        quoted << QLatin1Char('\'') + c + QLatin1Char('\'');
    return QStringLiteral(" In (") + quoted.join(u',') + QLatin1Char(')');
}
} // namespace

TfmRecDisbDlg::TfmRecDisbDlg(QWidget *Owner, bool Modal, int Code) : TfmBaseReportDlg(Owner, Modal), ReportCode(Code)
{
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    // Adds one captioned row and returns the label, so that the constructor can keep the one whose
    // text depends on ReportCode.
    auto place = [&](QLabel *Label, QWidget *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        grid->addWidget(Label, row, 0);
        grid->addWidget(W, row, 1, 1, 3);
        ++row;
        return Label;
    };
    auto label = [&](const char *Caption) { return new QLabel(QString::fromLatin1(Caption), pnMain); };
    auto combo = [&](const char *Caption, const char *Name, const QStringList &Items) {
        auto *c = new QComboBox(pnMain);
        c->addItems(Items);
        place(label(Caption), c, Name);
        return c;
    };
    EditFromDate = new TDateEdit(pnMain);
    EditToDate = new TDateEdit(pnMain);
    // Blank is allowed because an empty date means no limit on that side.
    for (TDateEdit *d : {EditFromDate, EditToDate}) {
        d->SetAllowBlank(true);
        d->SetResolveDateExpr(false);
    }
    EditFromDate->setObjectName(QStringLiteral("EditFromDate"));
    EditToDate->setObjectName(QStringLiteral("EditToDate"));
    grid->addWidget(label("Payment Date"), row, 0);
    grid->addWidget(EditFromDate, row, 1);
    grid->addWidget(label("To"), row, 2);
    grid->addWidget(EditToDate, row, 3);
    ++row;
    CheckListPayMethod = new TVKComboCheckList(pnMain);
    CheckListPayMethod->SetItems({QStringLiteral("Cash"), QStringLiteral("Check"), QStringLiteral("C/C"),
                                  QStringLiteral("Other"), QStringLiteral("CC Merch"), QStringLiteral("EFT"),
                                  QStringLiteral("ACH"), QStringLiteral("N/A")});
    // Codes run parallel to the items above; the last one, N/A, has code "0".
    CheckListPayMethod->SetLookup({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                   QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("0")});
    place(label("Payment &Method"), CheckListPayMethod, "CheckListPayMethod");
    CheckListReceivedFrom = new TVKComboCheckList(pnMain);
    QStringList from;
    for (const TFromEntry &e : FromEntries())
        from << QString::fromLatin1(e.Caption);
    // No lookup codes are set for this list, because PrepareQuery finds the codes by position in
    // FromEntries.
    CheckListReceivedFrom->SetItems(from);
    LabelReceivedFrom = place(label("&Received From"), CheckListReceivedFrom, "CheckListReceivedFrom");
    ComboBank = new TQLXComboBank(pnMain);
    place(label("&Bank Account No"), ComboBank, "ComboBank");
    EditRemarks = new QLineEdit(pnMain);
    EditRemarks->setMaxLength(512);
    place(label("R&emarks"), EditRemarks, "EditRemarks");
    ComboSortBy = combo("Sort By", "ComboSortBy",
                        {QStringLiteral("Payment Date"), QStringLiteral("Profile ID"), QStringLiteral("Ck/CC No")});
    ComboBranch = new TQLXComboBranch(pnMain);
    ComboBranch->SetAllowBlank(true);
    place(label("&Branch"), ComboBranch, "ComboBranch");
    ComboFormat = combo("Output Format", "ComboFormat", {QStringLiteral("Report"), QStringLiteral("Mail Merge")});
    ComboOrientation = combo("Orientation", "ComboOrientation", {QStringLiteral("Portrait"), QStringLiteral("Landscape")});
    // Needs LabelReceivedFrom, so it can only run after that row has been built.
    SetCaptions();
    Created();
}

TfmRecDisbDlg::~TfmRecDisbDlg()
{
    // The module goes away before the base class destructor runs, so the base must not keep
    // pointing at it.
    LocalReportDM = nullptr;
}

void TfmRecDisbDlg::SetCaptions()
{
    setWindowTitle(Title());
    LabelReceivedFrom->setText(ReportCode == 1 ? QStringLiteral("&Received From") : QStringLiteral("Paid To"));
}

QString TfmRecDisbDlg::Title() const
{
    return ReportCode == 1 ? QStringLiteral("Receipts Report") : QStringLiteral("Disbursements Report");
}

void TfmRecDisbDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalRecDisb>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    // Comes after the module and the base pointer are set, so the form starts from its defaults
    // with its data module already in place.
    Reset(true);
}

// Checks both tick lists before the base class checks. Without this, a payer or payee list with no
// ticks would act like a full one, since PrepareQuery adds no filter in either case.
bool TfmRecDisbDlg::Validate()
{
    if (!CheckListPayMethod->SomethingChecked())
        ValidateError(QStringLiteral("You Must Select At Least One Entry."), CheckListPayMethod);
    if (!CheckListReceivedFrom->SomethingChecked())
        ValidateError(QStringLiteral("You Must Select At Least One Entry."), CheckListReceivedFrom);
    return TfmBaseReportDlg::Validate();
}

void TfmRecDisbDlg::Reset(bool LoadDefaults)
{
    TfmBaseReportDlg::Reset(LoadDefaults);
    EditFromDate->setText(QString());
    EditToDate->setText(QString());
    CheckListPayMethod->SetAllChecked(false);
    // Only positions 0 and 1, Cash and Check, start ticked.
    CheckListPayMethod->SetChecked(0, true);
    CheckListPayMethod->SetChecked(1, true);
    CheckListReceivedFrom->SetAllChecked(true);
    const TSessionValues &session = TSessionValues::Current();
    // Receipts and disbursements each have their own default bank in the session.
    ComboBank->SetBankNo(ReportCode == 1 ? session.DefaultReceiptBankNo : session.DefaultDisbursementBankNo);
    EditRemarks->clear();
    ComboSortBy->setCurrentIndex(0);
    ComboBranch->SetBranchNo(-1);
    ComboFormat->setCurrentIndex(0);
    ComboOrientation->setCurrentIndex(0);
    // ReportCode is a public member, so the captions are set again here in case it has changed
    // since construction.
    SetCaptions();
}

void TfmRecDisbDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    auto param = [&](const char *Name) -> TParam & { return p.ParamByName(QString::fromLatin1(Name)); };
    // These four are set only under conditions further down, so values from an earlier run must be
    // cleared. The other parameters are overwritten on each run.
    for (const char *name : {"PayMethodList", "ProfileTypeList", "RecvdFromVendorList", "RecvdFromNonVendor"})
        param(name).Clear();
    for (auto [edit, name] : {std::pair{EditFromDate, "FromDate"}, std::pair{EditToDate, "ToDate"}}) {
        // The fixed date below stands for a missing limit, so both parameters are given a value in
        // any case.
        const QDate d = edit->text().trimmed().isEmpty() ? QDate() : edit->Value();
        // An empty edit is an open end.
        param(name).SetValue(d.isValid() ? QDateTime(d, QTime()) : QDateTime(QDate(1899, 12, 30), QTime()));
    }
    param("PayType").SetAsInteger(ReportCode);
    // No bank is sent as -1 and not as a cleared parameter; the branch does the same, except that
    // there 0 counts as a real number.
    param("BankNo").SetAsInteger(ComboBank->BankNo() > 0 ? int(ComboBank->BankNo()) : -1);
    const bool branch = ComboBranch->BranchNo() >= 0 && !ComboBranch->currentText().trimmed().isEmpty();
    param("BranchNo").SetAsInteger(branch ? int(ComboBranch->BranchNo()) : -1);
    param("SortBy").SetAsInteger(ComboSortBy->currentIndex());
    const QString methods = CheckListPayMethod->BuildInCondition(QString());
    if (!methods.isEmpty())
        param("PayMethodList").SetAsString(methods);
    const int ticked = CheckListReceivedFrom->CheckedCount();
    // All entries ticked means no restriction, so the three parameters stay cleared. Ticking only
    // the first two vendor entries gives kinds " In ('V','V')", where the repeat changes nothing
    // in an SQL list, submit-to codes " In ('A','S','V')" and RecvdFromNonVendor false.
    if (ticked > 0 && ticked < CheckListReceivedFrom->Count()) {
        QStringList kinds, submitTo;
        bool vendor = false, nonVendor = false;
        for (int i = 0; i < FromEntries().size(); ++i) {
            if (!CheckListReceivedFrom->Checked(i))
                continue;
            const TFromEntry &e = FromEntries().at(i);
            kinds << e.Kinds;
            submitTo << e.SubmitTo;
            vendor = vendor || e.Vendor;
            nonVendor = nonVendor || !e.Vendor;
        }
        param("ProfileTypeList").SetAsString(QuotedList(kinds));
        // With only entries such as Client and Agent ticked, the submit-to list stays cleared.
        if (vendor)
            param("RecvdFromVendorList").SetAsString(QuotedList(submitTo));
        param("RecvdFromNonVendor").SetAsBoolean(nonVendor);
    }
    param("Remarks").SetAsString(EditRemarks->text());
}

// With the texts Cash and Agent and bank 3, the disbursements report gets "(Payment
// Method:Cash,Paid To:Agent,Bank Acct:3)". The bank number is printed even if none is chosen.
QString TfmRecDisbDlg::SubTitle() const
{
    return QStringLiteral("(Payment Method:") + CheckListPayMethod->text() + QLatin1Char(',') +
           (ReportCode == 1 ? QStringLiteral("Received From") : QStringLiteral("Paid To")) + QLatin1Char(':') +
           CheckListReceivedFrom->text() + QStringLiteral(",Bank Acct:") +
           QString::number(const_cast<TQLXComboBank *>(ComboBank)->BankNo()) + QLatin1Char(')');
}

void TfmRecDisbDlg::ExecuteReport(bool IsPreview)
{
    if (ComboFormat->currentIndex() == 1) {
        DoMailmerge(IsPreview);
        return;
    }
    // The cast is unchecked and relies on this name being registered for exactly this class.
    auto &report = static_cast<TrmReceiptsDisbursements &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmReceiptsDisbursements")), IsPreview));
    report.DMLocalRecDisb = m_dm.get();
    // Here a blank date becomes a null QDateTime, unlike the fixed date PrepareQuery sends to the
    // query.
    for (auto [edit, target] : {std::pair{EditFromDate, &report.FromDate}, std::pair{EditToDate, &report.ToDate}}) {
        const QDate d = edit->text().trimmed().isEmpty() ? QDate() : edit->Value();
        *target = d.isValid() ? QDateTime(d, QTime()) : QDateTime();
    }
    // Portrait leaves the report's own orientation as it is.
    if (ComboOrientation->currentIndex() == 1)
        report.Orientation = TPrinterOrientation::poLandscape;
    report.ReportTitle = Title();
    report.ReportSubTitle = SubTitle();
    // Only Profile ID, position 1, sets this flag; the full choice travels in the SortBy
    // parameter.
    report.SortByID = ComboSortBy->currentIndex() == 1;
    PrintReport(IsPreview);
}

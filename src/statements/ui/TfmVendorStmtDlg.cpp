/*
 * Builds the vendor statement form, checks its input, sends it to the query and sets up the
 * report. The constructor makes the widgets and signals, FormCreate adds the data module and
 * lists, and Reset sets the starting state. The report type drives the form: it decides the
 * orientation and, together with vendor and group, whether a minimum total may be entered.
 * PrepareQuery fills the parameters of the module in m_dm, and ExecuteReport passes that module on
 * with the layout choices and an optional remarks prompt.
 */
#include "statements/ui/TfmVendorStmtDlg.h"

#include "controls/CheckListFillers.h"
#include "controls/ControlErrors.h"
#include "controls/SessionFormRoutines.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/translation/TranslateWord.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/Params.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "setup/client/TdmLocalGlobal.h"
#include "statements/ui/TDMLocalVendorStatement.h"
#include "statements/ui/TfmStmtRemarksDlg.h"
#include "statements/ui/TrmVendorStatement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

// The form is registered under the number 77.
VESKO_REGISTER_REPORT_DIALOG(TfmVendorStmtDlg, 77)

namespace
{
constexpr int kVendorGroupType = 4;
constexpr int kInvoiceGroupType = 5;
// Handed to the report as its HeaderFooterType, next to the number of the chosen header and
// footer.
constexpr int kStatementLayouts = 2;
// An empty date travels as day 0.
const QDate kNoDate(1899, 12, 30);

using Translate::Word;
} // namespace

// The number remains 0 when the query dialog sets none, and VendorButtonClick then changes
// nothing.
std::function<qint64(const QString &Name)> TfmVendorStmtDlg::PickVendor = [](const QString &Name) {
    qint64 no = 0;
    TfmProfileQueryDlg::SelectProfile(2, Name, no);
    return no;
};

// The default is the modal remarks box. The hook is static, so replacing it applies to every
// vendor statement dialog.
std::function<void(const QString &, const QString &, QString &)> TfmVendorStmtDlg::PromptRemarks = PromptStatementRemarks;

TfmVendorStmtDlg::TfmVendorStmtDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("Vendor Statement"));
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    // Adds one captioned row and moves the counter on. A layout, if given, takes the place of the
    // widget in the grid, while the label's buddy stays the widget.
    auto place = [&](const QString &Caption, QWidget *W, QLayout *L = nullptr) {
        auto *l = new QLabel(Caption, pnMain);
        l->setBuddy(W);
        grid->addWidget(l, row, 0);
        if (L)
            grid->addLayout(L, row++, 1);
        else
            grid->addWidget(W, row++, 1);
    };
    auto combo = [&](const char *Name, const QStringList &Items, bool Editable = false) {
        auto *c = new QComboBox(pnMain);
        c->setObjectName(QString::fromLatin1(Name));
        c->addItems(Items);
        c->setEditable(Editable);
        return c;
    };
    auto checkList = [&](const char *Name) {
        auto *c = new TVKComboCheckList(pnMain);
        c->setObjectName(QString::fromLatin1(Name));
        return c;
    };
    auto date = [&](const char *Name) {
        auto *d = new TDateEdit(pnMain);
        d->setObjectName(QString::fromLatin1(Name));
        d->SetAllowBlank(true);
        return d;
    };
    auto check = [&](QWidget *Parent, const char *Name, const QString &Caption) {
        // Captions pass through the translation manager, which replaces marks such as %STRARC% and
        // %STRGSTVAT% used further down.
        auto *c = new QCheckBox(Translate::TranslationManager().StrSubstitute(Caption), Parent);
        c->setObjectName(QString::fromLatin1(Name));
        return c;
    };

    // The order carries meaning. Indexes 0 and 2 are statements and 1 and 3 are summaries, as
    // OpenItemKind tests, while 2 and 3 are the wide forms, as ComboBoxTypeChange tests. The index
    // is also sent as ReportType and StmtFormat, so an item inserted in between would change all
    // of these.
    ComboBoxType = combo("ComboBoxType", {Word("StrStatement", "Statement"), Word("StrSummary", "Summary"),
                                          Word("StrStmtWideDash", "Statement-Wide"),
                                          Word("StrSummaryWideDash", "Summary-Wide")});
    ListBoxSubmitTo = checkList("ListBoxSubmitTo");
    ListBoxSubmitTo->SetItems({Word("StrARC", "ARC"), Word("StrSupp", "Supplier"), Word("StrQorv", "Quorvel")});
    // The codes pair with the captions above by position: A with the first, S with the second, C
    // with the third. Both lists must keep the same order and length.
    ListBoxSubmitTo->SetLookup({QStringLiteral("A"), QStringLiteral("S"), QStringLiteral("C")});
    EditVendorName = new TVKProfileEdit(pnMain);
    EditVendorName->setObjectName(QStringLiteral("EditVendorName"));
    EditVendorName->ProfileTypes = prVendor;
    VendorButton = new QToolButton(pnMain);
    VendorButton->setObjectName(QStringLiteral("VendorButton"));
    VendorButton->setText(QStringLiteral("Vendor Name"));
    auto *vendorRow = new QHBoxLayout;
    vendorRow->addWidget(EditVendorName, 1);
    EditGroupBatch = combo("EditGroupBatch", {}, true);
    EditInvoiceGroup = combo("EditInvoiceGroup", {}, true);
    EditDate1 = date("EditDate1");
    EditDate2 = date("EditDate2");
    EditLatestDepartDate = date("EditLatestDepartDate");
    neBranch = checkList("neBranch");
    neTravelType = checkList("neTravelType");
    ComboBoxInvoiceType = combo("ComboBoxInvoiceType", {Word("StrAll", "All"), Word("StrIncoming", "Incoming"),
                                                        Word("StrOutgoing", "Outgoing")});
    ComboBoxSortBy = combo("ComboBoxSortBy", {QStringLiteral("Confirm No"), QStringLiteral("Depart Dt")});
    EditHeaderFooter = new TQLXComboNumCDS(pnMain);
    EditHeaderFooter->setObjectName(QStringLiteral("EditHeaderFooter"));
    cbOrientation = combo("cbOrientation", {Word("StrPortrait", "Portrait"), Word("StrLandscape", "Landscape")});
    EditMinTotalOpen = new TDecimalEdit(pnMain);
    EditMinTotalOpen->setObjectName(QStringLiteral("EditMinTotalOpen"));
    EditMinTotalOpen->SetAllowBlank(true);
    CheckBoxForeign = check(pnMain, "CheckBoxForeign", QStringLiteral("Print Foreign Currency Values"));
    CheckBoxProfileRemarks = check(pnMain, "CheckBoxProfileRemarks", QStringLiteral("Include Profile Remarks"));
    CheckBoxPromptRemarks = check(pnMain, "CheckBoxPromptRemarks", QStringLiteral("Prompt For Stmt Remarks"));

    place(QStringLiteral("Report Type"), ComboBoxType);
    place(QStringLiteral("Submit To"), ListBoxSubmitTo);
    // The button stands where other rows have a label, so this row is built by hand and the
    // counter moves just after the second cell is filled.
    grid->addWidget(VendorButton, row, 0);
    grid->addLayout(vendorRow, row++, 1);
    place(QStringLiteral("Group/Batch Name"), EditGroupBatch);
    place(QStringLiteral("Invoice/Payment Group"), EditInvoiceGroup);
    place(QStringLiteral("Issue Date"), EditDate1);
    place(QStringLiteral("To"), EditDate2);
    place(QStringLiteral("Latest Depart Date"), EditLatestDepartDate);
    place(QStringLiteral("Branch"), neBranch);
    place(QStringLiteral("Travel Type"), neTravelType);
    place(QStringLiteral("Invoice Type"), ComboBoxInvoiceType);
    place(QStringLiteral("Sort By "), ComboBoxSortBy);
    place(QStringLiteral("Header/Footer"), EditHeaderFooter);
    place(QStringLiteral("Orientation"), cbOrientation);
    place(QStringLiteral("Minimum Total Open"), EditMinTotalOpen);
    grid->addWidget(CheckBoxForeign, row++, 1);
    grid->addWidget(CheckBoxProfileRemarks, row++, 1);
    grid->addWidget(CheckBoxPromptRemarks, row++, 1);

    GroupBoxPrintFields = new QGroupBox(QStringLiteral("Optional Print Fields"), pnMain);
    GroupBoxPrintFields->setObjectName(QStringLiteral("GroupBoxPrintFields"));
    auto *fields = new QGridLayout(GroupBoxPrintFields);
    CheckBoxReturnDate = check(GroupBoxPrintFields, "CheckBoxReturnDate", QStringLiteral("Return Date"));
    CheckBoxItinerary = check(GroupBoxPrintFields, "CheckBoxItinerary", QStringLiteral("Itinerary"));
    CheckBoxVendorRemarks = check(GroupBoxPrintFields, "CheckBoxVendorRemarks", QStringLiteral("Vendor Remarks"));
    CheckBoxARCNo = check(GroupBoxPrintFields, "CheckBoxARCNo", QStringLiteral("%STRARC% No"));
    CheckBoxInvoiceNumber = check(GroupBoxPrintFields, "CheckBoxInvoiceNumber", QStringLiteral("Invoice Number"));
    CheckBoxGSTAmt = check(GroupBoxPrintFields, "CheckBoxGSTAmt", QStringLiteral("%STRGSTVAT% Amount"));
    // "None" holds index 0 and has no item data. FormCreate appends the real UDIDs after it, so an
    // index above 0 means that one was chosen.
    ComboBoxUDID = combo("ComboBoxUDID", {QStringLiteral("None")});
    // The helper creates combos under pnMain, so this one is moved into the group box that shows
    // it.
    ComboBoxUDID->setParent(GroupBoxPrintFields);
    int f = 0;
    for (QCheckBox *c : {CheckBoxReturnDate, CheckBoxItinerary, CheckBoxVendorRemarks, CheckBoxARCNo,
                         CheckBoxInvoiceNumber, CheckBoxGSTAmt}) {
        // Fills two columns row by row. The fifth box has f = 4 and lands in row 2, column 0; the
        // sixth has f = 5 and lands in row 2, column 1. Six boxes therefore use rows 0 to 2, and
        // the UDID line below takes row 3. A seventh box would collide with it.
        fields->addWidget(c, f / 2, f % 2);
        ++f;
    }
    fields->addWidget(new QLabel(QStringLiteral("Print UDID"), GroupBoxPrintFields), 3, 0);
    fields->addWidget(ComboBoxUDID, 3, 1);
    // Spans both columns, since the group box has no label of its own.
    grid->addWidget(GroupBoxPrintFields, row++, 0, 1, 2);
    pnMain->setMinimumSize(420, 560);

    connect(ComboBoxType, &QComboBox::currentIndexChanged, this, &TfmVendorStmtDlg::ComboBoxTypeChange);
    // Vendor and group both decide whether the minimum total is available, so a change in either
    // runs the same check.
    connect(EditVendorName, &TVKBaseComboEdit::OnValueChanged, this, &TfmVendorStmtDlg::UpdateMinTotalOpen);
    connect(EditGroupBatch, &QComboBox::currentTextChanged, this, &TfmVendorStmtDlg::UpdateMinTotalOpen);
    connect(VendorButton, &QToolButton::clicked, this, &TfmVendorStmtDlg::VendorButtonClick);
    connect(EditDate2, &QLineEdit::editingFinished, this, &TfmVendorStmtDlg::EditDate2Exit);
    Created();
}

// m_dm is destroyed before the base class part of the dialog, so the base class's pointer to the
// module is dropped first.
TfmVendorStmtDlg::~TfmVendorStmtDlg()
{
    LocalReportDM = nullptr;
}

// Creates the module, fills the lists and ends with Reset(true). Reset checks entries and selects
// indexes, so it has to find the lists filled.
void TfmVendorStmtDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalVendorStatement>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    const TGlobalDefaults &defaults = TGlobalDefaults::Instance();
    FillBranchCheckList(*neBranch);
    QStringList travelTypes, travelTypeNos;
    // Names and numbers come from two parallel lists. The loop stops at the end of the shorter
    // one, so each name added has its number at the same position.
    for (int i = 0; i < defaults.SortedTravelTypeList.size() && i < defaults.SortedTravelTypeNoList.size(); ++i) {
        travelTypes << defaults.SortedTravelTypeList.at(i);
        travelTypeNos << QString::number(defaults.SortedTravelTypeNoList.at(i));
    }
    neTravelType->SetItems(travelTypes);
    neTravelType->SetLookup(travelTypeNos);
    EditGroupBatch->addItems(defaults.GroupNames(kVendorGroupType));
    EditInvoiceGroup->addItems(defaults.GroupNames(kInvoiceGroupType));
    for (const TGlobalDefaults::TNumberedText &u : defaults.ActiveUDIDDescNoList)
        ComboBoxUDID->addItem(u.Text, u.No);
    // Without the global module the header and footer list gets no dataset, which is why Reset and
    // ExecuteReport ask for Dataset() before they touch its value.
    if (TdmLocalGlobal *global = TdmLocalGlobal::Instance())
        EditHeaderFooter->SetDataset(&global->StatementHeaderFooterCDS());
    const bool tax = TaxCountry();
    // The tax box is hidden outside the tax countries, and ExecuteReport tests the country again
    // before it turns the column on.
    CheckBoxGSTAmt->setVisible(tax);
    Reset(true);
}

// Country numbers 2 to 8 count, both ends included; 1 and 9 do not. The answer affects the tax
// column, its default and the starting orientation.
bool TfmVendorStmtDlg::TaxCountry() const
{
    const int country = TSessionValues::Current().CountryVersionNo;
    return country >= 2 && country <= 8;
}

// True for the plain and the wide statement, indexes 0 and 2, and false for the two summaries.
// Title and UpdateMinTotalOpen rely on it.
bool TfmVendorStmtDlg::OpenItemKind() const
{
    const int kind = ComboBoxType->currentIndex();
    return kind == 0 || kind == 2;
}

// Returns the choices to their defaults: the statement type, no vendor or group, an issue range
// without a start that ends today, and every branch and travel type. The base class's Reset runs
// last.
void TfmVendorStmtDlg::Reset(bool LoadDefaults)
{
    ComboBoxType->setCurrentIndex(0);
    // The positions follow the item order set in the constructor, so the first entry starts off
    // and the other two start on.
    ListBoxSubmitTo->SetChecked(0, false);
    ListBoxSubmitTo->SetChecked(1, true);
    ListBoxSubmitTo->SetChecked(2, true);
    EditVendorName->SetProfileNo(0);
    EditGroupBatch->setCurrentIndex(-1);
    EditGroupBatch->setEditText(QString());
    EditInvoiceGroup->setCurrentIndex(-1);
    EditInvoiceGroup->setEditText(QString());
    EditDate1->setText(QString());
    EditDate2->SetValue(QDate::currentDate());
    EditLatestDepartDate->setText(QString());
    neBranch->SetAllChecked(true);
    neTravelType->SetAllChecked(true);
    ComboBoxInvoiceType->setCurrentIndex(0);
    ComboBoxSortBy->setCurrentIndex(0);
    // Here -1 stands for no header or footer chosen, the same number ExecuteReport uses when there
    // is no dataset.
    if (EditHeaderFooter->Dataset())
        EditHeaderFooter->SetValue(-1);
    EditMinTotalOpen->SetIsBlank(true);
    CheckBoxForeign->setChecked(false);
    CheckBoxProfileRemarks->setChecked(false);
    CheckBoxPromptRemarks->setChecked(false);
    CheckBoxReturnDate->setChecked(false);
    CheckBoxItinerary->setChecked(true);
    CheckBoxVendorRemarks->setChecked(false);
    CheckBoxARCNo->setChecked(false);
    CheckBoxInvoiceNumber->setChecked(true);
    CheckBoxGSTAmt->setChecked(TaxCountry());
    ComboBoxUDID->setCurrentIndex(0);
    // Called directly because the index may already have been 0, in which case no signal came. It
    // follows the clearing of vendor and group, since it ends in UpdateMinTotalOpen, which reads
    // both.
    ComboBoxTypeChange();
    TfmBaseReportDlg::Reset(LoadDefaults);
}

void TfmVendorStmtDlg::ComboBoxTypeChange()
{
    // The wide kinds are the same statements on a page the user may turn.
    const bool wide = ComboBoxType->currentIndex() >= 2;
    cbOrientation->setEnabled(wide);
    // The condition groups as (wide or tax country), then 1 or 0. A plain statement in country 1
    // gives portrait; in country 3 it gives landscape, with the combo disabled. Each change of
    // type overwrites an orientation the user picked before.
    cbOrientation->setCurrentIndex(wide || TaxCountry() ? 1 : 0);
    UpdateMinTotalOpen();
}

// Runs on changes of type, vendor and group. Disabling leaves a number already typed in the box,
// so PrepareQuery has to test the enabled state before sending it.
void TfmVendorStmtDlg::UpdateMinTotalOpen()
{
    // A minimum is a balance test: open items of all vendors or of none chosen.
    EditMinTotalOpen->setEnabled(OpenItemKind() && EditVendorName->text().trimmed().isEmpty() &&
                                 EditGroupBatch->currentText().trimmed().isEmpty());
}

void TfmVendorStmtDlg::VendorButtonClick()
{
    // A cleared hook counts as no choice, and a result of 0 or below keeps the present vendor.
    const qint64 no = PickVendor ? PickVendor(EditVendorName->text()) : 0;
    if (no > 0) {
        EditVendorName->SetProfileNo(no);
        UpdateMinTotalOpen();
    }
}

// Checks the range as soon as the second date is left, so the user hears of a wrong order before
// running the report. Validate repeats the test, because a later change to the first date does not
// come through here.
void TfmVendorStmtDlg::EditDate2Exit()
{
    bool valid = true;
    try {
        valid = SessionFormRoutines::ValidDateRange(EditDate1, EditDate2);
    } catch (const std::exception &) {
        return; // the edit reports its own bad date
    }
    if (valid)
        return;
    ControlErrors::ShowMessage(this, QStringLiteral("Invalid Date Range."));
    // Sets the dialog's result back to 0 and returns the focus to the second date for correction.
    setResult(0);
    EditDate2->setFocus();
}

// Tests the date range first and then leaves the remaining checks to the base class.
bool TfmVendorStmtDlg::Validate()
{
    if (!SessionFormRoutines::ValidDateRange(EditDate1, EditDate2))
        ValidateError(QStringLiteral("Invalid Date Range."), EditDate2);
    return TfmBaseReportDlg::Validate();
}

// Some parameters are written each time, such as dates, report type, lists and sort order. Others,
// such as vendor, groups, UDID and minimum total, are written just when they hold a choice, and
// this method otherwise leaves them as they are.
void TfmVendorStmtDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    // Blank issue dates are still sent, as kNoDate, so both ends of the range have a value. The
    // latest depart date further down works differently: a blank one is not sent.
    auto dateOrZero = [](TDateEdit *E) { return E->text().trimmed().isEmpty() ? kNoDate : E->Value(); };
    p.ParamByName(QStringLiteral("IssueDateFrom")).SetValue(dateOrZero(EditDate1));
    p.ParamByName(QStringLiteral("IssueDateTo")).SetValue(dateOrZero(EditDate2));
    p.ParamByName(QStringLiteral("ReportType")).SetAsInteger(ComboBoxType->currentIndex());
    const qint64 vendor = EditVendorName->ProfileNo();
    if (vendor > 0)
        p.ParamByName(QStringLiteral("VendorNo")).SetValue(vendor);
    // Group names are trimmed and put in upper case, so " abc " goes out as "ABC". Text of spaces
    // alone counts as empty and sets nothing.
    const QString group = EditGroupBatch->currentText().trimmed().toUpper();
    if (!group.isEmpty())
        p.ParamByName(QStringLiteral("VendorGroupBatch")).SetAsString(group);
    const QString invoiceGroup = EditInvoiceGroup->currentText().trimmed().toUpper();
    if (!invoiceGroup.isEmpty())
        p.ParamByName(QStringLiteral("InvoicePaymentGroup")).SetAsString(invoiceGroup);
    // With no branch checked the selection could match nothing, so it is refused here before the
    // branch list is turned into a parameter.
    if (!neBranch->AllChecked() && !neBranch->SomethingChecked())
        ValidateError(QStringLiteral("At least one branch needs to be specified"), neBranch);
    // Lists travel as values with their In or Not In, for the server to bind.
    neBranch->SetParamValue(p.ParamByName(QStringLiteral("BranchList")),
                            &p.ParamByName(QStringLiteral("BranchListCompare")));
    neTravelType->SetParamValue(p.ParamByName(QStringLiteral("TravelTypeList")),
                                &p.ParamByName(QStringLiteral("TravelTypeListCompare")));
    // Submit-to is always an In list: a Not In would let vendor vouchers in as bookings.
    ListBoxSubmitTo->SetParamValue(p.ParamByName(QStringLiteral("SubmitToList")));
    // The item data is the UDID number, not its place in the list. "None" has no data and gives 0,
    // so it fails both tests below.
    const qint64 udid = ComboBoxUDID->currentData().toLongLong();
    if (ComboBoxUDID->currentIndex() > 0 && udid > 0)
        p.ParamByName(QStringLiteral("PrintUDIDNo")).SetAsInteger(int(udid));
    p.ParamByName(QStringLiteral("SortBy")).SetAsInteger(ComboBoxSortBy->currentIndex());
    if (!EditLatestDepartDate->text().trimmed().isEmpty())
        p.ParamByName(QStringLiteral("LatestDepartDate")).SetValue(EditLatestDepartDate->Value());
    p.ParamByName(QStringLiteral("InvoiceType")).SetAsInteger(ComboBoxInvoiceType->currentIndex());
    // The enabled test matters, because a number typed earlier stays in the box after a vendor or
    // group is chosen. With 50 entered and a vendor picked afterwards, no minimum is sent.
    if (EditMinTotalOpen->isEnabled() && !EditMinTotalOpen->IsBlank())
        p.ParamByName(QStringLiteral("MinTotalOpen")).SetValue(EditMinTotalOpen->Value());
}

QString TfmVendorStmtDlg::Title() const
{
    return OpenItemKind() ? Word("StrVendorStatement", "Vendor Statement") : Word("StrVendorSummary", "Vendor Summary");
}

// The remarks prompt needs a user to answer it for each statement, so a batch with that option on
// is turned down and Msg says why. Other cases go to the base class.
bool TfmVendorStmtDlg::OkToBatch(QString &Msg)
{
    if (CheckBoxPromptRemarks->isChecked()) {
        Msg = QStringLiteral("Cannot Submit Batch With \"Prompt For Stmt Remarks\" Checked");
        return false;
    }
    return TfmBaseReportDlg::OkToBatch(Msg);
}

void TfmVendorStmtDlg::ExecuteReport(bool IsPreview)
{
    // The unchecked cast relies on the class registered under this name being TrmVendorStatement
    // or derived from it.
    auto &report = static_cast<TrmVendorStatement &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmVendorStatement")), IsPreview));
    report.LocalVendorStatementDM = m_dm.get();
    report.HeaderFooterNo = EditHeaderFooter->Dataset() ? int(EditHeaderFooter->Value()) : -1;
    report.HeaderFooterType = kStatementLayouts;
    report.StmtFormat = ComboBoxType->currentIndex();
    report.ReportTitle = Title();
    // The dates go to the report just when filled in, as midnight of the day entered. A blank date
    // leaves the report's own value, unlike the query, which receives kNoDate.
    if (!EditDate1->text().trimmed().isEmpty())
        report.FromDate = QDateTime(EditDate1->Value(), QTime(0, 0));
    if (!EditDate2->text().trimmed().isEmpty())
        report.ToDate = QDateTime(EditDate2->Value(), QTime(0, 0));
    // BatchPrint is tested as well, so a run in a batch does not stop for input even if the box is
    // checked.
    if (CheckBoxPromptRemarks->isChecked() && !BatchPrint) {
        report.PrintStmtRemarks = true;
        TrmVendorStatement *r = &report;
        // The report calls this later, so the lambda keeps a pointer to it, which must still be
        // valid then. The hook is static and is read at the time of the call. It gets the
        // formatted remarks as a starting text and writes the result straight into StmtRemarks.
        report.OnGenerateReport = [r] {
            if (PromptRemarks)
                PromptRemarks(r->StmtProfileType, r->FormatStatementRemarks(), r->StmtRemarks);
        };
    }
    report.ProfileRemarks = CheckBoxProfileRemarks->isChecked();
    report.PrintForeignCurrency = CheckBoxForeign->isChecked();
    report.ColReturnDate = CheckBoxReturnDate->isChecked();
    report.ColItinerary = CheckBoxItinerary->isChecked();
    report.ColVendorRemarks = CheckBoxVendorRemarks->isChecked();
    report.ColARCNo = CheckBoxARCNo->isChecked();
    report.ColInvoiceNumber = CheckBoxInvoiceNumber->isChecked();
    // Needs the country test too, because hiding the check box in FormCreate does not clear it.
    report.ColGSTAmt = TaxCountry() && CheckBoxGSTAmt->isChecked();
    // The title is set just when a UDID is chosen, so the word "None" does not end up as a column
    // heading.
    report.ColUDID = ComboBoxUDID->currentIndex() > 0;
    if (report.ColUDID)
        report.UDIDTitle = ComboBoxUDID->currentText();
    report.BaseStmtMsg = TGlobalDefaults::Instance().VendorStmtMsg;
    report.Orientation =
        cbOrientation->currentIndex() == 1 ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait;
    // Printing starts last, once the module, the layout choices and the prompt are in place on the
    // report.
    PrintReportMulti(IsPreview);
}

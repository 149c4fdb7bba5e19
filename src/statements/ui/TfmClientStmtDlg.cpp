/*
 * Builds the criteria form for client statements, keeps its controls consistent with each other,
 * and passes the choices on twice: as server parameters in PrepareQuery and as print options in
 * ExecuteReport. Both read the same controls, so a rule that applies to query and layout alike has
 * to be kept in both. Type and format changes enable, disable or preset other controls, and
 * several later steps test isEnabled to decide whether a value counts. The data module is made in
 * FormCreate, before the first Reset, and is shared by the query, the report and the recipient
 * lookup.
 */
#include "statements/ui/TfmClientStmtDlg.h"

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
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "setup/client/TdmLocalGlobal.h"
#include "statements/ui/TDMLocalClientStatement.h"
#include "statements/ui/TfmStmtRemarksDlg.h"
#include "statements/ui/TrmClientStatement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

VESKO_REGISTER_REPORT_DIALOG(TfmClientStmtDlg, 72)

namespace
{
// Group type numbers passed to GroupNames to fill the two group lists.
constexpr int kClientGroupType = 2;
constexpr int kInvoiceGroupType = 5;
// The statement header/footer layouts.
constexpr int kStatementHeaderFooterType = 2;

using Translate::Word;

// The ReportType the server takes for each kind of the list.
int ServerReportType(int Kind)
{
    // Wide and normal layouts share a server code: Summary (2) and Summary-Wide (3) both give 1,
    // Fare Savings (4) gives 2 and Statement-Summary (5) gives 3. An index outside the list, such
    // as -1 for no selection, falls back to 0.
    static constexpr int types[] = {0, 0, 1, 1, 2, 3};
    return Kind >= 0 && Kind < 6 ? types[Kind] : 0;
}
} // namespace

// Returns 0 when SelectProfile leaves the number untouched; ClientButtonClick treats that as no
// choice.
std::function<qint64(const QString &Name)> TfmClientStmtDlg::PickClient = [](const QString &Name) {
    qint64 no = 0;
    TfmProfileQueryDlg::SelectProfile(6, Name, no);
    return no;
};

// The remarks come back through the last argument. ExecuteReport tests this function before
// calling it, so it may be set empty.
std::function<void(const QString &, const QString &, QString &)> TfmClientStmtDlg::PromptRemarks =
    [](const QString &Caption, const QString &DefaultText, QString &Remarks) {
        PromptStatementRemarks(Caption, DefaultText, Remarks);
    };

TfmClientStmtDlg::TfmClientStmtDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("Client Statement Report"));
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    // Puts the label in Column and the control in the column to its right. The row moves on only
    // after a call with Column 2, so calls are made in pairs, 0 and then 2.
    auto place = [&](const QString &Caption, QWidget *W, const char *Name, int Column, QLayout *L = nullptr) {
        W->setObjectName(QString::fromLatin1(Name));
        auto *l = new QLabel(Caption, pnMain);
        l->setBuddy(W);
        grid->addWidget(l, row, Column);
        // When a control shares its cell with others, the layout that holds it goes into the grid,
        // while the label's buddy is still the control itself.
        if (L)
            grid->addLayout(L, row, Column + 1);
        else
            grid->addWidget(W, row, Column + 1);
        if (Column == 2)
            ++row;
    };
    auto combo = [&](const QStringList &Items, bool Editable = false) {
        auto *c = new QComboBox(pnMain);
        c->addItems(Items);
        c->setEditable(Editable);
        return c;
    };
    auto date = [&] {
        auto *d = new TDateEdit(pnMain);
        d->SetAllowBlank(true);
        return d;
    };

    // The order matters: the index is compared with the TrmClientStatement kinds, indexes the
    // table in ServerReportType and is passed to the report as StmtFormat.
    ComboBoxType = combo({QStringLiteral("Statement"), QStringLiteral("Statement-Wide"), QStringLiteral("Summary"),
                          QStringLiteral("Summary-Wide"), QStringLiteral("Fare Savings #1"),
                          QStringLiteral("Statement-Summary")});
    place(QStringLiteral("Report Type"), ComboBoxType, "ComboBoxType", 0);
    ListBoxSubmitTo = new TVKComboCheckList(pnMain);
    ListBoxSubmitTo->SetItems({Translate::TranslationManager().StrSubstitute(QStringLiteral("%STRARC%")),
                               Word("StrSupplier", "Supplier"),
                               Translate::TranslationManager().StrSubstitute(QStringLiteral("%STRQUORVEL%"))});
    // The codes match the items by position, so both lists must keep the same order.
    ListBoxSubmitTo->SetLookup({QStringLiteral("A"), QStringLiteral("S"), QStringLiteral("C")});
    place(QStringLiteral("Submit To"), ListBoxSubmitTo, "ListBoxSubmitTo", 2);

    ComboBoxClientType = new TVKComboCheckList(pnMain);
    // The translated text must hold the two captions in this order, separated by a carriage
    // return, because later code reads item 0 as individual and item 1 as commercial.
    ComboBoxClientType->SetItems(Translate::TranslationManager()
                                     .StrSubstitute(Word("StrClientStmtClientTypeItemList",
                                                         "%STRINDIVIDUAL%\r%STRCOMMERCIAL%"))
                                     .split(u'\r'));
    ComboBoxClientType->SetLookup({QStringLiteral("I"), QStringLiteral("C")});
    place(QStringLiteral("Client Type"), ComboBoxClientType, "ComboBoxClientType", 0);
    EditClientName = new TVKProfileEdit(pnMain);
    EditClientName->ProfileTypes = prIndividual | prCommercial;
    ClientButton = new QToolButton(pnMain);
    ClientButton->setObjectName(QStringLiteral("ClientButton"));
    ClientButton->setText(QStringLiteral("Client Name"));
    auto *clientRow = new QHBoxLayout;
    clientRow->addWidget(EditClientName, 1);
    clientRow->addWidget(ClientButton);
    // The caption is empty because the button beside the edit already carries the text "Client
    // Name".
    place(QString(), EditClientName, "EditClientName", 2, clientRow);

    place(QStringLiteral("Group/Batch Name"), EditGroupBatch = combo({}, true), "EditGroupBatch", 0);
    place(QStringLiteral("Invoice/Payment Group"), EditInvoiceGroup = combo({}, true), "EditInvoiceGroup", 2);
    place(QStringLiteral("Department"), EditDept = new QLineEdit(pnMain), "EditDept", 0);
    place(QStringLiteral("Passenger Name"), EditPassenger = new QLineEdit(pnMain), "EditPassenger", 2);
    place(QStringLiteral("Issue Date"), EditDate1 = date(), "EditDate1", 0);
    place(QStringLiteral("To"), EditDate2 = date(), "EditDate2", 2);
    place(QStringLiteral("Statement Print Order"),
          ComboBoxStmtPrintOrder = combo({QStringLiteral("Client Name"), QStringLiteral("Client ID")}),
          "ComboBoxStmtPrintOrder", 0);
    place(QStringLiteral("Header/Footer"), EditHeaderFooter = new TQLXComboNumCDS(pnMain), "EditHeaderFooter", 2);
    EditHeaderFooter->SetAllowBlank(true);
    // Item order must match fmSingle, fmGroup and the batch choice, since the index is compared
    // with those constants.
    place(QStringLiteral("Format"),
          ComboBoxFormat = combo({Word("StrSingle", "Single"), Word("StrGroup", "Group"), Word("StrBatch", "Batch")}),
          "ComboBoxFormat", 0);
    place(QStringLiteral("Orientation"),
          cbOrientation = combo({Word("StrPortrait", "Portrait"), Word("StrLandscape", "Landscape")}),
          "cbOrientation", 2);
    EditMinTotalOpen = new TDecimalEdit(pnMain);
    EditMinTotalOpen->SetDecimals(2);
    EditMinTotalOpen->SetAllowBlank(true);
    place(QStringLiteral("Minimum Total Open"), EditMinTotalOpen, "EditMinTotalOpen", 0);
    // The minimum stands alone in column 0, so place did not advance the row and it is done by
    // hand.
    ++row;

    auto box = [&](QWidget *Parent, const char *Name, const char *Caption) {
        auto *b = new QCheckBox(QString::fromLatin1(Caption), Parent);
        b->setObjectName(QString::fromLatin1(Name));
        return b;
    };
    CheckBoxProfileRemarks = box(pnMain, "CheckBoxProfileRemarks", "Include Profile Remarks");
    CheckBoxPromptRemarks = box(pnMain, "CheckBoxPromptRemarks", "Prompt For Stmt Remarks");
    CheckBoxPrintSegments = box(pnMain, "CheckBoxPrintSegments", "Print Segments");
    CheckBoxAgentEmail = box(pnMain, "CheckBoxAgentEmail", "Use Primary Agent Email Instead Of Client Email");
    grid->addWidget(CheckBoxProfileRemarks, row, 0, 1, 2);
    grid->addWidget(CheckBoxPromptRemarks, row++, 2, 1, 2);
    grid->addWidget(CheckBoxPrintSegments, row, 0, 1, 2);
    grid->addWidget(CheckBoxAgentEmail, row++, 2, 1, 2);

    GroupBoxPrintFields = new QGroupBox(QStringLiteral("Optional Print Fields"), pnMain);
    GroupBoxPrintFields->setObjectName(QStringLiteral("GroupBoxPrintFields"));
    auto *fields = new QGridLayout(GroupBoxPrintFields);
    QWidget *g = GroupBoxPrintFields;
    // Each entry pairs the member to fill with its object name and caption. The position in the
    // table decides the place in the three-column grid.
    const std::pair<QCheckBox **, std::pair<const char *, const char *>> items[] = {
        {&CheckBoxReturnDate, {"CheckBoxReturnDate", "Return Date"}},
        {&CheckBoxItinerary, {"CheckBoxItinerary", "Itinerary"}},
        {&CheckBoxClientRemarks, {"CheckBoxClientRemarks", "Client Remarks"}},
        {&CheckBoxSavings, {"CheckBoxSavings", "Savings"}},
        {&CheckBoxSavingsPct, {"CheckBoxSavingsPct", "Savings Pct"}},
        {&CheckBoxHighFare, {"CheckBoxHighFare", "High Fare"}},
        {&CheckBoxFaceValue, {"CheckBoxFaceValue", "Face Value"}},
        {&CheckBoxDiscount, {"CheckBoxDiscount", "Discount"}},
        {&CheckBoxDepartment, {"CheckBoxDepartment", "Department"}},
        {&CheckBoxInvoiceGroup, {"CheckBoxInvoiceGroup", "Invoice Group"}},
        {&CheckBoxInvoiceRemarks, {"CheckBoxInvoiceRemarks", "Invoice Remarks"}},
    };
    int i = 0;
    for (const auto &[target, names] : items) {
        *target = box(g, names.first, names.second);
        // Fills row by row: entry 4, Savings Pct, lands in row 1, column 1.
        fields->addWidget(*target, i / 3, i % 3);
        ++i;
    }
    auto *udidLabel = new QLabel(QStringLiteral("Print UDID"), g);
    ComboBoxUDID = new QComboBox(g);
    ComboBoxUDID->setObjectName(QStringLiteral("ComboBoxUDID"));
    udidLabel->setBuddy(ComboBoxUDID);
    // With 11 boxes i ends at 11, so the UDID line goes to row 11 / 3 + 1 = 4, just below the last
    // boxes in row 3.
    fields->addWidget(udidLabel, i / 3 + 1, 0);
    fields->addWidget(ComboBoxUDID, i / 3 + 1, 1, 1, 2);
    grid->addWidget(GroupBoxPrintFields, row++, 0, 1, 4);
    pnMain->setMinimumSize(640, 420);

    // Connected only after all the controls exist. Filling a combo box already changes its index,
    // and an earlier connection would run handlers on controls that are still null.
    connect(ComboBoxType, &QComboBox::currentIndexChanged, this, &TfmClientStmtDlg::ComboBoxTypeChange);
    connect(ComboBoxFormat, &QComboBox::currentIndexChanged, this, &TfmClientStmtDlg::ComboBoxFormatChange);
    connect(EditClientName, &TVKBaseComboEdit::OnValueChanged, this, [this](TVKBaseComboEdit *) { UpdateMinTotalOpen(); });
    // The typed text is watched as well as the chosen value, so the minimum is reconsidered on
    // either kind of change.
    connect(EditClientName, &QLineEdit::textChanged, this, &TfmClientStmtDlg::UpdateMinTotalOpen);
    connect(EditGroupBatch, &QComboBox::currentTextChanged, this, &TfmClientStmtDlg::UpdateMinTotalOpen);
    connect(ComboBoxClientType, &TVKComboCheckList::OnValueChanged, this, &TfmClientStmtDlg::ComboBoxClientTypeExit);
    connect(ClientButton, &QToolButton::clicked, this, &TfmClientStmtDlg::ClientButtonClick);
    Created();
}

TfmClientStmtDlg::~TfmClientStmtDlg()
{
    // The module dies with m_dm before the base class part is destroyed, so the base must not keep
    // its address.
    LocalReportDM = nullptr;
}

void TfmClientStmtDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalClientStatement>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    const TGlobalDefaults &defaults = TGlobalDefaults::Instance();
    EditGroupBatch->addItems(defaults.GroupNames(kClientGroupType));
    EditInvoiceGroup->addItems(defaults.GroupNames(kInvoiceGroupType));
    // None carries the number 0, and later code counts a UDID as chosen only when its number is
    // above 0.
    ComboBoxUDID->addItem(QStringLiteral("None"), 0);
    for (const TGlobalDefaults::TNumberedText &u : defaults.UDIDDescNoList)
        ComboBoxUDID->addItem(u.Text, u.No);
    // Without the global module the box has no dataset. Reset then leaves its value alone and
    // ExecuteReport passes -1.
    if (TdmLocalGlobal *global = TdmLocalGlobal::Instance())
        EditHeaderFooter->SetDataset(&global->StatementHeaderFooterCDS());
    // Must follow the filling of the lists, since it selects the first UDID entry, None.
    Reset(true);
}

void TfmClientStmtDlg::Reset(bool LoadDefaults)
{
    ComboBoxType->setCurrentIndex(0);
    ListBoxSubmitTo->SetAllChecked(false);
    // Only the first two choices start checked; the third, code C, stays off.
    ListBoxSubmitTo->SetChecked(0, true);
    ListBoxSubmitTo->SetChecked(1, true);
    ComboBoxClientType->SetAllChecked(true);
    EditClientName->SetProfileNameAndNo(QString(), 0);
    for (QComboBox *c : {EditGroupBatch, EditInvoiceGroup}) {
        // Typed text can stand in the edit while the index is already -1, so the text is cleared
        // separately.
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    EditDept->clear();
    EditPassenger->clear();
    EditDate1->setText(QString());
    EditDate2->setText(QString());
    ComboBoxStmtPrintOrder->setCurrentIndex(0);
    if (EditHeaderFooter->Dataset())
        EditHeaderFooter->SetValue(-1);
    ComboBoxFormat->setCurrentIndex(fmSingle);
    EditMinTotalOpen->setText(QString());
    for (QCheckBox *b : {CheckBoxProfileRemarks, CheckBoxPromptRemarks, CheckBoxPrintSegments, CheckBoxReturnDate,
                         CheckBoxSavings, CheckBoxSavingsPct, CheckBoxHighFare, CheckBoxFaceValue, CheckBoxDiscount,
                         CheckBoxInvoiceGroup, CheckBoxInvoiceRemarks})
        b->setChecked(false);
    CheckBoxItinerary->setChecked(true);
    CheckBoxClientRemarks->setChecked(true);
    ComboBoxUDID->setCurrentIndex(0);
    // Called directly because setCurrentIndex sends no signal when the index was already 0. It
    // also presets the remarks and savings boxes for the plain statement.
    ComboBoxTypeChange();
    cbOrientation->setCurrentIndex(0);
    cbOrientation->setEnabled(false);
    // Direct for the same reason: it brings the enabled state of the client and group boxes back
    // in line with Single.
    ComboBoxFormatChange();
    // Runs last, so whatever the base sets stands over the values above.
    TfmBaseReportDlg::Reset(LoadDefaults);
}

void TfmClientStmtDlg::ComboBoxTypeChange()
{
    const int kind = ComboBoxType->currentIndex();
    // The fare savings print wide as well: only the statement and the summary are portrait only.
    const bool portraitOnly = kind == TrmClientStatement::kStatement || kind == TrmClientStatement::kSummary;
    // Fare Savings and Statement-Summary leave the orientation open and keep the current one:
    // coming from Summary-Wide it stays landscape, coming from Statement it stays portrait.
    cbOrientation->setEnabled(!portraitOnly);
    if (portraitOnly)
        cbOrientation->setCurrentIndex(0);
    else if (kind == TrmClientStatement::kStatementWide || kind == TrmClientStatement::kSummaryWide)
        cbOrientation->setCurrentIndex(1);
    const bool savings = kind == TrmClientStatement::kFareSavings;
    // These presets overwrite the user's ticks on each type change. High Fare ticked under
    // Statement is cleared by a switch to Summary.
    CheckBoxClientRemarks->setChecked(!savings);
    for (QCheckBox *b : {CheckBoxHighFare, CheckBoxSavings, CheckBoxSavingsPct})
        b->setChecked(savings);
}

// Single uses the client edit; Group and Batch use the group box. Disabling the unused one keeps
// its text but tells other methods to ignore it.
void TfmClientStmtDlg::ComboBoxFormatChange()
{
    const bool single = ComboBoxFormat->currentIndex() == fmSingle;
    EditClientName->setEnabled(single);
    ClientButton->setEnabled(single);
    EditGroupBatch->setEnabled(!single);
    // Must come after the enabled states are set, because the result depends on them.
    UpdateMinTotalOpen();
}

void TfmClientStmtDlg::UpdateMinTotalOpen()
{
    // A minimum means something only when several clients may be listed.
    const bool allClients = EditClientName->isEnabled() && EditClientName->ProfileNo() <= 0;
    const bool allOfBatch = EditGroupBatch->isEnabled() && EditGroupBatch->currentText().trimmed().isEmpty();
    EditMinTotalOpen->setEnabled(allClients || allOfBatch);
}

void TfmClientStmtDlg::ComboBoxClientTypeExit()
{
    TProfileTypes types = 0;
    if (ComboBoxClientType->Checked(0))
        types |= prIndividual;
    if (ComboBoxClientType->Checked(1))
        types |= prCommercial;
    // With neither type ticked both are allowed, so the edit is never left without a profile type.
    EditClientName->ProfileTypes = types ? types : prIndividual | prCommercial;
}

void TfmClientStmtDlg::ClientButtonClick()
{
    const qint64 no = PickClient ? PickClient(EditClientName->text()) : 0;
    // A result of 0 keeps the client that was there before.
    if (no > 0)
        EditClientName->SetProfileNo(no);
    UpdateMinTotalOpen();
}

void TfmClientStmtDlg::SetControlValue(const QString &ControlName, const QString &TxtValue, qint64 NumValue)
{
    // Saved criteria reach the group/batch name even while the format keeps it disabled.
    if (ControlName == EditGroupBatch->objectName() && !EditGroupBatch->isEnabled()) {
        EditGroupBatch->setEnabled(true);
        TfmBaseReportDlg::SetControlValue(ControlName, TxtValue, NumValue);
        EditGroupBatch->setEnabled(false);
        // The text change can trigger this calculation while the box is briefly enabled, so it is
        // repeated once the box is disabled again.
        UpdateMinTotalOpen();
        return;
    }
    TfmBaseReportDlg::SetControlValue(ControlName, TxtValue, NumValue);
}

bool TfmClientStmtDlg::Validate()
{
    // Only the issue dates are checked here, and the error is tied to the second date.
    if (!SessionFormRoutines::ValidDateRange(EditDate1, EditDate2))
        ValidateError(QStringLiteral("Invalid Date Range."), EditDate2);
    return true;
}

// Copies the criteria into the module's parameters. Blank criteria are skipped instead of being
// sent as empty values.
void TfmClientStmtDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    auto param = [&p](const char *Name) -> TParam & { return p.ParamByName(QString::fromLatin1(Name)); };
    const int kind = ComboBoxType->currentIndex();
    const QDate from = EditDate1->Value(), to = EditDate2->Value();
    // Both limits are sent as midnight at the start of their day: a To date of 31 March goes out
    // as 31 March 00:00.
    if (from.isValid())
        param("IssueDateFrom").SetValue(QDateTime(from, QTime(0, 0)));
    if (to.isValid())
        param("IssueDateTo").SetValue(QDateTime(to, QTime(0, 0)));
    param("ReportType").SetAsInteger(ServerReportType(kind));
    const bool individual = ComboBoxClientType->Checked(0), commercial = ComboBoxClientType->Checked(1);
    // Sent only when exactly one type is ticked; both or neither means no restriction.
    if (individual != commercial)
        param("ClientType").SetAsString(individual ? QStringLiteral("I") : QStringLiteral("C"));
    // The format is tested too, because a client chosen earlier stays in the edit after a switch
    // to Group or Batch.
    if (ComboBoxFormat->currentIndex() == fmSingle && EditClientName->ProfileNo() > 0)
        param("ClientNo").SetValue(EditClientName->ProfileNo());
    const QString group = EditGroupBatch->currentText().trimmed();
    // A name left in the disabled box under Single is ignored. Names are sent in upper case.
    if (EditGroupBatch->isEnabled() && !group.isEmpty())
        param("ClientGroupBatch").SetAsString(group.toUpper());
    for (const auto &[name, edit] : {std::pair{"PassengerName", EditPassenger->text()}, {"Department", EditDept->text()},
                                     {"InvoicePaymentGroup", EditInvoiceGroup->currentText()}}) {
        const QString v = edit.trimmed().toUpper();
        if (!v.isEmpty())
            param(name).SetAsString(v);
    }
    // The codes travel as values with their In or Not In; all or none restrict nothing.
    ListBoxSubmitTo->SetParamValue(param("SubmitToList"), &param("SubmitToListCompare"));
    // Statement-Summary never prints segments, even with the box ticked. ExecuteReport repeats
    // this test, so change both together.
    param("PrintSegments").SetAsBoolean(kind != TrmClientStatement::kStatementSummary && CheckBoxPrintSegments->isChecked());
    // Missing item data converts to 0 and so acts like None.
    const int udid = ComboBoxUDID->currentData().toInt();
    if (udid > 0 && kind != TrmClientStatement::kStatementSummary)
        param("PrintUDIDNo").SetAsInteger(udid);
    param("SortBy").SetAsInteger(ComboBoxStmtPrintOrder->currentIndex());
    // The box keeps its text when disabled, so the enabled state decides whether the minimum
    // counts. A minimum of 0 is treated like a blank one.
    if (EditMinTotalOpen->isEnabled() && !EditMinTotalOpen->text().trimmed().isEmpty()) {
        const qint64 minimum = EditMinTotalOpen->Value();
        if (minimum != 0)
            param("MinTotalOpen").SetValue(minimum);
    }
}

QString TfmClientStmtDlg::Title() const
{
    QString title;
    // Going by server code gives normal and wide layouts one title. Codes 0 and 3 both reach the
    // default, so Statement-Summary is titled "Client Statement".
    switch (ServerReportType(ComboBoxType->currentIndex())) {
    case 1:
        title = Word("StrClientSummary", "Client Summary");
        break;
    case 2:
        title = Word("StrClientFareSave", "Client Fare Savings");
        break;
    default:
        title = Word("StrClientStatement", "Client Statement");
    }
    // Only Group adds a prefix, for example "Group Client Summary"; Batch keeps the plain title.
    if (ComboBoxFormat->currentIndex() == fmGroup)
        title = Word("StrGroup", "Group") + u' ' + title;
    return title;
}

void TfmClientStmtDlg::ExecuteReport(bool IsPreview)
{
    // The cast is unchecked, so the registered name must belong to exactly this class.
    auto &report = static_cast<TrmClientStatement &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmClientStatement")), IsPreview));
    const int kind = ComboBoxType->currentIndex();
    report.LocalClientStatementDM = m_dm.get();
    report.HeaderFooterNo = EditHeaderFooter->Dataset() ? int(EditHeaderFooter->Value()) : -1;
    report.HeaderFooterType = kStatementHeaderFooterType;
    if (cbOrientation->currentIndex() == 1) {
        report.Orientation = TPrinterOrientation::poLandscape;
    } else {
        report.Orientation = TPrinterOrientation::poPortrait;
        // The wide kinds and the fare savings get a font size of 8 when they are printed on
        // portrait paper; in landscape the report's own size stays.
        if (kind == TrmClientStatement::kStatementWide || kind == TrmClientStatement::kSummaryWide ||
            kind == TrmClientStatement::kFareSavings)
            report.FontSize = 8;
    }
    // The report takes the list index, not the server code: Fare Savings is 4 here but 2 in the
    // ReportType parameter.
    report.StmtFormat = kind;
    report.GroupFormat = ComboBoxFormat->currentIndex() == fmGroup;
    report.Group = EditGroupBatch->currentText().trimmed();
    report.ReportTitle = Title();
    const QDate from = EditDate1->Value(), to = EditDate2->Value();
    if (from.isValid())
        report.FromDate = QDateTime(from, QTime(0, 0));
    if (to.isValid())
        report.ToDate = QDateTime(to, QTime(0, 0));
    report.PrintSegments = kind != TrmClientStatement::kStatementSummary && CheckBoxPrintSegments->isChecked();
    // Credit on account belongs to no group, department or passenger.
    report.PrintUnapplied = EditInvoiceGroup->currentText().trimmed().isEmpty() &&
                            EditDept->text().trimmed().isEmpty() && EditPassenger->text().trimmed().isEmpty();
    // In a batch print no prompt is installed, so the run does not wait for input.
    if (CheckBoxPromptRemarks->isChecked() && !BatchPrint) {
        report.PrintStmtRemarks = true;
        // The callback is stored in the report it points to. It captures only this pointer and not
        // the dialog, and reads PromptRemarks when it runs.
        TrmClientStatement *r = &report;
        report.OnGenerateReport = [r] {
            if (PromptRemarks)
                PromptRemarks(r->StmtProfileType, r->FormatStatementRemarks(), r->StmtRemarks);
        };
    }
    report.ProfileRemarks = CheckBoxProfileRemarks->isChecked();
    report.ColReturnDate = CheckBoxReturnDate->isChecked();
    report.ColItinerary = CheckBoxItinerary->isChecked();
    report.ColClientRemarks = CheckBoxClientRemarks->isChecked();
    report.ColSavings = CheckBoxSavings->isChecked();
    report.ColSavingsPct = CheckBoxSavingsPct->isChecked();
    report.ColHighFare = CheckBoxHighFare->isChecked();
    report.ColFaceValue = CheckBoxFaceValue->isChecked();
    report.ColDiscount = CheckBoxDiscount->isChecked();
    report.ColDepartment = CheckBoxDepartment->isChecked();
    report.ColInvoiceGroup = CheckBoxInvoiceGroup->isChecked();
    report.ColInvoiceRemarks = CheckBoxInvoiceRemarks->isChecked();
    report.ColUDID = ComboBoxUDID->currentData().toInt() > 0;
    // The chosen entry's text becomes the column title; with None the title is left untouched.
    if (report.ColUDID)
        report.UDIDTitle = ComboBoxUDID->currentText();
    report.BaseStmtMsg = TGlobalDefaults::Instance().ClientStmtMsg;
    PrintReportMulti(IsPreview);
}

void TfmClientStmtDlg::GetReportRecipient(QString &ReportName, QString &ProfileName, QString &ProfileEmail,
                                          QString &ProfileFax)
{
    // The base fills all four values first; the code below then replaces only some of them.
    TfmBaseReportDlg::GetReportRecipient(ReportName, ProfileName, ProfileEmail, ProfileFax);
    TClientDataSet &clients = *m_dm->GetMainQueryDataset();
    auto text = [&clients](const char *Name) {
        // A missing or null field yields an empty string. Values come from the record the main
        // query dataset currently stands on.
        TField *f = clients.FindField(QString::fromLatin1(Name));
        return f && !f->IsNull() ? f->AsString().trimmed() : QString();
    };
    // With the print order Client ID, the InterfaceID field replaces both the profile name and the
    // report name.
    if (ComboBoxStmtPrintOrder->currentIndex() == 1) {
        ProfileName = text("InterfaceID");
        ReportName = ProfileName;
    }
    // The agent's address replaces the one from the base even when it is empty; there is no
    // fallback to the client's.
    if (CheckBoxAgentEmail->isChecked())
        ProfileEmail = text("AgentEMail");
}

// Refuses a batch while the remarks prompt is ticked and gives the reason in Msg; on success Msg
// is not touched.
bool TfmClientStmtDlg::OkToBatch(QString &Msg)
{
    if (CheckBoxPromptRemarks->isChecked()) {
        Msg = QStringLiteral("Cannot Submit Batch With \"Prompt For Stmt Remarks\" Checked");
        return false;
    }
    return true;
}

/*
 * Builds the criteria panel that agent reports share and turns its state into query parameters.
 * The constructor lays out the controls and wires the signals, while Reset fills the data-driven
 * lists and puts the defaults in place. The Update methods keep the payment status combos in step
 * with the category datings, so a status only counts where the dating allows it. Validate reports
 * incomplete input, and PrepareQuery writes the criteria into the TParams a descendant supplies
 * through QueryParams. Item order is a contract: combo indexes and check positions go out as
 * numbers, so item lists, value tables and PrepareQuery must change together.
 */
#include "salesreports/reports/TfmBaseAgentQueryDialog.h"

#include "controls/CheckListFillers.h"
#include "controls/QueryScreenRoutines.h"
#include "controls/TDateEdit.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/Params.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "setup/client/TdmLocalGlobal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace
{
// The group type whose names Reset offers in the agent group combo.
constexpr int kAgentGroupType = 3;
// The profile search's list of agents.
constexpr int kAgentProfileIndex = 3;

// What each item of a category combo sends: its date basis, 0 left out.
const QList<int> kFourItems{1, 2, 3, 0};
// Vendor payment sits second in these combos but keeps the code 3 it has in the four-item ones:
// index 1 sends 3, index 2 (Exclude) sends 0.
const QList<int> kVendorDated{1, 3, 0};
// No vendor date here: index 1 sends 2 for the client payment date, and index 2 (Exclude) sends 0.
const QList<int> kNoRemitDated{1, 2, 0};

QComboBox *Combo(QWidget *Parent, const QStringList &Items)
{
    auto *c = new QComboBox(Parent);
    c->addItems(Items);
    return c;
}

// An index outside the table, such as -1 with nothing selected, gives 0, the same as Exclude.
int Basis(const QComboBox *Combo, const QList<int> &Values)
{
    return Values.value(Combo->currentIndex(), 0);
}

// Dated by issue date or left out: the payment status combos still apply.
bool IssueOrExcluded(const QComboBox *Combo)
{
    // Exclude is the last item of every category combo, so comparing with the count fits both
    // lengths: indexes 0 and 3 pass out of four items, 0 and 2 out of three. A new item after
    // Exclude would break this.
    return Combo->currentIndex() == 0 || Combo->currentIndex() == Combo->count() - 1;
}

// Going back to index 0 matters as much as disabling: PrepareQuery reads the index without asking
// whether the combo is enabled, so a stale "Closed" would still filter the report.
void Enable(QComboBox *Status, bool On)
{
    Status->setEnabled(On);
    if (!On)
        Status->setCurrentIndex(0);
}
} // namespace

TfmBaseAgentQueryDialog::TfmBaseAgentQueryDialog(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    Grid = new QGridLayout(pnMain);
    const QStringList dated{tr("Issue Dt"), tr("Client Pymt Date"), tr("Vendor Pymt Date"), tr("Exclude")};
    const QStringList vendorDated{tr("Issue Dt"), tr("Vendor Pymt Date"), tr("Exclude")};
    const QStringList status{tr("All"), tr("Open"), tr("Closed")};
    ComboBoxFormat = Combo(pnMain, {tr("Summary"), tr("Detail")});
    Place(tr("Format"), ComboBoxFormat, "ComboBoxFormat", 0);
    TravelTypeList = new TVKComboCheckList(pnMain);
    Place(tr("Travel Types"), TravelTypeList, "TravelTypeList", 1);
    ComboBoxARCNonCC = Combo(pnMain, dated);
    Place(tr("%STRARC% Non-CC"), ComboBoxARCNonCC, "ComboBoxARCNonCC", 0);
    ComboBoxARCCS = Combo(pnMain, status);
    Place(tr("%STRARC% Client Status"), ComboBoxARCCS, "ComboBoxARCCS", 1);
    ComboBoxARCCC = Combo(pnMain, dated);
    Place(tr("%STRARC% CC"), ComboBoxARCCC, "ComboBoxARCCC", 0);
    ComboBoxARCVS = Combo(pnMain, status);
    Place(tr("%STRARC% Vendor Status"), ComboBoxARCVS, "ComboBoxARCVS", 1);
    ComboBoxARCDCMemos = Combo(pnMain, vendorDated);
    Place(tr("Invoice Adjustments"), ComboBoxARCDCMemos, "ComboBoxARCDCMemos", 0);
    ComboBoxSuppNonCC = Combo(pnMain, dated);
    Place(tr("Supplier Non-CC"), ComboBoxSuppNonCC, "ComboBoxSuppNonCC", 0);
    ComboBoxSuppCS = Combo(pnMain, status);
    Place(tr("Supplier Client Status"), ComboBoxSuppCS, "ComboBoxSuppCS", 1);
    ComboBoxSuppCC = Combo(pnMain, dated);
    Place(tr("Supplier CC"), ComboBoxSuppCC, "ComboBoxSuppCC", 0);
    ComboBoxSuppVS = Combo(pnMain, status);
    Place(tr("Supplier Vendor Status"), ComboBoxSuppVS, "ComboBoxSuppVS", 1);
    ComboBoxSuppCCNoRemit = Combo(pnMain, {tr("Issue Dt"), tr("Client Pymt Date"), tr("Exclude")});
    Place(tr("Supplier CC No Remit"), ComboBoxSuppCCNoRemit, "ComboBoxSuppCCNoRemit", 0);
    ComboBoxQuorvel = Combo(pnMain, vendorDated);
    Place(tr("Quorvel"), ComboBoxQuorvel, "ComboBoxQuorvel", 0);
    ComboBoxQuorvelVS = Combo(pnMain, status);
    Place(tr("Quorvel Vendor Status"), ComboBoxQuorvelVS, "ComboBoxQuorvelVS", 1);
    DateEdit1 = new TDateEdit(pnMain);
    DateEdit2 = new TDateEdit(pnMain);
    // Either end of the period may stay blank; PrepareQuery then clears that parameter instead of
    // sending a date.
    DateEdit1->SetAllowBlank(true);
    DateEdit2->SetAllowBlank(true);
    Place(tr("From"), DateEdit1, "DateEdit1", 0);
    Place(tr("To"), DateEdit2, "DateEdit2", 1);
    ComboBoxAStatus = Combo(pnMain, {tr("All"), tr("Inside"), tr("Outside")});
    Place(tr("Agent Status"), ComboBoxAStatus, "ComboBoxAStatus", 0);
    ComboBoxAPStatus = Combo(pnMain, {tr("All"), tr("Not Cleared"), tr("Cleared")});
    Place(tr("Agent Recon Status"), ComboBoxAPStatus, "ComboBoxAPStatus", 1);
    ComboBoxAActionList = new TVKComboCheckList(pnMain);
    Place(tr("Agent Action"), ComboBoxAActionList, "ComboBoxAActionList", 0);
    BranchList = new TVKComboCheckList(pnMain);
    Place(tr("Branch"), BranchList, "BranchList", 1);
    ComboBoxBranchGroup = new TQLXComboNumCDS(pnMain);
    Place(tr("Branch Group"), ComboBoxBranchGroup, "ComboBoxBranchGroup", 0);
    VendorStatus = Combo(pnMain, {tr("All"), tr("Preferred"), tr("Non-Preferred")});
    Place(tr("Preferred Vendor Status"), VendorStatus, "VendorStatus", 1);
    // The edit and its button share one grid cell. Place therefore names the row widget and makes
    // it the label's buddy, so EditName gets its object name by hand and CriteriaLine needs a
    // special case to find its caption.
    auto *agentRow = new QWidget(pnMain);
    auto *agentLayout = new QHBoxLayout(agentRow);
    agentLayout->setContentsMargins(0, 0, 0, 0);
    EditName = new TVKProfileEdit(agentRow);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditName->ProfileTypes = prAgent;
    AgentButton = new QToolButton(agentRow);
    AgentButton->setObjectName(QStringLiteral("AgentButton"));
    AgentButton->setText(QStringLiteral("..."));
    agentLayout->addWidget(EditName, 1);
    agentLayout->addWidget(AgentButton);
    Place(tr("Agent Name"), agentRow, "AgentRow", 0);
    ComboBoxAgentGroup = Combo(pnMain, {});
    // Editable, so the group is taken from the text and need not be in the list.
    ComboBoxAgentGroup->setEditable(true);
    Place(tr("Agent Group"), ComboBoxAgentGroup, "ComboBoxAgentGroup", 1);
    PrintSelCriteria = new QCheckBox(tr("Print Selection Criteria"), pnMain);
    PrintSelCriteria->setObjectName(QStringLiteral("PrintSelCriteria"));
    // Place leaves NextRow on the row it last filled, hence the increment before use. The check
    // box carries its own caption and needs no label.
    Grid->addWidget(PrintSelCriteria, ++NextRow, 0, 1, 2);
    ++NextRow;

    // PickAgent is looked up at each pick, so it can be set or replaced after construction.
    ConnectProfilePicker(this, AgentButton, EditName, [this](const QString &Name) -> qint64 {
        if (PickAgent)
            return PickAgent(Name);
        // Stays 0, meaning no agent chosen, unless the search supplies a number.
        qint64 no = 0;
        TfmProfileQueryDlg::SelectProfile(kAgentProfileIndex, Name, no);
        return no;
    });
    // Connected only after the items are in, so filling the combos above does not run the updates
    // on controls that do not exist yet.
    for (QComboBox *c : {ComboBoxARCNonCC, ComboBoxARCCC, ComboBoxARCDCMemos})
        connect(c, &QComboBox::currentIndexChanged, this, &TfmBaseAgentQueryDialog::UpdateARCStatusCombos);
    for (QComboBox *c : {ComboBoxSuppNonCC, ComboBoxSuppCC, ComboBoxSuppCCNoRemit})
        connect(c, &QComboBox::currentIndexChanged, this, &TfmBaseAgentQueryDialog::UpdateSupplierStatusCombos);
    connect(ComboBoxQuorvel, &QComboBox::currentIndexChanged, this, &TfmBaseAgentQueryDialog::UpdateQuorvelStatusCombo);
}

TfmBaseAgentQueryDialog::~TfmBaseAgentQueryDialog() = default;

void TfmBaseAgentQueryDialog::Place(const QString &Caption, QWidget *Control, const char *Name, int Column)
{
    // A name the control already has is kept; otherwise it gets the one passed in.
    if (Control->objectName().isEmpty())
        Control->setObjectName(QString::fromLatin1(Name));
    // A first-column control starts a new row; a second-column one joins it.
    if (Column != 1)
        ++NextRow;
    // Column 1 means the right-hand pair, grid columns 2 and 3. Any other value, the default -1
    // included, means the left-hand pair, 0 and 1.
    const int c = Column == 1 ? 2 : 0;
    auto *label = new QLabel(Caption, pnMain);
    // CriteriaLine finds a control's caption through this buddy link, so a control added without
    // it prints no caption.
    label->setBuddy(Control);
    Grid->addWidget(label, NextRow, c);
    Grid->addWidget(Control, NextRow, c + 1);
}

void TfmBaseAgentQueryDialog::Reset(bool LoadDefaults)
{
    ComboBoxFormat->setCurrentIndex(0);
    for (QComboBox *c : {ComboBoxARCNonCC, ComboBoxARCCC, ComboBoxARCDCMemos, ComboBoxSuppNonCC, ComboBoxSuppCC,
                         ComboBoxSuppCCNoRemit, ComboBoxQuorvel, ComboBoxARCCS, ComboBoxARCVS, ComboBoxSuppCS,
                         ComboBoxSuppVS, ComboBoxQuorvelVS, ComboBoxAStatus, ComboBoxAPStatus, VendorStatus})
        c->setCurrentIndex(0);
    // The default period has no start and ends today.
    DateEdit1->setText(QString());
    DateEdit2->SetValue(QDate::currentDate());
    // PrepareQuery reads these by position: 0 is AANone, 1 is AABooking, 2 is AATicketing.
    ComboBoxAActionList->SetItems({tr("Is Blank"), tr("Booking"), tr("Ticketing")});
    ComboBoxAActionList->SetAllChecked(true);
    FillBranchCheckList(*BranchList);
    BranchList->SetAllChecked(true);
    PrintSelCriteria->setChecked(false);
    const TGlobalDefaults &d = TGlobalDefaults::Instance();
    // The numbers must stay parallel to the names: lookup entry i belongs to list item i.
    QStringList numbers;
    for (int no : d.SortedTravelTypeNoList)
        numbers << QString::number(no);
    TravelTypeList->SetItems(d.SortedTravelTypeList);
    TravelTypeList->SetLookup(numbers);
    TravelTypeList->SetAllChecked(true);
    // The global module may be absent. If the combo has no dataset, its value is left alone here
    // and PrepareQuery clears BranchGroup.
    if (TdmLocalGlobal *global = TdmLocalGlobal::Instance())
        ComboBoxBranchGroup->SetDataset(&global->BranchGroupCDS());
    // -1 stands for no group, since PrepareQuery sends only values above 0.
    if (ComboBoxBranchGroup->Dataset())
        ComboBoxBranchGroup->SetValue(-1);
    // Called outright because a combo that was already at index 0 sends no change signal, and the
    // status combos would then keep their old state.
    UpdateARCStatusCombos();
    UpdateSupplierStatusCombos();
    UpdateQuorvelStatusCombo();
    EditName->SetProfileNo(0);
    ComboBoxAgentGroup->clear();
    ComboBoxAgentGroup->addItems(d.GroupNames(kAgentGroupType));
    // Adding items to an empty combo selects the first one, so the selection and the text are both
    // blanked again.
    ComboBoxAgentGroup->setCurrentIndex(-1);
    ComboBoxAgentGroup->setEditText(QString());
    // Runs last, so the defaults above cannot overwrite anything the base sets.
    TfmBaseReportDlg::Reset(LoadDefaults);
}

// With Non-CC on the client payment date (index 1), both status combos are locked at "All". With
// only the adjustments on the vendor payment date, the client status stays open and just the
// vendor status is locked.
void TfmBaseAgentQueryDialog::UpdateARCStatusCombos()
{
    const bool arc = IssueOrExcluded(ComboBoxARCNonCC) && IssueOrExcluded(ComboBoxARCCC);
    Enable(ComboBoxARCCS, arc);
    Enable(ComboBoxARCVS, arc && IssueOrExcluded(ComboBoxARCDCMemos));
}

// One of the two categories dated by a payment date is enough to lock both status combos.
void TfmBaseAgentQueryDialog::UpdateSupplierStatusCombos()
{
    const bool supplier = IssueOrExcluded(ComboBoxSuppNonCC) && IssueOrExcluded(ComboBoxSuppCC);
    Enable(ComboBoxSuppCS, supplier);
    Enable(ComboBoxSuppVS, supplier);
}

void TfmBaseAgentQueryDialog::UpdateQuorvelStatusCombo()
{
    Enable(ComboBoxQuorvelVS, IssueOrExcluded(ComboBoxQuorvel));
}

bool TfmBaseAgentQueryDialog::Validate()
{
    // A negative number marks a typed name that does not resolve to an agent. Zero is accepted,
    // and PrepareQuery then clears AgentNo.
    if (TypedProfileNo(EditName) < 0)
        ValidateError(QStringLiteral("Agent Name Is Incomplete."), EditName);
    // An empty branch list is let through, because the user would have nothing to check.
    if (BranchList->Count() > 0 && !BranchList->SomethingChecked())
        ValidateError(QStringLiteral("At least one branch needs to be specified"), BranchList);
    return TfmBaseReportDlg::Validate();
}

// Every parameter named here is either set or cleared on each call, so a criterion from an earlier
// run cannot linger in the next one.
void TfmBaseAgentQueryDialog::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = QueryParams();
    auto param = [&p](const char *Name) -> TParam & { return p.ParamByName(QString::fromLatin1(Name)); };
    // Datings go out as codes, not indexes: "Client Pymt Date" is index 1 and sends 2, "Exclude"
    // is index 3 and sends 0.
    param("ARCNonCC").SetAsInteger(Basis(ComboBoxARCNonCC, kFourItems));
    param("ARCCC").SetAsInteger(Basis(ComboBoxARCCC, kFourItems));
    param("SuppNonCC").SetAsInteger(Basis(ComboBoxSuppNonCC, kFourItems));
    param("SuppCC").SetAsInteger(Basis(ComboBoxSuppCC, kFourItems));
    param("ARCAdj").SetAsInteger(Basis(ComboBoxARCDCMemos, kVendorDated));
    param("Quorvel").SetAsInteger(Basis(ComboBoxQuorvel, kVendorDated));
    param("SuppCCNoRemit").SetAsInteger(Basis(ComboBoxSuppCCNoRemit, kNoRemitDated));
    const std::pair<const char *, QComboBox *> indexes[] = {
        {"ARCCS", ComboBoxARCCS},     {"ARCVS", ComboBoxARCVS},     {"SuppCS", ComboBoxSuppCS},
        {"SuppVS", ComboBoxSuppVS},   {"QuorvelVS", ComboBoxQuorvelVS}, {"AStatus", ComboBoxAStatus},
        {"APStatus", ComboBoxAPStatus}, {"VendorStatus", VendorStatus}};
    // These go out as plain indexes, for example "Closed" as 2, so reordering the items in the
    // constructor changes what the query receives.
    for (const auto &[name, combo] : indexes)
        param(name).SetAsInteger(combo->currentIndex());
    // A chosen date is sent as the start of its day, for ToDate as well as FromDate.
    for (const auto &[edit, name] : {std::pair{DateEdit1, "FromDate"}, std::pair{DateEdit2, "ToDate"}}) {
        if (edit->text().trimmed().isEmpty())
            param(name).Clear();
        else
            param(name).SetAsDateTime(edit->Value().startOfDay());
    }
    param("AANone").SetAsInteger(ComboBoxAActionList->Checked(0) ? 1 : 0);
    param("AABooking").SetAsInteger(ComboBoxAActionList->Checked(1) ? 1 : 0);
    param("AATicketing").SetAsInteger(ComboBoxAActionList->Checked(2) ? 1 : 0);
    if (ComboBoxBranchGroup->Dataset() && ComboBoxBranchGroup->Value() > 0)
        param("BranchGroup").SetAsInteger(int(ComboBoxBranchGroup->Value()));
    else
        param("BranchGroup").Clear();
    const qint64 agent = TypedProfileNo(EditName);
    if (agent > 0)
        param("AgentNo").SetAsLargeInt(agent);
    else
        param("AgentNo").Clear();
    // Upper-cased, so the case typed by the user does not matter. A blank group goes out as empty
    // text, not as a cleared parameter.
    param("AgentGroup").SetAsString(ComboBoxAgentGroup->currentText().trimmed().toUpper());
    // Only a part of the list checked narrows the report; the values are bound.
    for (const char *name : {"TravelTypeList", "TravelTypeListCompare", "BranchList", "BranchListCompare"})
        param(name).Clear();
    // Nothing checked is treated like everything checked: both parameters stay cleared and travel
    // types do not narrow the report.
    if (TravelTypeList->SomethingChecked() && !TravelTypeList->AllChecked())
        TravelTypeList->SetParamValue(param("TravelTypeList"), &param("TravelTypeListCompare"));
    // No test for an empty selection here, since Validate reports a filled branch list with
    // nothing checked.
    if (!BranchList->AllChecked())
        BranchList->SetParamValue(param("BranchList"), &param("BranchListCompare"));
    // One branch checked prints that branch; else the agency's default branch.
    int branchNo = -1;
    if (BranchList->CheckedCount() == 1) {
        // The lookup entry at the checked position holds the branch number as text.
        for (int i = 0; i < BranchList->Count(); ++i)
            if (BranchList->Checked(i))
                branchNo = BranchList->Lookup().value(i).toInt();
    } else {
        auto settings = TDMBaseLocalDatasnap::Create<TDMLocalGlobalSettings>(TDMAppServerClient::ProcessConnection());
        // Falls back to -1 when the setting has no value; text that is not a number becomes 0.
        branchNo = settings->GetGlobalSetting(1, 38, QStringLiteral("-1")).trimmed().toInt();
    }
    param("BranchNo").SetAsInteger(branchNo);
}

// The caption comes from the label whose buddy is the control, or, for EditName, from the label
// whose buddy contains it. A control of none of the types tested below yields its caption and TAB
// with an empty value.
QString TfmBaseAgentQueryDialog::CriteriaLine(QWidget *Control) const
{
    QString caption;
    for (QLabel *l : pnMain->findChildren<QLabel *>())
        if (l->buddy() == Control || (Control == EditName && l->buddy() && l->buddy()->isAncestorOf(EditName)))
            caption = l->text();
    QString value;
    if (auto *combo = qobject_cast<QComboBox *>(Control))
        value = combo->currentText();
    else if (auto *list = qobject_cast<TVKComboCheckList *>(Control))
        value = list->text();
    else if (auto *date = qobject_cast<TDateEdit *>(Control))
        value = date->text().trimmed().isEmpty() ? QString() : date->text();
    else if (auto *edit = qobject_cast<QLineEdit *>(Control))
        value = edit->text();
    return caption + QLatin1Char('\t') + value;
}

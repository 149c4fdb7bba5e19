/*
 * Runs the reconciliation of agent commissions: the criteria on two tabs become query parameters,
 * the data module loads the matching rows, and the list shows them for clearing, bulk changes,
 * editing and printing. The base class supplies the frame and the general query steps, which the
 * methods here extend. The totals are computed by the data module and shown in read-only edits,
 * which balances and printing then read back. OK can first enter one payment per agent due and
 * link it to the rows, and then saves. m_queried tells whether rows are loaded and decides what
 * Reset, RefreshAll and OK do.
 */
#include "reconciliation/ui/TfmAgentRecDlg.h"

#include "controls/CheckListFillers.h"
#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TShellActions.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/money/MoneyMath.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TGlobalDefaults.h"
#include "payments/ui/TfmPaymentDlg.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reconciliation/client/TDMLocalAgentRec.h"
#include "reconciliation/reports/TrmAgentRecCDS.h"
#include "reconciliation/ui/TfmAgentRecGlobalModifyDlg.h"
#include "reporting/reports/PrintCDSListView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
constexpr int kAgentGroupType = 3;
// Text is what the user sees, translated when the list is built; Value is stored as item data and
// is what goes to the query.
struct TChoice
{
    const char *Text;
    int Value;
};

// The dating of a category: what the report's date parts understand.
const std::initializer_list<TChoice> kDated{{"Issue Dt", 1}, {"Client Pymt Date", 2}, {"Vendor Pymt Date", 3},
                                            {"Exclude", 0}};
// There is no client payment date for these categories, so value 2 is never offered.
const std::initializer_list<TChoice> kVendorDated{{"Issue Dt", 1}, {"Vendor Pymt Date", 3}, {"Exclude", 0}};
// 3 is a value no date part uses: the category is left out.
const std::initializer_list<TChoice> kNoRemitDated{{"Issue Dt", 1}, {"Client Pymt Date", 2}, {"Exclude", 3}};
// All must stay first with value 0: UpdateDependencies selects index 0 to switch a status filter
// off.
const std::initializer_list<TChoice> kPaidStatus{{"All", 0}, {"Open", 1}, {"Closed", 2}};

QComboBox *ValueCombo(QWidget *Parent, std::initializer_list<TChoice> Choices)
{
    auto *combo = new QComboBox(Parent);
    for (const TChoice &c : Choices)
        combo->addItem(QCoreApplication::translate("TfmAgentRecDlg", c.Text), c.Value);
    return combo;
}

int ValueOf(const QComboBox *Combo)
{
    // A list with nothing selected has no item data and yields 0.
    return Combo->currentData().toInt();
}

// Dated by issue date or left out: the payment status lists still apply.
bool IssueOrExcluded(const QComboBox *Combo)
{
    // Values 2 and 3, the client and vendor payment dates, fail. The test suits lists where
    // Exclude is 0; in kNoRemitDated Exclude is 3 and would fail.
    const int v = ValueOf(Combo);
    return v == 1 || v == 0;
}

void SetOrClear(TParams &Params, const QString &Name, const QVariant &Value)
{
    // A missing value clears the parameter instead of leaving it alone, so nothing from the
    // previous query stays in it.
    TParam &p = Params.ParamByName(Name);
    if (Value.isNull() || !Value.isValid())
        p.Clear();
    else
        p.SetValue(Value);
}

QString Text(TField *F)
{
    return F->IsNull() ? QString() : F->AsString();
}
} // namespace

TfmAgentRecDlg::TfmAgentRecDlg(QWidget *Owner, bool Modal, TDMAppServerClient *Connection)
    : TfmBaseReconciliationDlg(Owner, Modal)
{
    setWindowTitle(tr("Agent Reconciliation"));
    KeyName = QStringLiteral("AgentRec");
    BatchId = 173;
    CheckBoxContinue->setText(tr("&Continue entering Agent Reconciliations"));
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalAgentRec>(Connection);
    // The base class gets a plain pointer to the same module; m_dm keeps the ownership.
    LocalRecDM = m_dm.get();
    BtnNew->hide();

    PageControl = new QTabWidget(Panel2);
    auto *general = new QWidget(PageControl);
    auto *g = new QGridLayout(general);
    // Each logical column takes two grid columns, caption then control: Column 1 lands in grid
    // columns 2 and 3. The two check boxes added directly below span those same two columns.
    auto place = [](QGridLayout *Grid, int Row, int Column, const QString &Caption, QWidget *W) {
        auto *label = new QLabel(Caption, W->parentWidget());
        label->setBuddy(W);
        Grid->addWidget(label, Row, Column * 2);
        Grid->addWidget(W, Row, Column * 2 + 1);
    };
    EditAgent = new TVKProfileEdit(general);
    EditAgent->ProfileTypes = prAgent;
    EditDateFrom = new TDateEdit(general);
    EditDateTo = new TDateEdit(general);
    EditDateFrom->SetToDateControl(EditDateTo);
    TravelTypeCheckList = new TVKComboCheckList(general);
    TravelTypeCheckList->SetShowNone(true);
    BranchCheckList = new TVKComboCheckList(general);
    ComboAgentStatus = ValueCombo(general, {{"All", 0}, {"Inside", 1}, {"Outside", 2}});
    ComboVendorStatus = ValueCombo(general, {{"All", 0}, {"Preferred", 1}, {"Non-Preferred", 2}});
    EditPaymentDate = new TDateEdit(general);
    EditDepartDateFrom = new TDateEdit(general);
    EditDepartDateTo = new TDateEdit(general);
    EditDepartDateFrom->SetToDateControl(EditDepartDateTo);
    ComboAgentGroup = new QComboBox(general);
    ComboAgentGroup->setEditable(true);
    AgentActionCheckList = new TVKComboCheckList(general);
    // The order matters: SetQueryParams reads items 0, 1 and 2 by position as AANone, AABooking
    // and AATicketing.
    AgentActionCheckList->SetItems({tr("Is Blank"), tr("Booking"), tr("Ticketing")});
    ComboReconStatus = ValueCombo(general, {{"All", 0}, {"Not Cleared", 1}, {"Cleared", 2}});
    CheckAdjustments = new QCheckBox(tr("Include Agent Adjustments"), general);
    CheckPrintCriteria = new QCheckBox(tr("Print Selection Criteria"), general);
    place(g, 0, 0, tr("Agent"), EditAgent);
    place(g, 0, 1, tr("Payment Date"), EditPaymentDate);
    place(g, 1, 0, tr("From"), EditDateFrom);
    place(g, 1, 1, tr("To"), EditDateTo);
    place(g, 2, 0, tr("Travel Types"), TravelTypeCheckList);
    place(g, 2, 1, tr("Branches"), BranchCheckList);
    place(g, 3, 0, tr("Agent Status"), ComboAgentStatus);
    place(g, 3, 1, tr("Preferred Vendor Status"), ComboVendorStatus);
    place(g, 4, 0, tr("Depart Date From"), EditDepartDateFrom);
    place(g, 4, 1, tr("To"), EditDepartDateTo);
    place(g, 5, 0, tr("Agent Group"), ComboAgentGroup);
    place(g, 5, 1, tr("Agent Action"), AgentActionCheckList);
    place(g, 6, 0, tr("Agent Recon Status"), ComboReconStatus);
    g->addWidget(CheckAdjustments, 6, 2, 1, 2);
    g->addWidget(CheckPrintCriteria, 7, 2, 1, 2);
    PageControl->addTab(general, tr("General"));

    auto *advanced = new QWidget(PageControl);
    auto *a = new QGridLayout(advanced);
    ComboARCNonCC = ValueCombo(advanced, kDated);
    ComboARCCS = ValueCombo(advanced, kPaidStatus);
    ComboARCCC = ValueCombo(advanced, kDated);
    ComboARCVS = ValueCombo(advanced, kPaidStatus);
    ComboARCAdj = ValueCombo(advanced, kVendorDated);
    ComboSuppNonCC = ValueCombo(advanced, kDated);
    ComboSuppCS = ValueCombo(advanced, kPaidStatus);
    ComboSuppVS = ValueCombo(advanced, kPaidStatus);
    ComboSuppCC = ValueCombo(advanced, kDated);
    ComboQuorvel = ValueCombo(advanced, kVendorDated);
    ComboQuorvelVS = ValueCombo(advanced, kPaidStatus);
    ComboSuppCCNoRemit = ValueCombo(advanced, kNoRemitDated);
    place(a, 0, 0, tr("%STRARC% Non-CC"), ComboARCNonCC);
    place(a, 0, 1, tr("%STRARC% Client Status"), ComboARCCS);
    place(a, 1, 0, tr("%STRARC% CC"), ComboARCCC);
    place(a, 1, 1, tr("%STRARC% Vendor Status"), ComboARCVS);
    place(a, 2, 0, tr("Invoice Adjustments"), ComboARCAdj);
    place(a, 3, 0, tr("Supplier Non-CC"), ComboSuppNonCC);
    place(a, 3, 1, tr("Supplier Client Status"), ComboSuppCS);
    place(a, 4, 0, tr("Supplier CC"), ComboSuppCC);
    place(a, 4, 1, tr("Supplier Vendor Status"), ComboSuppVS);
    place(a, 5, 0, tr("Quorvel"), ComboQuorvel);
    place(a, 5, 1, tr("Quorvel Vendor Status"), ComboQuorvelVS);
    place(a, 6, 0, tr("Supplier CC No Remit"), ComboSuppCCNoRemit);
    PageControl->addTab(advanced, tr("Advanced"));

    auto *totals = new QGridLayout;
    EditTotalComm = new TDecimalEdit(Panel2);
    EditTotalAgentComm = new TDecimalEdit(Panel2);
    EditClearedAmount = new TDecimalEdit(Panel2);
    EditUnclearedAmount = new TDecimalEdit(Panel2);
    const struct
    {
        const char *Caption;
        TDecimalEdit *Edit;
    } sums[] = {{"Total Commission", EditTotalComm},
                {"Total Agent Commission", EditTotalAgentComm},
                {"Cleared Amount", EditClearedAmount},
                {"Uncleared Amount", EditUnclearedAmount}};
    int row = 0;
    // The loop leaves row at the first free grid row, where the Reset button goes.
    for (const auto &s : sums) {
        s.Edit->SetDecimals(2);
        s.Edit->setReadOnly(true);
        totals->addWidget(new QLabel(tr(s.Caption), Panel2), row, 0);
        totals->addWidget(s.Edit, row++, 1);
    }
    BtnReset = new QPushButton(tr("Reset"), Panel2);
    totals->addWidget(BtnReset, row, 0, 1, 2);
    // The unchecked cast relies on the base class having given Panel2 a box layout; the same holds
    // for the casts on ScrollBox1 and Panel1 below.
    auto *top = static_cast<QBoxLayout *>(Panel2->layout());
    top->insertWidget(0, PageControl, 1);
    top->insertLayout(1, totals);

    BtnGlobalModify = new QPushButton(tr("Global Modify"), ScrollBox1);
    // The position counts the widgets the base class has already placed, so a change to their
    // order there moves this button.
    static_cast<QVBoxLayout *>(ScrollBox1->layout())->insertWidget(3, BtnGlobalModify);
    BtnGlobalModify->setEnabled(false);
    CheckEnterPayment = new QCheckBox(tr("Enter Agent Payment"), Panel1);
    static_cast<QBoxLayout *>(Panel1->layout())->insertWidget(2, CheckEnterPayment);

    // SortByColumn uses a column's position in this collection as its tag, so the sort field
    // follows from the order and field name given here.
    TCDSListColumns &cols = ListView->QueryColFields();
    cols.Add(tr("Issue Date"), QStringLiteral("IssueDate"));
    cols.Add(tr("Invoice No"), QStringLiteral("InvoiceNumber"));
    cols.Add(tr("Branch"), QStringLiteral("BranchNo"));
    // The text comes from the dataset's current row, not from the arguments, so it is right only
    // while that row is the one being drawn.
    cols.Add(tr("Ticket/Confirm No"), QStringLiteral("TicketNo")).OnGetText =
        [this](TCDSListView &, TCDSListColumn &, QString &T, int) { T = TicketOrConfirm(); };
    cols.Add(tr("Passenger Name"), QStringLiteral("PassengerName"));
    cols.Add(tr("Client Name"), QStringLiteral("ClientName"));
    cols.Add(tr("Vendor Name"), QStringLiteral("VendorName"));
    AddMoneyColumn(tr("Total Fare"), QStringLiteral("TotalFare"));
    AddMoneyColumn(tr("Commission"), QStringLiteral("CommAmt"));
    AddMoneyColumn(tr("Agent Commission"), QStringLiteral("AgentAmt"));
    cols.Add(tr("I/O"), QStringLiteral("AgentStatusCode"));
    cols.Add(tr("Remarks"), QStringLiteral("Remarks"));
    // The cell shows a word while the column stays bound to DateAgentPaid, so sorting on Status
    // orders the rows by that date.
    cols.Add(tr("Status"), QStringLiteral("DateAgentPaid")).OnGetText =
        [this](TCDSListView &, TCDSListColumn &, QString &T, int) { T = IsCleared() ? tr("Cleared") : QString(); };
    cols.Add(tr("Depart Date"), QStringLiteral("DepartDate"));
    cols.Add(tr("Agent Name"), QStringLiteral("Name"));
    cols.Add(tr("RecNo"), QStringLiteral("AgentBkgNo"));
    cols.Add(tr("Travel Type"), QStringLiteral("TravelType_LinkNo")).OnGetText =
        [this](TCDSListView &, TCDSListColumn &, QString &T, int) {
            // The n-th name of the travel type list is travel type n.
            TField *f = m_dm->MainQueryDataset()->FieldByName(QStringLiteral("TravelType_LinkNo"));
            const QStringList &names = TGlobalDefaults::Instance().TravelTypeList;
            // A null becomes 0, which fails the range test and leaves the cell blank; type 3 reads
            // names.at(2).
            const int no = f->IsNull() ? 0 : f->AsInteger();
            T = no >= 1 && no <= names.size() ? names.at(no - 1) : QString();
        };
    ListView->SetDataset(m_dm->MainQueryDataset());
    // Drops the list's own reaction to a header click, so that SortByColumn alone decides the
    // order.
    disconnect(ListView->header(), &QHeaderView::sectionClicked, ListView, nullptr);
    // The clicked section is first turned into a column tag, since SortByColumn expects a position
    // in the column collection and not one on the screen.
    connect(ListView->header(), &QHeaderView::sectionClicked, this,
            [this](int Column) { SortByColumn(ListView->ColumnTag(Column)); });

    // The names the user's saved criteria are kept under.
    const struct
    {
        const char *Name;
        QWidget *Control;
    } named[] = {{"EditAgent", EditAgent},
                 {"EditDateFrom", EditDateFrom},
                 {"EditDateTo", EditDateTo},
                 {"TravelTypeCheckList", TravelTypeCheckList},
                 {"BranchCheckList", BranchCheckList},
                 {"ComboAgentStatus", ComboAgentStatus},
                 {"ComboVendorStatus", ComboVendorStatus},
                 {"EditPaymentDate", EditPaymentDate},
                 {"EditDepartDateFrom", EditDepartDateFrom},
                 {"EditDepartDateTo", EditDepartDateTo},
                 {"ComboAgentGroup", ComboAgentGroup},
                 {"AgentActionCheckList", AgentActionCheckList},
                 {"ComboReconStatus", ComboReconStatus},
                 {"CheckAdjustments", CheckAdjustments},
                 {"CheckPrintCriteria", CheckPrintCriteria},
                 {"ComboARCNonCC", ComboARCNonCC},
                 {"ComboARCCS", ComboARCCS},
                 {"ComboARCCC", ComboARCCC},
                 {"ComboARCVS", ComboARCVS},
                 {"ComboARCAdj", ComboARCAdj},
                 {"ComboSuppNonCC", ComboSuppNonCC},
                 {"ComboSuppCS", ComboSuppCS},
                 {"ComboSuppVS", ComboSuppVS},
                 {"ComboSuppCC", ComboSuppCC},
                 {"ComboQuorvel", ComboQuorvel},
                 {"ComboQuorvelVS", ComboQuorvelVS},
                 {"ComboSuppCCNoRemit", ComboSuppCCNoRemit},
                 {"CheckEnterPayment", CheckEnterPayment}};
    // A string changed in this table no longer matches criteria already saved under the old name.
    for (const auto &n : named)
        n.Control->setObjectName(QString::fromLatin1(n.Name));
    // Only the lists that UpdateDependencies looks at are connected. ComboSuppCCNoRemit is absent
    // because no status list depends on it.
    for (QComboBox *c : {ComboARCNonCC, ComboARCCC, ComboARCAdj, ComboSuppNonCC, ComboSuppCC, ComboQuorvel})
        connect(c, &QComboBox::currentIndexChanged, this, &TfmAgentRecDlg::UpdateDependencies);
    connect(BtnOk, &QPushButton::clicked, this, &TfmAgentRecDlg::BtnOkClick);
    connect(BtnEdit, &QPushButton::clicked, this, &TfmAgentRecDlg::BtnEditClick);
    connect(BtnGlobalModify, &QPushButton::clicked, this, &TfmAgentRecDlg::BtnGlobalModifyClick);
    connect(BtnReset, &QPushButton::clicked, this, &TfmAgentRecDlg::BtnResetClick);
    // Fills the lists and sets the starting values now; FormShow resets again with True, and the
    // base class receives that flag.
    Reset(false);
    EditAgent->setFocus();
}

TfmAgentRecDlg::~TfmAgentRecDlg() = default;

// Puts every criterion back to its starting value, drops loaded rows if there are any, and only
// then lets the base class do its part. It runs from the constructor and again on each FormShow,
// so it must work with and without a query.
void TfmAgentRecDlg::Reset(bool LoadDefaults)
{
    EditAgent->SetProfileNo(0);
    // Index 0 is the first entry, not the value 0: the dated lists go to Issue Dt (1), the status
    // lists to All (0).
    for (QComboBox *c : {ComboAgentStatus, ComboVendorStatus, ComboReconStatus, ComboARCNonCC, ComboARCCS, ComboARCCC,
                         ComboARCVS, ComboARCAdj, ComboSuppNonCC, ComboSuppCS, ComboSuppVS, ComboSuppCC, ComboQuorvel,
                         ComboQuorvelVS, ComboSuppCCNoRemit})
        c->setCurrentIndex(0);
    EditDateFrom->SetValue(QDate::currentDate());
    EditDateTo->SetValue(QDate::currentDate());
    EditPaymentDate->SetValue(QDate::currentDate());
    EditDepartDateFrom->setText(QString());
    EditDepartDateTo->setText(QString());
    const TGlobalDefaults &d = TGlobalDefaults::Instance();
    // The list is shown sorted, so a position in it is not a travel type number. The numbers are
    // built in the same order as the names, and entry i of one must belong to entry i of the
    // other.
    QStringList numbers;
    for (int no : d.SortedTravelTypeNoList)
        numbers << QString::number(no);
    TravelTypeCheckList->SetItems(d.SortedTravelTypeList);
    TravelTypeCheckList->SetLookup(numbers);
    TravelTypeCheckList->SetAllChecked(true);
    FillBranchCheckList(*BranchCheckList);
    BranchCheckList->SetAllChecked(true);
    AgentActionCheckList->SetAllChecked(true);
    // The agency's agent groups as suggestions; any text may still be typed.
    ComboAgentGroup->clear();
    ComboAgentGroup->addItems(TGlobalDefaults::Instance().GroupNames(kAgentGroupType));
    // Adding items to an empty box selects the first one, which would silently limit the query to
    // that group; both the index and the text are therefore emptied.
    ComboAgentGroup->setCurrentIndex(-1);
    ComboAgentGroup->setCurrentText(QString());
    CheckAdjustments->setChecked(true);
    CheckPrintCriteria->setChecked(true);
    CheckEnterPayment->setChecked(true);
    if (!KeyName.isEmpty())
        ListView->LoadColumnSettings(ColumnsKey());
    // Rows loaded for the old criteria no longer fit the new ones, so they go, together with the
    // totals and the buttons that act on them. OK stays enabled because without a query it merely
    // closes the window.
    if (m_queried) {
        m_dm->MainQueryDataset()->Close();
        EmptyList();
        m_queried = false;
        BtnOk->setEnabled(true);
        BtnApply->setEnabled(false);
        BtnGlobalModify->setEnabled(false);
        for (TDecimalEdit *e : {EditTotalComm, EditTotalAgentComm, EditClearedAmount, EditUnclearedAmount})
            e->SetValue(0);
    }
    // Called before and after the base class reset: setting an index that is already 0 sends no
    // signal, and the criteria may differ once the base class has handled LoadDefaults.
    UpdateDependencies();
    TfmBaseReconciliationDlg::Reset(LoadDefaults);
    UpdateDependencies();
}

void TfmAgentRecDlg::FormShow()
{
    // Runs before the base class's FormShow, so the criteria are filled by the time that code
    // executes.
    ControlErrors::Run(this, [this] { Reset(true); });
    TfmBaseReconciliationDlg::FormShow();
}

// A payment status list can be used only while each category it filters is dated by issue date or
// excluded. Choosing a client or vendor payment date for a category already settles its payment
// status, so the list is switched off.
void TfmAgentRecDlg::UpdateDependencies()
{
    auto enable = [](QComboBox *Status, bool On) {
        Status->setEnabled(On);
        // Going back to All is needed as well as disabling, because SetQueryParams reads the
        // disabled lists too and would still send the old filter.
        if (!On)
            Status->setCurrentIndex(0);
    };
    // With ComboARCCC on Client Pymt Date (2), arc is false and both status lists below go to All.
    const bool arc = IssueOrExcluded(ComboARCNonCC) && IssueOrExcluded(ComboARCCC);
    enable(ComboARCCS, arc);
    // The vendor status depends on the adjustments as well: Vendor Pymt Date (3) there turns off
    // this list but leaves the client status usable.
    enable(ComboARCVS, arc && IssueOrExcluded(ComboARCAdj));
    const bool supplier = IssueOrExcluded(ComboSuppNonCC) && IssueOrExcluded(ComboSuppCC);
    enable(ComboSuppCS, supplier);
    enable(ComboSuppVS, supplier);
    enable(ComboQuorvelVS, IssueOrExcluded(ComboQuorvel));
}

void TfmAgentRecDlg::SetQueryParams(TParams &Params)
{
    // Every criterion is written, set or cleared: a refresh reuses them.
    SetOrClear(Params, QStringLiteral("FromDate"), DateOf(EditDateFrom));
    SetOrClear(Params, QStringLiteral("ToDate"), DateOf(EditDateTo));
    SetOrClear(Params, QStringLiteral("DepartDateFrom"), DateOf(EditDepartDateFrom));
    SetOrClear(Params, QStringLiteral("DepartDateTo"), DateOf(EditDepartDateTo));
    // Pairs each query parameter with the list whose item value it takes. Both names must stay
    // exact, as the parameter is looked up by its text.
    const struct
    {
        const char *Name;
        QComboBox *Combo;
    } lists[] = {{"ARCNonCC", ComboARCNonCC}, {"ARCCC", ComboARCCC},       {"SuppNonCC", ComboSuppNonCC},
                 {"SuppCC", ComboSuppCC},     {"SuppCCNoRemit", ComboSuppCCNoRemit}, {"ARCAdj", ComboARCAdj},
                 {"Quorvel", ComboQuorvel},   {"ARCCS", ComboARCCS},       {"ARCVS", ComboARCVS},
                 {"SuppCS", ComboSuppCS},     {"SuppVS", ComboSuppVS},     {"QuorvelVS", ComboQuorvelVS},
                 {"AStatus", ComboAgentStatus}, {"APStatus", ComboReconStatus}, {"VendorStatus", ComboVendorStatus}};
    for (const auto &l : lists)
        Params.ParamByName(QString::fromLatin1(l.Name)).SetAsInteger(ValueOf(l.Combo));
    // Follows the item order given in the constructor: 0 is blank, 1 booking, 2 ticketing, each
    // sent as 1 or 0.
    for (int i = 0; i < 3; ++i)
        Params.ParamByName(QString::fromLatin1(i == 0 ? "AANone" : i == 1 ? "AABooking" : "AATicketing"))
            .SetAsInteger(AgentActionCheckList->Checked(i) ? 1 : 0);
    // Without a chosen profile the number is not above 0, and the parameter is cleared rather than
    // sent as agent 0.
    const qint64 agent = EditAgent->ProfileNo();
    SetOrClear(Params, QStringLiteral("AgentNo"), agent > 0 ? QVariant(agent) : QVariant());
    // Typed text is trimmed and upper-cased, so " east " is sent as "EAST"; blanks alone count as
    // no group.
    const QString group = ComboAgentGroup->currentText().trimmed().toUpper();
    SetOrClear(Params, QStringLiteral("AgentGroup"), group.isEmpty() ? QVariant() : QVariant(group));
    Params.ParamByName(QStringLiteral("Adjustment")).SetAsBoolean(CheckAdjustments->isChecked());
    // Cleared first, so that whatever SetParamValue does not write stays empty and no list from an
    // earlier query remains.
    for (const char *name : {"TravelTypeList", "TravelTypeListCompare", "BranchList", "BranchListCompare"})
        Params.ParamByName(QString::fromLatin1(name)).Clear();
    TravelTypeCheckList->SetParamValue(Params.ParamByName(QStringLiteral("TravelTypeList")),
                                       &Params.ParamByName(QStringLiteral("TravelTypeListCompare")));
    BranchCheckList->SetParamValue(Params.ParamByName(QStringLiteral("BranchList")),
                                   &Params.ParamByName(QStringLiteral("BranchListCompare")));
    // The same parameters serve one query after another; clearing these two keeps an earlier value
    // from narrowing this one.
    for (const char *name : {"AgentBkgNo", "AgentAdjNo"})
        Params.ParamByName(QString::fromLatin1(name)).Clear();
}

void TfmAgentRecDlg::Query()
{
    // Disabled before the query and enabled again only if rows came back. If the base class raises
    // an error, the steps after it do not run and the button stays off.
    BtnGlobalModify->setEnabled(false);
    TfmBaseReconciliationDlg::Query();
    m_queried = true;
    BtnGlobalModify->setEnabled(ListView->ItemCount() > 0);
    // Printing is allowed even when the query found no rows.
    BtnPrint->setEnabled(true);
}

void TfmAgentRecDlg::Totals()
{
    qint64 comm = 0, agent = 0, paid = 0;
    m_dm->CalculateTotals(comm, agent, paid);
    EditTotalComm->SetValue(comm);
    EditTotalAgentComm->SetValue(agent);
    EditClearedAmount->SetValue(paid);
    // What is still uncleared is the agent commission less the cleared part: 500.00 less 120.00
    // shows 380.00. The total commission plays no part in it.
    EditUnclearedAmount->SetValue(Money::Subtract(agent, paid));
}

// RefreshRecord and RefreshAll end here too, so the totals are recalculated after every reload and
// not just after a query.
void TfmAgentRecDlg::AfterQuery()
{
    TfmBaseReconciliationDlg::AfterQuery();
    Totals();
}

void TfmAgentRecDlg::UpdateBalances()
{
    // Works from the displayed amounts without going through the rows again, so EditClearedAmount
    // must be set before the call, as InvertRecord does.
    EditUnclearedAmount->SetValue(Money::Subtract(EditTotalAgentComm->Value(), EditClearedAmount->Value()));
}

bool TfmAgentRecDlg::IsCleared()
{
    return m_dm->IsCleared();
}

// Switches the current row between cleared and uncleared, passing on the payment date of the
// window. The commission totals do not depend on clearing, so only the cleared amount and the
// balance are shown anew.
void TfmAgentRecDlg::InvertRecord()
{
    qint64 paid = 0;
    m_dm->InvertRecord(DateOf(EditPaymentDate), paid);
    EditClearedAmount->SetValue(paid);
    UpdateBalances();
    BtnOk->setEnabled(true);
    // There is now a change to save, so Apply becomes available.
    BtnApply->setEnabled(true);
}

QString TfmAgentRecDlg::TicketOrConfirm()
{
    TClientDataSet &rows = *m_dm->MainQueryDataset();
    const QString ticket = Text(rows.FieldByName(QStringLiteral("TicketNo")));
    // A ticket number counts only from ten characters on, blanks at the ends not counted:
    // "0123456789" is shown, while "12345" gives way to ConfirmNo, even if that is empty.
    return ticket.trimmed().size() >= 10 ? ticket : Text(rows.FieldByName(QStringLiteral("ConfirmNo")));
}

void TfmAgentRecDlg::SortByColumn(int Tag)
{
    if (Tag < 0 || Tag >= ListView->QueryColFields().Count())
        return;
    // Tags count from 0 but SortBy counts from 1, so the first column, tag 0, is sorted as 1.
    ListView->SortBy = {Tag + 1};
    ListView->SortCDS();
    // The index is set after SortCDS so that this order stands. InvoiceNo breaks ties: a click on
    // Issue Date gives "IssueDate;InvoiceNo", which keeps the rows of one invoice together within
    // a date.
    TClientDataSet &rows = *m_dm->MainQueryDataset();
    if (rows.Active())
        rows.SetIndexFieldNames(ListView->QueryColFields().Items(Tag).FieldName() + QStringLiteral(";InvoiceNo"));
    RepaintList();
}

void TfmAgentRecDlg::SaveChanges()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor takes the wait cursor off even when ApplyUpdates raises an error; override
    // cursors stack up, so each one set needs exactly one restore.
    struct TRestore
    {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    m_dm->ApplyUpdates(TDMLocalAgentRec::FormName());
    // Reached only if the updates went through without an error.
    SaveWindowSizeToRegistry(KeyName, CheckBoxContinue);
}

// Collects the booking numbers of the selected rows, has the data module change those, then shows
// the new amounts and totals. With AllRows the list stays empty, which the module takes as every
// row.
void TfmAgentRecDlg::GlobalModify(qint64 Amount, qint64 PercentHundredths, bool AllRows)
{
    QList<qint64> items;
    if (!AllRows) {
        TClientDataSet &rows = *m_dm->MainQueryDataset();
        // List rows count from 0 and record numbers from 1, so selected rows 0 and 4 are records 1
        // and 5. Each row is made current to read it; adjustments have no AgentBkgNo and are
        // passed over.
        for (int row : ListView->SelectedRows()) {
            ListView->SetCurrentRecNo(row + 1);
            if (!rows.FieldByName(QStringLiteral("AgentBkgNo"))->IsNull())
                items << rows.FieldByName(QStringLiteral("AgentBkgNo"))->AsLargeInt();
        }
        // Only adjustments chosen: nothing to set (an empty list means all).
        if (items.isEmpty())
            return;
    }
    m_dm->GlobalModify(Amount, PercentHundredths, items);
    RepaintList();
    Totals();
}

void TfmAgentRecDlg::BtnGlobalModifyClick()
{
    // The dialog is told whether anything is selected, since changing only the selected rows makes
    // sense only then.
    TfmAgentRecGlobalModifyDlg dlg(this, ListView->SelCount() > 0);
    // AskGlobalModify, when set, answers in place of the user and the dialog is not run.
    const bool ok = AskGlobalModify ? AskGlobalModify(dlg) : dlg.exec() == QDialog::Accepted;
    if (!ok)
        return;
    const qint64 amount = dlg.Amount(), percent = dlg.PercentHundredths();
    const bool all = dlg.AllRows();
    ControlErrors::Run(this, [&] { GlobalModify(amount, percent, all); });
}

// Enters a payment for each agent the data module reports as due and links it to that agent's
// rows. Returns false as soon as one is not made; payments entered before that keep their links.
bool TfmAgentRecDlg::EnterAgentPayments()
{
    const QDate payDate = EditPaymentDate->Value();
    for (const TDMLocalAgentRec::TAgentDue &due : m_dm->AgentsDue()) {
        // What the agent owes back is a receipt of the positive amount.
        const int payType = due.Total > 0 ? 2 : 1;
        // The sign decides the type and the amount is always passed as positive: a total of -75.00
        // becomes type 1 with 75.00, a total of 200.00 becomes type 2 with 200.00.
        const qint64 amount = due.Total > 0 ? due.Total : -due.Total;
        qint64 paymentNo = 0;
        if (EnterPayment) {
            paymentNo = EnterPayment(payType, due.ProfileNo, amount, payDate);
        } else {
            paymentNo = TfmPaymentDlg::NewPayment(payType, SessionRoutines::GetDefaultBankNo(1), 2, 2, payDate, false,
                                                  due.ProfileNo, amount, false, true, true, 0, 0, 0, -1, nullptr,
                                                  nullptr, this);
        }
        // No payment number means the payment was not saved, so there is nothing to link.
        if (paymentNo <= 0)
            return false;
        // The link is made in the loaded rows; it reaches the server when SaveChanges applies the
        // updates.
        m_dm->LinkAgentPayment(due.ProfileNo, paymentNo);
        RepaintList();
    }
    return true;
}

void TfmAgentRecDlg::BtnOkClick()
{
    // Without loaded rows there is nothing to pay or save, and OK just closes the window.
    if (!m_queried) {
        accept();
        return;
    }
    // A return inside the lambda leaves only the lambda, and an error skips the rest of it. The
    // flag is set as its last step, so it tells the code below that both payments and saving went
    // through.
    bool saved = false;
    ControlErrors::Run(this, [&] {
        // Payments come before the save because linking them changes the rows that SaveChanges
        // then writes.
        if (CheckEnterPayment->isChecked() && !EnterAgentPayments())
            return;
        SaveChanges();
        saved = true;
    });
    if (!saved)
        return;
    // After saving, the window is put back into the state before a query, so it can take new
    // criteria if the user wants to continue.
    m_dm->MainQueryDataset()->Close();
    EmptyList();
    m_queried = false;
    BtnGlobalModify->setEnabled(false);
    if (!CheckBoxContinue->isChecked())
        accept();
}

void TfmAgentRecDlg::BtnEditClick()
{
    // Exactly one row must be selected; with none or several the click does nothing.
    if (ListView->SelCount() != 1)
        return;
    ListView->SetCurrentRecNo(ListView->ItemIndex() + 1);
    TClientDataSet &rows = *m_dm->MainQueryDataset();
    ControlErrors::Run(this, [&] {
        // A row is either an agent adjustment or a booking on an invoice, and a filled AgentAdjNo
        // marks the adjustment. That decides which window opens; both are asked for as modal, so
        // that the refresh follows the editing.
        TField *adjustment = rows.FieldByName(QStringLiteral("AgentAdjNo"));
        if (!adjustment->IsNull())
            TShellActions::Run(QStringLiteral("ShowAgentAdjustment"), this,
                               {{QStringLiteral("RecNo"), adjustment->AsLargeInt()}, {QStringLiteral("Modal"), true}});
        else
            TShellActions::Run(QStringLiteral("ShowInvoice"), this,
                               {{QStringLiteral("InvoiceNo"), rows.FieldByName(QStringLiteral("InvoiceNo"))->AsLargeInt()},
                                {QStringLiteral("BookingNo"), rows.FieldByName(QStringLiteral("BookingNo"))->AsLargeInt()},
                                {QStringLiteral("Modal"), true}});
        // The window does not say whether it saved: the row is read again.
        ListView->SetCurrentRecNo(ListView->ItemIndex() + 1);
        RefreshRecord();
    });
}

void TfmAgentRecDlg::RefreshRecord()
{
    // When the row could not be read again the dataset may hold fewer rows, so the list takes its
    // count anew before it is painted.
    if (!m_dm->RefreshItem())
        ListView->SetItemCount(m_dm->MainQueryDataset()->RecordCount());
    RepaintList();
    AfterQuery();
}

// Reloads all rows with the current criteria; before the first query there is nothing to refresh.
// The count is set before sorting and painting, as the number of rows can differ from before, and
// SortCDS applies the sort column again.
void TfmAgentRecDlg::RefreshAll()
{
    if (!m_queried)
        return;
    // The window's criteria as they are now.
    SetQueryParams(m_dm->GetParams());
    m_dm->RefreshAllAgentRec();
    ListView->SetItemCount(m_dm->MainQueryDataset()->RecordCount());
    ListView->SortCDS();
    RepaintList();
    AfterQuery();
}

void TfmAgentRecDlg::CopyRefreshedRecord()
{
    m_dm->UpdateFromRefresh();
}

QStringList TfmAgentRecDlg::CriteriaLines() const
{
    // Caption and value are separated by a tab, such as "Agent Status", tab, "Inside". The values
    // are the texts shown on the screen, not the numbers sent to the query.
    auto line = [](const QString &Caption, const QString &Value) { return Caption + QLatin1Char('\t') + Value; };
    return {line(tr("Agent"), EditAgent->text()),
            line(tr("Payment Date"), EditPaymentDate->text()),
            line(tr("From"), EditDateFrom->text()),
            line(tr("To"), EditDateTo->text()),
            line(tr("Travel Types"), TravelTypeCheckList->text()),
            line(tr("Branches"), BranchCheckList->text()),
            line(tr("Preferred Vendor Status"), ComboVendorStatus->currentText()),
            line(tr("Agent Status"), ComboAgentStatus->currentText()),
            line(tr("%STRARC% Non-CC"), ComboARCNonCC->currentText()),
            line(tr("%STRARC% CC"), ComboARCCC->currentText()),
            line(tr("Invoice Adjustments"), ComboARCAdj->currentText()),
            line(tr("Supplier Non-CC"), ComboSuppNonCC->currentText()),
            line(tr("Supplier CC"), ComboSuppCC->currentText()),
            line(tr("Quorvel"), ComboQuorvel->currentText()),
            line(tr("%STRARC% Client Status"), ComboARCCS->currentText()),
            line(tr("%STRARC% Vendor Status"), ComboARCVS->currentText()),
            line(tr("Supplier Client Status"), ComboSuppCS->currentText()),
            line(tr("Supplier Vendor Status"), ComboSuppVS->currentText()),
            line(tr("Quorvel Vendor Status"), ComboQuorvelVS->currentText()),
            line(tr("Agent Recon Status"), ComboReconStatus->currentText())};
}

void TfmAgentRecDlg::PrintList(int Kind)
{
    TrmAgentRecCDS report(false);
    // TotalComm takes the agent commission and not the total commission, so that the cleared and
    // uncleared amounts below add up to it.
    report.TotalComm = EditTotalAgentComm->Value();
    report.ClearedComm = EditClearedAmount->Value();
    report.UnclearedComm = EditUnclearedAmount->Value();
    report.Orientation = TPrinterOrientation::poLandscape;
    if (CheckPrintCriteria->isChecked())
        report.SetReportParams(CriteriaLines());
    // The window is disabled while printing so that the rows cannot change under the report; the
    // destructor of TEnable turns it on again however the method is left.
    setEnabled(false);
    struct TEnable
    {
        QWidget *W;
        ~TEnable() { W->setEnabled(true); }
    } enable{this};
    // Kind is cast without a check, so callers must pass a value of TReportOutputFormat.
    PrintCDSListView(ListView, windowTitle(), EditAgent->text(), DateOf(EditDateFrom), DateOf(EditDateTo), false, this,
                     &report, nullptr, static_cast<TReportOutputFormat>(Kind));
}

// Registers the window under its class name so that it can be opened by that text. It opens
// non-modal, and the parameters of the action are ignored.
VESKO_REGISTER_SHELL_ACTION(TfmAgentRecDlg, QStringLiteral("TfmAgentRecDlg"), [](QWidget *Owner, const QVariantMap &) {
    auto *dlg = new TfmAgentRecDlg(Owner, false);
    dlg->show();
})

/*
 * Provides the criteria screen shared by the activity reports. The constructor builds the
 * controls; a descendant then creates its data module, sets LocalReportDM and calls Finish, which
 * fills the lists and resets the screen. Format and sort order decide which controls are enabled,
 * and PrepareQuery reads that enabled state again to decide which criteria to send. RunReport
 * finally passes titles, dates and options to a report the descendant supplies.
 */
#include "salesreports/reports/TfmBaseActivityDlg.h"

#include "controls/CheckListFillers.h"
#include "controls/QueryScreenRoutines.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/sql/SQLProcs.h"
#include "foundation/translation/TranslateWord.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/Params.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "salesreports/reports/TDMLocalBaseActivity.h"
#include "salesreports/reports/TfmPCRptGenDlg.h"
#include "salesreports/reports/TrmBaseActivity.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace
{
using Translate::Word;
} // namespace

// The number starts at 0 and stays so if nothing is picked, which ProfileButtonClick takes as
// "leave the field alone". Being a replaceable function, it can be exchanged without opening the
// query dialog.
std::function<qint64(int TypeIndex, const QString &Name)> TfmBaseActivityDlg::PickProfile = [](int TypeIndex,
                                                                                             const QString &Name) {
    qint64 no = 0;
    TfmProfileQueryDlg::SelectProfile(TypeIndex, Name, no);
    return no;
};

// ProfileWord goes into the captions: "Vendor" would give "Vendor Total Min", "Vendor Name" and
// "Vendor Group". The order of SortItems matters, because ComboBoxSortChange takes entry 0 as the
// name order and entry 1 as the one that uses Top X.
TfmBaseActivityDlg::TfmBaseActivityDlg(QWidget *Owner, bool Modal, const QString &ProfileWord,
                                       const QStringList &SortItems)
    : TfmBaseReportDlg(Owner, Modal), m_word(ProfileWord)
{
    m_grid = new QGridLayout(pnMain);
    auto combo = [&](const QStringList &Items) {
        auto *c = new QComboBox(pnMain);
        c->addItems(Items);
        return c;
    };
    auto date = [&] {
        auto *d = new TDateEdit(pnMain);
        d->SetAllowBlank(true);
        return d;
    };
    // Index 0 is summary and 1 is detail; the handlers, PrepareQuery and RunReport test these
    // numbers, not the texts.
    Place(QStringLiteral("Format"), ComboBoxFormat = combo({Word("StrSummary", "Summary"), Word("StrDetail", "Detail")}),
          "ComboBoxFormat");
    Place(QStringLiteral("Sort By"), ComboBoxSort = combo(SortItems), "ComboBoxSort");
    // The caption can be looked up only after Place has recorded it.
    m_sortCaption = CaptionOf(ComboBoxSort);
    Place(QStringLiteral("Invoice Status"),
          ComboBoxInvoiceStatus = combo({Word("StrAll", "All"),
                                         Translate::TranslationManager().StrSubstitute(
                                             Word("StrAllARCClosedQuorvel", "All %STRARC%/Supplier, Closed Quorvel")),
                                         Word("StrOpen", "Open"), Word("StrClosed", "Closed")}),
          "ComboBoxInvoiceStatus");
    // Holds the addresses of the member pointers so that one loop can create all six edits. Even
    // positions are "From" and odd ones "To": position 3 is ToEditDate2.
    TDateEdit **dates[] = {&FromEditDate1, &ToEditDate1, &FromEditDate2, &ToEditDate2, &FromEditDate3, &ToEditDate3};
    const char *names[] = {"FromEditDate1", "ToEditDate1", "FromEditDate2", "ToEditDate2", "FromEditDate3", "ToEditDate3"};
    for (int i = 0; i < 6; ++i) {
        Place(i % 2 ? QStringLiteral("To") : QStringLiteral("From"), *dates[i] = date(), names[i]);
        // Positions 2 to 5 are ranges 2 and 3. Their edits and captions are gathered here so that
        // ComboBoxSortChange can switch them together.
        if (i >= 2)
            m_laterRanges << *dates[i] << CaptionOf(*dates[i]);
    }
    ListBoxBranch = new TVKComboCheckList(pnMain);
    Place(QStringLiteral("Branch"), ListBoxBranch, "ListBoxBranch");
    ListBoxTT = new TVKComboCheckList(pnMain);
    Place(QStringLiteral("Travel Type"), ListBoxTT, "ListBoxTT");
    ListBoxSubmitTo = new TVKComboCheckList(pnMain);
    // Reset and PrepareQuery address these entries by position: 0 ARC, 1 supplier, 2 Quorvel.
    ListBoxSubmitTo->SetItems({Word("StrARC", "ARC"), Word("StrSupp", "Supplier"), Word("StrQorv", "Quorvel")});
    Place(QStringLiteral("Submit To"), ListBoxSubmitTo, "ListBoxSubmitTo");

    // The panel is more than layout: PrepareQuery sends the minimum and maximum total only while
    // it is enabled.
    PanelSort = new QFrame(pnMain);
    PanelSort->setObjectName(QStringLiteral("PanelSort"));
    auto *sortRow = new QHBoxLayout(PanelSort);
    sortRow->setContentsMargins(0, 0, 0, 0);
    auto amount = [&](const char *Name) {
        auto *e = new TDecimalEdit(PanelSort);
        e->setObjectName(QString::fromLatin1(Name));
        e->SetDecimals(2);
        e->SetAllowBlank(true);
        return e;
    };
    m_minCaption = new QLabel(m_word + QStringLiteral(" Total Min"), PanelSort);
    m_maxCaption = new QLabel(QStringLiteral("Max"), PanelSort);
    m_topCaption = new QLabel(QStringLiteral("Top X"), PanelSort);
    EditMin = amount("EditMin");
    EditMax = amount("EditMax");
    EditTop = new TDecimalEdit(PanelSort);
    EditTop->setObjectName(QStringLiteral("EditTop"));
    EditTop->SetDecimals(0);
    EditTop->SetAllowBlank(true);
    // Top X is a whole number of at most 999.
    EditTop->SetMax(999);
    for (QWidget *w : std::initializer_list<QWidget *>{m_minCaption, EditMin, m_maxCaption, EditMax, m_topCaption, EditTop})
        sortRow->addWidget(w);
    m_grid->addWidget(PanelSort, m_row++, 0, 1, 2);

    Place(QStringLiteral("Chart Options"),
          ComboBoxChartOptions = combo({Word("StrColorCharts", "Color Charts"), Word("StrNoCharts", "No Charts")}),
          "ComboBoxChartOptions");
    EditProfileName = new TVKProfileEdit(pnMain);
    ProfileButton = new QToolButton(pnMain);
    ProfileButton->setText(QStringLiteral("..."));
    Place(m_word + QStringLiteral(" Name"), EditProfileName, "EditProfileName");
    // Place has already moved on to the next row, so m_row - 1 is the row of the name field.
    m_grid->addWidget(ProfileButton, m_row - 1, 2);
    Place(m_word + QStringLiteral(" Group"),
          ProfileGroupCond = combo({QString(), QStringLiteral("Is Equal To"), QStringLiteral("Is Not Equal To"),
                                    QStringLiteral("Is Blank"), QStringLiteral("Is Not Blank"),
                                    QStringLiteral("Starting With"), QStringLiteral("Contains"), QStringLiteral("In"),
                                    QStringLiteral("Not In")}),
          "ProfileGroupCond");
    ProfileGroup = combo({});
    // Editable so that a comma-separated list can stand in the field for "In" and "Not In".
    ProfileGroup->setEditable(true);
    ProfileGroup->setObjectName(QStringLiteral("ProfileGroup"));
    m_grid->addWidget(ProfileGroup, m_row - 1, 2);
    BtnGroupsSelection = new QToolButton(pnMain);
    BtnGroupsSelection->setText(QStringLiteral("Groups"));
    m_grid->addWidget(BtnGroupsSelection, m_row - 1, 3);
    SelCritCheckBox = new QCheckBox(QStringLiteral("Print Selection Criteria"), pnMain);
    SelCritCheckBox->setObjectName(QStringLiteral("SelCritCheckBox"));
    m_grid->addWidget(SelCritCheckBox, m_row++, 0, 1, 2);
    CrossRefCheckBox = new QCheckBox(QStringLiteral("Generate Cross Ref"), pnMain);
    CrossRefCheckBox->setObjectName(QStringLiteral("CrossRefCheckBox"));
    m_grid->addWidget(CrossRefCheckBox, m_row++, 0, 1, 2);

    // Connected last because filling an empty combo moves its index from -1 to 0 and fires the
    // signal; the handlers use controls that did not exist at that point.
    connect(ComboBoxFormat, &QComboBox::currentIndexChanged, this, &TfmBaseActivityDlg::ComboBoxFormatChange);
    connect(ComboBoxSort, &QComboBox::currentIndexChanged, this, &TfmBaseActivityDlg::ComboBoxSortChange);
    connect(ProfileGroup, &QComboBox::editTextChanged, this, &TfmBaseActivityDlg::ProfileGroupChange);
    connect(ProfileGroupCond, &QComboBox::currentIndexChanged, this, &TfmBaseActivityDlg::ProfileGroupCondChange);
    connect(BtnGroupsSelection, &QToolButton::clicked, this, &TfmBaseActivityDlg::BtnGroupsSelectionClick);
    connect(ProfileButton, &QToolButton::clicked, this, &TfmBaseActivityDlg::ProfileButtonClick);
}

TfmBaseActivityDlg::~TfmBaseActivityDlg() = default;

// Adds one row with the caption in column 0 and the control in column 1. The caption is remembered
// per control so that it can be greyed out along with it.
void TfmBaseActivityDlg::Place(const QString &Caption, QWidget *W, const char *Name)
{
    W->setObjectName(QString::fromLatin1(Name));
    auto *label = new QLabel(Caption, pnMain);
    label->setBuddy(W);
    m_captions.insert(W, label);
    m_grid->addWidget(label, m_row, 0);
    m_grid->addWidget(W, m_row++, 1);
}

QLabel *TfmBaseActivityDlg::CaptionOf(QWidget *W) const
{
    // Null for a control that did not go through Place.
    return m_captions.value(W);
}

TDMLocalBaseActivity *TfmBaseActivityDlg::ActivityDM() const
{
    // Unchecked cast: the descendant must have set LocalReportDM to a TDMLocalBaseActivity.
    return static_cast<TDMLocalBaseActivity *>(LocalReportDM);
}

// Called by the descendant once its module exists.
void TfmBaseActivityDlg::Finish()
{
    const TGlobalDefaults &defaults = TGlobalDefaults::Instance();
    ListBoxTT->SetItems(defaults.SortedTravelTypeList);
    QStringList numbers;
    for (int no : defaults.SortedTravelTypeNoList)
        numbers << QString::number(no);
    // Runs parallel to the names set above: the number at position n belongs to the travel type at
    // position n.
    ListBoxTT->SetLookup(numbers);
    FillBranchCheckList(*ListBoxBranch);
    ProfileGroup->addItems(defaults.GroupNames(GroupType()));
    // Has to come last. It ticks entries that must already be in the lists, and it clears the
    // group text, which Qt sets to the first group when the empty editable combo is filled.
    Reset(true);
}

void TfmBaseActivityDlg::Reset(bool LoadDefaults)
{
    ComboBoxFormat->setCurrentIndex(0);
    ComboBoxSort->setCurrentIndex(0);
    ComboBoxInvoiceStatus->setCurrentIndex(0);
    FromEditDate1->SetDefaultDate(QStringLiteral("="));
    ToEditDate1->SetDefaultDate(QStringLiteral("="));
    for (TDateEdit *d : {FromEditDate2, ToEditDate2, FromEditDate3, ToEditDate3})
        d->setText(QString());
    ListBoxBranch->SetAllChecked(true);
    ListBoxTT->SetAllChecked(true);
    // Leaves ARC and supplier ticked and Quorvel not.
    ListBoxSubmitTo->SetAllChecked(false);
    ListBoxSubmitTo->SetChecked(0, true);
    ListBoxSubmitTo->SetChecked(1, true);
    for (TDecimalEdit *e : {EditMin, EditMax, EditTop})
        e->setText(QString());
    ComboBoxChartOptions->setCurrentIndex(0);
    SelCritCheckBox->setChecked(false);
    CrossRefCheckBox->setChecked(false);
    EditProfileName->SetProfileNameAndNo(QString(), 0);
    // -1 and not the empty entry 0, because Criteria prints a group line from index 0 upwards.
    ProfileGroupCond->setCurrentIndex(-1);
    ProfileGroup->setCurrentIndex(-1);
    ProfileGroup->setEditText(QString());
    // Called directly because a combo fires no signal when its index stays the same, as on a first
    // reset. The enabled states would otherwise not be set.
    ComboBoxFormatChange();
    ProfileGroupCondChange();
    TfmBaseReportDlg::Reset(LoadDefaults);
}

void TfmBaseActivityDlg::ComboBoxFormatChange()
{
    const bool summary = ComboBoxFormat->currentIndex() == 0;
    // Detail always uses the first sort order. The user's earlier choice is not restored on the
    // way back to summary.
    if (!summary)
        ComboBoxSort->setCurrentIndex(0);
    ComboBoxSort->setEnabled(summary);
    if (m_sortCaption)
        m_sortCaption->setEnabled(summary);
    // Needed even after the index was set above: if the sort was already 0, no signal came, yet
    // the format alone changes what is enabled.
    ComboBoxSortChange();
}

// Enables the controls that fit format and sort. In summary, sort 0 opens ranges 2 and 3, sort 1
// opens Top X, and a later entry opens neither; detail closes them all, totals included.
void TfmBaseActivityDlg::ComboBoxSortChange()
{
    const bool summary = ComboBoxFormat->currentIndex() == 0;
    for (QWidget *w : std::initializer_list<QWidget *>{PanelSort, EditMin, EditMax, m_minCaption, m_maxCaption})
        w->setEnabled(summary);
    const bool top = summary && ComboBoxSort->currentIndex() == 1;
    EditTop->setEnabled(top);
    m_topCaption->setEnabled(top);
    // Ranges side by side only in name order.
    for (QWidget *w : m_laterRanges)
        w->setEnabled(summary && ComboBoxSort->currentIndex() == 0);
}

void TfmBaseActivityDlg::ProfileGroupChange()
{
    // Typing a group while no condition is set, index -1 or the empty entry 0, selects "Is Equal
    // To". A condition chosen earlier is left alone, and clearing the text changes nothing.
    if (!ProfileGroup->currentText().trimmed().isEmpty() && ProfileGroupCond->currentIndex() <= 0)
        ProfileGroupCond->setCurrentIndex(SQLProcs::scEqual);
}

void TfmBaseActivityDlg::ProfileGroupCondChange()
{
    const int cond = ProfileGroupCond->currentIndex();
    // Only these two conditions take several groups, so the selection button is of use only for
    // them.
    BtnGroupsSelection->setEnabled(cond == SQLProcs::scIn || cond == SQLProcs::scNotIn);
}

void TfmBaseActivityDlg::BtnGroupsSelectionClick()
{
    QStringList chosen;
    // "North, South," gives "North" and "South": the empty part after the last comma is dropped
    // and the blank before the second name is trimmed.
    for (const QString &g : ProfileGroup->currentText().split(QLatin1Char(','), Qt::SkipEmptyParts))
        chosen << g.trimmed();
    QStringList available;
    // Groups already named in the field are left out, so no group is offered on both sides.
    for (int i = 0; i < ProfileGroup->count(); ++i)
        if (!chosen.contains(ProfileGroup->itemText(i)))
            available << ProfileGroup->itemText(i);
    const QString kind = m_word + QStringLiteral(" Groups");
    // Without a selection function, or when it answers false, the text stays as it is. Otherwise
    // the chosen names are written back in the comma form that is split above.
    if (TfmPCRptGenDlg::SelectGroups &&
        TfmPCRptGenDlg::SelectGroups(this, QStringLiteral("Select ") + kind, kind, chosen, available))
        ProfileGroup->setEditText(chosen.join(QLatin1Char(',')));
}

void TfmBaseActivityDlg::ProfileButtonClick()
{
    // An empty function counts as nothing picked, and the name field is then left as it is.
    const qint64 no = PickProfile ? PickProfile(PickerTypeIndex(), EditProfileName->text()) : 0;
    if (no > 0)
        EditProfileName->SetProfileNo(no);
}

bool TfmBaseActivityDlg::Validate()
{
    TfmBaseReportDlg::Validate();
    // A third range without a second moves up.
    if (FromEditDate2->text().trimmed().isEmpty() && ToEditDate2->text().trimmed().isEmpty() &&
        (!FromEditDate3->text().trimmed().isEmpty() || !ToEditDate3->text().trimmed().isEmpty())) {
        // Both ends move together, a blank one included: if only the third "To" is filled, the
        // second range gets just a "To". The texts are copied before the third range is cleared.
        // One date in range 2 is enough to prevent the move.
        FromEditDate2->setText(FromEditDate3->text());
        ToEditDate2->setText(ToEditDate3->text());
        FromEditDate3->setText(QString());
        ToEditDate3->setText(QString());
    }
    return true;
}

void TfmBaseActivityDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = ActivityDM()->GetParams();
    auto param = [&p](const QString &Name) -> TParam & { return p.ParamByName(Name); };
    // Only dates that are filled in are written, each as the start of its day.
    auto setDate = [&](const QString &Name, TDateEdit *E) {
        if (!E->text().trimmed().isEmpty())
            param(Name).SetAsDateTime(E->Value().startOfDay());
    };
    setDate(QStringLiteral("FromDate1"), FromEditDate1);
    setDate(QStringLiteral("ToDate1"), ToEditDate1);
    // The later ranges belong to a summary in name order. The enabled state of the first edit
    // stands for the whole group, since ComboBoxSortChange switches them together.
    if (ComboBoxFormat->currentIndex() == 0 && FromEditDate2->isEnabled())
        for (int k = 2; k <= 3; ++k) {
            TDateEdit *from = k == 2 ? FromEditDate2 : FromEditDate3, *to = k == 2 ? ToEditDate2 : ToEditDate3;
            setDate(QStringLiteral("FromDate%1").arg(k), from);
            setDate(QStringLiteral("ToDate%1").arg(k), to);
        }
    param(QStringLiteral("SubmitToARC")).SetAsBoolean(ListBoxSubmitTo->Checked(0));
    param(QStringLiteral("SubmitToSupplier")).SetAsBoolean(ListBoxSubmitTo->Checked(1));
    param(QStringLiteral("SubmitToQuorvel")).SetAsBoolean(ListBoxSubmitTo->Checked(2));
    // The panel is enabled for the summary only, so totals typed before switching to detail are
    // not sent.
    if (PanelSort->isEnabled()) {
        if (!EditMin->text().trimmed().isEmpty())
            param(QStringLiteral("MinTotal")).SetAsFloat(double(EditMin->Value()));
        if (!EditMax->text().trimmed().isEmpty())
            param(QStringLiteral("MaxTotal")).SetAsFloat(double(EditMax->Value()));
    }
    param(QStringLiteral("Format")).SetAsInteger(ComboBoxFormat->currentIndex());
    param(QStringLiteral("SortBy")).SetAsInteger(ComboBoxSort->currentIndex());
    param(QStringLiteral("InvoiceStatus")).SetAsInteger(ComboBoxInvoiceStatus->currentIndex());
    if (!ListBoxBranch->SomethingChecked())
        ValidateError(QStringLiteral("At least one branch needs to be specified"), ListBoxBranch);
    // BranchList is written only for a partial choice. With every branch ticked there is nothing
    // to narrow down, and none ticked has been reported just above.
    if (!ListBoxBranch->AllChecked())
        param(QStringLiteral("BranchList")).SetAsString(ListBoxBranch->BuildInCondition(QString()));
    // Unlike the branches, no travel type ticked is accepted and handled like all ticked: no list
    // is written.
    if (ListBoxTT->SomethingChecked() && !ListBoxTT->AllChecked())
        param(QStringLiteral("TravelTypeList")).SetAsString(ListBoxTT->BuildInCondition(QString()));
    // Written on every run, as 0 when the field is disabled or blank, so a number from an earlier
    // run does not stay. A number left in a disabled field is ignored.
    param(QStringLiteral("TopX")).SetAsInteger(EditTop->isEnabled() && !EditTop->text().trimmed().isEmpty()
                                                    ? int(EditTop->Value())
                                                    : 0);
    param(QStringLiteral("GenXRef")).SetAsBoolean(CrossRefCheckBox->isChecked());
    const qint64 profile = TypedProfileNo(EditProfileName);
    // A single profile takes precedence: its number is sent and the group criteria are not.
    // Without one, the group condition is sent even when it is -1, nothing chosen.
    if (profile > 0) {
        param(QStringLiteral("ProfileNo")).SetAsLargeInt(profile);
    } else {
        param(QStringLiteral("ProfileGroupCond")).SetAsInteger(ProfileGroupCond->currentIndex());
        param(QStringLiteral("ProfileGroupValue")).SetAsString(ProfileGroup->currentText().trimmed());
    }
}

// Each entry is a caption and its value with a tab between them, taken from the controls as they
// show now.
QStringList TfmBaseActivityDlg::Criteria() const
{
    QStringList out;
    auto line = [&out](const QString &Caption, const QString &Text) { out << Caption + QLatin1Char('\t') + Text; };
    line(QStringLiteral("Format"), ComboBoxFormat->currentText());
    line(QStringLiteral("Sort By"), ComboBoxSort->currentText());
    line(QStringLiteral("Invoice Status"), ComboBoxInvoiceStatus->currentText());
    for (int k = 1; k <= 3; ++k) {
        TDateEdit *from = k == 1 ? FromEditDate1 : k == 2 ? FromEditDate2 : FromEditDate3;
        TDateEdit *to = k == 1 ? ToEditDate1 : k == 2 ? ToEditDate2 : ToEditDate3;
        // Range 1 is printed even when blank. A later range is left out only when both its ends
        // are blank, so a half-open one still gets both lines.
        if (k > 1 && from->text().trimmed().isEmpty() && to->text().trimmed().isEmpty())
            continue;
        line(QStringLiteral("From %1").arg(k), FormatDateParam(from));
        line(QStringLiteral("To %1").arg(k), FormatDateParam(to));
    }
    line(QStringLiteral("Branch"), ListBoxBranch->text());
    line(QStringLiteral("Travel Type"), ListBoxTT->text());
    line(QStringLiteral("Submit To"), ListBoxSubmitTo->text());
    // Uses the same test as PrepareQuery, so a name appears only if it stands for a profile
    // number.
    if (TypedProfileNo(EditProfileName) > 0)
        line(m_word + QStringLiteral(" Name"), EditProfileName->text());
    if (ProfileGroupCond->currentIndex() >= 0)
        line(m_word + QStringLiteral(" Group"), ProfileGroupCond->currentText() + QLatin1Char(' ') + ProfileGroup->currentText());
    line(QStringLiteral("Chart Options"), ComboBoxChartOptions->currentText());
    if (!EditMin->text().trimmed().isEmpty() && !EditMax->text().trimmed().isEmpty()) {
        line(m_word + QStringLiteral(" Total Min"), EditMin->text());
        line(QStringLiteral("Max"), EditMax->text());
    }
    if (!EditTop->text().trimmed().isEmpty())
        line(QStringLiteral("Top X"), EditTop->text());
    return out;
}

// Expects the query parameters to be in place, because the period is read back from the module and
// not from the date fields. Report is supplied by the caller and only filled in here.
void TfmBaseActivityDlg::RunReport(TrmBaseActivity &Report, const QString &DetailTitle, const QString &SummaryTitle,
                                   bool IsPreview)
{
    TDMLocalBaseActivity &dm = *ActivityDM();
    // One period can be stated only when range 1 stands alone. With a second or third range sent,
    // the report's own FromDate and ToDate are left untouched.
    if (!dm.RangeSent(2) && !dm.RangeSent(3)) {
        // The parameter may be missing or null; in both cases the report keeps its date.
        if (const TParam *p = dm.GetParams().FindParam(QStringLiteral("FromDate1")); p && !p->IsNull())
            Report.FromDate = p->AsDateTime();
        if (const TParam *p = dm.GetParams().FindParam(QStringLiteral("ToDate1")); p && !p->IsNull())
            Report.ToDate = p->AsDateTime();
    }
    Report.DetailFormat = ComboBoxFormat->currentIndex() == 1;
    // Depends on DetailFormat, which must be set first.
    Report.ReportTitle = Report.DetailFormat ? DetailTitle : SummaryTitle;
    Report.ChartOptions = ComboBoxChartOptions->currentIndex();
    if (SelCritCheckBox->isChecked())
        Report.SetReportParams(Criteria());
    PrintReport(IsPreview);
}

/*
 * Selects client, vendor and other profiles by many criteria and prints them as a list, a mail
 * merge or labels. The constructor builds the form, FormCreate attaches the data module and the
 * profile-type codes, and Reset fills the combos. PrepareQuery turns the controls into parameters,
 * and ExecuteReport branches on the chosen report type. Several combos pass their index straight
 * to the query or are compared with fixed numbers, so the order of their items must not change
 * without changing the code that reads them.
 */
#include "salesreports/reports/TfmListsLabelsDlg.h"

#include "controls/TDateEdit.h"
#include "controls/TVKComboCheckList.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "salesreports/reports/TDMLocalListsLabels.h"
#include "salesreports/reports/TFormLabelSettings.h"
#include "salesreports/reports/TLabelInfo.h"
#include "salesreports/reports/TrmLabels.h"
#include "salesreports/reports/TrmListsLabels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include <tuple>

// Client lists (leisure and corporate checked), vendor lists (vendors
// checked) and the lists of every profile kind.
namespace clientLists
{
VESKO_REGISTER_REPORT_DIALOG(TfmListsLabelsDlg, 73)
}
namespace vendorLists
{
VESKO_REGISTER_REPORT_DIALOG(TfmListsLabelsDlg, 78)
}
namespace profileLists
{
VESKO_REGISTER_REPORT_DIALOG(TfmListsLabelsDlg, 110)
}

namespace
{
// These two are positions in ComboBoxReportType as Reset fills it. Position 0, the plain report,
// has no constant because ExecuteReport handles it as the default.
constexpr int kReportMailMerge = 1;
constexpr int kReportLabel = 2;
// Compared with the session's CountryVersionNo in Reset, where a match turns off upper-casing of
// the state field.
constexpr int kCountryA4 = 4;

// Resolves placeholders such as %STRSTATE% through the translation manager, so that a caption can
// use the wording configured there.
QString Substituted(const char *Text)
{
    return Translate::TranslationManager().StrSubstitute(QString::fromLatin1(Text));
}

// A translated CR-separated item list.
QStringList ItemList(const char *Name, const char *Default)
{
    // The whole list is looked up as one string, with Default as the fallback text, then
    // translated and split. "%STRALL%\rWith\rWithout" gives three items. A replacement text must
    // keep the same number and order of items, because callers use the indexes.
    const QString text =
        Translate::TranslationManager().LookupString(QString::fromLatin1(Name), QString::fromLatin1(Default));
    return Translate::TranslationManager().TranslateStringList(text).split(u'\r');
}

// The index of the chosen item goes to the query as the criterion's "Cond" parameter, so the
// positions are fixed: 0 is the empty entry and 8 is "Not In".
QStringList CompareItems()
{
    return {QString(), QStringLiteral("Is Equal To"), QStringLiteral("Is Not Equal To"), QStringLiteral("Is Blank"),
            QStringLiteral("Is Not Blank"), QStringLiteral("Starting With"), QStringLiteral("Contains"),
            QStringLiteral("In"), QStringLiteral("Not In")};
}

// Position of "Starting With" in CompareItems, counted from the empty entry at 0. It must move
// along with that list.
constexpr int kStartingWith = 5;

// A blank edit clears the parameter, so a date from an earlier run does not linger. A filled one
// is sent as the start of that day.
void SetDateParam(TParam &P, TDateEdit *Edit)
{
    if (Edit->text().trimmed().isEmpty())
        P.Clear();
    else
        P.SetAsDateTime(Edit->Value().startOfDay());
}
} // namespace

TfmListsLabelsDlg::TfmListsLabelsDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(tr("Lists & Labels"));
    m_grid = new QGridLayout(pnMain);
    // Two dozen rows of criteria: close together, so that the window fits a laptop's screen.
    m_grid->setVerticalSpacing(2);
    // Places the caption in the current row without advancing m_row; the caller does that once the
    // row is complete.
    auto label = [this](const QString &Caption, QWidget *Buddy, int Column) {
        auto *l = new QLabel(Caption, pnMain);
        l->setBuddy(Buddy);
        m_grid->addWidget(l, m_row, Column);
        return l;
    };
    auto named = [](QWidget *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        return W;
    };
    // A row of its own: caption in column 0, control across columns 1 and 2, then on to the next
    // row.
    auto wide = [&](const QString &Caption, QWidget *Control, const char *Name) {
        named(Control, Name);
        label(Caption, Control, 0);
        m_grid->addWidget(Control, m_row++, 1, 1, 2);
    };
    ComboBoxProfileType = new TVKComboCheckList(pnMain);
    wide(tr("Profile Type"), ComboBoxProfileType, "ComboBoxProfileType");
    ComboBoxReportType = new QComboBox(pnMain);
    wide(tr("Report Type"), ComboBoxReportType, "ComboBoxReportType");
    ComboBoxSortBy = new QComboBox(pnMain);
    wide(tr("Sort By"), ComboBoxSortBy, "ComboBoxSortBy");
    ComboBoxFormat = new QComboBox(pnMain);
    wide(tr("Format"), ComboBoxFormat, "ComboBoxFormat");
    ComboBoxPrintPassengers = new QComboBox(pnMain);
    wide(tr("Print Travelers"), ComboBoxPrintPassengers, "ComboBoxPrintPassengers");

    // A caption, the compare combo and the edit.
    const struct
    {
        QString Caption;
        // The address of the member pointer is stored, because the widget does not exist yet; the
        // loop below creates it and assigns it through this address.
        QComboBox **Combo;
        const char *ComboName;
        QLineEdit **Edit;
        const char *EditName;
    } conditions[] = {
        {tr("Name"), &ComboName, "ComboName", &EditName, "EditName"},
        {tr("City"), &ComboCity, "ComboCity", &EditCity, "EditCity"},
        {Substituted("%STRSTATE%"), &ComboState, "ComboState", &EditState, "EditState"},
        {Substituted("%STRZIP%"), &ComboZip, "ComboZip", &EditZip, "EditZip"},
        {tr("Country"), &ComboCountry, "ComboCountry", &EditCountry, "EditCountry"},
        {tr("Phone"), &ComboPhone, "ComboPhone", &EditPhone, "EditPhone"},
        {tr("Group/Batch"), &ComboGroupBatch, "ComboGroupBatch", &EditGroup, "EditGroup"},
        {tr("Travel Pref"), &ComboTravelPref, "ComboTravelPref", &EditTravelPref, "EditTravelPref"},
        {tr("Business Affil/Type"), &ComboBusType, "ComboBusType", &EditType, "EditType"},
        {tr("Other"), &ComboOther, "ComboOther", &EditOther, "EditOther"},
        {tr("Notes"), &ComboNotes, "ComboNotes", &EditNotes, "EditNotes"},
        {tr("Add'l Notes"), &ComboAddlNotes, "ComboAddlNotes", &EditAddlNotes, "EditAddlNotes"},
        {tr("Interface ID"), &ComboIFID, "ComboIFID", &EditInterfaceID, "EditInterfaceID"}};
    for (const auto &c : conditions) {
        *c.Combo = new QComboBox(pnMain);
        *c.Edit = new QLineEdit(pnMain);
        named(*c.Combo, c.ComboName);
        named(*c.Edit, c.EditName);
        label(c.Caption, *c.Edit, 0);
        m_grid->addWidget(*c.Combo, m_row, 1);
        // Only this second widget advances m_row, which keeps the combo and its edit side by side.
        m_grid->addWidget(*c.Edit, m_row++, 2);
    }
    EditState->setMaxLength(30);
    // textEdited is emitted for user input only, so the setText below does not call this handler
    // again. The cursor is saved and put back because setText moves it to the end, which would
    // disrupt typing in the middle of the text.
    connect(EditState, &QLineEdit::textEdited, this, [this](const QString &Text) {
        if (m_stateUpper && Text != Text.toUpper()) {
            const int at = EditState->cursorPosition();
            EditState->setText(Text.toUpper());
            EditState->setCursorPosition(at);
        }
    });

    // A From date and its To date share a row.
    auto date = [&](const QString &Caption, const char *Name, bool To) {
        auto *edit = new TDateEdit(pnMain);
        named(edit, Name);
        edit->SetAllowBlank(true);
        // The From call leaves m_row alone, so the To call that must follow lands in the same row,
        // in column 2, and then advances it. Swapping the two calls or leaving one out would break
        // the layout of the rows after them.
        if (!To) {
            QLabel *l = label(Caption, edit, 0);
            m_grid->addWidget(edit, m_row, 1);
            return std::pair{edit, l};
        }
        auto *l = new QLabel(Caption, pnMain);
        l->setBuddy(edit);
        auto *pair = new QHBoxLayout;
        pair->addWidget(l);
        pair->addWidget(edit, 1);
        m_grid->addLayout(pair, m_row++, 2);
        return std::pair{edit, l};
    };
    DateEditCreatedFrom = date(tr("Date Created From"), "DateEditCreatedFrom", false).first;
    DateEditCreatedTo = date(tr("To"), "DateEditCreatedTo", true).first;
    IncInvoiceComboBox = new QComboBox(pnMain);
    wide(tr("Client Invoices"), IncInvoiceComboBox, "IncInvoiceComboBox");
    // These two captions are kept, unlike those of the created dates, because
    // IncInvoiceComboBoxChange enables and disables them along with their edits.
    std::tie(IncInvFrom, LabelIncInvFrom) = date(tr("From"), "IncInvFrom", false);
    std::tie(IncInvTo, LabelIncInvTo) = date(tr("To"), "IncInvTo", true);

    CheckBoxPrintCap = new QCheckBox(tr("Print Labels in Caps"), pnMain);
    CrossRefCheckBox = new QCheckBox(tr("Use Cross Reference"), pnMain);
    ShowInactiveCheckBox = new QCheckBox(tr("Show Inactive Profiles"), pnMain);
    for (auto [box, name] : {std::pair{CheckBoxPrintCap, "CheckBoxPrintCap"}, std::pair{CrossRefCheckBox, "CrossRefCheckBox"},
                             std::pair{ShowInactiveCheckBox, "ShowInactiveCheckBox"}}) {
        named(box, name);
        m_grid->addWidget(box, m_row++, 1, 1, 2);
    }

    connect(IncInvoiceComboBox, &QComboBox::currentIndexChanged, this, &TfmListsLabelsDlg::IncInvoiceComboBoxChange);
    connect(ComboBoxFormat, &QComboBox::currentIndexChanged, this, &TfmListsLabelsDlg::ComboBoxFormatChange);
    AskContinue = [this](const QString &Question) {
        return QMessageBox::question(this, windowTitle(), Question, QMessageBox::Ok | QMessageBox::Cancel) ==
               QMessageBox::Ok;
    };
    Created();
}

TfmListsLabelsDlg::~TfmListsLabelsDlg()
{
    // The base must not keep a pointer to the module, which is destroyed along with m_dm before
    // the base destructor runs.
    LocalReportDM = nullptr;
}

void TfmListsLabelsDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalListsLabels>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    // Emptied before Reset below, so the form starts with no profile type checked until
    // SetProfileTypeValues supplies some.
    m_profileTypeValues.clear();
    ComboBoxProfileType->SetItems({tr("Leisure"), tr("Corporate"), tr("Vendor"), tr("Agent"), tr("Other")});
    // The codes run parallel to the captions above: Leisure is I, Corporate is C, and so on. An
    // item added to one list needs its partner at the same place in the other.
    ComboBoxProfileType->SetLookup({QStringLiteral("I"), QStringLiteral("C"), QStringLiteral("V"), QStringLiteral("A"),
                                    QStringLiteral("O")});
    Reset(true);
}

void TfmListsLabelsDlg::SetProfileTypeValues(const QString &Values)
{
    // Stored as well as applied, so that each later Reset checks the same types again.
    m_profileTypeValues = Values;
    CheckProfileTypes();
}

void TfmListsLabelsDlg::CheckProfileTypes()
{
    // Unchecks everything first, so the stored codes replace the current selection instead of
    // adding to it. With no codes stored, nothing stays checked, which PrepareQuery treats as no
    // restriction.
    ComboBoxProfileType->SetAllChecked(false);
    if (!m_profileTypeValues.trimmed().isEmpty())
        ComboBoxProfileType->SetInitValues(m_profileTypeValues);
}

void TfmListsLabelsDlg::Reset(bool LoadDefaults)
{
    const int country = TSessionValues::Current().CountryVersionNo;
    TLabelInfo::ResetLabelArray(country);
    CheckProfileTypes();
    // Clearing and refilling changes the current index, so the connected change handlers can run
    // in the middle of Reset. They cope with the index of -1 that an empty combo reports.
    auto fill = [](QComboBox *Combo, const QStringList &Items, int Index) {
        Combo->clear();
        Combo->addItems(Items);
        Combo->setCurrentIndex(Index);
    };
    fill(ComboBoxReportType, {tr("Report"), tr("Mail Merge"), tr("Label")}, 0);
    fill(ComboBoxSortBy, ItemList("StrListsLabelsSortByItemList", "%StrName%\r%StrZipPlusName%\rInterface ID"), 0);
    // Starts on Detail (index 1), the one format that leaves the travelers combo enabled. It is
    // filled before that combo, whose own default is then set on the next step.
    fill(ComboBoxFormat, {tr("Summary"), tr("Detail")}, 1);
    fill(ComboBoxPrintPassengers,
         ItemList("StrPrintPassItemList", "%STRNO%\r%STRYES%, Not Alphabetized\r%STRYES%, Alphabetized"), 0);
    fill(IncInvoiceComboBox, ItemList("StrIncInvoicesItemList", "%STRALL%\rWith\rWithout"), 0);
    for (QComboBox *c : {ComboName, ComboCity, ComboState, ComboZip, ComboCountry, ComboPhone, ComboGroupBatch,
                         ComboTravelPref, ComboBusType, ComboOther, ComboNotes, ComboAddlNotes, ComboIFID})
        fill(c, CompareItems(), kStartingWith);
    for (QLineEdit *e : {EditName, EditCity, EditState, EditZip, EditCountry, EditPhone, EditGroup, EditTravelPref,
                         EditType, EditOther, EditNotes, EditAddlNotes, EditInterfaceID})
        e->clear();
    // Addresses abroad keep the case the user types.
    m_stateUpper = country != kCountryA4;
    for (TDateEdit *d : {DateEditCreatedFrom, DateEditCreatedTo, IncInvFrom, IncInvTo})
        d->setText(QString());
    for (QCheckBox *b : {CheckBoxPrintCap, CrossRefCheckBox, ShowInactiveCheckBox})
        b->setChecked(false);
    // Called directly so that the dependent controls match the final indexes, whatever signals the
    // refilling raised.
    IncInvoiceComboBoxChange();
    ComboBoxFormatChange();
    TfmBaseReportDlg::Reset(LoadDefaults);
}

void TfmListsLabelsDlg::IncInvoiceComboBoxChange()
{
    // Index 0 is All, where the invoice dates have no part; With (1) and Without (2) need them. An
    // empty combo reports -1 and also switches them off.
    const bool on = IncInvoiceComboBox->currentIndex() > 0;
    for (QWidget *w : std::initializer_list<QWidget *>{IncInvFrom, IncInvTo, LabelIncInvFrom, LabelIncInvTo})
        w->setEnabled(on);
}

void TfmListsLabelsDlg::ComboBoxFormatChange()
{
    const bool detail = ComboBoxFormat->currentIndex() == 1;
    ComboBoxPrintPassengers->setEnabled(detail);
    // A disabled choice must not still ask for travelers.
    if (!detail)
        ComboBoxPrintPassengers->setCurrentIndex(0);
}

bool TfmListsLabelsDlg::Validate()
{
    // With or Without needs both ends of the range, so a single blank date is enough to raise the
    // error. With All selected the dates are not checked.
    if (IncInvoiceComboBox->currentIndex() > 0 &&
        (IncInvFrom->text().trimmed().isEmpty() || IncInvTo->text().trimmed().isEmpty()))
        ValidateError(QStringLiteral("From/To Dates Must Be Specified"), IncInvFrom);
    return TfmBaseReportDlg::Validate();
}

void TfmListsLabelsDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    auto param = [&p](const char *Name) -> TParam & { return p.ParamByName(QString::fromLatin1(Name)); };
    // Only a part of the kinds checked narrows the list; the codes are bound.
    param("ProfileType").Clear();
    // Both parameters are cleared first, so a selection from an earlier run cannot survive. They
    // stay clear when none or all five types are checked; checking two of the five, say, fills
    // both.
    param("ProfileTypeCompare").Clear();
    if (ComboBoxProfileType->SomethingChecked() && !ComboBoxProfileType->AllChecked())
        ComboBoxProfileType->SetParamValue(param("ProfileType"), &param("ProfileTypeCompare"));
    param("CrossRef").SetAsBoolean(CrossRefCheckBox->isChecked());
    const struct
    {
        // Each Name must match a pair of parameters: "City" feeds City and CityCond.
        QLineEdit *Edit;
        QComboBox *Combo;
        const char *Name;
    } conditions[] = {{EditName, ComboName, "Name"},
                      {EditCity, ComboCity, "City"},
                      {EditState, ComboState, "State"},
                      {EditZip, ComboZip, "Zip"},
                      {EditCountry, ComboCountry, "Country"},
                      {EditPhone, ComboPhone, "Phone"},
                      {EditGroup, ComboGroupBatch, "Group"},
                      {EditTravelPref, ComboTravelPref, "TravelPref"},
                      {EditType, ComboBusType, "BusType"},
                      {EditOther, ComboOther, "Other"},
                      {EditNotes, ComboNotes, "Notes"},
                      {EditAddlNotes, ComboAddlNotes, "AddlNotes"},
                      {EditInterfaceID, ComboIFID, "InterfaceId"}};
    for (const auto &c : conditions) {
        // The text and the index are sent even for an empty edit. Typing "Bos" for the city with
        // the default comparison sends City = "Bos" and CityCond = 5.
        param(c.Name).SetAsString(c.Edit->text());
        p.ParamByName(QString::fromLatin1(c.Name) + QStringLiteral("Cond")).SetAsInteger(c.Combo->currentIndex());
    }
    SetDateParam(param("CreateFromDate"), DateEditCreatedFrom);
    SetDateParam(param("CreateToDate"), DateEditCreatedTo);
    SetDateParam(param("IncInvFromDate"), IncInvFrom);
    SetDateParam(param("IncInvToDate"), IncInvTo);
    param("IncInvoices").SetAsInteger(IncInvoiceComboBox->currentIndex());
    param("SortBy").SetAsInteger(ComboBoxSortBy->currentIndex());
    // Under the Summary format this is 0, because ComboBoxFormatChange has put the combo back to
    // its first item.
    param("PrintPassengers").SetAsInteger(ComboBoxPrintPassengers->currentIndex());
    param("ShowInactive").SetAsBoolean(ShowInactiveCheckBox->isChecked());
}

int TfmListsLabelsDlg::LabelCount() const
{
    // Works on the loaded result, so it gives 0 until the main dataset is open.
    TClientDataSet *profiles = m_dm->GetMainQueryDataset();
    if (!profiles || !profiles->Active())
        return 0;
    // Without travelers each profile takes one label, and the record count is the answer.
    if (ComboBoxPrintPassengers->currentIndex() <= 0)
        return profiles->RecordCount();
    TClientDataSet &travelers = m_dm->TravelerCDS();
    int count = 0;
    // The traveler count is read afresh at each profile, which relies on that dataset following
    // the current one. Three profiles with 2, 0 and 1 travelers give 3 + 1 + 2 = 6 labels.
    for (profiles->First(); !profiles->Eof(); profiles->Next())
        count += 1 + (travelers.Active() ? travelers.RecordCount() : 0);
    // The loop has moved the cursor of the dataset shared with the report, so it is put back on
    // the first record. The position before the call is not restored.
    profiles->First();
    return count;
}

bool TfmListsLabelsDlg::SelectLabelType(int &LabelNo, bool &PrintFullPage)
{
    return TFormLabelSettings::SelectLabelType(this, LabelNo, PrintFullPage);
}

void TfmListsLabelsDlg::PrintLabels(bool IsPreview)
{
    const QString question = Translate::TranslationManager()
                                 .LookupString(QStringLiteral("PrintLabelsMsg"),
                                               QStringLiteral("%1 Labels Will Be Printed. Continue?"))
                                 .arg(LabelCount());
    // Both this question and the label choice below come before CreateReport, so cancelling either
    // one leaves no report object behind.
    if (!AskContinue(question))
        return;
    // Starting values passed by reference to the selection, which may replace them.
    int labelNo = 1;
    bool fullPage = false;
    if (!SelectLabelType(labelNo, fullPage))
        return;
    auto &r = static_cast<TrmLabels &>(CreateReport(TReportClass::Find(QStringLiteral("TrmLabels")), IsPreview));
    r.DMLocalListsLabels = m_dm.get();
    r.ReportTitle = QStringLiteral("Profile Labels");
    r.PrintCap = CheckBoxPrintCap->isChecked();
    // The same test as in LabelCount, so the number announced and the printing mode follow one
    // rule.
    r.PrintByPass = ComboBoxPrintPassengers->currentIndex() > 0;
    r.PrintFullPage = fullPage;
    r.PrintLabelNo = labelNo;
    PrintReport(IsPreview);
}

void TfmListsLabelsDlg::ExecuteReport(bool IsPreview)
{
    switch (ComboBoxReportType->currentIndex()) {
    case kReportMailMerge:
        // This class does not declare DoMailmerge; it comes from the base dialog and takes over
        // the whole run, so no report object is created here.
        DoMailmerge(IsPreview);
        return;
    case kReportLabel:
        PrintLabels(IsPreview);
        return;
    default:
        break;
    }
    // Reached for index 0 and for an empty selection. The unchecked cast requires the class
    // registered under this name to be a TrmListsLabels.
    auto &r = static_cast<TrmListsLabels &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmListsLabels")), IsPreview));
    r.DMLocalListsLabels = m_dm.get();
    r.ReportTitle = QStringLiteral("Profile List");
    r.PrintByPass = ComboBoxPrintPassengers->currentIndex() > 0;
    // Index 0 is Summary, as filled in Reset.
    r.IsSummary = ComboBoxFormat->currentIndex() == 0;
    PrintReport(IsPreview);
}

/*
 * Collects the criteria for city pair and market share reports, sends them as query parameters and
 * prints the report that fits the chosen format. The constructor lays out the controls and
 * connects them, FormCreate makes the data module and loads the travel types and client groups,
 * and Reset restores the defaults. The format index steers much of the dialog: it decides which
 * criteria are enabled, whether a validating carrier is required and which report class is
 * created. For a run, Validate checks the input, PrepareQuery fills the parameters, and
 * ExecuteReport either prints or hands over to the mail merge.
 */
#include "statements/ui/TfmCityPairDlg.h"

#include "controls/ControlErrors.h"
#include "controls/QueryScreenRoutines.h"
#include "controls/SessionFormRoutines.h"
#include "controls/TDateEdit.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/text/FormatSettings.h"
#include "foundation/translation/TranslateWord.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/Params.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "setup/ui/TfmAddModifyCityCodeDlg.h"
#include "statements/ui/TDMLocalCityPair.h"
#include "statements/ui/TrmCityPair.h"
#include "statements/ui/TrmMarketShareAnalysis.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

// GetHelpContext is a separate matter; this number is the key the dialog is registered under.
VESKO_REGISTER_REPORT_DIALOG(TfmCityPairDlg, 62)

namespace
{
// The group type passed to GroupNames to list the client groups.
constexpr int kClientGroupType = 2;

using Translate::Word;

QString Sub(const QString &Text)
{
    return Translate::TranslationManager().StrSubstitute(Text);
}

// A blank edit gives an empty string, so SubTitle can print a range with one side open. Other text
// is converted to a date and printed in the session's short format.
QString DateText(TDateEdit *E)
{
    if (E->text().trimmed().isEmpty())
        return QString();
    return E->Value().toString(TFormatSettings::Current().ShortDateFormat);
}
} // namespace

// Held in a replaceable function, so the picker can be swapped without changing the dialog. The
// number starts at 0 and stays 0 if the picker sets nothing, which ClientButtonClick takes as no
// choice.
std::function<qint64(int TypeIndex, const QString &Name)> TfmCityPairDlg::PickClient = [](int TypeIndex,
                                                                                         const QString &Name) {
    qint64 no = 0;
    TfmProfileQueryDlg::SelectProfile(TypeIndex, Name, no);
    return no;
};

// Opens the city code dialog on the given code and waits for it. Anything but acceptance gives an
// empty string, which tells BtnDepartCityClick to keep the old code.
std::function<QString(QWidget *Parent, const QString &Code)> TfmCityPairDlg::PickCity = [](QWidget *Parent,
                                                                                           const QString &Code) {
    TfmAddModifyCityCodeDlg dlg(Parent);
    dlg.AllowDoubleClickToSelect = true;
    dlg.SelCityCode = Code;
    return dlg.exec() == QDialog::Accepted ? dlg.SelCityCode : QString();
};

TfmCityPairDlg::TfmCityPairDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("City Pair Query"));
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    // Places a label and its control side by side in a two-column form. Column 0 uses grid columns
    // 0 and 1, and column 2 uses 2 and 3. The row advances only after column 2, so calls must come
    // in pairs, left then right: Issue Date and its To share row 0, and Depart Date starts row 1.
    auto place = [&](const QString &Caption, QWidget *W, const char *Name, int Column, QLayout *L = nullptr) {
        W->setObjectName(QString::fromLatin1(Name));
        auto *label = new QLabel(Caption, pnMain);
        label->setBuddy(W);
        grid->addWidget(label, row, Column);
        if (L)
            grid->addLayout(L, row, Column + 1);
        else
            grid->addWidget(W, row, Column + 1);
        if (Column == 2)
            ++row;
    };
    auto date = [&] {
        auto *d = new TDateEdit(pnMain);
        d->SetAllowBlank(true);
        return d;
    };
    // Makes an edit that keeps its text in upper case; a length of 0 would leave it without a
    // limit.
    auto upper = [&](int Length) {
        auto *e = new QLineEdit(pnMain);
        if (Length > 0)
            e->setMaxLength(Length);
        KeepUpperCase(e);
        return e;
    };
    auto combo = [&](const QStringList &Items, bool Editable = false) {
        auto *c = new QComboBox(pnMain);
        c->addItems(Items);
        c->setEditable(Editable);
        return c;
    };
    // Puts a "..." button behind an edit and stores the button in the member passed by reference.
    // The edit must already exist, as it goes into the returned layout.
    auto withButton = [&](QLineEdit *Edit, QToolButton *&Button, const char *Name) {
        Button = new QToolButton(pnMain);
        Button->setObjectName(QString::fromLatin1(Name));
        Button->setText(QStringLiteral("..."));
        auto *l = new QHBoxLayout;
        l->addWidget(Edit, 1);
        l->addWidget(Button);
        return l;
    };
    place(QStringLiteral("Issue Date"), EditIssueDate1 = date(), "EditIssueDate1", 0);
    place(QStringLiteral("To"), EditIssueDate2 = date(), "EditIssueDate2", 2);
    place(QStringLiteral("Depart Date"), EditDepartDate1 = date(), "EditDepartDate1", 0);
    place(QStringLiteral("To"), EditDepartDate2 = date(), "EditDepartDate2", 2);
    place(QStringLiteral("Validating Carrier "), EditValidAL = upper(3), "EditValidAL", 0);
    place(QStringLiteral("Fare Basis "), EditFareBasis = upper(15), "EditFareBasis", 2);
    ListBoxTT = new TVKComboCheckList(pnMain);
    place(QStringLiteral("Travel Type"), ListBoxTT, "ListBoxTT", 0);
    ListBoxSubmitTo = new TVKComboCheckList(pnMain);
    // The translated text holds all three captions, separated by carriage returns. A translation
    // must keep their number and order.
    ListBoxSubmitTo->SetItems(
        Sub(Word("StrSubmitToItemList", "%STRARC%\r%STRSUPP%\r%STRQUORVEL%")).split(QLatin1Char('\r')));
    // The codes pair with the captions by position, and they are what the query receives: the
    // first caption stands for A, the second for S and the third for C.
    ListBoxSubmitTo->SetLookup({QStringLiteral("A"), QStringLiteral("S"), QStringLiteral("C")});
    place(QStringLiteral("Submit To"), ListBoxSubmitTo, "ListBoxSubmitTo", 2);
    // Created in a statement of its own because C++ does not fix the order in which arguments are
    // evaluated, and withButton needs the finished edit.
    EditDepartCity = upper(3);
    place(QStringLiteral("Depart City"), EditDepartCity, "EditDepartCity", 0,
          withButton(EditDepartCity, BtnDepartCity, "BtnDepartCity"));
    EditDestinationCity = upper(3);
    place(QStringLiteral("Destination City"), EditDestinationCity, "EditDestinationCity", 2,
          withButton(EditDestinationCity, BtnDestCity, "BtnDestCity"));
    EditBranch = new TQLXComboBranch(pnMain);
    place(QStringLiteral("Branch "), EditBranch, "EditBranch", 0);
    // The order is fixed by the code that reads the index: 0 is the summary, 1 the detail, and 2
    // and 3 are the market share formats.
    ComboBoxFormat = combo({Word("StrSummary", "Summary"), Word("StrDetail", "Detail"),
                            Word("StrMarketShare", "Market Share Analysis"),
                            Word("StrMarketShareBySeg", "Market Share Analysis By Segment")});
    place(QStringLiteral("Format "), ComboBoxFormat, "ComboBoxFormat", 2);
    place(QStringLiteral("Flown Carrier "), EditFlownCarrier = upper(3), "EditFlownCarrier", 0);
    ComboBoxSort = combo({Word("StrCityPair", "City Pair"), Word("StrSegCount", "Segment Count"),
                          Word("StrTotalFare", "Total Fare")});
    place(QStringLiteral("Sort By "), ComboBoxSort, "ComboBoxSort", 2);
    ComboBoxClientType = combo({Word("StrAll", "All"), Sub(Word("StrIndividual", "Leisure")),
                                Sub(Word("StrCommercial", "Corporate"))});
    place(QStringLiteral("Client Type"), ComboBoxClientType, "ComboBoxClientType", 0);
    EditClientName = new TVKProfileEdit(pnMain);
    // Matches the All row that the client type starts on; ComboBoxClientTypeChange narrows it
    // later.
    EditClientName->ProfileTypes = prIndividual | prCommercial;
    place(QStringLiteral("Client Name"), EditClientName, "EditClientName", 2,
          withButton(EditClientName, ClientButton, "ClientButton"));
    place(QStringLiteral("Client Group"), EditProfileGroup = combo({}, true), "EditProfileGroup", 0);
    outputformat = combo({Word("StrReport", "Report"), Word("StrMailmerge", "Mail Merge")});
    place(QStringLiteral("Output Format"), outputformat, "outputformat", 2);
    GroupBoxDestInd = new QGroupBox(QStringLiteral("Destination Indicators"), pnMain);
    GroupBoxDestInd->setObjectName(QStringLiteral("GroupBoxDestInd"));
    auto *indicators = new QHBoxLayout(GroupBoxDestInd);
    auto box = [&](QWidget *Parent, const char *Name, const QString &Caption) {
        auto *b = new QCheckBox(Caption, Parent);
        b->setObjectName(QString::fromLatin1(Name));
        return b;
    };
    indicators->addWidget(cbDomestic = box(GroupBoxDestInd, "cbDomestic", QStringLiteral("Domestic")));
    indicators->addWidget(cbInternational = box(GroupBoxDestInd, "cbInternational", QStringLiteral("International")));
    indicators->addWidget(cbTransborder = box(GroupBoxDestInd, "cbTransborder", QStringLiteral("Transborder")));
    // The indicator box and the print option share one row, each spanning two grid columns, so the
    // row advances only after the second.
    grid->addWidget(GroupBoxDestInd, row, 0, 1, 2);
    CheckBoxPrint = box(pnMain, "CheckBoxPrint", QStringLiteral("Print Criteria"));
    grid->addWidget(CheckBoxPrint, row++, 2, 1, 2);
    pnMain->setMinimumSize(640, 360);

    // Connected once the controls are built and filled. Filling a combo selects its first row and
    // signals a change, and the handlers would then reach controls that did not exist yet.
    connect(ClientButton, &QToolButton::clicked, this, &TfmCityPairDlg::ClientButtonClick);
    connect(ComboBoxClientType, &QComboBox::currentIndexChanged, this, &TfmCityPairDlg::ComboBoxClientTypeChange);
    connect(ComboBoxFormat, &QComboBox::currentIndexChanged, this, &TfmCityPairDlg::ComboBoxFormatChange);
    connect(EditIssueDate2, &QLineEdit::editingFinished, this, &TfmCityPairDlg::EditIssueDate2Exit);
    connect(EditDepartDate2, &QLineEdit::editingFinished, this, &TfmCityPairDlg::EditDepartDate2Exit);
    connect(BtnDepartCity, &QToolButton::clicked, this, [this] { BtnDepartCityClick(EditDepartCity); });
    connect(BtnDestCity, &QToolButton::clicked, this, [this] { BtnDepartCityClick(EditDestinationCity); });
    Created();
}

TfmCityPairDlg::~TfmCityPairDlg()
{
    // The module is destroyed together with this class's members, before the base destructor runs,
    // so the base must not keep pointing to it.
    LocalReportDM = nullptr;
}

void TfmCityPairDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalCityPair>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    const TGlobalDefaults &defaults = TGlobalDefaults::Instance();
    ListBoxTT->SetItems(defaults.SortedTravelTypeList);
    // The numbers pair with the travel type texts by position, so both lists have to come in the
    // same sort order. The user sees the text and the query gets the number.
    QStringList numbers;
    for (int no : defaults.SortedTravelTypeNoList)
        numbers << QString::number(no);
    ListBoxTT->SetLookup(numbers);
    EditProfileGroup->addItems(defaults.GroupNames(kClientGroupType));
    // Runs after the lists are loaded, so that the travel types it checks are there.
    Reset(true);
}

void TfmCityPairDlg::Reset(bool LoadDefaults)
{
    for (TDateEdit *d : {EditIssueDate1, EditIssueDate2})
        d->setText(QString());
    EditDepartDate1->SetDefaultDate(QStringLiteral("="));
    EditDepartDate2->SetDefaultDate(QStringLiteral("="));
    for (QLineEdit *e : {EditValidAL, EditFareBasis, EditDepartCity, EditDestinationCity, EditFlownCarrier})
        e->clear();
    ListBoxTT->SetAllChecked(true);
    ListBoxSubmitTo->SetAllChecked(true);
    EditBranch->SetBranchNo(-1);
    ComboBoxFormat->setCurrentIndex(0);
    ComboBoxSort->setCurrentIndex(0);
    ComboBoxClientType->setCurrentIndex(0);
    EditClientName->SetProfileNameAndNo(QString(), 0);
    EditProfileGroup->setCurrentIndex(-1);
    EditProfileGroup->setEditText(QString());
    for (QCheckBox *b : {cbDomestic, cbInternational, cbTransborder})
        b->setChecked(true);
    outputformat->setCurrentIndex(0);
    CheckBoxPrint->setChecked(false);
    // Both handlers are called directly, because setting an index that is already current sends no
    // signal. That way the enabled states and the allowed profile types match the defaults in
    // either case.
    ComboBoxFormatChange();
    ComboBoxClientTypeChange();
    TfmBaseReportDlg::Reset(LoadDefaults);
}

bool TfmCityPairDlg::Validate()
{
    TfmBaseReportDlg::Validate();
    // Both market share formats, index 2 and 3, need a carrier to measure the share of.
    if (ComboBoxFormat->currentIndex() >= 2 && EditValidAL->text().trimmed().isEmpty())
        ValidateError(QStringLiteral("Market Share Analysis requires a Validating Airline."), EditValidAL);
    // A negative number marks a typed name that has not been settled to a profile, while 0 passes.
    if (TypedProfileNo(EditClientName) < 0)
        ValidateError(QStringLiteral("Client Name Is Incomplete."), EditClientName);
    return true;
}

void TfmCityPairDlg::ClientButtonClick()
{
    // Translates the client type row into the picker's own type index: All gives 6, Leisure 0 and
    // Corporate 1. A combo without a selection, index -1, is treated as All.
    static constexpr int pickerTypes[] = {6, 0, 1};
    const int type = pickerTypes[qBound(0, ComboBoxClientType->currentIndex(), 2)];
    // An empty function counts as a cancelled pick, so the client stays unchanged.
    const qint64 no = PickClient ? PickClient(type, EditClientName->text()) : 0;
    if (no > 0)
        EditClientName->SetProfileNo(no);
}

// Keeps the profile types the name edit accepts in line with the client type; any index other than
// 1 or 2 allows both kinds.
void TfmCityPairDlg::ComboBoxClientTypeChange()
{
    switch (ComboBoxClientType->currentIndex()) {
    case 1:
        EditClientName->ProfileTypes = prIndividual;
        break;
    case 2:
        EditClientName->ProfileTypes = prCommercial;
        break;
    default:
        EditClientName->ProfileTypes = prIndividual | prCommercial;
        break;
    }
}

// Only the summary can be sorted freely, and only the summary and the detail take a flown carrier.
// A criterion is reset before it is disabled, since PrepareQuery and Criteria read disabled
// controls too and would otherwise pass on a value the user can no longer change.
void TfmCityPairDlg::ComboBoxFormatChange()
{
    const int format = ComboBoxFormat->currentIndex();
    const bool marketShare = format >= 2;
    if (format == 1 || marketShare)
        ComboBoxSort->setCurrentIndex(0);
    ComboBoxSort->setEnabled(format == 0);
    if (marketShare)
        EditFlownCarrier->clear();
    EditFlownCarrier->setEnabled(!marketShare);
}

// Runs on leaving the end date and only shows a message; the focus is not moved and nothing is
// changed. A date that cannot be read raises an exception, and the check is then dropped without a
// message of its own.
void TfmCityPairDlg::EditIssueDate2Exit()
{
    bool valid = true;
    try {
        valid = SessionFormRoutines::ValidDateRange(EditIssueDate1, EditIssueDate2);
    } catch (const std::exception &) {
        return;
    }
    if (!valid)
        ControlErrors::ShowMessage(this, QStringLiteral("Invalid Date Range."));
}

// The same check as EditIssueDate2Exit, for the departure range.
void TfmCityPairDlg::EditDepartDate2Exit()
{
    bool valid = true;
    try {
        valid = SessionFormRoutines::ValidDateRange(EditDepartDate1, EditDepartDate2);
    } catch (const std::exception &) {
        return;
    }
    if (!valid)
        ControlErrors::ShowMessage(this, QStringLiteral("Invalid Date Range."));
}

// Serves both city buttons; the edit passed in supplies the starting code and receives the chosen
// one.
void TfmCityPairDlg::BtnDepartCityClick(QLineEdit *Edit)
{
    const QString code = PickCity ? PickCity(this, Edit->text().trimmed()) : QString();
    if (!code.isEmpty())
        Edit->setText(code);
}

void TfmCityPairDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    auto param = [&p](const char *Name) -> TParam & { return p.ParamByName(QString::fromLatin1(Name)); };
    // A blank date leaves its parameter unset, so that side of the range stays open. AddDays moves
    // the date before it is cut to midnight: with 1, a departure to date of 10 March goes out as
    // 11 March 00:00, which covers the whole of the 10th.
    auto setDate = [&](const char *Name, TDateEdit *E, int AddDays) {
        if (!E->text().trimmed().isEmpty())
            param(Name).SetAsDateTime(E->Value().addDays(AddDays).startOfDay());
    };
    setDate("IssueDateFrom", EditIssueDate1, 0);
    setDate("IssueDateTo", EditIssueDate2, 0);
    setDate("DepartDateFrom", EditDepartDate1, 0);
    // Trips departing at any time of the to date.
    setDate("DepartDateTo", EditDepartDate2, 1);
    param("ValidatingCarrier").SetAsString(EditValidAL->text().trimmed());
    param("FlownCarrier").SetAsString(EditFlownCarrier->text().trimmed());
    param("FareBasis").SetAsString(EditFareBasis->text().trimmed());
    param("InvoiceType").SetAsInteger(0);
    // The checked values travel as values; all or none restrict nothing.
    ListBoxTT->SetParamValue(param("TravelTypeList"));
    ListBoxSubmitTo->SetParamValue(param("SubmitToList"));
    param("DepartCity").SetAsString(EditDepartCity->text().trimmed());
    param("DestCity").SetAsString(EditDestinationCity->text().trimmed());
    // Reset sets the number to -1, and a negative number leaves the parameter unset. Branch 0 is
    // sent like other branches.
    if (EditBranch->BranchNo() >= 0)
        param("BranchNo").SetAsInteger(int(EditBranch->BranchNo()));
    param("Format").SetAsInteger(ComboBoxFormat->currentIndex());
    param("SortBy").SetAsInteger(ComboBoxSort->currentIndex());
    param("ClientType").SetAsInteger(ComboBoxClientType->currentIndex());
    // Sends 0 when no client is named; the lower bound keeps the negative mark for an incomplete
    // name out of the query.
    param("ClientNo").SetValue(qMax<qint64>(0, TypedProfileNo(EditClientName)));
    param("ClientGroup").SetAsString(EditProfileGroup->currentText().trimmed());
    // Each code carries its own quotes and the codes are joined by commas, so Domestic with
    // Transborder gives 'D','T'.
    QStringList indicators;
    if (cbDomestic->isChecked())
        indicators << QStringLiteral("'D'");
    if (cbInternational->isChecked())
        indicators << QStringLiteral("'I'");
    if (cbTransborder->isChecked())
        indicators << QStringLiteral("'T'");
    // With all three boxes checked, or none, the parameter is left unset.
    if (indicators.size() < 3 && !indicators.isEmpty())
        param("DestIndList").SetAsString(indicators.join(QLatin1Char(',')));
}

// Gives one line per criterion, caption and text separated by a tab, for the printed criteria.
// Blank criteria are listed too, and the texts are those on screen, not the values PrepareQuery
// sends.
QStringList TfmCityPairDlg::Criteria() const
{
    const std::pair<const char *, QString> lines[] = {
        {"Issue Date", EditIssueDate1->text()},       {"To", EditIssueDate2->text()},
        {"Depart Date", EditDepartDate1->text()},     {"To", EditDepartDate2->text()},
        {"Validating Carrier ", EditValidAL->text()}, {"Fare Basis ", EditFareBasis->text()},
        {"Travel Type", ListBoxTT->text()},           {"Submit To", ListBoxSubmitTo->text()},
        {"Depart City", EditDepartCity->text()},      {"Destination City", EditDestinationCity->text()},
        {"Branch ", EditBranch->currentText()},            {"Format ", ComboBoxFormat->currentText()},
        {"Flown Carrier ", EditFlownCarrier->text()}, {"Sort By ", ComboBoxSort->currentText()},
        {"Client Type", ComboBoxClientType->currentText()}, {"Client Name", EditClientName->text()},
        {"Client Group", EditProfileGroup->currentText()}};
    QStringList out;
    for (const auto &[caption, text] : lines)
        out << QString::fromLatin1(caption) + QLatin1Char('\t') + text;
    return out;
}

// Sums up the main criteria in one line and leaves out the blank ones. A date range appears as
// soon as one side is filled, so a lone to date prints with nothing before the dash. The client
// comes last and is the one part without a trailing space.
QString TfmCityPairDlg::SubTitle() const
{
    QString s;
    if (!EditIssueDate1->text().trimmed().isEmpty() || !EditIssueDate2->text().trimmed().isEmpty())
        s += QStringLiteral("Issue Date:%1-%2 ").arg(DateText(EditIssueDate1), DateText(EditIssueDate2));
    if (!EditDepartDate1->text().trimmed().isEmpty() || !EditDepartDate2->text().trimmed().isEmpty())
        s += QStringLiteral("Depart Date:%1-%2 ").arg(DateText(EditDepartDate1), DateText(EditDepartDate2));
    if (const QString al = EditValidAL->text().trimmed(); !al.isEmpty())
        s += QStringLiteral("Validating Carrier:") + al + QLatin1Char(' ');
    if (const QString client = EditClientName->text().trimmed(); !client.isEmpty())
        s += QStringLiteral("Client:") + client;
    return s;
}

void TfmCityPairDlg::ExecuteReport(bool IsPreview)
{
    // Mail merge takes the place of the printed report, so no report object is created and the
    // steps below are skipped.
    if (outputformat->currentIndex() == 1) {
        DoMailmerge(IsPreview);
        return;
    }
    const int format = ComboBoxFormat->currentIndex();
    TrmBaseReport *report = nullptr;
    // Each branch creates its own report class, and the casts rely on the name looked up matching
    // the type. Both end in the shared base pointer, so that the criteria and subtitle are set in
    // one place.
    if (format >= 2) {
        auto &r = static_cast<TrmMarketShareAnalysis &>(
            CreateReport(TReportClass::Find(QStringLiteral("TrmMarketShareAnalysis")), IsPreview));
        r.LocalCityPairDM = m_dm.get();
        // Tells the two market share formats apart, index 2 from index 3, by title.
        r.ReportTitle = format == 2 ? Word("StrMarketShare", "Market Share Analysis")
                                    : Word("StrMarketShareBySeg", "Market Share Analysis By Segment");
        report = &r;
    } else {
        auto &r = static_cast<TrmCityPair &>(CreateReport(TReportClass::Find(QStringLiteral("TrmCityPair")), IsPreview));
        r.LocalCityPairDM = m_dm.get();
        r.Format = format;
        r.ReportTitle = format == 0 ? Word("StrCityPairSummary", "City Pair Summary")
                                    : Word("StrCityPairDetail", "City Pair Detail");
        report = &r;
    }
    // The criteria and the subtitle have to be on the report before PrintReport runs.
    if (CheckBoxPrint->isChecked())
        report->SetReportParams(Criteria());
    report->ReportSubTitle = SubTitle();
    PrintReport(IsPreview);
}

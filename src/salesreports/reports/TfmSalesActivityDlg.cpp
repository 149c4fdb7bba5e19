/*
 * Builds the dialog for the sales activity report, turns its controls into query parameters and
 * hands the same choices to the report object. FormCreate makes the data module, fills the lists
 * that depend on loaded data and then resets the controls. PrepareQuery writes the criteria into
 * the module's parameters; ExecuteReport gives the report that same module along with the display
 * options. Several combo and check list positions are used directly as values, so the order in
 * which the constructor adds items is part of the contract with the other methods.
 */
#include "salesreports/reports/TfmSalesActivityDlg.h"

#include "controls/CheckListFillers.h"
#include "controls/TDateEdit.h"
#include "controls/TVKComboCheckList.h"
#include "foundation/text/FormatSettings.h"
#include "foundation/translation/TranslateWord.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "salesreports/reports/TDMLocalSalesActivity.h"
#include "salesreports/reports/TrmSalesActivity.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

VESKO_REGISTER_REPORT_DIALOG(TfmSalesActivityDlg, 60)

namespace
{
using Translate::Word;

// Runs the placeholder substitution over a translated text, so that %STRARC% in a caption is
// replaced before the user sees it.
QString Sub(const QString &Text)
{
    return Translate::TranslationManager().StrSubstitute(Text);
}
} // namespace

// Created() comes last because FormCreate and Reset use the controls without testing them for
// null.
TfmSalesActivityDlg::TfmSalesActivityDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("Sales Activity Report"));
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    // Puts a label and its control on one grid row; row moves on with the second addWidget, so
    // both calls see the same number.
    auto place = [&](const QString &Caption, QWidget *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        auto *label = new QLabel(Caption, pnMain);
        label->setBuddy(W);
        grid->addWidget(label, row, 0);
        grid->addWidget(W, row++, 1);
    };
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
    // The assignment inside the call stores the combo in its member and passes it on to be placed.
    // Detail must stay at index 1, which ExecuteReport tests for.
    place(QStringLiteral("Format"), ComboBoxFormat = combo({Word("StrSummary", "Summary"), Word("StrDetail", "Detail")}),
          "ComboBoxFormat");
    SubmitToList = new TVKComboCheckList(pnMain);
    // PrepareQuery reads these by position: 0 is ARC, 1 is Supplier and 2 is Quorvel.
    SubmitToList->SetItems({Word("StrARC", "ARC"), Word("StrSupp", "Supplier"), Word("StrQorv", "Quorvel")});
    place(QStringLiteral("Submit To"), SubmitToList, "SubmitToList");
    // The index itself is sent as InvoiceStatus, from 0 for All to 3 for Closed, so a new entry in
    // the middle would shift the meaning of those after it.
    ComboBoxInvStatus = combo({Word("StrAll", "All"), Sub(Word("StrAllARCClosedQuorvel", "All %STRARC%/Supplier, Closed Quorvel")),
                               Word("StrOpen", "Open"), Word("StrClosed", "Closed")});
    place(QStringLiteral("Invoice Status"), ComboBoxInvStatus, "ComboBoxInvStatus");
    BranchList = new TVKComboCheckList(pnMain);
    place(QStringLiteral("Branches"), BranchList, "BranchList");
    TravelTypeList = new TVKComboCheckList(pnMain);
    place(QStringLiteral("Travel Types"), TravelTypeList, "TravelTypeList");
    place(QStringLiteral("From"), DateEdit1 = date(), "DateEdit1");
    place(QStringLiteral("To"), DateEdit2 = date(), "DateEdit2");
    ComboBoxChartOptions = combo({Word("StrColorCharts", "Color Charts"), Word("StrNoCharts", "No Charts")});
    place(QStringLiteral("Chart Options"), ComboBoxChartOptions, "ComboBoxChartOptions");
    SelCritCheckBox = new QCheckBox(QStringLiteral("Print Selection Criteria"), pnMain);
    SelCritCheckBox->setObjectName(QStringLiteral("SelCritCheckBox"));
    grid->addWidget(SelCritCheckBox, row++, 0, 1, 2);
    Created();
}

// The base class holds a plain pointer to the module that m_dm owns. Members are destroyed before
// the base destructor runs, so the pointer is cleared here to keep the base from seeing a deleted
// module.
TfmSalesActivityDlg::~TfmSalesActivityDlg()
{
    LocalReportDM = nullptr;
}

// The lists must be filled before Reset, which checks all their entries. The module is created
// here and shared with the base through LocalReportDM, while m_dm keeps ownership.
void TfmSalesActivityDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalSalesActivity>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    const TGlobalDefaults &defaults = TGlobalDefaults::Instance();
    TravelTypeList->SetItems(defaults.SortedTravelTypeList);
    // The type numbers become the lookup values behind the displayed names, so both default lists
    // must be in the same order: the third number belongs to the third name.
    QStringList numbers;
    for (int no : defaults.SortedTravelTypeNoList)
        numbers << QString::number(no);
    TravelTypeList->SetLookup(numbers);
    FillBranchCheckList(*BranchList);
    Reset(true);
}

// The base Reset runs last, so whatever it sets comes on top of the values chosen here.
void TfmSalesActivityDlg::Reset(bool LoadDefaults)
{
    ComboBoxFormat->setCurrentIndex(0);
    SubmitToList->SetAllChecked(true);
    ComboBoxInvStatus->setCurrentIndex(0);
    BranchList->SetAllChecked(true);
    TravelTypeList->SetAllChecked(true);
    DateEdit1->SetDefaultDate(QStringLiteral("="));
    DateEdit2->SetDefaultDate(QStringLiteral("="));
    ComboBoxChartOptions->setCurrentIndex(0);
    SelCritCheckBox->setChecked(true);
    TfmBaseReportDlg::Reset(LoadDefaults);
}

// Fills the module's parameters from the controls. The branch check stands before the first
// parameter written here, and a criterion that does not restrict the result is left out instead of
// being sent as a full list.
void TfmSalesActivityDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    // Returns a reference, so the setters below change the module's own parameter and not a copy.
    auto param = [&p](const char *Name) -> TParam & { return p.ParamByName(QString::fromLatin1(Name)); };
    if (!BranchList->SomethingChecked())
        ValidateError(QStringLiteral("At least one branch needs to be specified"), BranchList);
    param("InvoiceStatus").SetAsInteger(ComboBoxInvStatus->currentIndex());
    param("Format").SetAsInteger(ComboBoxFormat->currentIndex());
    param("SubmitToARC").SetAsBoolean(SubmitToList->Checked(0));
    param("SubmitToSupplier").SetAsBoolean(SubmitToList->Checked(1));
    param("SubmitToQuorvel").SetAsBoolean(SubmitToList->Checked(2));
    // A blank date writes no parameter; a filled one is sent as the start of that day.
    if (!DateEdit1->text().trimmed().isEmpty())
        param("FromDate1").SetAsDateTime(DateEdit1->Value().startOfDay());
    if (!DateEdit2->text().trimmed().isEmpty())
        param("ToDate1").SetAsDateTime(DateEdit2->Value().startOfDay());
    // Some but not all checked: the condition of the checked numbers, which
    // the server binds as values.
    if (TravelTypeList->SomethingChecked() && !TravelTypeList->AllChecked())
        param("TravelTypeList").SetAsString(TravelTypeList->BuildInCondition(QString()));
    // No test for an empty choice is needed as for travel types, because having no branch checked
    // is reported above. With 3 of 5 branches checked a condition is sent, with 5 of 5 none.
    if (!BranchList->AllChecked())
        param("BranchList").SetAsString(BranchList->BuildInCondition(QString()));
}

// Builds one line per criterion in the order of the table below. A blank date still gives its
// line, with nothing after the tab.
QStringList TfmSalesActivityDlg::Criteria() const
{
    auto date = [](TDateEdit *E) {
        return E->text().trimmed().isEmpty() ? QString()
                                             : E->Value().toString(TFormatSettings::Current().ShortDateFormat);
    };
    const std::pair<const char *, QString> lines[] = {
        {"Format", ComboBoxFormat->currentText()},       {"Submit To", SubmitToList->text()},
        {"Invoice Status", ComboBoxInvStatus->currentText()}, {"From", date(DateEdit1)},
        {"To", date(DateEdit2)},                         {"Branches", BranchList->text()},
        {"Travel Types", TravelTypeList->text()},        {"Chart Options", ComboBoxChartOptions->currentText()}};
    QStringList out;
    for (const auto &[caption, text] : lines)
        out << QString::fromLatin1(caption) + QLatin1Char('\t') + text;
    return out;
}

// Creates the report, copies the choices into it and prints. All fields must be set before
// PrintReport, and the cast is unchecked, so the class registered as "TrmSalesActivity" has to be
// TrmSalesActivity or derive from it.
void TfmSalesActivityDlg::ExecuteReport(bool IsPreview)
{
    auto &r = static_cast<TrmSalesActivity &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmSalesActivity")), IsPreview));
    // The report borrows the module; the dialog keeps ownership and must outlive the report's use
    // of it.
    r.LocalSalesActivityDM = m_dm.get();
    if (SelCritCheckBox->isChecked())
        r.SetReportParams(Criteria());
    // Passed as the combo index: 0 for color charts, 1 for no charts.
    r.ChartOptions = ComboBoxChartOptions->currentIndex();
    r.DetailFormat = ComboBoxFormat->currentIndex() == 1;
    // With a blank date the report's own field keeps its initial value.
    if (!DateEdit1->text().trimmed().isEmpty())
        r.FromDate = DateEdit1->Value().startOfDay();
    if (!DateEdit2->text().trimmed().isEmpty())
        r.ToDate = DateEdit2->Value().startOfDay();
    r.ReportTitle = windowTitle();
    PrintReport(IsPreview);
}

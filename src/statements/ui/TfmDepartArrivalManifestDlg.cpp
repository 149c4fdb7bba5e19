/*
 * Builds a form for flight manifests, turns its fields into query parameters and starts either a
 * printed report or a mail merge. The constructor creates the widgets, FormCreate makes the data
 * module and fills the lists that come from the global defaults, and Reset puts the fields into
 * their starting state. PrepareQuery writes the choices into the module's parameters, and
 * ExecuteReport gives the same module to the report. Several combo boxes are read by index, so the
 * order of their items is part of the logic.
 */
#include "statements/ui/TfmDepartArrivalManifestDlg.h"

#include "controls/QueryScreenRoutines.h"
#include "controls/TDateEdit.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/translation/TranslateWord.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/Params.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "statements/ui/TDMLocalDepartArriveManifest.h"
#include "statements/ui/TrmDepartArrivalManifest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

// The number 63 is also what GetHelpContext returns in the class declaration.
VESKO_REGISTER_REPORT_DIALOG(TfmDepartArrivalManifestDlg, 63)

namespace
{
constexpr int kClientGroupType = 2;

using Translate::Word;
} // namespace

// The number starts at 0 and stays 0 unless the query dialog sets it, and btnClientClick takes 0
// as nothing chosen.
std::function<qint64(const QString &Name)> TfmDepartArrivalManifestDlg::PickClient = [](const QString &Name) {
    qint64 no = 0;
    TfmProfileQueryDlg::SelectProfile(6, Name, no);
    return no;
};

// Widgets are added from top to bottom through the small helpers below, which share the row
// counter. Created() comes last, when the widgets exist and the signals are connected.
TfmDepartArrivalManifestDlg::TfmDepartArrivalManifestDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("Depart/Arrival Manifest"));
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    // Puts a label in column 0 and the field in column 1, then moves to the next row. When L is
    // given, the layout goes into the grid instead of W, but the object name and the label's buddy
    // still belong to W. The label is returned so that a caller can change its caption later.
    auto place = [&](const QString &Caption, QWidget *W, const char *Name, QLayout *L = nullptr) {
        W->setObjectName(QString::fromLatin1(Name));
        auto *label = new QLabel(Caption, pnMain);
        label->setBuddy(W);
        grid->addWidget(label, row, 0);
        if (L)
            grid->addLayout(L, row++, 1);
        else
            grid->addWidget(W, row++, 1);
        return label;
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
    auto upper = [&](int Length) {
        auto *e = new QLineEdit(pnMain);
        e->setMaxLength(Length);
        KeepUpperCase(e);
        return e;
    };
    // The order matters: index 0 is arrival and index 1 is departure in cbTypeChange and
    // ExecuteReport, and PrepareQuery sends the index itself as Type.
    cbType = combo({Word("StrArrMan", "Arrival Manifest"), Word("StrDepMan", "Departure Manifest")});
    place(QStringLiteral("Report Type"), cbType, "cbType");
    // The assignment inside the call creates the field and passes it on in one step. The caption
    // stays empty here because cbTypeChange supplies the wording for arrival or departure.
    lbFromDate = place(QString(), edArrFromDate = date(), "edArrFromDate");
    place(QStringLiteral("To"), edArrToDate = date(), "edArrToDate");
    place(QStringLiteral("Issue Date From"), edIssFromDate = date(), "edIssFromDate");
    place(QStringLiteral("To"), edIssToDate = date(), "edIssToDate");
    lbAirline = place(QString(), edAirline = upper(3), "edAirline");
    lbCity = place(QString(), edCity = upper(3), "edCity");
    lbFlightNo = place(QString(), edFlightNo = upper(4), "edFlightNo");
    cbFormat = combo({Word("StrSummary", "Summary"), Word("StrDetail", "Detail")});
    place(QStringLiteral("Format"), cbFormat, "cbFormat");
    edClientName = new TVKProfileEdit(pnMain);
    edClientName->ProfileTypes = prIndividual | prCommercial;
    btnClient = new QToolButton(pnMain);
    btnClient->setObjectName(QStringLiteral("btnClient"));
    btnClient->setText(QStringLiteral("..."));
    auto *clientRow = new QHBoxLayout;
    clientRow->addWidget(edClientName, 1);
    clientRow->addWidget(btnClient);
    // The name edit and its button share a row, so the layout is placed while the label's buddy
    // remains the edit.
    place(QStringLiteral("Client Name"), edClientName, "edClientName", clientRow);
    place(QStringLiteral("Client Group"), edGroupName = combo({}, true), "edGroupName");
    place(QStringLiteral("Invoice Group"), edInvoiceGroup = combo({}, true), "edInvoiceGroup");
    place(QStringLiteral("UDID Selection"), cbUDID = combo({}), "cbUDID");
    place(QStringLiteral("Value "), edValue = new QLineEdit(pnMain), "edValue");
    place(QStringLiteral("Print UDID"), cbPrintUDID = combo({}), "cbPrintUDID");
    CheckBox1 = new QCheckBox(QStringLiteral("Include Connecting Cities"), pnMain);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // The check box carries its own caption, so it skips the helper and advances the row itself.
    grid->addWidget(CheckBox1, row++, 1);
    outputformat = combo({Word("StrReport", "Report"), Word("StrMailmerge", "Mail Merge")});
    place(QStringLiteral("Output Format"), outputformat, "outputformat");
    pnMain->setMinimumSize(420, 460);
    connect(cbType, &QComboBox::currentIndexChanged, this, &TfmDepartArrivalManifestDlg::cbTypeChange);
    connect(btnClient, &QToolButton::clicked, this, &TfmDepartArrivalManifestDlg::btnClientClick);
    // The type combo received its items before the signal was connected, so the four empty
    // captions must be filled by a direct call.
    cbTypeChange();
    Created();
}

// The base class holds a plain pointer to the module that m_dm owns. Members are destroyed before
// the base destructor runs, so the pointer is cleared here to keep it from dangling.
TfmDepartArrivalManifestDlg::~TfmDepartArrivalManifestDlg()
{
    LocalReportDM = nullptr;
}

// The module and the lists must be ready before Reset(true), because Reset selects entry 0 of the
// UDID combos, which are empty until this method fills them.
void TfmDepartArrivalManifestDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalDepartArriveManifest>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    const TGlobalDefaults &defaults = TGlobalDefaults::Instance();
    edGroupName->addItems(defaults.GroupNames(kClientGroupType));
    QStringList invoiceGroups = defaults.GroupNames(5);
    // Adds the type 7 names that the type 5 list lacks. With A and B in the first list and B and C
    // in the second, the combo offers A, B, C. The comparison is case-sensitive, so names that
    // differ in case both stay.
    for (const QString &g : defaults.GroupNames(7))
        if (!invoiceGroups.contains(g))
            invoiceGroups << g;
    edInvoiceGroup->addItems(invoiceGroups);
    for (QComboBox *c : {cbUDID, cbPrintUDID}) {
        // "None" takes index 0 in both combos, which is why PrepareQuery and ExecuteReport test
        // for an index above 0. The UDID number travels as item data, since it need not match the
        // position in the list.
        c->addItem(Word("StrNone", "None"), 0);
        for (const TGlobalDefaults::TNumberedText &u : defaults.ActiveUDIDDescNoList)
            c->addItem(u.Text, u.No);
    }
    Reset(true);
}

void TfmDepartArrivalManifestDlg::Reset(bool LoadDefaults)
{
    cbType->setCurrentIndex(0);
    edArrFromDate->SetDefaultDate(QStringLiteral("="));
    edArrToDate->SetDefaultDate(QStringLiteral("="));
    for (TDateEdit *d : {edIssFromDate, edIssToDate})
        d->setText(QString());
    for (QLineEdit *e : {edAirline, edCity, edFlightNo, edValue})
        e->clear();
    cbFormat->setCurrentIndex(0);
    edClientName->SetProfileNameAndNo(QString(), 0);
    // These combos accept typed text, and PrepareQuery reads that text and not the index, so both
    // the selection and the text are cleared.
    for (QComboBox *c : {edGroupName, edInvoiceGroup}) {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    cbUDID->setCurrentIndex(0);
    cbPrintUDID->setCurrentIndex(0);
    CheckBox1->setChecked(false);
    outputformat->setCurrentIndex(0);
    // Setting the index to 0 sends no signal when it was already 0, so the captions are refreshed
    // directly.
    cbTypeChange();
    TfmBaseReportDlg::Reset(LoadDefaults);
}

// Just the captions follow the type. The same four fields serve both manifests, which is why the
// date fields keep their arrival names even when they hold departure dates.
void TfmDepartArrivalManifestDlg::cbTypeChange()
{
    const bool departure = cbType->currentIndex() == 1;
    lbFromDate->setText(departure ? Word("StrDepartureDateFrom", "Departure Date From")
                                  : Word("StrArrivalDateFrom", "Arrival Date From"));
    lbAirline->setText(departure ? Word("StrDepartureAirline", "Departure Airline")
                                 : Word("StrArrivalAirline", "Arrival Airline"));
    lbCity->setText(departure ? Word("StrDepartureCity", "Departure City") : Word("StrArrivalCity", "Arrival City"));
    lbFlightNo->setText(departure ? Word("StrDepartureFlightNo", "Departure Flight No")
                                  : Word("StrArrivalFlightNo", "Arrival Flight No"));
}

void TfmDepartArrivalManifestDlg::btnClientClick()
{
    // An empty PickClient counts as no choice. A result of 0 or below leaves the present client
    // name untouched.
    const qint64 no = PickClient ? PickClient(edClientName->text()) : 0;
    if (no > 0)
        edClientName->SetProfileNo(no);
}

// Works on the parameters of the module created in FormCreate. Text and index choices are always
// written, while dates and UDID choices are written just when they are given; otherwise this
// method leaves those parameters as they were.
void TfmDepartArrivalManifestDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    auto param = [&p](const char *Name) -> TParam & { return p.ParamByName(QString::fromLatin1(Name)); };
    param("Format").SetAsInteger(cbFormat->currentIndex());
    param("Type").SetAsInteger(cbType->currentIndex());
    qint64 clientNo = 0;
    try {
        clientNo = edClientName->text().trimmed().isEmpty() ? 0 : edClientName->ProfileNo();
    } catch (const std::exception &) {
        clientNo = 0;
    }
    param("ClientNo").SetValue(clientNo);
    param("ClientGroup").SetAsString(edGroupName->currentText().trimmed());
    // A blank or invalid date sets nothing, and the blank test comes before Value() is asked. A
    // valid date is moved by AddDays and sent as the start of that day.
    auto setDate = [&](const char *Name, TDateEdit *E, int AddDays) {
        const QDate d = E->text().trimmed().isEmpty() ? QDate() : E->Value();
        if (d.isValid())
            param(Name).SetAsDateTime(d.addDays(AddDays).startOfDay());
    };
    setDate("IssueFromDate", edIssFromDate, 0);
    setDate("IssueToDate", edIssToDate, 0);
    setDate("FlightFromDate", edArrFromDate, 0);
    // Flights up to the end of the to date.
    setDate("FlightToDate", edArrToDate, 1);
    param("City").SetAsString(edCity->text().trimmed());
    param("FlightNo").SetAsString(edFlightNo->text().trimmed());
    param("AirlineCode").SetAsString(edAirline->text().trimmed());
    param("InvoiceGroup").SetAsString(edInvoiceGroup->currentText().trimmed());
    param("IncStopover").SetAsBoolean(CheckBox1->isChecked());
    if (cbPrintUDID->currentIndex() > 0)
        param("PrintUDID").SetAsInteger(cbPrintUDID->currentData().toInt());
    // The value counts just together with a UDID number, so text typed while "None" is selected is
    // not sent. Unlike the other texts it is not trimmed.
    if (cbUDID->currentIndex() > 0) {
        param("SelUDIDNo").SetAsInteger(cbUDID->currentData().toInt());
        param("SelUDIDValue").SetAsString(edValue->text());
    }
}

// Mail merge leaves before a report object is created. For a printed report, the properties must
// be set between CreateReport and PrintReport.
void TfmDepartArrivalManifestDlg::ExecuteReport(bool IsPreview)
{
    if (outputformat->currentIndex() == 1) {
        DoMailmerge(IsPreview);
        return;
    }
    // The cast is unchecked, so the class found under this name must be TrmDepartArrivalManifest
    // or derive from it.
    auto &report = static_cast<TrmDepartArrivalManifest &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmDepartArrivalManifest")), IsPreview));
    report.LocalManifestDM = m_dm.get();
    if (!edArrFromDate->text().trimmed().isEmpty())
        report.FromDate = edArrFromDate->Value().startOfDay();
    // The report gets the day as entered, without the extra day that PrepareQuery adds for the
    // query: 10 March stays 10 March.
    if (!edArrToDate->text().trimmed().isEmpty())
        report.ToDate = edArrToDate->Value().startOfDay();
    report.IsDetailFormat = cbFormat->currentIndex() == 1;
    report.PrintUDID = cbPrintUDID->currentIndex() > 0;
    report.IsArrivalManifest = cbType->currentIndex() == 0;
    report.ReportTitle = report.IsArrivalManifest ? Word("StrArrMan", "Arrival Manifest")
                                                  : Word("StrDepMan", "Departure Manifest");
    PrintReport(IsPreview);
}

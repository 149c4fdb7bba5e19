/*
 * Collects the criteria of a settlement report, hands them to a data module as query parameters
 * and prints the result. The constructor builds the controls, FormCreate makes the module and
 * fills the lists that depend on country and setup, and Reset puts the criteria back to their
 * defaults. For a run, Validate checks the dates, PrepareQuery copies the criteria into parameters
 * and ExecuteReport fills in the report. The dialog owns the module, while the base class and the
 * report only point to it.
 */
#include "statements/ui/TfmARCRptDlg.h"

#include "controls/ControlErrors.h"
#include "controls/SessionFormRoutines.h"
#include "controls/TDateEdit.h"
#include "controls/TQLXComboARCNo.h"
#include "foundation/text/FormatSettings.h"
#include "foundation/text/Misc.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "setup/client/TdmLocalGlobal.h"
#include "statements/server/TBalanceAging.h"
#include "statements/ui/TDMLocalARCBSPReport.h"
#include "statements/ui/TrmARCBSPReport.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

// The number is the same one GetHelpContext returns, so keep the two in step.
VESKO_REGISTER_REPORT_DIALOG(TfmARCRptDlg, 59)

namespace
{
// Replaces placeholders such as %STRARC% with the wording the translation manager holds for them.
QString Sub(const QString &Text)
{
    return Translate::TranslationManager().StrSubstitute(Text);
}
} // namespace

TfmARCRptDlg::TfmARCRptDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(Sub(QStringLiteral("%STRARC% Report")));
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    // Adds one grid row, with the label in column 0 and the control in column 1. An empty caption
    // gives no label and returns null, so only captioned rows have a label that can be kept, as
    // LabelItem is.
    auto place = [&](const QString &Caption, QWidget *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        QLabel *label = nullptr;
        if (!Caption.isEmpty()) {
            label = new QLabel(Caption, pnMain);
            label->setBuddy(W);
            grid->addWidget(label, row, 0);
        }
        grid->addWidget(W, row++, 1);
        return label;
    };
    EditARCNo = new TQLXComboARCNo(pnMain);
    place(Sub(QStringLiteral("%STRARC% No")), EditARCNo, "EditARCNo");
    EditDate1 = new TDateEdit(pnMain);
    place(QStringLiteral("From"), EditDate1, "EditDate1");
    EditDate2 = new TDateEdit(pnMain);
    place(QStringLiteral("To"), EditDate2, "EditDate2");
    for (TDateEdit *e : {EditDate1, EditDate2}) {
        e->SetAllowBlank(true);
        e->SetDateFormat(QStringLiteral("c"));
    }
    EditAuth = new QLineEdit(pnMain);
    // Six characters is also the length of the number AuthNo builds when this is left blank.
    EditAuth->setMaxLength(6);
    place(QStringLiteral("Authorization No"), EditAuth, "EditAuth");
    ComboBoxItem = new QComboBox(pnMain);
    LabelItem = place(QStringLiteral("Included Items"), ComboBoxItem, "ComboBoxItem");
    UdidSel = new QComboBox(pnMain);
    place(QStringLiteral("Where UDID Selection"), UdidSel, "UdidSel");
    UDIDVal = new QLineEdit(pnMain);
    place(QStringLiteral("Equals"), UDIDVal, "UDIDVal");
    ComboBoxIncTickets = new QComboBox(pnMain);
    ComboBoxIncTickets->addItems({QStringLiteral("Include Tickets"), QStringLiteral("Exclude Tickets")});
    place(QString(), ComboBoxIncTickets, "ComboBoxIncTickets");
    // A week whose end comes before its start is pointed out on leaving the end.
    connect(EditDate2, &QLineEdit::editingFinished, this, [this] {
        bool valid = true;
        try {
            valid = SessionFormRoutines::ValidDateRange(EditDate1, EditDate2);
        } catch (const std::exception &) {
            return; // the edit reports its own bad date
        }
        if (!valid) {
            ControlErrors::ShowMessage(this, QStringLiteral("Invalid Date Range."));
            EditDate2->setFocus();
        }
    });
    pnMain->setMinimumSize(360, 260);
    // Comes last, because the setup that fills and resets the controls needs them to exist.
    Created();
}

TfmARCRptDlg::~TfmARCRptDlg()
{
    // m_dm is destroyed before the base class destructor runs, so the base's pointer to it is
    // cleared first and cannot dangle.
    LocalReportDM = nullptr;
}

void TfmARCRptDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalARCBSPReport>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    // Country 1 gets three item choices and country 2 gets five. The position in the list is what
    // PrepareQuery sends, so the order of the texts matters.
    const int country = TSessionValues::Current().CountryVersionNo;
    if (country == 1)
        ComboBoxItem->addItems({QStringLiteral("All"), QStringLiteral("IAR Only"), QStringLiteral("Non-IAR Only")});
    else if (country == 2)
        ComboBoxItem->addItems({QStringLiteral("All"), QStringLiteral("Automated Only (No Refunds)"),
                                QStringLiteral("Manual Only (All Refunds/Exchanges)"),
                                QStringLiteral("Automated Only (Including Refunds)"),
                                QStringLiteral("Manual Only (Including Manual Refunds And All Exchanges)")});
    // For other countries the list stays empty and is disabled with its label. Reset then leaves
    // its index at -1, which PrepareQuery raises to 0.
    const bool items = country == 1 || country == 2;
    ComboBoxItem->setEnabled(items);
    LabelItem->setEnabled(items);
    UdidSel->addItem(Translate::TranslationManager().LookupString(QStringLiteral("StrNone"), QStringLiteral("None")));
    // Runs parallel to the rows of UdidSel, with 0 standing for the None row. Each row added to
    // the combo needs its number added here, or PrepareQuery would send the wrong UDID.
    m_udidNos = {0};
    for (const TGlobalDefaults::TNumberedText &u : TGlobalDefaults::Instance().ActiveUDIDDescNoList) {
        UdidSel->addItem(u.Text);
        m_udidNos << u.No;
    }
    // Has to follow the filling of the lists, since it selects their first rows.
    Reset(true);
}

void TfmARCRptDlg::Reset(bool LoadDefaults)
{
    TfmBaseReportDlg::Reset(LoadDefaults);
    EditARCNo->SetNumber(-1);
    EditDate1->SetDefaultDate(QStringLiteral("=Mon-1"));
    EditDate2->SetDefaultDate(QStringLiteral("=Sun"));
    EditAuth->clear();
    ComboBoxItem->setCurrentIndex(ComboBoxItem->count() > 0 ? 0 : -1);
    UdidSel->setCurrentIndex(0);
    UDIDVal->clear();
    ComboBoxIncTickets->setCurrentIndex(0);
}

// Problems are reported through ValidateError with the control concerned; reaching the end counts
// as valid.
bool TfmARCRptDlg::Validate()
{
    TfmBaseReportDlg::Validate();
    if (EditDate1->text().trimmed().isEmpty())
        ValidateError(QStringLiteral("From Date Is Missing"), EditDate1);
    if (EditDate2->text().trimmed().isEmpty())
        ValidateError(QStringLiteral("To Date Is Missing."), EditDate2);
    // The comparison is strict, so a range that ends today is accepted and one that ends tomorrow
    // is refused.
    const QDate today = TBalanceAging::Today();
    if (EditDate2->Value() > today)
        ValidateError(QStringLiteral("To date is greater than system date (%1)")
                          .arg(today.toString(TFormatSettings::Current().ShortDateFormat)),
                      EditDate2);
    return true;
}

void TfmARCRptDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    // Both dates go out as midnight at the start of their day; the to date is not moved to the end
    // of its day.
    p.ParamByName(QStringLiteral("FromDate")).SetAsDateTime(EditDate1->Value().startOfDay());
    p.ParamByName(QStringLiteral("ToDate")).SetAsDateTime(EditDate2->Value().startOfDay());
    p.ParamByName(QStringLiteral("ARCNo")).SetAsInteger(int(EditARCNo->GetNumber()));
    p.ParamByName(QStringLiteral("IncTickets")).SetAsInteger(qMax(0, ComboBoxItem->currentIndex()));
    p.ParamByName(QStringLiteral("IncExcItems")).SetAsInteger(ComboBoxIncTickets->currentIndex());
    const int udid = UdidSel->currentIndex();
    // Row 0 is None and leaves both UDID parameters unset. The third row, index 2, sends
    // m_udidNos.at(2) along with the value in upper case.
    if (udid > 0 && udid < m_udidNos.size()) {
        p.ParamByName(QStringLiteral("UDIDNo")).SetAsInteger(int(m_udidNos.at(udid)));
        p.ParamByName(QStringLiteral("UDIDVal")).SetAsString(UDIDVal->text().toUpper());
    }
}

QString TfmARCRptDlg::AuthNo()
{
    const QString typed = EditAuth->text().trimmed();
    if (!typed.isEmpty())
        return typed;
    // A range from 4 March 2024 to 10 March 2024 gives "24" and "0310", so 240310 is printed.
    return EditDate1->Value().toString(QStringLiteral("yy")) + EditDate2->Value().toString(QStringLiteral("MMdd"));
}

// The three strings come in holding the agency's texts and are overwritten only where the branch
// has something better. They stay as they are when there is no global module or no branch with
// this number. The search moves the current record of the branch dataset.
void TfmARCRptDlg::SettlementBranch(qint64 Number, QString &Name, QString &Address, QString &CityStZip)
{
    TdmLocalGlobal *global = TdmLocalGlobal::Instance();
    if (!global)
        return;
    TClientDataSet &branches = global->ARCBranchCDS();
    for (branches.First(); !branches.Eof(); branches.Next()) {
        if (branches.FieldByName(QStringLiteral("ARCNo"))->AsLargeInt() != Number)
            continue;
        const QString name = branches.FieldByName(QStringLiteral("Name"))->AsString();
        const QString address = branches.FieldByName(QStringLiteral("Address"))->AsString();
        const QString city = branches.FieldByName(QStringLiteral("CityStZip"))->AsString();
        if (!name.isEmpty())
            Name = name;
        // Address and city line are replaced as a pair, so an agency street is never printed with
        // a branch city. A branch with a street but no city line still gives its name.
        if (!address.isEmpty() && !city.isEmpty()) {
            Address = address;
            CityStZip = city;
        }
        // The first branch with the number wins, even if its texts are empty.
        return;
    }
}

QString TfmARCRptDlg::Title()
{
    return Sub(QStringLiteral("%STRARC%")) + QStringLiteral(" Sales Report ") +
           TrmARCBSPReport::FormatARCNo(EditARCNo->GetNumber());
}

void TfmARCRptDlg::ExecuteReport(bool IsPreview)
{
    // The cast is unchecked and relies on the class registered under this name being
    // TrmARCBSPReport.
    auto &report = static_cast<TrmARCBSPReport &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmARCBSPReport")), IsPreview));
    report.LocalARCBSPReportDM = m_dm.get();
    report.CountryVersionNo = TSessionValues::Current().CountryVersionNo;
    report.FromDate = EditDate1->Value().startOfDay();
    report.ToDate = EditDate2->Value().startOfDay();
    report.AuthNo = AuthNo();
    const qint64 number = EditARCNo->GetNumber();
    report.ARCNo = TrmARCBSPReport::FormatARCNo(number);
    // The agency's titles must be set before SettlementBranch runs, because it keeps whatever it
    // does not replace.
    report.BranchName = report.RepTitle1;
    report.BranchAddr = report.RepTitle3;
    report.BranchCityStZip = report.RepTitle5;
    SettlementBranch(number, report.BranchName, report.BranchAddr, report.BranchCityStZip);
    report.ReportTitle = Title();
    PrintReport(IsPreview);
}

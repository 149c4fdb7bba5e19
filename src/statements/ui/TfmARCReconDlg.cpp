/*
 * Collects the number, period and options of a reconciliation report and runs it. Validate insists
 * on both dates, PrepareQuery copies the controls to the parameters of the data module, and
 * ExecuteReport sets up the report from the same controls and prints it. The combo boxes pass
 * their positions as parameter values, so the order of their entries is part of the contract with
 * the query.
 */
#include "statements/ui/TfmARCReconDlg.h"

#include "controls/TDateEdit.h"
#include "controls/TQLXComboARCNo.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "statements/ui/TDMLocalARCBSPReconciliation.h"
#include "statements/ui/TrmARCBSPReconciliation.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

VESKO_REGISTER_REPORT_DIALOG(TfmARCReconDlg, 68)

namespace
{
QString Tr(const char *Name, const char *Default)
{
    return Translate::TranslationManager().LookupString(QString::fromLatin1(Name), QString::fromLatin1(Default));
}

QString Sub(const QString &Text)
{
    return Translate::TranslationManager().StrSubstitute(Text);
}
} // namespace

TfmARCReconDlg::TfmARCReconDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(Sub(QStringLiteral("%STRARC% Reconciliation Report")));
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    // Adds one captioned row to the grid and moves on to the next. The label is returned so that a
    // caller can enable or disable it with its control.
    auto place = [&](const QString &Caption, QWidget *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        auto *label = new QLabel(Caption, pnMain);
        label->setBuddy(W);
        grid->addWidget(label, row, 0);
        grid->addWidget(W, row++, 1);
        return label;
    };
    cbARCNo = new TQLXComboARCNo(pnMain);
    place(Sub(QStringLiteral("%STRARC% No")), cbARCNo, "cbARCNo");
    deFrom = new TDateEdit(pnMain);
    place(QStringLiteral("From"), deFrom, "deFrom");
    deTo = new TDateEdit(pnMain);
    place(QStringLiteral("To"), deTo, "deTo");
    // The edits accept a blank, but Validate rejects it before the report.
    for (TDateEdit *e : {deFrom, deTo})
        e->SetAllowBlank(true);
    cbTickStatus = new QComboBox(pnMain);
    // The position goes out as IncVoids: 0 for valid only, 1 for voided only, 2 for all. New
    // entries belong at the end.
    cbTickStatus->addItems({Tr("StrValidOnly", "Valid Only"), Tr("StrVoidedOnly", "Voided Only"), Tr("StrAll", "All")});
    place(QStringLiteral("Ticket Status"), cbTickStatus, "cbTickStatus");
    cbFormat = new QComboBox(pnMain);
    cbFormat->addItems({Tr("StrNormalStr", "Normal"), Tr("StrExpanded", "Expanded")});
    place(QStringLiteral("Format"), cbFormat, "cbFormat");
    cbRepType = new QComboBox(pnMain);
    cbRepType->addItems({QStringLiteral("Standard"), QStringLiteral("By Airline")});
    place(QStringLiteral("Report Type"), cbRepType, "cbRepType");
    cbIncItems = new QComboBox(pnMain);
    cbIncItems->addItems({QStringLiteral("All"), QStringLiteral("IAR Only"), QStringLiteral("Non-IAR Only")});
    lbIncItems = place(QStringLiteral("Included Items"), cbIncItems, "cbIncItems");
    pnMain->setMinimumSize(320, 220);
    // All controls must exist by now, since FormCreate and Reset use them.
    Created();
}

TfmARCReconDlg::~TfmARCReconDlg()
{
    // Cleared because m_dm frees the module before the base class, which holds this pointer, is
    // destroyed.
    LocalReportDM = nullptr;
}

void TfmARCReconDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalARCBSPReconciliation>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    // The choice of included items is open only when CountryVersionNo is 1; otherwise the box and
    // its label are greyed out.
    const bool items = TSessionValues::Current().CountryVersionNo == 1;
    cbIncItems->setEnabled(items);
    lbIncItems->setEnabled(items);
    Reset(true);
}

void TfmARCReconDlg::Reset(bool LoadDefaults)
{
    TfmBaseReportDlg::Reset(LoadDefaults);
    // This runs after the base reset, so the values set here are the ones that remain.
    cbARCNo->SetNumber(-1);
    deFrom->SetDefaultDate(QStringLiteral("=Mon-1"));
    deTo->SetDefaultDate(QStringLiteral("=Sun"));
    for (QComboBox *c : {cbTickStatus, cbFormat, cbRepType, cbIncItems})
        c->setCurrentIndex(0);
}

bool TfmARCReconDlg::Validate()
{
    TfmBaseReportDlg::Validate();
    // Text made only of spaces counts as blank. The edit is passed along with the message to show
    // which date is meant.
    for (TDateEdit *e : {deFrom, deTo})
        if (e->text().trimmed().isEmpty())
            ValidateError(QStringLiteral("Date must be filed in"), e);
    return true;
}

void TfmARCReconDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    p.ParamByName(QStringLiteral("ARCNo")).SetAsInteger(int(cbARCNo->GetNumber()));
    // Both dates are sent as the start of their day, so ToDate marks the beginning of the last
    // day, not its end.
    p.ParamByName(QStringLiteral("FromDate")).SetAsDateTime(deFrom->Value().startOfDay());
    p.ParamByName(QStringLiteral("ToDate")).SetAsDateTime(deTo->Value().startOfDay());
    // A disabled box counts as 0, all items, whatever it shows.
    p.ParamByName(QStringLiteral("IncItems")).SetAsInteger(cbIncItems->isEnabled() ? cbIncItems->currentIndex() : 0);
    p.ParamByName(QStringLiteral("IncVoids")).SetAsInteger(cbTickStatus->currentIndex());
    p.ParamByName(QStringLiteral("ReportType")).SetAsInteger(cbRepType->currentIndex());
    p.ParamByName(QStringLiteral("Format")).SetAsInteger(cbFormat->currentIndex());
}

QString TfmARCReconDlg::Title()
{
    // The number is padded with zeros to eight digits: 1234567 appears as #01234567. A longer
    // number is not cut.
    return windowTitle() + QStringLiteral(" (") + Sub(QStringLiteral("%STRARC%")) + QStringLiteral(" #") +
           QString::number(cbARCNo->GetNumber()).rightJustified(8, u'0') + QLatin1Char(')');
}

void TfmARCReconDlg::ExecuteReport(bool IsPreview)
{
    // The cast is unchecked, so the name must be registered for TrmARCBSPReconciliation.
    auto &report = static_cast<TrmARCBSPReconciliation &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmARCBSPReconciliation")), IsPreview));
    report.LocalReconciliationDM = m_dm.get();
    // Position 1 is the expanded format, which is printed wide.
    if (cbFormat->currentIndex() == 1)
        report.SetWide(true);
    report.ReportTitle = Title();
    // The report gets the period and the grouping directly, besides the parameters already given
    // to the query, and needs them before PrintReport.
    report.FromDate = deFrom->Value().startOfDay();
    report.ToDate = deTo->Value().startOfDay();
    report.ByAirline = cbRepType->currentIndex() == 1;
    PrintReport(IsPreview);
}

/*
 * Asks for a period and an invoice or payment group, then prints the group revenue report.
 * FormCreate makes the data module and then resets the controls; Validate insists on a To date,
 * PrepareQuery fills the module's parameters, and ExecuteReport gives the report the module, title
 * and dates. The group is matched by its text, trimmed and upper-cased, not by its place in the
 * list.
 */
#include "salesreports/reports/TfmGroupProfitDlg.h"

#include "controls/TDateEdit.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "salesreports/reports/ReportDateEdits.h"
#include "salesreports/reports/TDMLocalGroupProfit.h"
#include "salesreports/reports/TrmGroupProfit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

VESKO_REGISTER_REPORT_DIALOG(TfmGroupProfitDlg, 141)

namespace
{
// Reset merges the names of these two group types into one list.
constexpr int kInvoiceGroupType = 5;
constexpr int kPaymentGroupType = 6;

} // namespace

TfmGroupProfitDlg::TfmGroupProfitDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("Group Revenue Report"));
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    // Each call fills the current row with a label and its control, then moves on to the next row.
    auto place = [&](const QString &Caption, QWidget *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        auto *label = new QLabel(Caption, pnMain);
        label->setBuddy(W);
        grid->addWidget(label, row, 0);
        grid->addWidget(W, row++, 1);
    };
    DateEdit1 = new TDateEdit(pnMain);
    DateEdit2 = new TDateEdit(pnMain);
    for (TDateEdit *d : {DateEdit1, DateEdit2})
        d->SetAllowBlank(true);
    place(QStringLiteral("From"), DateEdit1, "DateEdit1");
    place(QStringLiteral("To"), DateEdit2, "DateEdit2");
    ComboBox1 = new QComboBox(pnMain);
    ComboBox1->setEditable(true);
    place(QStringLiteral("Invoice/Payment Group"), ComboBox1, "ComboBox1");
    Created();
}

TfmGroupProfitDlg::~TfmGroupProfitDlg()
{
    // Cleared because m_dm is gone by the time the base destructor runs.
    LocalReportDM = nullptr;
}

void TfmGroupProfitDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalGroupProfit>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    Reset(true);
}

void TfmGroupProfitDlg::Reset(bool LoadDefaults)
{
    // The base goes first, so the defaults set below win over anything it puts in these controls.
    TfmBaseReportDlg::Reset(LoadDefaults);
    DateEdit1->setText(QString());
    DateEdit2->SetValue(QDate::currentDate());
    QStringList names = TGlobalDefaults::Instance().GroupNames(kInvoiceGroupType);
    names << TGlobalDefaults::Instance().GroupNames(kPaymentGroupType);
    // Drops a name that both group types have. The comparison is case-sensitive, so "Tour" and
    // "TOUR" would both stay, side by side after the sort, and both send "TOUR".
    names.removeDuplicates();
    names.sort(Qt::CaseInsensitive);
    ComboBox1->clear();
    ComboBox1->addItems(names);
    // Filling an empty combo selects its first name; this and the next line leave the group blank
    // instead.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString());
}

bool TfmGroupProfitDlg::Validate()
{
    // Only the To date is required; a blank From date is handled in PrepareQuery.
    if (!ReportDayOf(DateEdit2).isValid())
        ValidateError(QStringLiteral("Please Specify The To Date."), DateEdit2);
    return TfmBaseReportDlg::Validate();
}

void TfmGroupProfitDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    auto param = [&p](const char *Name) -> TParam & { return p.ParamByName(QString::fromLatin1(Name)); };
    const QDateTime from = ReportDayOf(DateEdit1);
    // A blank From date becomes 30 December 1899, day zero of OLE Automation dates, so the query
    // still receives a real lower bound.
    param("FromDate").SetAsDateTime(from.isValid() ? from : QDate(1899, 12, 30).startOfDay());
    param("ToDate").SetAsDateTime(ReportDayOf(DateEdit2));
    param("Group").SetAsString(ComboBox1->currentText().trimmed().toUpper());
}

void TfmGroupProfitDlg::ExecuteReport(bool IsPreview)
{
    // The unchecked cast needs the class found by this name to be TrmGroupProfit.
    auto &report =
        static_cast<TrmGroupProfit &>(CreateReport(TReportClass::Find(QStringLiteral("TrmGroupProfit")), IsPreview));
    report.DMLocalGroupProfit = m_dm.get();
    // For a group typed as "spring" the title reads "Group Revenue Report (SPRING)".
    report.ReportTitle = windowTitle() + QStringLiteral(" (") + ComboBox1->currentText().trimmed().toUpper() +
                         QLatin1Char(')');
    // Unlike the query parameter, this stays an invalid date when From is blank. All these fields
    // must be set before PrintReport.
    report.FromDate = ReportDayOf(DateEdit1);
    report.ToDate = ReportDayOf(DateEdit2);
    PrintReport(IsPreview);
}

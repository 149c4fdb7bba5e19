/*
 * Builds the dialog for the interface log report and turns its choices into a query and a
 * printout. FormCreate makes the data module, lends the base a plain pointer to it and calls Reset
 * to fill the lists and defaults. PrepareQuery then writes the controls into the module's
 * parameters, and ExecuteReport hands the same module to the report with headings read from the
 * same controls. Days are typed in local time but queried as UTC moments, so the two methods treat
 * the dates differently.
 */
#include "ledger/ui/reports/TfmDownloadProcessLogRep.h"

#include "controls/TDateEdit.h"
#include "controls/TVKComboCheckList.h"
#include "foundation/text/TimeZoneFuncs.h"
#include "foundation/translation/TranslatedItemList.h"
#include "framework/client/TDMAppServerClient.h"
#include "ledger/ui/reports/TDMLocalInterfaceDownloadProcessLog.h"
#include "ledger/ui/reports/TrmDownloadProcessLog.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>

VESKO_REGISTER_REPORT_DIALOG(TfmDownloadProcessLogRep, 181)

namespace
{
// Blank text gives a null date, which the callers test with isValid().
QDate DayOf(TDateEdit *Edit)
{
    // An invalid date raises the edit's own error here.
    return Edit->text().trimmed().isEmpty() ? QDate() : Edit->Value();
}

// The log is stamped in UTC; a typed day starts at the desk's midnight.
QDateTime DayStart(const QDate &Day)
{
    // At a desk five hours behind UTC, 5 March becomes 5 March 05:00 UTC.
    return TimeZoneFuncs::LocalToUTC(QDateTime(Day, QTime(0, 0)));
}
} // namespace

TfmDownloadProcessLogRep::TfmDownloadProcessLogRep(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("Downloading/Processing Log Report"));
    auto *grid = new QGridLayout(pnMain);
    int row = 0;
    auto add = [&](const char *Caption, QWidget *Control, const char *Name) {
        Control->setObjectName(QString::fromLatin1(Name));
        // The label uses the row before the next line advances it, so caption and control share
        // one grid row.
        grid->addWidget(new QLabel(QString::fromLatin1(Caption), pnMain), row, 0);
        grid->addWidget(Control, row++, 1);
    };
    // Each entry holds the address of a member, so the loop can store the new edit in the member
    // itself.
    for (auto [edit, caption, name] : {std::tuple{&DateEdit1, "From", "DateEdit1"}, std::tuple{&DateEdit2, "To", "DateEdit2"}}) {
        *edit = new TDateEdit(pnMain);
        (*edit)->SetAllowBlank(true);
        (*edit)->SetResolveDateExpr(false);
        add(caption, *edit, name);
    }
    DateEdit1->SetToDateControl(DateEdit2);
    ComboBoxIncLogs = new QComboBox(pnMain);
    add("Included Logs", ComboBoxIncLogs, "ComboBoxIncLogs");
    CheckListCategory = new TVKComboCheckList(pnMain);
    CheckListCategory->SetShowNone(true);
    add("Categories", CheckListCategory, "CheckListCategory");
    ComboBoxSortBy = new QComboBox(pnMain);
    add("Sort By", ComboBoxSortBy, "ComboBoxSortBy");
    pnMain->setMinimumSize(340, 170);
    // Kept last: FormCreate ends in Reset, which writes to the controls, so they must be built by
    // then.
    Created();
}

TfmDownloadProcessLogRep::~TfmDownloadProcessLogRep()
{
    // m_dm is destroyed before the base part of the object, so the base's raw pointer is cleared
    // first and cannot dangle.
    LocalReportDM = nullptr;
}

void TfmDownloadProcessLogRep::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalInterfaceDownloadProcessLog>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    Reset(true);
}

void TfmDownloadProcessLogRep::Reset(bool LoadDefaults)
{
    TfmBaseReportDlg::Reset(LoadDefaults);
    DateEdit1->setText(QString());
    DateEdit2->setText(QString());
    // Reset can run more than once and addItems appends, so the old entries go first.
    ComboBoxIncLogs->clear();
    ComboBoxIncLogs->addItems(TranslatedItemList(QStringLiteral("StrIncludedInterfaceLogsItemList"),
                                                 QStringLiteral("%STRALL%\nDownloading Only\nProcessing Only")));
    ComboBoxIncLogs->setCurrentIndex(0);
    CheckListCategory->SetItems(TrmDownloadProcessLog::CategoryNames());
    // With everything checked, PrepareQuery sends no category condition.
    CheckListCategory->SetAllChecked(true);
    ComboBoxSortBy->clear();
    ComboBoxSortBy->addItems(TranslatedItemList(QStringLiteral("StrInterfaceLogSortByItemList"),
                                                QStringLiteral("Date\nLog Source\nCategory")));
    ComboBoxSortBy->setCurrentIndex(0);
}

void TfmDownloadProcessLogRep::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    const QDate from = DayOf(DateEdit1), to = DayOf(DateEdit2);
    // Without a From date the whole log is listed, whatever To holds; From
    // alone lists from that day on.
    if (from.isValid()) {
        p.ParamByName(QStringLiteral("StartDate")).SetValue(DayStart(from));
        // The end is the midnight after the To day, so that whole day falls before it: 5 March
        // sends the start of 6 March. The day is added before the change to UTC, which keeps the
        // bound at local midnight even when a clock change makes the day longer or shorter.
        if (to.isValid())
            p.ParamByName(QStringLiteral("EndDate")).SetValue(DayStart(to.addDays(1)));
    }
    // List position less one: all logs send -1, downloading only 0, processing only 1. A
    // translated list must keep this order.
    p.ParamByName(QStringLiteral("IncLogs")).SetAsInteger(ComboBoxIncLogs->currentIndex() - 1);
    // The checked categories' values, sent as numbers; all or none checked
    // is no condition.
    if (CheckListCategory->SomethingChecked() && !CheckListCategory->AllChecked()) {
        QStringList values;
        // A category's value is its position in CategoryNames(), so the first and third checked
        // send "0,2".
        for (int i = 0; i < CheckListCategory->Count(); ++i)
            if (CheckListCategory->Checked(i))
                values << QString::number(i);
        p.ParamByName(QStringLiteral("CategoryList")).SetAsString(values.join(QLatin1Char(',')));
    }
    p.ParamByName(QStringLiteral("SortBy")).SetAsInteger(ComboBoxSortBy->currentIndex());
}

QString TfmDownloadProcessLogRep::SubTitle() const
{
    return QStringLiteral("(Included Logs: ") + ComboBoxIncLogs->currentText() + QStringLiteral(", Categories: ") +
           CheckListCategory->text() + QLatin1Char(')');
}

void TfmDownloadProcessLogRep::ExecuteReport(bool IsPreview)
{
    // The cast is unchecked, so the class found under this name must be TrmDownloadProcessLog.
    auto &report = static_cast<TrmDownloadProcessLog &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmDownloadProcessLog")), IsPreview));
    report.DMLocalLog = m_dm.get();
    const QDate from = DayOf(DateEdit1), to = DayOf(DateEdit2);
    // The headings take the days as typed, without the UTC shift or the extra day that the query
    // uses.
    report.FromDate = from.isValid() ? QDateTime(from, QTime(0, 0)) : QDateTime();
    report.ToDate = to.isValid() ? QDateTime(to, QTime(0, 0)) : QDateTime();
    report.ReportTitle = windowTitle();
    report.ReportSubTitle = SubTitle();
    PrintReport(IsPreview);
}

/*
 * Asks for the dates, type, status and number of journal entries to analyse, then prints them or
 * produces a mail-merge file. FormCreate creates the data module and calls Reset, and PrepareQuery
 * turns the controls into that module's parameters. JEList is a further filter that has no control
 * here: PrepareQuery sends it as a comma-separated list. ExecuteReport branches on the format and,
 * for a printed report, passes on the module, the dates and a title built from the chosen type and
 * status.
 */
#include "ledger/ui/reports/TfmJournalEntryAnalysisDlg.h"

#include "controls/TDateEdit.h"
#include "framework/client/TDMAppServerClient.h"
#include "ledger/ui/reports/TDMLocalJournalEntryAnalysis.h"
#include "ledger/ui/reports/TrmJournalEntryAnalysis.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

VESKO_REGISTER_REPORT_DIALOG(TfmJournalEntryAnalysisDlg, 91)

TfmJournalEntryAnalysisDlg::TfmJournalEntryAnalysisDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("Journal Entry Analysis Report"));
    auto *grid = new QGridLayout(pnMain);
    auto label = [&](const char *Caption, int Row, int Col) {
        grid->addWidget(new QLabel(QString::fromLatin1(Caption), pnMain), Row, Col);
    };
    auto date = [&](const char *Name, int Row, int Col) {
        auto *d = new TDateEdit(pnMain);
        d->setObjectName(QString::fromLatin1(Name));
        d->SetAllowBlank(true);
        d->SetResolveDateExpr(false);
        grid->addWidget(d, Row, Col);
        return d;
    };
    // Combos span the three cells right of their label, to line up with the two date edits in the
    // first row.
    auto combo = [&](const char *Name, const QStringList &Items, int Row) {
        auto *c = new QComboBox(pnMain);
        c->setObjectName(QString::fromLatin1(Name));
        c->addItems(Items);
        grid->addWidget(c, Row, 1, 1, 3);
        return c;
    };
    label("From", 0, 0);
    EditFromDate = date("EditFromDate", 0, 1);
    label("To", 0, 2);
    EditToDate = date("EditToDate", 0, 3);
    label("Type", 1, 0);
    // The position is sent as JEType, from All 0 and Standard 1 to Budget 5, so the order is part
    // of the query.
    ComboType = combo("ComboType",
                      {QStringLiteral("All"), QStringLiteral("Standard"), QStringLiteral("End-Of-Period"),
                       QStringLiteral("Year-End"), QStringLiteral("Recurring"), QStringLiteral("Budget")},
                      1);
    label("Status", 2, 0);
    // Sent by position as JEStatus: All 0, Unposted 1, Posted 2.
    ComboStatus = combo("ComboStatus", {QStringLiteral("All"), QStringLiteral("Unposted"), QStringLiteral("Posted")}, 2);
    label("Journal Entry Number", 3, 0);
    EditJENo = new QLineEdit(pnMain);
    EditJENo->setObjectName(QStringLiteral("EditJENo"));
    // The upper limit is the largest 32-bit int, so an accepted number fits the toInt() in
    // PrepareQuery.
    EditJENo->setValidator(new QIntValidator(0, 2147483647, EditJENo));
    grid->addWidget(EditJENo, 3, 1, 1, 3);
    label("Format", 4, 0);
    ComboFormat = combo("ComboFormat", {QStringLiteral("Report"), QStringLiteral("Mail Merge")}, 4);
    pnMain->setMinimumSize(360, 180);
    // Follows the building of the controls, which Reset expects to find when FormCreate calls it.
    Created();
}

TfmJournalEntryAnalysisDlg::~TfmJournalEntryAnalysisDlg()
{
    // Drops the base's borrowed pointer before m_dm deletes the module it points to.
    LocalReportDM = nullptr;
}

void TfmJournalEntryAnalysisDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalJournalEntryAnalysis>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    Reset(true);
}

void TfmJournalEntryAnalysisDlg::Reset(bool LoadDefaults)
{
    // The base goes first, so the values below replace whatever it put into these controls.
    TfmBaseReportDlg::Reset(LoadDefaults);
    EditFromDate->setText(QString());
    EditToDate->setText(QString());
    // Starts on Standard, not All. JEList is left as it is by this method.
    ComboType->setCurrentIndex(1);
    ComboStatus->setCurrentIndex(0);
    EditJENo->clear();
    ComboFormat->setCurrentIndex(0);
}

void TfmJournalEntryAnalysisDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    // An invalid date raises the edit's own error here.
    for (auto [edit, name] : {std::pair{EditFromDate, "FromDate"}, std::pair{EditToDate, "ToDate"}}) {
        // A blank edit is never asked for its value; it gives an invalid date and the parameter is
        // cleared.
        const QDate d = edit->text().trimmed().isEmpty() ? QDate() : edit->Value();
        if (d.isValid())
            p.ParamByName(QString::fromLatin1(name)).SetValue(QDateTime(d, QTime()));
        else
            p.ParamByName(QString::fromLatin1(name)).Clear();
    }
    p.ParamByName(QStringLiteral("JEType")).SetAsInteger(ComboType->currentIndex());
    p.ParamByName(QStringLiteral("JEStatus")).SetAsInteger(ComboStatus->currentIndex());
    // Blank text converts to 0, so the parameter always holds a number.
    p.ParamByName(QStringLiteral("JERecNo")).SetAsInteger(EditJENo->text().trimmed().toInt());
    // An empty list clears the parameter instead of sending an empty string, which also removes a
    // list from an earlier run.
    if (JEList.isEmpty()) {
        p.ParamByName(QStringLiteral("JERecNoList")).Clear();
    } else {
        QStringList numbers;
        for (qint64 n : JEList)
            numbers << QString::number(n);
        // Entries 12 and 15 are sent as "12,15".
        p.ParamByName(QStringLiteral("JERecNoList")).SetAsString(numbers.join(QLatin1Char(',')));
    }
}

QString TfmJournalEntryAnalysisDlg::Title() const
{
    // Uses the visible texts: the values set in Reset give "Journal Entry Analysis Report
    // (Standard, All) ", with a space at the end.
    return windowTitle() + QStringLiteral(" (") + ComboType->currentText() + QStringLiteral(", ") +
           ComboStatus->currentText() + QStringLiteral(") ");
}

void TfmJournalEntryAnalysisDlg::ExecuteReport(bool IsPreview)
{
    // Position 1 is Mail Merge, which needs no report object and returns early.
    if (ComboFormat->currentIndex() == 1) {
        DoMailmerge(IsPreview);
        return;
    }
    // The cast is not checked at run time; the name must find TrmJournalEntryAnalysis.
    auto &report = static_cast<TrmJournalEntryAnalysis &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmJournalEntryAnalysis")), IsPreview));
    report.DMLocalJEAnalysis = m_dm.get();
    // Each edit is paired with the address of a report field, so one loop fills both; a blank edit
    // leaves a null QDateTime.
    for (auto [edit, target] : {std::pair{EditFromDate, &report.FromDate}, std::pair{EditToDate, &report.ToDate}}) {
        const QDate d = edit->text().trimmed().isEmpty() ? QDate() : edit->Value();
        *target = d.isValid() ? QDateTime(d, QTime()) : QDateTime();
    }
    report.ReportTitle = Title();
    PrintReport(IsPreview);
}

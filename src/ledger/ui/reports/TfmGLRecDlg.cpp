/*
 * Collects a date range and a by-day option for the reconciliation report. FormCreate creates the
 * data module before Reset sets the starting values, and PrepareQuery sends the controls to the
 * module as parameters. ExecuteReport then gives that module to the report together with the dates
 * and the option. A blank date takes two forms here: day 0 in the query, a null QDateTime in the
 * report.
 */
#include "ledger/ui/reports/TfmGLRecDlg.h"

#include "controls/TDateEdit.h"
#include "framework/client/TDMAppServerClient.h"
#include "ledger/ui/reports/TDMLocalGLReconciliation.h"
#include "ledger/ui/reports/TrmGLReconciliation.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>

VESKO_REGISTER_REPORT_DIALOG(TfmGLRecDlg, 97)

namespace
{
// An empty edit sends the desktop's day 0 (30 December 1899), which the
// server reads as no bound.
QDateTime DateParam(TDateEdit &Edit)
{
    // A blank edit yields an invalid date, which is swapped for day 0, so the parameter is never
    // null.
    const QDate d = Edit.Value();
    return QDateTime(d.isValid() ? d : QDate(1899, 12, 30), QTime(0, 0));
}
} // namespace

TfmGLRecDlg::TfmGLRecDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral(" G/L Reconciliation"));
    auto *grid = new QGridLayout(pnMain);
    auto date = [&](const char *Name, const char *Caption, int Row) {
        auto *edit = new TDateEdit(pnMain);
        edit->setObjectName(QString::fromLatin1(Name));
        edit->SetAllowBlank(true);
        edit->SetResolveDateExpr(false);
        grid->addWidget(new QLabel(QString::fromLatin1(Caption), pnMain), Row, 0);
        grid->addWidget(edit, Row, 1);
        return edit;
    };
    DateEdit1 = date("DateEdit1", "From", 0);
    DateEdit2 = date("DateEdit2", "To", 1);
    CheckBoxDiffByDay = new QCheckBox(QStringLiteral("Show Differences Between Receipts and Deposits By Day"), pnMain);
    CheckBoxDiffByDay->setObjectName(QStringLiteral("CheckBoxDiffByDay"));
    grid->addWidget(CheckBoxDiffByDay, 2, 0, 1, 2);
    pnMain->setMinimumSize(380, 130);
    // Comes after the last control is built, because FormCreate leads to Reset, which uses them.
    Created();
}

TfmGLRecDlg::~TfmGLRecDlg()
{
    // Cleared while m_dm is still alive, so the base destructor does not find a pointer to a
    // destroyed module.
    LocalReportDM = nullptr;
}

void TfmGLRecDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalGLReconciliation>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    Reset(true);
}

void TfmGLRecDlg::Reset(bool LoadDefaults)
{
    DateEdit1->setText(QString());
    // The range starts out open at the beginning and ends today.
    DateEdit2->SetValue(QDate::currentDate());
    CheckBoxDiffByDay->setChecked(false);
    // Last, so that the user's saved defaults win.
    TfmBaseReportDlg::Reset(LoadDefaults);
}

void TfmGLRecDlg::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    // An invalid date raises the edit's own error here.
    p.ParamByName(QStringLiteral("FromDate")).SetValue(DateParam(*DateEdit1));
    // Both bounds are written on each run, so a value from an earlier run is overwritten. Straight
    // after the values set in Reset, the query gets day 0 and today's midnight.
    p.ParamByName(QStringLiteral("ToDate")).SetValue(DateParam(*DateEdit2));
    p.ParamByName(QStringLiteral("DiffByDay")).SetAsBoolean(CheckBoxDiffByDay->isChecked());
}

void TfmGLRecDlg::ExecuteReport(bool IsPreview)
{
    auto &report = static_cast<TrmGLReconciliation &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmGLReconciliation")), IsPreview));
    // The report borrows the module; the dialog keeps ownership through m_dm.
    report.GLRecDM = m_dm.get();
    report.DiffByDay = CheckBoxDiffByDay->isChecked();
    const QDate from = DateEdit1->Value(), to = DateEdit2->Value();
    // A blank edit stays null here, so day 0 does not reach the report as a date.
    report.FromDate = from.isValid() ? QDateTime(from, QTime()) : QDateTime();
    report.ToDate = to.isValid() ? QDateTime(to, QTime()) : QDateTime();
    // The window title begins with a space, which the printed title drops.
    report.ReportTitle = windowTitle().trimmed();
    PrintReport(IsPreview);
}

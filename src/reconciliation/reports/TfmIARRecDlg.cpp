/*
 * Compares an IAR file with the bookings and prints the exceptions found. Unlike a dialog that
 * only sets parameters, it does the whole comparison in PrepareQuery and leaves RunQuery empty.
 * ExecuteReport then reads the exceptions, period and ARC number from the data module, so it
 * depends on PrepareQuery having run.
 */
#include "reconciliation/reports/TfmIARRecDlg.h"

#include "controls/TDateEdit.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/ClientDataSet.h"
#include "reconciliation/reports/TDMLocalIARReconciliation.h"
#include "reconciliation/reports/SettlementFileControls.h"
#include "reconciliation/reports/TrmIARHOTReconciliation.h"
#include "reporting/dialogs/TReportDialogs.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

VESKO_REGISTER_REPORT_DIALOG(TfmIARRecDlg, 66)

TfmIARRecDlg::TfmIARRecDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("IAR Reconciliation Report"));
    // Build also creates the grid, and the check boxes below are placed in rows 2 and 3 of it,
    // across four columns.
    const SettlementFileControls::TControls c = SettlementFileControls::Build(
        pnMain, QStringLiteral("IAR File"), QStringLiteral("IAR"), QStringLiteral("All Files (*)"));
    BtnIARFile = c.FileButton;
    EditIARFile = c.FileEdit;
    DateEdit1 = c.DateFrom;
    DateEdit2 = c.DateTo;
    QGridLayout *grid = c.Grid;
    CheckBoxIgnoreValid = new QCheckBox(QStringLiteral("Ignore VESKO Voids That Are Valid In IAR (Dupes)"), pnMain);
    CheckBoxIgnoreValid->setObjectName(QStringLiteral("CheckBoxIgnoreValid"));
    CheckBoxIgnoreMissing =
        new QCheckBox(QStringLiteral("Ignore VESKO Voids That Are Missing In IAR (Spoiled)"), pnMain);
    CheckBoxIgnoreMissing->setObjectName(QStringLiteral("CheckBoxIgnoreMissing"));
    grid->addWidget(CheckBoxIgnoreValid, 2, 0, 1, 4);
    grid->addWidget(CheckBoxIgnoreMissing, 3, 0, 1, 4);
    pnMain->setMinimumSize(460, 150);
    Created();
}

TfmIARRecDlg::~TfmIARRecDlg()
{
    // The module goes with m_dm before the base class destructor runs, so the inherited pointer is
    // cleared here.
    LocalReportDM = nullptr;
}

void TfmIARRecDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalIARReconciliation>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    Reset(true);
}

void TfmIARRecDlg::Reset(bool LoadDefaults)
{
    EditIARFile->clear();
    DateEdit1->setText(QString());
    DateEdit2->setText(QString());
    CheckBoxIgnoreValid->setChecked(false);
    CheckBoxIgnoreMissing->setChecked(false);
    TfmBaseReportDlg::Reset(LoadDefaults);
}

bool TfmIARRecDlg::Validate()
{
    // Only the module's check of the file name decides; the base class version is not called.
    return m_dm->Validate(EditIARFile->text().trimmed());
}

void TfmIARRecDlg::PrepareQuery()
{
    // The name is trimmed just as in Validate, so the file checked and the file compared are the
    // same.
    m_dm->GenerateIARRec(DateEdit1->Value(), DateEdit2->Value(), EditIARFile->text().trimmed(),
                         CheckBoxIgnoreValid->isChecked(), CheckBoxIgnoreMissing->isChecked());
}

// The empty override keeps the base class from running a query of its own after the comparison.
void TfmIARRecDlg::RunQuery(QWidget *)
{
    // The comparison ran in PrepareQuery.
}

void TfmIARRecDlg::ExecuteReport(bool IsPreview)
{
    auto &report = static_cast<TrmIARHOTReconciliation &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmIARHOTReconciliation")), IsPreview));
    // The report gets a pointer to the module's own dataset, not a copy, so the module must live
    // until printing is done.
    report.ExceptionCDS = &m_dm->IARExceptionCDS();
    // Taken from the module and not from the edits, which may be blank. A null QTime with a valid
    // date means midnight.
    report.FromDate = QDateTime(m_dm->StartDate, QTime());
    report.ToDate = QDateTime(m_dm->EndDate, QTime());
    // The ARC number is added to the title except when the module has set IsLTA.
    report.ReportTitle = m_dm->IsLTA ? windowTitle() : windowTitle() + QLatin1Char(' ') + QString::number(m_dm->ARCNo);
    PrintReport(IsPreview);
}

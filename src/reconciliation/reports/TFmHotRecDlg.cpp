/*
 * Runs a HOT file comparison from a dialog and prints the differences. Validate settles which file
 * is read and stores it in m_fileName, PrepareQuery hands that file and the dates to the data
 * module, and the last two steps work on the exceptions it produced. A file unpacked from an
 * archive lives in a temporary folder held by m_unzipped, which must last until the comparison has
 * read it and is dropped once the report is printed or found empty.
 */
#include "reconciliation/reports/TFmHotRecDlg.h"

#include "controls/TDateEdit.h"
#include "foundation/zip/ZipProcs.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/ClientDataSet.h"
#include "reconciliation/reports/TDMLocalHOTReconciliation.h"
#include "reconciliation/reports/SettlementFileControls.h"
#include "reconciliation/reports/TrmIARHOTReconciliation.h"
#include "reporting/dialogs/TReportDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>

VESKO_REGISTER_REPORT_DIALOG(TFmHotRecDlg, 0)

TFmHotRecDlg::TFmHotRecDlg(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setWindowTitle(QStringLiteral("HOT File Reconciliation"));
    const SettlementFileControls::TControls c = SettlementFileControls::Build(
        pnMain, QStringLiteral("HOT File"), QStringLiteral("HOT"),
        QStringLiteral("Zip Files (*.zip);;DAT Files (*.dat);;All Files (*)"));
    BtnHOTFile = c.FileButton;
    EditHOTFile = c.FileEdit;
    DateEdit1 = c.DateFrom;
    DateEdit2 = c.DateTo;
    pnMain->setMinimumSize(460, 90);
    Created();
}

TFmHotRecDlg::~TFmHotRecDlg()
{
    // m_dm is destroyed before the base class destructor runs, so the base's plain pointer to it
    // is cleared first.
    LocalReportDM = nullptr;
}

void TFmHotRecDlg::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalHOTReconciliation>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    Reset(true);
}

void TFmHotRecDlg::Reset(bool LoadDefaults)
{
    EditHOTFile->clear();
    TfmBaseReportDlg::Reset(LoadDefaults);
}

bool TFmHotRecDlg::Validate()
{
    // Each check starts afresh: the folder of an earlier run is deleted and its file name
    // forgotten, so a failed check leaves no old file to be compared.
    m_unzipped.reset();
    m_fileName.clear();
    const QString chosen = EditHOTFile->text().trimmed();
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return false;
    if (QFileInfo(chosen).suffix().toUpper() != QLatin1String("ZIP")) {
        m_fileName = chosen;
        return true;
    }
    // Unpacked into a folder of this run only, removed with it; the entry
    // names are checked by the unpacking before anything is written.
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(appData);
    // The local pointer owns the folder until the entry is known to exist, so each early return
    // below deletes it again.
    auto folder = std::make_unique<QTemporaryDir>(QDir(appData).filePath(QStringLiteral("hotfile-XXXXXX")));
    if (!folder->isValid())
        return false;
    const QString first = ZipProcs::ExtractFirstZipEntry(chosen, folder->path() + QLatin1Char('/'));
    if (!QFileInfo(first).isFile())
        return false;
    m_unzipped = std::move(folder);
    m_fileName = first;
    return true;
}

void TFmHotRecDlg::PrepareQuery()
{
    m_dm->GenerateHOTRec(DateEdit1->Value(), DateEdit2->Value(), m_fileName);
}

void TFmHotRecDlg::RunQuery(QWidget *)
{
    // The comparison ran in PrepareQuery.
}

bool TFmHotRecDlg::TestEmptyReport()
{
    if (!m_dm->HOTExceptionCDS().IsEmpty())
        return false;
    // With no differences there is nothing to print, so the unpacked file is released here instead
    // of in ExecuteReport.
    m_unzipped.reset();
    return true;
}

void TFmHotRecDlg::ExecuteReport(bool IsPreview)
{
    auto &report = static_cast<TrmIARHOTReconciliation &>(
        CreateReport(TReportClass::Find(QStringLiteral("TrmIARHOTReconciliation")), IsPreview));
    report.ExceptionCDS = &m_dm->HOTExceptionCDS();
    // The period comes from the data module, not from the date edits, so the heading shows what
    // the comparison kept.
    report.FromDate = m_dm->FromDate.isValid() ? QDateTime(m_dm->FromDate, QTime()) : QDateTime();
    report.ToDate = m_dm->ToDate.isValid() ? QDateTime(m_dm->ToDate, QTime()) : QDateTime();
    report.ReportTitle = windowTitle();
    try {
        PrintReport(IsPreview);
    } catch (...) {
        // A failed print must release the unpacked file too before the error goes on to the
        // caller.
        m_unzipped.reset();
        throw;
    }
    m_unzipped.reset();
}

#pragma once

#include "controls/TfmBaseKDVDlg.h"
#include "framework/client/TBatchRep.h"
#include "reporting/dialogs/TBatchTarget.h"

#include <functional>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class TBaseEmail;
class TDMAppServerClient;
class TDMLocalBatchReport;
class TfmBaseReportDlg;
class TfmBaseRPPPreviewMulti;

// A stored, named list of report runs: built from report dialogs' Batch
// buttons, reordered, saved under a number, and printed, previewed or
// e-mailed together, also without a user.
class TfmBatchRep : public TfmBaseKDVDlg, public TBatchTarget
{
    Q_OBJECT

public:
    // Connection: the session the batches are stored in.
    explicit TfmBatchRep(TDMAppServerClient *Connection, QWidget *Owner = nullptr);
    ~TfmBatchRep() override;

    QTreeWidget *ListView1 = nullptr;
    QLineEdit *BatchName = nullptr, *DisplayBatchNo = nullptr;
    QPlainTextEdit *BatchDesc = nullptr;
    QPushButton *BtnLoad = nullptr, *BtnSave = nullptr, *BtnPrint = nullptr, *BtnClear = nullptr,
                *BtnDelete = nullptr, *BtnEmail = nullptr, *BtnPreview = nullptr, *BtnMoveUp = nullptr,
                *BtnMoveDown = nullptr, *BtnHideWindow = nullptr;

    std::unique_ptr<TBatchRep> BatchReport;
    qint64 BatchNo = 0; // 0 none, -1 save as new, else the stored number
    std::unique_ptr<TDMLocalBatchReport> fDMLocalBatchReport;
    bool Building = false;

    // The report dialog of a report id, after the user's permission for it
    // was checked; null when the program has no such report.
    static std::function<std::unique_ptr<TfmBaseReportDlg>(QWidget *Owner, int ReportId, bool Modal)>
        CreateReportDialog;
    // The sender of a batch e-mailed without review (the program's SMTP
    // settings); null or none made: such a run fails.
    static std::function<std::unique_ptr<TBaseEmail>()> UnattendedEmailFactory;

    bool BuildingBatch() const override { return Building; }
    void AddReport(const QString &Title, const QString &Description, int ReportTag,
                   std::unique_ptr<TBatchRepFieldList> FieldList) override;
    void LoadBatch(qint64 ReportBatchNo, const QString &ReportBatchList);
    // Both answer the entries that failed ("<title>: <message>"); a report the
    // user may not open ends the run.
    QStringList PrintReports();
    QStringList EmailReports(const QString &EmailAddr);
    void RefreshList();
    // Opens the entry's report dialog with its values; after OK and a Yes to the
    // question the entry takes the dialog's values, caption and a new description.
    void EditEntry(int Row);

public slots:
    void BtnSaveClick();
    void BtnClearClick();
    void BtnDeleteClick();
    void BtnMoveUpClick();
    void BtnMoveDownClick();
    void BtnPrintClick();
    void BtnPreviewClick();
    void BtnEmailClick();
    void BtnLoadClick();

private:
    std::unique_ptr<TfmBaseReportDlg> EntryDialog(const TBatchRepReport &Entry);
    void RunEntry(const TBatchRepReport &Entry, TfmBaseRPPPreviewMulti *Preview);
    QStringList RunUnattended(bool Email, QStringList *Files);
    void MoveSelected(int Step);
    void SetControlsEnabled(bool Enabled);
};

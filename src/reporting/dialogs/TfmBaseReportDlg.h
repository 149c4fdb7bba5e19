#pragma once

#include "controls/TfmBaseKDVDlg.h"
#include "reporting/engines/TReportOutputFormat.h"
#include "reporting/reports/TReportClass.h"

#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QMenu;
class QPushButton;
class QToolButton;
class TBaseEmail;
class TDMBaseLocalDatasnap;
class TDateEdit;
class TfmBaseRPPPreviewMulti;
class TfmReportProcessingDlg;
class TrmBaseReport;

enum class TOutputAction { oaPreview, oaExportToFile, oaEmail, oaPrint };

enum TQueryDlgButton { qbPreview, qbExport, qbPrint, qbPrinterSetup, qbReset, qbHelp, qbClose, qbBatch, qbDefault };
using TQueryDlgButtons = quint16; // bit n = member n
constexpr TQueryDlgButtons QueryDlgButton(TQueryDlgButton b) { return TQueryDlgButtons(1u << b); }

// The base of every report dialog: the criteria panel, the button row with its
// output menus, the query on the query thread and the delivery of the report to
// the preview, a file, an e-mail or the printer, also one report per recipient.
class TfmBaseReportDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TfmBaseReportDlg(QWidget *Owner = nullptr, bool Modal = true);
    ~TfmBaseReportDlg() override;

    QFrame *pnMain = nullptr, *pnBottom = nullptr, *pnButtons = nullptr;
    QToolButton *btnPreview = nullptr, *BtnExport = nullptr, *btnPrint = nullptr;
    QPushButton *btnPrinterSetup = nullptr, *btnReset = nullptr, *btnHelp = nullptr, *BtnDefault = nullptr,
                *btnClose = nullptr, *BtnBatch = nullptr;
    QMenu *DropdownMenuPreview = nullptr, *DropdownMenuExport = nullptr, *DropdownMenuPrint = nullptr;
    QAction *PreviewAsPDF = nullptr, *PreviewAsExcel = nullptr, *PreviewAsDoc = nullptr, *PreviewAsHTML = nullptr,
            *PreviewAsText = nullptr;
    QAction *FileAsPDF = nullptr, *FileAsExcel = nullptr, *FileAsDoc = nullptr, *FileAsHTML = nullptr,
            *FileAsText = nullptr;
    QAction *EmailAsPDF = nullptr, *EmailAsExcel = nullptr, *EmailAsDoc = nullptr, *EmailAsHTML = nullptr,
            *EmailAsText = nullptr;
    QAction *PrintDefault = nullptr, *PrinterSetup1 = nullptr;

    static const QString ReportSaveFilter;

    TReportOutputFormat OutputFormat = TReportOutputFormat::ofPDF;
    bool BatchPrint = false;
    QWidget *PreviewOwner = nullptr;
    TDMBaseLocalDatasnap *LocalReportDM = nullptr;
    TfmBaseRPPPreviewMulti *PreviewDlg = nullptr;
    QString ReportName;
    std::unique_ptr<TrmBaseReport> ReportForm;
    QStringList AttachmentList;
    bool SaveAttachments = false;
    TOutputAction OutputAction = TOutputAction::oaPreview;
    bool PreviewModal = false;

    TQueryDlgButtons QueryDlgButtons() const { return FQueryDlgButtons; }
    void SetQueryDlgButtons(TQueryDlgButtons Value);

    virtual void GetReportRecipient(QString &ReportName, QString &ProfileName, QString &ProfileEmail,
                                    QString &ProfileFax);
    virtual void PrintReportMulti(bool IsPreview);
    virtual void PrepareQuery();
    virtual void RunQuery(QWidget *ParentForm);
    virtual void ExecuteReport(bool IsPreview) = 0;
    virtual bool TestEmptyReport();
    virtual bool TestAllowExecution();
    virtual int GetHelpContext() = 0;
    virtual bool OkToBatch(QString &Msg);

    TrmBaseReport &CreateReport(const TReportClass &ReportClass, bool IsPreview);
    void GenerateReport(bool IsPreview);
    void PrintReport(bool IsPreview);
    void DoMailmerge(bool IsPreview);
    QString RenameOutputFile(const QString &FileName, const QString &Name);
    static QString FormatDateParam(TDateEdit *D);

    // Seams of the desktop, replaced by tests: whether the system has a printer
    // to print on; opening a file in its associated program; the single save
    // dialog (the chosen path and filter position, 1-based; empty on Cancel);
    // the mail-merge save dialog; the folder opened after a multiple save.
    static std::function<bool()> PrinterAvailable;
    static std::function<void(const QString &FileName)> OpenFile;
    static std::function<QString(QWidget *Parent, const QString &FileName, int &FilterIndex)> ReportSaveDialog;
    static std::function<QString(QWidget *Parent, const QString &Folder, const QString &FileName)> MailmergeSaveDialog;
    static std::function<bool(QWidget *Parent)> PrintSetupDialog;
    // Tells the user what the report could not show; a warning box.
    static std::function<void(QWidget *Parent, const QString &Text)> ShowWarning;
    // The folder dialog of a per-recipient export: false on Cancel; else the
    // format, the folder and whether to open it afterwards.
    static std::function<bool(QWidget *Parent, TReportOutputFormat &Format, QString &Folder, bool &OpenFolder)>
        SaveReportsDialog;

public slots:
    void btnPreviewClick();
    void btnPrinterSetupClick();
    void btnResetClick();
    void BtnDefaultClick();
    void btnCloseClick();
    void BtnBatchClick();

protected:
    void FormCreate() override;
    void FormShow() override;
    void resizeEvent(QResizeEvent *E) override;

    void ArrangeButtons();
    void CenterButtons();
    void PrepareReportForm();
    void EmailReportFile(const QString &FileName);
    void SendReportEmail(TBaseEmail &Email, const QString &Recipient, bool Review);

private:
    void OutputChosen(QObject *Clicked);
    void SetButtonsEnabled(bool Enabled);
    // Names the texts the report just made shows as empty boxes, if any.
    void WarnUndrawable();
    std::unique_ptr<TfmReportProcessingDlg> ShowProgress();
    QList<QWidget *> AllButtons() const;

    TQueryDlgButtons FQueryDlgButtons = 0;
    bool m_printerMissing = false;
};

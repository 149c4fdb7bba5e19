#pragma once

#include "reporting/preview/TfmBaseRPPPreviewMulti.h"

class QPlainTextEdit;
class TPdfViewer;

// The preview with its viewer: PDF files in a PDF viewer, mail-merge ".txt"
// files in a read-only text view. Keeps its placement and zoom per user.
class TfmRPPPreviewMultiPDF : public TfmBaseRPPPreviewMulti
{
    Q_OBJECT

public:
    explicit TfmRPPPreviewMultiPDF(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmRPPPreviewMultiPDF() override;

    TPdfViewer *gtPDFViewer1 = nullptr;
    QPlainTextEdit *mMailMergeViewer = nullptr;

    bool LoadReportFile(const QString &FileName, const QString &NDRFileName) override;
    void ShowFileModal(const QString &FileName) override;
    void CopyReportFile(const QString &SourceFile, QString &TargetBase, QString &TargetFile) override;
    void ShowPrintSetup() override;
    void PrintReportFile(const QString &FileName) override;
    void FirstPage() override;
    void LastPage() override;
    void PriorPage() override;
    void NextPage() override;
    void SetSaveFormat(const QString &Ext) override;

protected:
    void closeEvent(QCloseEvent *Event) override;

private:
    void BuildViewerMenu();
};

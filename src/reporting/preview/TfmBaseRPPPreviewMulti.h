#pragma once

#include "controls/TfmBaseKDVDlg.h"

#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QSplitter;
class QToolButton;
class QVBoxLayout;
class TBaseEmail;
class TfmEmailReportsDlg;

// The window every report generated for the screen ends in: the generated
// report files listed on the left, the selected one shown on the right, and
// a tool bar to page, zoom, print, save copies and e-mail them. The files
// belong to the window from the moment they are added and go with it.
// Descendants supply the viewer.
class TfmBaseRPPPreviewMulti : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TfmBaseRPPPreviewMulti(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmBaseRPPPreviewMulti() override;

    // One TAB-separated line per report: file, second file, profile name,
    // profile e-mail, title, profile fax, report name.
    QStringList ReportList;
    int PreviewIndex = 0;
    QListWidget *ReportComboBox = nullptr;
    QSplitter *Splitter = nullptr;
    QToolButton *SBZoomIn = nullptr, *SBZoomOut = nullptr, *SBFirstPage = nullptr, *SBPrevPage = nullptr,
                *SBNextPage = nullptr, *SBLastPage = nullptr, *SBDone = nullptr, *SBPrint = nullptr,
                *SBPrintSetup = nullptr, *SBZoomPageWidth = nullptr, *SBZoomPage = nullptr, *SBZoomSize = nullptr,
                *SaveToFileButton = nullptr, *SaveToEmailButton = nullptr;
    QLabel *PageLabel = nullptr;

    // Where the mail goes: the user's default mail client unless a test or
    // the program sets another sender maker. Null: no sender, nothing is sent.
    static std::function<std::unique_ptr<TBaseEmail>()> EmailSenderFactory;
    // The save dialog of a single report: the chosen path, empty on Cancel.
    static std::function<QString(QWidget *Parent, const QString &Name, const QString &Filter, const QString &DefaultExt)>
        SaveFileDialog;

    void AddReport(const QString &PDFFilename, const QString &NDRFileName, const QString &ReportTitle,
        const QString &ProfileName, const QString &ProfileEmail, const QString &ReportName, const QString &ProfileFax);
    void ShowReport(int StartPage);
    // Only for a list of exactly one report.
    void ShowReportModal();
    // Field 1..7 of a report line; empty when missing.
    QString ReportField(int Index, int Field) const;
    // "Report Preview: " and the report's title, then its profile's name unless the title
    // already names it (a statement titled after its client).
    QString PreviewCaption(int Index) const;
    // Report name, else profile name, else title, fit for a file name.
    QString GetReportFileNames(int Index) const;

    static QString GetUniqueFileName();
    // " ' * , / : [ \ ] each become "-".
    static QString FixFileName(const QString &ResultFileName);

    virtual bool LoadReportFile(const QString &FileName, const QString &NDRFileName) = 0;
    virtual void ShowFileModal(const QString &FileName) = 0;
    // Copies under TargetBase + the source's extension, or "TargetBase (n)"
    // when that exists; TargetBase becomes the target's base. Raises "Error
    // Copying File<code> <source> <target>".
    virtual void CopyReportFile(const QString &SourceFile, QString &TargetBase, QString &TargetFile) = 0;
    virtual void ShowPrintSetup() = 0;
    virtual void PrintReportFile(const QString &FileName) = 0;
    virtual void FirstPage() = 0;
    virtual void LastPage() = 0;
    virtual void PriorPage() = 0;
    virtual void NextPage() = 0;
    // The single save dialog's extension and filter for a file's extension.
    virtual void SetSaveFormat(const QString &Ext);

    // Tool bar and list actions.
    void ReportListClick();
    void PrintClick();
    void SaveToFileClick();
    void EmailClick();
    // The list entries selected, in list order.
    QList<int> SelectedIndexes() const;

protected:
    void FormShow() override;
    // Moves to another report from paging: that one alone selected, from its first page.
    void GoToReport(int Index);
    void UpdatePrintEnabled();
    QVBoxLayout *ViewLayout = nullptr;
    QString SaveDefaultExt = QStringLiteral("pdf");
    QString SaveFilter = QStringLiteral(
        "Rich Text (*.rtf);;HTML (*.htm);;PDF (*.pdf);;Text (*.txt);;Excel (*.xls)");
    TfmEmailReportsDlg *EmailReportsDialog = nullptr;

private:
    QString AttachmentCopy(int Index);
};

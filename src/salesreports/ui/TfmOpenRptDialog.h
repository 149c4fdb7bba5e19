#pragma once
// Picks a saved report definition: lists the ".rpt" files of a folder with their titles,
// previews the chosen report's column layout in fixed characters, and remembers the folder
// per user ("RGDir"). The caller lends the definition module that reads the files; reading
// replaces that module's current definition.

#include "controls/TfmBaseKDVDlg.h"

#include <QColor>

#include <functional>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TCDSListView;
class TClientDataSet;
class TDMReportGeneratorReport;

class TfmOpenRptDialog : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TfmOpenRptDialog(QWidget *Owner = nullptr);
    ~TfmOpenRptDialog() override;

    QLineEdit *Edit1 = nullptr;
    QPushButton *Button1 = nullptr; // Path
    QPushButton *Button2 = nullptr; // Show Files
    QPushButton *Button3 = nullptr; // Select
    QPushButton *Button4 = nullptr; // Close
    TCDSListView *CDSListView1 = nullptr;
    QPlainTextEdit *PreviewMemo = nullptr;

    TDMReportGeneratorReport *DMReportGeneratorReport = nullptr;
    TClientDataSet &ClientDataSet1() { return *m_rows; }

    // Chooses the folder; the default asks the platform's folder browser.
    std::function<QString(QWidget *Parent, const QString &Start)> BrowseFolder;

    void AddEntry(const QString &FileName, const QString &Desc);
    void ShowFiles();
    QString GetSelectedReportName() const;
    // Edit1 followed by the chosen name; empty when nothing is chosen.
    QString SelectedFileName() const;

    // The folder used when the user has none stored.
    static QString DefaultFolder();
    // The layout preview of a definition's columns (lines joined by "\n"), and the width of
    // its widest caption or placeholder line.
    static QString LayoutPreview(TDMReportGeneratorReport &Report, int *Width = nullptr);
    static QColor PreviewColour(int Width);

public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void ListSelectionChanged();

protected:
    void FormShow() override;

private:
    QString ColumnSettingsKey() const;
    void ShowPreview();

    std::unique_ptr<TClientDataSet> m_rows;
    bool m_scanning = false;
    bool m_rescan = false;
};

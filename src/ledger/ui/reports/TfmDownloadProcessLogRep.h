#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <memory>

class QComboBox;
class TDateEdit;
class TDMLocalInterfaceDownloadProcessLog;
class TVKComboCheckList;

// "Downloading/Processing Log Report": the interface log entries of a range
// of days, from the download, the processing or both, of the checked
// categories, sorted by time, source or category.
class TfmDownloadProcessLogRep : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmDownloadProcessLogRep(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmDownloadProcessLogRep() override;

    TDateEdit *DateEdit1 = nullptr, *DateEdit2 = nullptr;
    QComboBox *ComboBoxIncLogs = nullptr, *ComboBoxSortBy = nullptr;
    TVKComboCheckList *CheckListCategory = nullptr;

    TDMLocalInterfaceDownloadProcessLog &LogDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }

    QString SubTitle() const;

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalInterfaceDownloadProcessLog> m_dm;
};

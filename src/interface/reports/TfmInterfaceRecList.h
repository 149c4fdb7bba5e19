#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class TDateEdit;
class TDMLocalInterfaceRecord;

// "Interface Record List": the text of stored reservation records of a day
// range (or of one locator or record), printed or written to a text file.
class TfmInterfaceRecList : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmInterfaceRecList(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmInterfaceRecList() override;

    TDateEdit *DateEdit1 = nullptr, *DateEdit2 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *BtnSaveAs = nullptr;

    // Set by a caller instead of the dates: one record, or one locator.
    qint64 RecNo = -1;
    QString RecLoc;

    // Opens a written text file in the desktop's text viewer without waiting.
    static std::function<void(const QString &FileName)> &OpenTextViewer();

    TDMLocalInterfaceRecord &DMRecords() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    bool TestEmptyReport() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalInterfaceRecord> m_dm;
};

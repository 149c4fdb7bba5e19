#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <memory>

class QLineEdit;
class QPushButton;
class QTemporaryDir;
class TDateEdit;
class TDMLocalHOTReconciliation;

// "HOT File Reconciliation": a BSP HOT file, or the first file of a zip
// archive, against the agency's ARC bookings; nothing prints when nothing
// differs.
class TFmHotRecDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TFmHotRecDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TFmHotRecDlg() override;

    QPushButton *BtnHOTFile = nullptr;
    QLineEdit *EditHOTFile = nullptr;
    TDateEdit *DateEdit1 = nullptr, *DateEdit2 = nullptr;

    TDMLocalHOTReconciliation &HOTRecDM() const { return *m_dm; }
    // The file read: the chosen one, or the entry unpacked from it.
    QString HOTFileName() const { return m_fileName; }

    void Reset(bool LoadDefaults) override;
    bool Validate() override;
    void PrepareQuery() override;
    void RunQuery(QWidget *ParentForm) override;
    void ExecuteReport(bool IsPreview) override;
    bool TestEmptyReport() override;
    int GetHelpContext() override { return 0; }

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalHOTReconciliation> m_dm;
    std::unique_ptr<QTemporaryDir> m_unzipped;
    QString m_fileName;
};

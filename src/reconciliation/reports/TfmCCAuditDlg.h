#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDateEdit;
class TDMLocalCCAudit;

// "Audits": who saw full card numbers, or who changed check payees, in a
// period, for one client and one login.
class TfmCCAuditDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmCCAuditDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmCCAuditDlg() override;

    QComboBox *cbAuditType = nullptr, *cbSortBy = nullptr, *ComboBoxUserName = nullptr;
    TDateEdit *EditDate1 = nullptr, *EditDate2 = nullptr;
    QLineEdit *EditClientName = nullptr;
    QPushButton *ButtonClient = nullptr;
    QLabel *LabelDate = nullptr;
    // The chosen client; 0 for none.
    qint64 ClientNo = 0;

    TDMLocalCCAudit &CCAuditDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }
    void AuditTypeChanged();

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalCCAudit> m_dm;
};

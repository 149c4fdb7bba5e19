#pragma once

#include "controls/TfmBaseDlg.h"

#include <memory>

class QComboBox;
class QPushButton;
class TCDSListView;
class TDateEdit;
class TDMAppServerClient;
class TDMLocalHistory;

// The refused and failed logins the server wrote into the agency's change
// log, for a date range and one login name or all of them.
class TBaseLoginExceptionHistoryForm : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TBaseLoginExceptionHistoryForm(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TBaseLoginExceptionHistoryForm() override;

    void QueryHistory();
    // The upper-cased login name, or "All Login Names" for the first entry.
    QString GetQueryUserText() const;
    virtual void PrintHistory() {}

    TDateEdit *FromDate = nullptr;
    TDateEdit *ToDate = nullptr;
    QComboBox *ComboBoxUIDs = nullptr;
    QPushButton *btnQuery = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnClose = nullptr;
    TCDSListView *CDSListView1 = nullptr;

    TDMLocalHistory &dmHistory() { return *m_dmHistory; }
    QString CurrentQueryUID() const { return fCurrentQueryUID; }

protected:
    void FormCreate() override;
    QString fCurrentQueryUID;

private slots:
    void btnQueryClick();
    void btnPrintClick();
    void btnCloseClick();

private:
    TDMAppServerClient *m_connection = nullptr;
    std::unique_ptr<TDMLocalHistory> m_dmHistory;
};

#pragma once

#include "controls/TfmBaseKDVDlg.h"

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class TDateEdit;
class TDMAppServerClient;
class TDMLocalYearEnd;
class TfmJEDlg;

// Closes the income-statement accounts into retained earnings: the server
// checks the year-ending date and returns the balances; the journal-entry
// dialog shows the year-end entry built from them.
class TfmYearEndDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TfmYearEndDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr, bool Modal = false);
    ~TfmYearEndDlg() override;

    QLabel *Label1 = nullptr;
    TDateEdit *DateEdit1 = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

    // Shows the generated entry and answers its result; tests replace it.
    std::function<int(TfmJEDlg &)> ShowJEDlg;

public slots:
    void BtnOkClick();
    void BtnCancelClick();

protected:
    void FormCreate() override;

private:
    TDMAppServerClient *m_connection = nullptr;
    std::unique_ptr<TDMLocalYearEnd> m_dm;
};

#pragma once

#include "controls/TfmBaseKDVDlg.h"

#include <functional>

class QLabel;
class QPushButton;
class TDateEdit;
class TDMAppServerClient;

// Reopens the closed periods through an end-of-period date. Only a user
// who may delete journal entries gets it.
class TfmReopenPeriodDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    // Raises "You Have Insufficient Permission to Reopen Periods" for any
    // other user.
    explicit TfmReopenPeriodDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr, bool Modal = true);

    QLabel *Label1 = nullptr;
    TDateEdit *DateEdit1 = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    std::function<void(const QString &Text)> Inform;

public slots:
    void OkBtnClick();

private:
    TDMAppServerClient *m_connection = nullptr;
};

#pragma once
// The invoice number and branch of an interface record whose number is
// missing or taken: 0 draws the branch's next number of the type.

#include "controls/TfmBaseKDVDlg.h"

#include <functional>

class QLineEdit;
class QPushButton;
class TDMAppServerClient;
class TNumEdit;
class TQLXComboBranch;

class TSelInvNumber : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    // Connection null: the process's.
    explicit TSelInvNumber(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);

    TNumEdit *EditInvoiceNo = nullptr;
    TQLXComboBranch *EditBranch = nullptr;
    QLineEdit *EditInvoiceType = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

    // "S" sale or "R" refund.
    QString InvType = QStringLiteral("S");

    std::function<void(const QString &)> ShowError;

    // Closes with OK only with a branch and a number not yet used.
    void BtnOKClick();

protected:
    void FormShow() override;

private:
    TDMAppServerClient *m_connection;
};

#pragma once
// The name and address printed on a payment's check, edited apart from the
// payee's profile.

#include "controls/TfmBaseDlg.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TClientDataSet;

class TfmCheckAddrDlg : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TfmCheckAddrDlg(QWidget *Owner = nullptr);

    QLabel *Label1 = nullptr;
    QLineEdit *EditName = nullptr;
    QLabel *Label2 = nullptr;
    QPlainTextEdit *EditAddr = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;

    // Puts the payment row's PayeeName and PayeeAddr in, editable unless
    // ReadOnly; after OK writes back each that changed. True on OK.
    // Show: exec() unless a test answers.
    static bool Edit(TClientDataSet &Payment, bool ReadOnly, QWidget *Owner,
                     const std::function<bool(TfmCheckAddrDlg &)> &Show = {});

public slots:
    void Button3Click();
};

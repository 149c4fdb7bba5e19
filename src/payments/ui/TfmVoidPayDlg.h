#pragma once
// The first step of every void or re-apply of a saved payment: refuses a
// user without the right, a payment in a closed period or of a pay method
// the user may not void, asks for confirmation and lets the user choose
// whether the voided payment is kept as a tracked record. Only after it
// answers yes does the caller ask the server to void.

#include "controls/TfmBaseDlg.h"

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class TDMAppServerClient;

class TfmVoidPayDlg : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TfmVoidPayDlg(QWidget *Owner = nullptr);

    QLabel *Label1 = nullptr;
    QCheckBox *CheckBoxTrackVoid = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;

    // Action: the word shown ("Void", "Re-apply"). TrackVoid enters as
    // whether the caller offers tracking and leaves as the user's choice.
    // True: go ahead. Raises the refusals; false without a word when the
    // payment does not exist. Connection null: the process's.
    static bool ConfirmVoidPayment(qint64 PaymentNo, const QString &Action, bool &TrackVoid,
                                   QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);

    // Shows the dialog and answers whether it closed with OK (tests answer
    // in its place).
    using TShow = std::function<bool(TfmVoidPayDlg &Dialog)>;
    static TShow &Show();
};

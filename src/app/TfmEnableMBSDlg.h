#pragma once
// Asks for an access code before a guarded change; Ok only while the typed code matches.

#include "controls/TfmBaseKDVDlg.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfmEnableMBSDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TfmEnableMBSDlg(QWidget *Owner = nullptr);

    QString Msg;
    // Set by the caller; an empty code never enables Ok.
    QString Password;
    // The code is checked where it is kept (the server): Ok once anything is typed.
    bool CheckedElsewhere = false;

    QLabel *LabelMsg = nullptr;
    QLabel *LabelPrompt = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

public slots:
    void Edit1Change();

protected:
    void showEvent(QShowEvent *E) override;
};

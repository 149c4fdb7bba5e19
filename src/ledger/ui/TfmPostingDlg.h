#pragma once

#include "controls/TfmBaseDlg.h"
#include "framework/client/TClientPrompt.h"

#include <functional>

class QLabel;
class QPushButton;
class TDateEdit;
class TDMAppServerClient;

// Posts every pending journal entry up to a date, after telling how many.
class TfmPostingDlg : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TfmPostingDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr, bool Modal = true);

    QLabel *Label1 = nullptr;
    TDateEdit *DateEdit1 = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

    // Questions and information; tests replace them.
    std::function<bool(TClientPrompt::TKind Kind, const QString &Text)> Ask;
    std::function<void(const QString &Text)> Inform;

public slots:
    void BtnOkClick();

private:
    TDMAppServerClient *m_connection = nullptr;
};

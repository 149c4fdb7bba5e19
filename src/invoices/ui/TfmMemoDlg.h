#pragma once
// One memo filling the window with "Ok" and "Cancel": a longer text of
// another window edited at ease.

#include "controls/TfmBaseDlg.h"

class QPlainTextEdit;
class QPushButton;

class TfmMemoDlg : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TfmMemoDlg(QWidget *Owner = nullptr);

    QPlainTextEdit *Memo = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

    // 0: no limit.
    void SetMaxLength(int Value);
    int MaxLength() const { return m_maxLength; }

private:
    void CutToMaxLength();
    int m_maxLength = 0;
};

// Edits Memo's text in the memo window captioned Caption; OK copies it back,
// Cancel leaves it. MaxLength 0: no limit.
void EditMemoText(const QString &Caption, QPlainTextEdit &Memo, int MaxLength);

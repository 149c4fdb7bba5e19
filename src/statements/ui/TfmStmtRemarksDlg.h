#pragma once

#include "controls/TfmBaseDlg.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The box in which the user edits the remarks of the statement about to print.
class TfmStmtRemarksDlg : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TfmStmtRemarksDlg(QWidget *Owner = nullptr);

    QLabel *Label1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *Button1 = nullptr;
};

// Shows the remarks box with Caption above DefaultText; the memo's text is
// returned however the box was closed.
void PromptStatementRemarks(const QString &Caption, const QString &DefaultText, QString &Remarks);
